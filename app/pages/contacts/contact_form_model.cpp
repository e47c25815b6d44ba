/*
 * Drives the forms that add a contact, or an address to an existing contact. Typing, pasting,
 * scanning and picking an asset all lead to one address check, whose numbered runs let only the
 * latest set the flags the view shows. Typed text is checked after a pause, while the other ways
 * cancel that pause and check at once. Saving checks once more and then calls store(), which each
 * form supplies, and the form asks to be closed only if that succeeded.
 */
#include "pages/contacts/contact_form_model.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/addresses.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/timer/debouncer.h"
#include "pages/contacts/contact_flows.h"
#include "pages/contacts/contact_save.h"
#include "platform/clipboard.h"

#include <QDebug>
#include <QScopeGuard>

namespace {

ContactFlowServices &services()
{
    return ContactFlowServices::current();
}

} // namespace

ContactFormModel::ContactFormModel(QObject *parent)
    : CorvaneModel(parent), m_address(new CVTextController(this)), m_addressFocus(new CVFocusNode(this))
{
}

// Covers a form destroyed without dispose(): a pending timer is dropped under the same tag and
// owner it was started with.
ContactFormModel::~ContactFormModel()
{
    corvane::cancelDebounce(kAddressTag, this);
}

void ContactFormModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    emit embeddedChanged();
}

void ContactFormModel::dispose()
{
    corvane::cancelDebounce(kAddressTag, this);
    // A check on its way reports nowhere.
    m_validations.begin();
    if (m_topBarModel)
        m_topBarModel->disposeModel();
}

QString ContactFormModel::assetText() const
{
    if (!m_asset)
        return QStringLiteral("Select asset");
    return m_asset->name().isEmpty() ? QStringLiteral("-") : m_asset->name();
}

// Does not wait for a running check, so saving can be possible before the address is confirmed;
// saveTask() runs its own check for that reason.
bool ContactFormModel::canSave() const
{
    return !address().isEmpty() && m_asset && !addressInvalid();
}

bool ContactFormModel::showScan() const
{
    return services().appState()->isMac();
}

// For text that does not come from the keyboard: it also moves the cursor to the end. It starts no
// check, which is left to the caller.
void ContactFormModel::setAddressText(const QString &text)
{
    m_address->setText(text);
    emit addressCursorRequested(int(text.size()));
}

// Neither checks the address nor refreshes the view; the caller does both afterwards.
void ContactFormModel::setAsset(ChainDataStructPtr asset)
{
    m_asset = std::move(asset);
}

// Returns whether the address may be stored, and records why not in m_addressValid or
// m_addressHeld. With no asset or no text there is nothing to judge, so it clears both flags and
// returns true; canSave() is what blocks an incomplete form.
QCoro::Task<bool> ContactFormModel::validateAddress()
{
    // Starting a run makes the earlier ones outdated. If check 1 is still waiting when check 2
    // begins, 1 fails the isLatest() test later and leaves the flags alone.
    const auto number = m_validations.begin();
    m_addressValid.reset();
    m_addressHeld = false;
    // The text and asset are copied because the user can change both while the check is suspended.
    const QString text = address();
    const ChainDataStructPtr asset = m_asset;
    if (!asset || text.isEmpty())
        co_return true;
    QPointer<ContactFormModel> self(this);
    bool valid = false;
    try {
        valid = co_await services().runValidateAddress(text, asset);
    } catch (const std::exception &e) {
        // An address that cannot be checked is not stored.
        qWarning().noquote() << "Contact form: the address check failed:" << e.what();
    }
    if (!self)
        co_return false;
    // An overtaken run still tells its own caller whether the chain accepted the text, but skips
    // the held test and writes nothing.
    if (!m_validations.isLatest(number))
        co_return valid;
    if (!valid)
        m_addressValid = false;
    else if (holdsAddress(text, *asset))
        m_addressHeld = true;
    // An address the chain accepts but the contact already has gives false as well.
    co_return valid && !m_addressHeld;
}

