#pragma once

#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/model/corvane_model.h"

// A test page standing in for a route's screen: its page header and the navigation of the main
// pages, with the entry of the route's own section lit.
class PlaceholderModel : public CorvaneModel
{
    Q_OBJECT
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel CONSTANT)
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel CONSTANT)

public:
    Q_INVOKABLE explicit PlaceholderModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    TopBarModel *topBarModel() const { return m_topBar; }
    BottomNavModel *bottomNavModel() const { return m_bottomNav; }
    SideMenuModel *sideMenuModel() const { return m_sideMenu; }

    // The entry a route's page lights in the bottom bar and in the side menu (-1: none).
    Q_INVOKABLE static int bottomNavIndex(const QString &routeName);
    Q_INVOKABLE static int sideMenuIndex(const QString &routeName);

    void initState(QObject *context) override;
    void dispose() override;

private:
    TopBarModel *m_topBar = nullptr;
    BottomNavModel *m_bottomNav = nullptr;
    SideMenuModel *m_sideMenu = nullptr;
};
