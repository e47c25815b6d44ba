#pragma once

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/async/async_result.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QPointer>

#include <functional>
#include <optional>

class CVAppState;
class CVPending;

// Run after a successful unlock, once the sheet has closed, with the recovery phrase.
using UnlockedCallback = std::function<QCoro::Task<>(QString phrase)>;

struct UnlockRequest
{
    UnlockedCallback onUnlocked;
    bool setTempMnemonic = false;
    // Off when the opener synchronises the wallet itself right after the unlock (with its own
    // flags): one synchronisation, the one asked for.
    bool synchronise = true;
    // Answered once: true after onUnlocked has run, false when the sheet went without unlocking.
    corvane::async::AsyncResult<bool> outcome;
};

// The lock screen of the current wallet: verifies the typed (or biometric) password, decrypts the
// phrase, adds accounts for newly offered chains, syncs, refreshes prices and balances, marks the
// wallet unlocked, closes, and then hands the phrase to its opener. A failure leaves the wallet
// locked with the sheet open and no secret kept.
class UnlockBottomSheetModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by UnlockBottomSheetWidget")
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool passwordVisibility READ passwordVisibility NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(CVTextController *passwordTextController READ passwordTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *passwordFocusNode READ passwordFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit UnlockBottomSheetModel(QObject *parent = nullptr);
    ~UnlockBottomSheetModel() override;

    // Opens the sheet, waits until it closes and answers whether the wallet was unlocked there
    // (onUnlocked has run by then).
    static QCoro::Task<bool> open(UnlockRequest request);
    // Opens the sheet without waiting; the pending result ends when it closes.
    static CVPending *show(UnlockRequest request);

    static inline const QString kEmptyPassword = QStringLiteral("Enter your password.");
    static inline const QString kWrongPassword = QStringLiteral("Incorrect password. Please try again.");
    static inline const QString kUnreadableStore = QStringLiteral("Your password records could not be read. Please try again.");
    // The longest the sheet waits for the synchronisation and balance refresh that follow the
    // password, on the application's clock.
    static constexpr int kSettleDeadlineMs = 3000;

    static inline const QString kNoPhrase = QStringLiteral("Your recovery phrase could not be read. Please try again.");

    bool hasError() const { return m_hasError.value_or(false); }
    QString errorText() const;
    bool isLoading() const { return m_isLoading; }
    // A failure no typed password can mend (no records, an unreadable store): the button stays
    // enabled to try again.
    bool canRetry() const { return !m_failure.isEmpty(); }
    // Whether the button and the send key submit: no verdict stands, or one no typed password can
    // mend, or the field holds text typed since the verdict (it is emptied after one). Read from
    // the field as it is now, not as of the typing wait's end.
    bool canSubmit() const
    {
        return !m_isLoading && (!hasError() || canRetry() || !m_passwordText->text().isEmpty());
    }
    bool passwordVisibility() const { return m_passwordVisibility; }
    QString buttonText() const;
    CVTextController *passwordTextController() const { return m_passwordText; }
    CVFocusNode *passwordFocusNode() const { return m_passwordFocus; }
    const QList<ChainDataStructPtr> &missingChains() const { return m_missingChains; }

    // Takes the opener's request; called by the view when it is created.
    Q_INVOKABLE void takeRequest(int requestId);
    // The biometric start, once after the first frame.
    Q_INVOKABLE QCoro::QmlTask biometricStart();
    // The Continue button and the field's send key.
    Q_INVOKABLE QCoro::QmlTask submit();
    Q_INVOKABLE void passwordEdited(const QString &text);
    Q_INVOKABLE void togglePasswordVisibility();
    // The close button: closes without unlocking. Inert while a sequence runs, when the sheet
    // cannot be dragged or tapped away either.
    Q_INVOKABLE void close();

    // The unlock sequence; its outcome shows in hasError, the failure text and the state.
    QCoro::Task<> btnActions(std::optional<QString> biometricPassword = std::nullopt);

    void initState(QObject *context) override;
    void dispose() override;

private:
    static QCoro::Task<> runAttempt(QPointer<UnlockBottomSheetModel> self, std::optional<QString> biometricPassword);
    static QCoro::Task<bool> sequence(QPointer<UnlockBottomSheetModel> self, QString password, bool setTempMnemonic);
    static QCoro::Task<> settle(QPointer<CVAppState> state, QString phrase, bool synchronise, Fiats initialFiat);
    void clearSecrets();
    void answerLocked();
    void setLoading(bool loading);

    UnlockRequest m_request;
    std::optional<bool> m_hasError;
    bool m_emptyAttempt = false;
    QString m_failure;
    bool m_isLoading = false;
    bool m_unlocked = false;
    bool m_answered = false;
    bool m_passwordVisibility = false;
    std::optional<QString> m_password;
    std::optional<QString> m_mnemonic;
    QList<ChainDataStructPtr> m_missingChains;
    Fiats m_initialFiat = Fiats::USD;
    std::optional<QString> m_storedBiometricPassword;
    CVTextController *m_passwordText;
    CVFocusNode *m_passwordFocus;
    CorvaneClock::TimerId m_debounce = 0;
};