void ContactFormModel::addressEdited(const QString &text)
{
    m_address->setText(text);
    QPointer<ContactFormModel> self(this);
    // The text is stored at once; only the check waits for the pause.
    corvane::debounce(kAddressTag, kAddressDebounceMs, this, [self] {
        if (!self)
            return;
        // The pointer is passed as an argument and not captured: a coroutine keeps its parameters
        // in its frame, while the captures would die with the temporary lambda at the first
        // suspension.
        corvane::async::runDetached(
            [](QPointer<ContactFormModel> model) -> QCoro::Task<> {
                if (!model)
                    co_return;
                co_await model->validateAddress();
                if (model)
                    model->safeSetState();
            }(self),
            corvane::async::logErrorSink(QStringLiteral("Contact form: ")));
    });
}

QCoro::QmlTask ContactFormModel::paste()
{
    return pasteTask();
}

QCoro::Task<> ContactFormModel::pasteTask()
{
    m_pasted = services().clipboardOrSystem()->text();
    if (m_pasted && !m_pasted->isEmpty()) {
        // A check still pending from typing would otherwise run a second time on the pasted text.
        corvane::cancelDebounce(kAddressTag, this);
        setAddressText(*m_pasted);
        QPointer<ContactFormModel> self(this);
        co_await validateAddress();
        if (!self)
            co_return;
    }
    // Reached with an empty clipboard too, so the view learns what m_pasted holds now.
    safeSetState();
}

QCoro::QmlTask ContactFormModel::scan()
{
    return scanTask();
}

QCoro::Task<> ContactFormModel::scanTask()
{
    if (!showScan())
        co_return;
    QPointer<ContactFormModel> self(this);
    co_await flows::scanQr();
    if (!self)
        co_return;
    safeSetState();
    CVAppState *state = services().appState();
    // A cancelled or failed scan leaves no code, and the address and asset stay as they were. A
    // code may also carry only one of the two.
    if (const QrStructPtr code = state->scannedQr()) {
        if (!code->address().isEmpty()) {
            corvane::cancelDebounce(kAddressTag, this);
            setAddressText(code->address());
        }
        // A chain that is not offered leaves no asset chosen.
        if (code->chain())
            m_asset = getSupportedChainfromId(*code->chain(), state->supportedChains());
    }
    co_await validateAddress();
    if (self)
        safeSetState();
}

QCoro::QmlTask ContactFormModel::pickAsset(bool wide)
{
    return pickAssetTask(wide);
}

QCoro::Task<> ContactFormModel::pickAssetTask(bool wide)
{
    const QVariantMap properties{{QStringLiteral("chains"), QVariant::fromValue(services().appState()->supportedChains())},
                                 {QStringLiteral("wide"), wide}};
    const QUrl picker = cvQmlUrl(QStringLiteral("pages/contacts/ContactAssetPicker.qml"));
    CVRouter *router = CVRouter::instance();
    CVPending *pending = wide ? router->showDialog(picker, properties) : router->showSheet(picker, properties);
    QPointer<ContactFormModel> self(this);
    const auto picked = co_await CVPending::wait(pending);
    if (!self)
        co_return;
    // Closing the picker without a choice keeps the asset chosen before.
    if (const ChainDataStructPtr chain = picked ? cvhandle::chain(*picked) : nullptr) {
        m_asset = chain;
        // Shows the new asset right away, since the check below may take a while.
        safeSetState();
    }
    // Closed either way: the address is checked against the asset now chosen.
    co_await validateAddress();
    if (self)
        safeSetState();
}

QCoro::QmlTask ContactFormModel::save()
{
    return saveTask();
}

