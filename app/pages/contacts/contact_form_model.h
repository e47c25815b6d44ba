#pragma once
// The new-contact and new-address forms: an address checked against the chosen asset's chain
// (typed, pasted or scanned), the asset picker and "Save contact", which saves through the
// address book's save rule and then closes the form. The address is checked once more at the
// tap, so a text typed just before it is never stored unchecked.

#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "custom_code/actions/swap_service.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class ContactFormModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the contact forms")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(CVTextController *addressTextController READ addressTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *addressFocusNode READ addressFocusNode CONSTANT)
    Q_PROPERTY(bool addressInvalid READ addressInvalid NOTIFY changed)
    Q_PROPERTY(QString addressProblem READ addressProblem NOTIFY changed)
    Q_PROPERTY(QString assetText READ assetText NOTIFY changed)
    Q_PROPERTY(bool hasAsset READ hasAsset NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool showScan READ showScan NOTIFY changed)

public:
    static constexpr int kAddressDebounceMs = 200;
    static inline const QString kAddressTag = QStringLiteral("_model.addressTextController");
    static inline const QString kInvalidAddress = QStringLiteral("Invalid address.");
    static inline const QString kAddressHeld = QStringLiteral("This contact already has this address.");

    explicit ContactFormModel(QObject *parent = nullptr);
    ~ContactFormModel() override;

    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    CVTextController *addressTextController() const { return m_address; }
    CVFocusNode *addressFocusNode() const { return m_addressFocus; }
    QString address() const { return m_address->text(); }
    ChainDataStructPtr asset() const { return m_asset; }
    // Set only by a check that found the address wrong (or could not check it), or already held.
    bool addressInvalid() const { return m_addressValid == false || m_addressHeld; }
    // The line under the field while the address is refused.
    QString addressProblem() const { return m_addressHeld ? kAddressHeld : kInvalidAddress; }
    QString assetText() const;
    bool hasAsset() const { return bool(m_asset); }
    std::optional<QString> pastedText() const { return m_pasted; }
    // The button's rule; an address not yet checked counts as valid here, and is checked at the tap.
    virtual bool canSave() const;
    bool showScan() const;

    void initState(QObject *context) override;
    void dispose() override;

    Q_INVOKABLE void addressEdited(const QString &text);
    Q_INVOKABLE QCoro::QmlTask paste();
    Q_INVOKABLE QCoro::QmlTask scan();
    // The asset picker: a dialog when `wide`, else a sheet.
    Q_INVOKABLE QCoro::QmlTask pickAsset(bool wide);
    Q_INVOKABLE QCoro::QmlTask save();

    QCoro::Task<> pasteTask();
    QCoro::Task<> scanTask();
    QCoro::Task<> pickAssetTask(bool wide);
    QCoro::Task<> saveTask();
    void setAsset(ChainDataStructPtr asset);
    // Checks the field's text against the asset; only the latest check applies. True when valid.
    QCoro::Task<bool> validateAddress();

signals:
    void embeddedChanged();
    // A text set by the model: the view puts the cursor at its end.
    void addressCursorRequested(int position);
    // Saved: the view closes the form.
    void closeRequested();

protected:
    void setAddressText(const QString &text);
    // Whether what the form adds to is already holding this address on the asset's chain.
    virtual bool holdsAddress(const QString &, const ChainDataStruct &) const { return false; }
    // Saves the form's records through the save rule; true when the form may close.
    virtual QCoro::Task<bool> store() = 0;

private:
    QPointer<TopBarModel> m_topBarModel;
    CVTextController *m_address;
    CVFocusNode *m_addressFocus;
    ChainDataStructPtr m_asset;
    std::optional<bool> m_addressValid;
    bool m_addressHeld = false;
    std::optional<QString> m_pasted;
    pelko::services::RequestSequence m_validations;
};

class AddContactModel : public ContactFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(CVTextController *aliasTextController READ aliasTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *aliasFocusNode READ aliasFocusNode CONSTANT)

public:
    static constexpr int kAliasDebounceMs = 100;
    static inline const QString kAliasTag = QStringLiteral("_model.aliasTextController");

    Q_INVOKABLE explicit AddContactModel(QObject *parent = nullptr);
    ~AddContactModel() override;

    CVTextController *aliasTextController() const { return m_alias; }
    CVFocusNode *aliasFocusNode() const { return m_aliasFocus; }
    bool canSave() const override;
    void dispose() override;

    Q_INVOKABLE void aliasEdited(const QString &text);
    // After the first frame: the initial address and asset (a chain handle or nothing), checked.
    Q_INVOKABLE QCoro::QmlTask open(const QString &initialAddress, const QVariant &initialAsset);
    QCoro::Task<> openTask(QString initialAddress, ChainDataStructPtr initialAsset);

protected:
    QCoro::Task<bool> store() override;

private:
    CVTextController *m_alias;
    CVFocusNode *m_aliasFocus;
};

class AddAddressModel : public ContactFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY changed)

public:
    Q_INVOKABLE explicit AddAddressModel(QObject *parent = nullptr) : ContactFormModel(parent) {}
    QString contactId() const { return m_contactId; }
    void setContactId(const QString &id);

protected:
    QCoro::Task<bool> store() override;
    // The contact holds it live on that chain, compared as the chain compares addresses (EVM hex
    // without regard to case): a second entry would only repeat it on every device.
    bool holdsAddress(const QString &text, const ChainDataStruct &asset) const override;

private:
    QString m_contactId;
};

// The desktop frames own their form's model, so the form's state ends with the dialog.
class AddContactDialogModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(AddContactModel *addContactModel READ addContactModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit AddContactDialogModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    AddContactModel *addContactModel() const { return inner<AddContactModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<AddContactModel>(context, this); }
};

class AddAddressDialogModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(AddAddressModel *addAddressModel READ addAddressModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit AddAddressDialogModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    AddAddressModel *addAddressModel() const { return inner<AddAddressModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<AddAddressModel>(context, this); }
};
