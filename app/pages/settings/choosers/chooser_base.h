#pragma once

#include "corvane/components/header_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"

#include <QPointer>

class CVAppState;

// A settings chooser: it rebuilds at every notification of the application state and owns its
// header's model and, when it has one, its search field's.
class SettingsChooserModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the settings choosers")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(double safePaddingTop READ safePaddingTop NOTIFY changed)
    Q_PROPERTY(double safePaddingBottom READ safePaddingBottom NOTIFY changed)

public:
    explicit SettingsChooserModel(QObject *parent = nullptr);

    TopBarModel *topBarModel() const { return m_topBar.data(); }
    SearchBarModel *searchBarModel() const { return m_searchBar.data(); }
    QString query() const { return m_searchBar ? m_searchBar->query() : QString(); }
    double safePaddingTop() const;
    double safePaddingBottom() const;

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    static CVAppState *state();
    // Whether the chooser has a search field.
    virtual bool hasSearch() const { return true; }

private:
    QPointer<TopBarModel> m_topBar;
    QPointer<SearchBarModel> m_searchBar;
};
