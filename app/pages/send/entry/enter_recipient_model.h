#pragma once
// The recipient form: the address (typed, pasted, scanned or picked from contacts), the optional
// memo, the contact the address belongs to, the warning and the continue button. Every address is
// validated against the chain; a validation counts only while the field still holds the text it
// checked, and only the latest one reports.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/components/component_models.h"
#include "corvane/components/header_models.h"
#include "corvane/components/user_circle_model.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "custom_code/actions/swap_service.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class EnterRecipientModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(WarningModel *warningModel READ warningModel NOTIFY embeddedChanged)
    Q_PROPERTY(UserCircleModel *userCircleModel READ userCircleModel NOTIFY embeddedChanged)
    Q_PROPERTY(CVTextController *addressTFTextController READ addressTFTextController NOTIFY controllersChanged)
    Q_PROPERTY(CVTextController *memoTFTextController READ memoTFTextController NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *addressFocusNode READ addressFocusNode NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *memoFocusNode READ memoFocusNode NOTIFY controllersChanged)
    Q_PROPERTY(QString buttonCaption READ buttonCaption NOTIFY changed)
    Q_PROPERTY(bool showMemo READ showMemo NOTIFY changed)
    Q_PROPERTY(bool showScan READ showScan NOTIFY changed)
    Q_PROPERTY(bool showContactSearch READ showContactSearch NOTIFY changed)
    Q_PROPERTY(bool hasSelectedContact READ hasSelectedContact NOTIFY changed)
    Q_PROPERTY(QString selectedAlias READ selectedAlias NOTIFY changed)
    // {alias, photoUrl} of the selected contact, for its avatar.
    Q_PROPERTY(QVariantMap selectedContactMap READ selectedContactMap NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool isValidating READ isValidating NOTIFY changed)

public:
    static constexpr int kAddressDebounceMs = 200;
    static constexpr int kMemoDebounceMs = 1000;
    static inline const QString kAddressTag = QStringLiteral("_model.addressTFTextController");
    static inline const QString kMemoTag = QStringLiteral("_model.memoTFTextController");

    // The address, the contact it belongs to (an empty record for none) and the memo (none for "").
    using ContinueFn = std::function<QCoro::Task<>(QString, ContactStructPtr, std::optional<QString>)>;
    using BackFn = std::function<QCoro::Task<>()>;

    // The form's parameters. The phone send page: its route's address, amount, contact and memo,
    // "Continue" or "Unlock and continue", checkBalance = unlocked, showMemo. The desktop address
    // dialog and the phone swap: chain and account, "Continue", no balance test, no memo.
    struct Params
    {
        ChainDataStructPtr chain;
        AccountStructPtr account;
        QString buttonText;
        bool checkBalance = false;
        std::optional<QString> amount; // coin units, decimal text
        bool showMemo = false;
        std::optional<QString> initialAddress;
        ContactStructPtr initialContact;
        std::optional<QString> initialMemo;
    };

    Q_INVOKABLE explicit EnterRecipientModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    ~EnterRecipientModel() override;

    void setParams(Params params);
    const Params &params() const { return m_params; }
    void setOnContinue(ContinueFn fn) { m_onContinue = std::move(fn); }
    void setOnBack(BackFn fn) { m_onBack = std::move(fn); }
    // From QML: the same parameters as a map of handles and values (chain, account, buttonText,
    // checkBalance, amount, showMemo, initialAddress, initialContact, initialMemo).
    Q_INVOKABLE void setParamsMap(const QVariantMap &params);

    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    WarningModel *warningModel() const { return m_warningModel.data(); }
    UserCircleModel *userCircleModel() const { return m_userCircleModel.data(); }
    CVTextController *addressTFTextController() const { return m_addressTFTextController.data(); }
    CVTextController *memoTFTextController() const { return m_memoTFTextController.data(); }
    CVFocusNode *addressFocusNode() const { return m_addressFocusNode.data(); }
    CVFocusNode *memoFocusNode() const { return m_memoFocusNode.data(); }

    ContactStructPtr selectedContact() const { return m_selectedContact; }
    // The last validation's answer while the field still holds the text it checked; none before
    // one has answered for that text.
    std::optional<bool> isValidAddress() const;
    std::optional<bool> initialValidation() const { return m_initialValidation; }
    std::optional<bool> typedValidation() const { return m_typedValidation; }
    std::optional<QString> pastedAddress() const { return m_pastedAddress; }
    std::optional<bool> pastedValidation() const { return m_pastedValidation; }
    std::optional<bool> scannedValidation() const { return m_scannedValidation; }
    std::optional<bool> pickedValidation() const { return m_pickedValidation; }
    std::optional<QString> pastedMemo() const { return m_pastedMemo; }
    QString address() const { return TextControllerExt::text(m_addressTFTextController); }
    QString memo() const { return TextControllerExt::text(m_memoTFTextController); }

    QString buttonCaption() const;
    bool showMemo() const { return m_params.showMemo; }
    bool showScan() const;
    bool showContactSearch() const;
    bool hasSelectedContact() const { return bool(m_selectedContact); }
    QString selectedAlias() const;
    QVariantMap selectedContactMap() const;
    QString warningText() const;
    bool canContinue() const;
    // The memo is longer than the memo rule allows: refused, never cut.
    bool memoTooLong() const;
    // Why the handed amount moves nothing (0, below one base unit); "" when there is none or it is sendable.
    QString amountWarning() const;
    bool isValidating() const { return m_validating; }
    // The current wallet's contacts that are not deleted and hold an address on the chain.
    QList<ContactStructPtr> contactsOfChain() const;

    void initState(QObject *context) override;
    void dispose() override;

    Q_INVOKABLE void ensureControllers();
    // After the first frame: the initial address (validated), contact and memo.
    Q_INVOKABLE QCoro::QmlTask open();
    Q_INVOKABLE void addressEdited(const QString &text);
    Q_INVOKABLE void memoEdited(const QString &text);
    Q_INVOKABLE QCoro::QmlTask pasteAddress();
    Q_INVOKABLE QCoro::QmlTask pasteMemo();
    Q_INVOKABLE QCoro::QmlTask scan();
    // "Search in my contacts": the picker as a dialog when `wide`, else as a sheet.
    Q_INVOKABLE QCoro::QmlTask searchContacts(bool wide);
    // The continue button and the fields' keyboard submit: nothing while the form is disabled.
    Q_INVOKABLE QCoro::QmlTask continueAction();
    Q_INVOKABLE QCoro::QmlTask back();

    QCoro::Task<> openTask();
    QCoro::Task<> pasteAddressTask();
    QCoro::Task<> scanTask();
    QCoro::Task<> searchContactsTask(bool wide);
    QCoro::Task<> continueTask();
    // What a choice in the picker does: the address into the field, the contact shown, then the
    // address validated like a pasted one.
    QCoro::Task<> applyPickedContact(ContactStructPtr contact, QString address);