QCoro::Task<> ContactFormModel::saveTask()
{
    if (!canSave())
        co_return;
    QPointer<ContactFormModel> self(this);
    corvane::cancelDebounce(kAddressTag, this);
    // The text as it is at the tap, whatever the earlier checks said.
    const bool valid = co_await validateAddress();
    if (!self)
        co_return;
    // An address already held keeps that as its only reason. In the other cases the invalid flag
    // is set here, because a run that was overtaken returns false without recording anything.
    if (!valid) {
        if (!m_addressHeld)
            m_addressValid = false;
        safeSetState();
        co_return;
    }
    // If storing fails the form stays open with its input, so the user can try again.
    const bool done = co_await store();
    if (self && done)
        emit closeRequested();
}

// --- new contact ---

AddContactModel::AddContactModel(QObject *parent)
    : ContactFormModel(parent), m_alias(new CVTextController(this)), m_aliasFocus(new CVFocusNode(this))
{
}

// Cancels only the alias timer; the base destructor takes care of the address one.
AddContactModel::~AddContactModel()
{
    corvane::cancelDebounce(kAliasTag, this);
}

void AddContactModel::dispose()
{
    corvane::cancelDebounce(kAliasTag, this);
    ContactFormModel::dispose();
}

bool AddContactModel::canSave() const
{
    return !m_alias->text().isEmpty() && ContactFormModel::canSave();
}

// The text is stored at once, so canSave() is right immediately; only the refresh that tells the
// view waits for the pause.
void AddContactModel::aliasEdited(const QString &text)
{
    m_alias->setText(text);
    QPointer<AddContactModel> self(this);
    corvane::debounce(kAliasTag, kAliasDebounceMs, this, [self] {
        if (self)
            self->safeSetState();
    });
}

QCoro::QmlTask AddContactModel::open(const QString &initialAddress, const QVariant &initialAsset)
{
    return openTask(initialAddress, cvhandle::chain(initialAsset));
}

// Both values are set before the single check, so the address is judged against the asset it came
// with.
QCoro::Task<> AddContactModel::openTask(QString initialAddress, ChainDataStructPtr initialAsset)
{
    if (!initialAddress.isEmpty())
        setAddressText(initialAddress);
    if (initialAsset)
        setAsset(initialAsset);
    QPointer<AddContactModel> self(this);
    co_await validateAddress();
    if (self)
        safeSetState();
}

QCoro::Task<bool> AddContactModel::store()
{
    // Read into locals before the save suspends, so edits made meanwhile do not reach the stored
    // contact.
    const QString alias = m_alias->text();
    const QString text = address();
    const ChainDataStructPtr chosen = asset();
    const contacts::SaveOutcome outcome = co_await contacts::saveNewContact(alias, text, chosen);
    co_return outcome == contacts::SaveOutcome::Saved;
}

// --- new address ---

void AddAddressModel::setContactId(const QString &id)
{
    // Setting the same id again sends no signal.
    if (id == m_contactId)
        return;
    m_contactId = id;
    emit changed();
}

// Held means the same chain id and the same address in comparable form. The same text on another
// chain does not count, and neither does a deleted entry, so a removed address can be added again.
bool AddAddressModel::holdsAddress(const QString &text, const ChainDataStruct &asset) const
{
    const WalletStructPtr wallet = services().appState()->currentWallet();
    if (!wallet || !asset.id())
        return false;
    const QString wanted = comparableAddress(text);
    for (const auto &contact : wallet->contacts()) {
        if (!contact || contact->internalId() != m_contactId)
            continue;
        for (const auto &held : contact->addresses())
            if (held && !held->deleted() && held->chain() == asset.id() && comparableAddress(held->address()) == wanted)
                return true;
    }
    return false;
}

QCoro::Task<bool> AddAddressModel::store()
{
    // A fresh entry is built for each save and shared with the save step, so it outlives this form
    // if the form goes first.
    auto entry = std::make_shared<ContactAddressStruct>();
    entry->setChain(asset() ? asset()->id() : std::nullopt).setAddress(address());
    const QString contactId = m_contactId;
    const contacts::SaveOutcome outcome = co_await contacts::saveNewAddress(contactId, entry);
    co_return outcome == contacts::SaveOutcome::Saved;
}
