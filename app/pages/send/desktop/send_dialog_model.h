#pragma once

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/components/user_circle_model.h"
#include "corvane/custom_functions/memo_rule.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/timer/corvane_clock.h"
#include "custom_code/actions/swap_service.h"
#include "pages/send/entry/select_contact_model.h"
#include "pages/send/transaction_info_model.h"
#include "pages/wallets/confirm_password_model.h"
#include "payments/claims.h"
#include "payments/held_checks.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

// The desktop road of one payment in one dialog: 0 asset list, 1 form, 2 contact picker,
// 3 password, 4 confirmation. The model holds the form's fields, the numbered address checks and
// the recovery phrase for this send (wiped when the dialog closes).
class SendDialogModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SendDialogWidget")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QVariant chain READ chainHandle NOTIFY changed)
    Q_PROPERTY(QVariant account READ accountHandle NOTIFY changed)
    Q_PROPERTY(QVariant assetChoices READ assetChoices NOTIFY changed)
    Q_PROPERTY(bool isFiat READ isFiat NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(bool showsScan READ showsScan NOTIFY changed)
    Q_PROPERTY(QString assetLabel READ assetLabel NOTIFY changed)
    Q_PROPERTY(QString unitText READ unitText NOTIFY changed)
    Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY changed)
    Q_PROPERTY(QString availableText READ availableText NOTIFY changed)
    Q_PROPERTY(QString conversionText READ conversionText NOTIFY changed)
    Q_PROPERTY(bool showContactsButton READ showContactsButton NOTIFY changed)
    Q_PROPERTY(bool hasContact READ hasContact NOTIFY changed)
    Q_PROPERTY(QVariantMap contactCircle READ contactCircle NOTIFY changed)
    Q_PROPERTY(QString contactAlias READ contactAlias NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(bool continueEnabled READ continueEnabled NOTIFY changed)
    Q_PROPERTY(QString continueCaption READ continueCaption NOTIFY changed)
    Q_PROPERTY(QString sendAmount READ sendAmount NOTIFY changed)
    Q_PROPERTY(QString memoText READ memoText NOTIFY changed)
    Q_PROPERTY(QVariant pickableContacts READ pickableContactsHandle NOTIFY changed)
    Q_PROPERTY(SelectContactModel *selectContactModel READ selectContactModel NOTIFY changed)
    Q_PROPERTY(TransactionInfoModel *transactionInfoModel READ transactionInfoModel NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY changed)
    Q_PROPERTY(UserCircleModel *userCircleModel READ userCircleModel NOTIFY changed)
    Q_PROPERTY(ConfirmPasswordModel *confirmPasswordModel READ confirmPasswordModel NOTIFY changed)
    Q_PROPERTY(CVTextController *amountTFTextController READ amountTFTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *amountTFFocusNode READ amountTFFocusNode CONSTANT)
    Q_PROPERTY(CVTextController *addressTFTextController READ addressTFTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *addressTFFocusNode READ addressTFFocusNode CONSTANT)
    Q_PROPERTY(CVTextController *memoTFTextController READ memoTFTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *memoTFFocusNode READ memoTFFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit SendDialogModel(QObject *parent = nullptr);

    static constexpr int kAmountDebounceMs = 50;
    static constexpr int kAddressDebounceMs = 100;
    static constexpr int kMemoDebounceMs = 100;
    static constexpr int kAfterChoiceMs = 200;
    static constexpr int kMemoMaxLength = memorule::kMaxLength;

    enum Step { AssetList = 0, Form = 1, Contacts = 2, Password = 3, Confirm = 4 };
    Q_ENUM(Step)

    int step() const { return m_step; }
    const ChainDataStructPtr &chainRecord() const { return m_chain; }
    const AccountStructPtr &accountRecord() const { return m_account; }
    const ContactStructPtr &contactRecord() const { return m_contact; }
    QVariant chainHandle() const;
    QVariant accountHandle() const;
    QVariant assetChoices() const;
    bool isFiat() const { return m_isFiat; }
    bool isUnlocked() const;
    // The camera scanner exists only where the platform has it.
    bool showsScan() const;
    QString assetLabel() const;
    QString unitText() const;
    QString currencySymbol() const;
    QString availableText() const;
    QString conversionText() const;
    bool showContactsButton() const;
    bool hasContact() const { return m_contact != nullptr; }
    QVariantMap contactCircle() const;
    QString contactAlias() const;
    QString warningText() const;
    bool continueEnabled() const;
    QString continueCaption() const;
    // The amount to send in coin units, as decimal text: "" for a text that is no amount or a
    // fiat entry without a rate.
    QString sendAmount() const;
    // An amount of at least one base unit (and, in fiat mode, a rate to convert it with).
    bool amountValid() const;
    // The memo is longer than the field allows: refused, never cut.
    bool memoTooLong() const;
    QString memoText() const { return m_memo->text(); }
    // The payment the form describes, for the check before the password.
    pelko::services::PlannedPayment plannedPayment() const;
    QString addressText() const { return m_address->text(); }
    // Whether the address field holds text that a check for the current asset found valid;
    // none while that text has not been checked.
    std::optional<bool> validAddress() const;
    // The contacts the picker offers: not deleted, with a live address on the asset.
    QList<ContactStructPtr> pickableContacts() const;
    QVariant pickableContactsHandle() const { return QVariant::fromValue(pickableContacts()); }
    const QString &mnemonic() const { return m_mnemonic; }

    TopBarModel *topBarModel() const { return m_topBar; }
    UserCircleModel *userCircleModel() const { return m_userCircle; }
    ConfirmPasswordModel *confirmPasswordModel() const { return m_confirmPassword; }
    SelectContactModel *selectContactModel() const { return m_selectContact; }
    TransactionInfoModel *transactionInfoModel() const { return m_transactionInfo; }
    CVTextController *amountTFTextController() const { return m_amount; }
    CVFocusNode *amountTFFocusNode() const { return m_amountFocus; }
    CVTextController *addressTFTextController() const { return m_address; }
    CVFocusNode *addressTFFocusNode() const { return m_addressFocus; }
    CVTextController *memoTFTextController() const { return m_memo; }
    CVFocusNode *memoTFFocusNode() const { return m_memoFocus; }

    // After the first frame: the opener's asset, amount (undefined for none), address and memo.
    Q_INVOKABLE QCoro::QmlTask open(const QVariant &chain, const QVariant &initialAmount, const QString &initialAddress,
                                    const QString &initialMemo, bool closeOnBack);
    Q_INVOKABLE QCoro::QmlTask chooseAsset(const QVariant &chain);
    // The form's back arrow: closes (closeOnBack) or returns to the asset list.
    Q_INVOKABLE void back();
    // The asset chip's down arrow: always the asset list.
    Q_INVOKABLE void backToList();
    Q_INVOKABLE void amountEdited(const QString &text);
    Q_INVOKABLE void toggleUnit();
    Q_INVOKABLE void addressEdited(const QString &text);
    Q_INVOKABLE QCoro::QmlTask pasteAddress();
    Q_INVOKABLE QCoro::QmlTask scan();
    Q_INVOKABLE void memoEdited(const QString &text);
    Q_INVOKABLE QCoro::QmlTask pasteMemo();
    Q_INVOKABLE void openContacts();
    Q_INVOKABLE void closeContacts();
    // A contact's address taken from the picker: checked like a typed one.
    Q_INVOKABLE QCoro::QmlTask contactPicked(const QVariant &contact, const QString &address);
    Q_INVOKABLE QCoro::QmlTask continueAction();
    Q_INVOKABLE void stepBackToForm();
    // The dialog is on its way out: no further quote, no phrase.
    Q_INVOKABLE void closing();
    // The password step's confirm: the typed password is in the state's temporary password.
    Q_INVOKABLE QCoro::QmlTask checkPassword();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    // The view closes its dialog.
    void closeRequested();

private:
    static QCoro::Task<> runOpen(QPointer<SendDialogModel> self, ChainDataStructPtr chain, QString address, QString memo);
    static QCoro::Task<> runChoice(QPointer<SendDialogModel> self, ChainDataStructPtr chain);
    static QCoro::Task<> checkAddress(QPointer<SendDialogModel> self);
    static QCoro::Task<> runContinue(QPointer<SendDialogModel> self);
    // Reads the account again when it holds no exact balance, so the amount is weighed against what
    // the chain holds (until a read succeeds, against no more than the figure shown).
    static QCoro::Task<> readBalanceIfInexact(QPointer<SendDialogModel> self);
    static QCoro::Task<> runPasswordCheck(QPointer<SendDialogModel> self);
    // The payment as Confirm sent it, for the outcome's report.
    struct SentPayment
    {
        QString amount; // token units, decimal text
        QString address;
        std::optional<Chains> chain;
    };
    static QCoro::Task<> runSuccess(QPointer<SendDialogModel> self, SentPayment payment, QString hash, bool pending);
    static QCoro::Task<> runFailure(QPointer<SendDialogModel> self, QString error);

    void setAsset(const ChainDataStructPtr &chain);
    void clearValidation();
    void setAddressText(const QString &text);
    void setMemoText(const QString &text);
    void emptyFields();
    double rate() const;
    double balance() const;
    // Whether the account holds the amount to send, compared exactly (no account holds nothing).
    bool balanceCoversAmount() const;
    std::optional<double> typedNumber() const;
    // The minimum amount's warning for the amount to send; "" when there is none to judge.
    QString minimumWarning() const;
    bool ownAddress() const;
    QList<ContactStructPtr> liveContacts() const;
    QString fiatName() const;
    QString abbreviation() const;
    void wipeSecrets();
    // A new confirmation for this send (each entry quotes afresh), then step 4.
    void enterConfirm();
    // Ends the confirmation's model: no count-down, no phrase.
    void endConfirm();
    // The dialog cannot be dismissed while the confirmation's send runs.
    void holdWhileSending();
    void freshPasswordStep();

    int m_step = AssetList;
    bool m_closeOnBack = false;
    QString m_initialMemo;
    ChainDataStructPtr m_chain;
    AccountStructPtr m_account;
    ContactStructPtr m_contact;
    bool m_isFiat = false;
    // The last check's verdict and what it checked.
    std::optional<bool> m_validAddress;
    QString m_checkedAddress;
    std::optional<Chains> m_checkedChain;
    pelko::services::RequestSequence m_checks;
    QString m_mnemonic;
    QString m_keystoreMnemonic;
    // The sending account, claimed from Continue until the phrase is let go (wipeSecrets): no other
    // send or swap from it is built meanwhile.
    std::shared_ptr<pelko::services::PaymentClaim> m_claim;

    TopBarModel *m_topBar = nullptr;
    UserCircleModel *m_userCircle = nullptr;
    ConfirmPasswordModel *m_confirmPassword = nullptr;
    SelectContactModel *m_selectContact = nullptr;
    TransactionInfoModel *m_transactionInfo = nullptr;
    QPointer<QObject> m_context;
    CVTextController *m_amount;
    CVFocusNode *m_amountFocus;
    CVTextController *m_address;
    CVFocusNode *m_addressFocus;
    CVTextController *m_memo;
    CVFocusNode *m_memoFocus;
    CorvaneClock::TimerId m_amountDebounce = 0;
    CorvaneClock::TimerId m_addressDebounce = 0;
    CorvaneClock::TimerId m_memoDebounce = 0;
};