signals:
    void embeddedChanged();
    void controllersChanged();
    // For QML parents; C++ parents give callbacks. `contact` is a contact handle, `memo` none for "".
    void continueRequested(const QString &address, const QVariant &contact, const QVariant &memo);
    void backRequested();
    // A field's text was replaced: the view puts its cursor at the end.
    void addressCursorRequested(int position);
    void memoCursorRequested(int position);

private:
    enum class Source { Initial, Typed, Pasted, Scanned, Picked };
    // Validates the field's text as it is now; the answer lands in that source's field and in v
    // unless the field changed meanwhile or a newer validation began.
    QCoro::Task<> validate(Source source);
    void setAddressText(const QString &text);
    bool ownAddress() const;
    bool balanceShort() const;
    QString ownAddressText() const;

    Params m_params;
    QPointer<TopBarModel> m_topBarModel;
    QPointer<WarningModel> m_warningModel;
    QPointer<UserCircleModel> m_userCircleModel;
    QPointer<CVTextController> m_addressTFTextController;
    QPointer<CVTextController> m_memoTFTextController;
    QPointer<CVFocusNode> m_addressFocusNode;
    QPointer<CVFocusNode> m_memoFocusNode;
    ContactStructPtr m_selectedContact;
    std::optional<bool> m_isValidAddress;
    QString m_validatedText;
    std::optional<bool> m_initialValidation;
    std::optional<bool> m_typedValidation;
    std::optional<QString> m_pastedAddress;
    std::optional<bool> m_pastedValidation;
    std::optional<bool> m_scannedValidation;
    std::optional<bool> m_pickedValidation;
    std::optional<QString> m_pastedMemo;
    pelko::services::RequestSequence m_validations;
    bool m_validating = false;
    ContinueFn m_onContinue;
    BackFn m_onBack;
};
