#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "pages/onboarding/import_keystore_model.h"

#include <QCoro/QCoroQmlTask>

class CVPending;

// What both hosts of the keystore import hold: the header's model and the form's model, which
// goes (its secrets wiped) when the host closes.
class KeystoreHostModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the keystore import hosts")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(ImportKeystoreModel *importKeystoreModel READ importKeystoreModel CONSTANT)

public:
    using CorvaneModel::CorvaneModel;
    TopBarModel *topBarModel() const { return m_topBarModel; }
    ImportKeystoreModel *importKeystoreModel() const { return m_importKeystoreModel; }
    Q_INVOKABLE int pageTopMargin() const;
    // After the first frame: decides on biometric unlock for the wallet about to be made.
    Q_INVOKABLE QCoro::QmlTask start();

    void initState(QObject *context) override;
    void dispose() override;

private:
    TopBarModel *m_topBarModel = nullptr;
    ImportKeystoreModel *m_importKeystoreModel = nullptr;
    bool m_started = false;
};

// The phone page of the route "SetupKeystore".
class SetupKeystoreModel : public KeystoreHostModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SetupKeystoreWidget")
public:
    Q_INVOKABLE explicit SetupKeystoreModel(QObject *parent = nullptr) : KeystoreHostModel(parent) {}
};

// The 500 x 500 desktop dialog.
class SetupKeystoreDesktopModel : public KeystoreHostModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SetupKeystoreDesktopWidget")
public:
    Q_INVOKABLE explicit SetupKeystoreDesktopModel(QObject *parent = nullptr) : KeystoreHostModel(parent) {}
};

// Opens the desktop dialog over everything (a tap outside closes it); it ends when the dialog
// closes. The phone page is the route "SetupKeystore": CVRouter::pushNamed("SetupKeystore").
CVPending *showSetupKeystoreDesktop();
