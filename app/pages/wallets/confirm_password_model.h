#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <QPointer>

#include <functional>

class CVPending;

// What a C++ host asks of the password confirmation. The callbacks run when popOnConfirm is
// false; a QML host passes functions to the view instead.
struct ConfirmPasswordRequest
{
    QString buttonText;
    QString description;
    bool popOnConfirm = true;
    std::function<QCoro::Task<>()> onBack;
    std::function<QCoro::Task<>()> onConfirm;
};

// Asks an unlocked user for the wallet's password before a sensitive operation. It verifies
// nothing: the typed (or biometric) password goes to the state's temporary password and the host
// checks it.
class ConfirmPasswordModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by ConfirmPasswordWidget")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(bool passwordVisibility READ passwordVisibility NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY changed)
    Q_PROPERTY(CVTextController *passwordTextController READ passwordTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *passwordFocusNode READ passwordFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit ConfirmPasswordModel(QObject *parent = nullptr);

    static inline const QString kDefaultButtonText = QStringLiteral("Send");
    static inline const QString kDefaultDescription = QStringLiteral("Enter your password to proceed with the transaction.");

    // Opens the confirmation as a centred dialog: the desktop frame when `desktop`, else the phone
    // card `phoneWidthFactor` of the window wide. The pending result ends when the dialog closes.
    static CVPending *show(ConfirmPasswordRequest request, bool desktop, double phoneWidthFactor = 0.94);

    bool isLoading() const { return m_isLoading; }
    // Whether the field holds text now: a submit reads the field as it is at the press, also
    // within the typing wait.
    bool confirmEnabled() const { return !m_passwordText->text().isEmpty(); }
    bool passwordVisibility() const { return m_passwordVisibility; }
    int pageTopMargin() const;
    TopBarModel *topBarModel() const { return m_topBar; }
    CVTextController *passwordTextController() const { return m_passwordText; }
    CVFocusNode *passwordFocusNode() const { return m_passwordFocus; }

    Q_INVOKABLE void takeRequest(int requestId);
    Q_INVOKABLE bool hasHostCallbacks() const { return m_hasRequest; }
    Q_INVOKABLE void passwordEdited(const QString &text);
    Q_INVOKABLE void togglePasswordVisibility();
    // Stores the field's text as the temporary password and removes the focus. The view then
    // closes its route or runs its host's onConfirm.
    Q_INVOKABLE void storePassword();
    // The C++ host's callbacks (popOnConfirm false).
    Q_INVOKABLE QCoro::QmlTask runOnConfirm();
    Q_INVOKABLE QCoro::QmlTask runOnBack();
    // Reads the biometric copy once after the first frame; true when it was stored as the
    // temporary password (the view then proceeds as after a confirm).
    Q_INVOKABLE QCoro::QmlTask biometricStart();
    Q_INVOKABLE void setLoading(bool loading);

    void initState(QObject *context) override;
    void dispose() override;

private:
    ConfirmPasswordRequest m_request;
    bool m_hasRequest = false;
    bool m_isLoading = false;
    bool m_passwordVisibility = false;
    TopBarModel *m_topBar = nullptr;
    CVTextController *m_passwordText;
    CVFocusNode *m_passwordFocus;
    CorvaneClock::TimerId m_debounce = 0;
};

// The desktop frame around the confirmation: it owns the inner confirmation's model, handed down
// to it, so the inner state lives and ends with the frame.
class ConfirmPasswordDesktopModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by ConfirmPasswordDesktopWidget")
    Q_PROPERTY(ConfirmPasswordModel *confirmPasswordModel READ confirmPasswordModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ConfirmPasswordDesktopModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    ConfirmPasswordModel *confirmPasswordModel() const { return inner<ConfirmPasswordModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<ConfirmPasswordModel>(context, this); }
};
