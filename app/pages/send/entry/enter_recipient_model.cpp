/*
 * Keeps a recipient form's state and decides when it may hand its values on. Whatever the source,
 * an address goes into one text controller and then through validate(), which stores a verdict
 * together with the text it was given for. warningText() and canContinue() store nothing: they
 * work out their answers from the live field texts, the parameters and that verdict each time they
 * are read. Parameters come first through setParams(), and openTask() later copies the initial
 * ones into the fields. Tasks that wait hold a QPointer to the model and test it before touching
 * members again, as the model may be gone by then.
 */
#include "pages/send/entry/enter_recipient_model.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/memo_rule.h"
#include "corvane/nav/router.h"
#include "corvane/timer/debouncer.h"
#include "pages/send/entry/parent_callback.h"
#include "pages/send/entry/select_contact_model.h"
#include "pages/send/entry/send_entry_services.h"

#include <QDebug>
#include <QJSValue>

namespace {
constexpr const char *kNotEnoughBalance = "Not enough balance";
constexpr const char *kOwnAddress = "The entered address is your address";
constexpr const char *kInvalidAddress = "The entered address isn't valid";

// Skips null entries as well as deleted ones, so callers may dereference each contact they get.
// The wallet itself must not be null.
QList<ContactStructPtr> liveContacts(const WalletStructPtr &wallet)
{
    QList<ContactStructPtr> live;
    for (const auto &c : wallet->contacts())
        if (c && !c->deleted())
            live.append(c);
    return live;
}
} // namespace

EnterRecipientModel::~EnterRecipientModel()
{
    // Repeats the cancelling in dispose(), for a model that is destroyed without having been
    // disposed.
    corvane::cancelDebounce(kAddressTag, this);
    corvane::cancelDebounce(kMemoTag, this);
}

void EnterRecipientModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_warningModel = createModel<WarningModel>(context, this);
    m_userCircleModel = createModel<UserCircleModel>(context, this);
    // The getters return null until the three models exist, so bindings have to be told to read
    // them again.
    emit embeddedChanged();
}

void EnterRecipientModel::dispose()
{
    corvane::cancelDebounce(kAddressTag, this);
    corvane::cancelDebounce(kMemoTag, this);
    // A validation on its way reports nowhere.
    m_validations.begin();
    // The casts give the three pointers one common type, which the braced list needs. Any of them
    // can be null, if initState() never ran or the child has already been destroyed.
    for (CorvaneModel *child : {static_cast<CorvaneModel *>(m_topBarModel.data()),
                                static_cast<CorvaneModel *>(m_warningModel.data()),
                                static_cast<CorvaneModel *>(m_userCircleModel.data())})
        if (child)
            child->disposeModel();
    // Deleting null is harmless, and each QPointer turns null once its object dies. The getters
    // therefore return null when controllersChanged is emitted below, and ensureControllers()
    // could build new ones.
    delete m_addressFocusNode.data();
    delete m_memoFocusNode.data();
    delete m_addressTFTextController.data();
    delete m_memoTFTextController.data();
    emit controllersChanged();
}

// May be called repeatedly: only what is absent is created, and the signal is sent only if
// something was. Methods that write to a field call it first, so they work before the view has
// asked for the controllers.
void EnterRecipientModel::ensureControllers()
{
    bool made = false;
    for (auto *controller : {&m_addressTFTextController, &m_memoTFTextController})
        if (!*controller) {
            *controller = new CVTextController(this);
            made = true;
        }
    for (auto *node : {&m_addressFocusNode, &m_memoFocusNode})
        if (!*node) {
            *node = new CVFocusNode(this);
            made = true;
        }
    if (made)
        emit controllersChanged();
}

void EnterRecipientModel::setParams(Params params)
{
    // Puts an empty record in place of a null chain. Before the first setParams() call the chain
    // is still null, which is why the getters below test it all the same.
    if (!params.chain)
        params.chain = std::make_shared<ChainDataStruct>();
    m_params = std::move(params);
    // Neither the fields nor the verdict change here; the initial values wait in m_params for
    // openTask().
    emit changed();
}

void EnterRecipientModel::setParamsMap(const QVariantMap &map)
{
    auto plain = [&](const char *key) {
        QVariant v = map.value(QLatin1String(key));
        // A value coming from QML can arrive wrapped in a QJSValue, which has to be turned into a
        // plain variant before the conversions below. An absent key gives an invalid variant, so
        // the flags become false and the caption empty.
        if (v.metaType() == QMetaType::fromType<QJSValue>())
            v = v.value<QJSValue>().toVariant();
        return v;
    };
    Params p;
    p.chain = cvhandle::chain(plain("chain"));
    p.account = cvhandle::account(plain("account"));
    p.buttonText = plain("buttonText").toString();
    p.checkBalance = plain("checkBalance").toBool();
    p.amount = amounttext::fromVariant(plain("amount"));
    p.showMemo = plain("showMemo").toBool();
    // Undefined and null both stay "none" here, while an empty string is kept as a value;
    // openTask() skips that one too.
    if (const QVariant address = plain("initialAddress"); address.isValid() && !address.isNull())
        p.initialAddress = address.toString();
    p.initialContact = cvhandle::contact(plain("initialContact"));
    if (const QVariant memo = plain("initialMemo"); memo.isValid() && !memo.isNull())
        p.initialMemo = memo.toString();
    setParams(std::move(p));
}

std::optional<bool> EnterRecipientModel::isValidAddress() const
{
    // The first test asks whether a verdict exists, not whether it is negative: an optional
    // holding false passes it and is returned. If "abc" was found valid and the field now holds
    // "abcd", the answer is none until "abcd" has been checked.
    if (!m_isValidAddress || m_validatedText != address())
        return std::nullopt;
    return m_isValidAddress;
}

QString EnterRecipientModel::ownAddressText() const
{
    return m_params.account ? m_params.account->address() : QString();
}

bool EnterRecipientModel::ownAddress() const
{
    // An account without an address has no address to refuse: an empty field is not "yours".
    const QString own = ownAddressText();
    return !own.isEmpty() && address() == own;
}

bool EnterRecipientModel::balanceShort() const
{
    // Without an amount, or when the parent wants no check, there is nothing to compare and the
    // balance never blocks the form.
    if (!m_params.checkBalance || !m_params.amount)
        return false;
    return !balanceCovers(m_params.account.get(), m_params.chain ? *m_params.chain : ChainDataStruct(), *m_params.amount);
}

QString EnterRecipientModel::amountWarning() const
{
    // An amount handed in from outside (a scanned payment code) is held to the amount entry's rule.
    if (!m_params.amount || !m_params.chain)
        return {};
    return minimumAmountWarning(*m_params.amount, m_params.chain->conversion(),
                                coinrows::abbreviationText(*m_params.chain));
}

bool EnterRecipientModel::memoTooLong() const
{
    // The length counts only while the memo is shown, so a form without a memo cannot be blocked
    // by it.
    return m_params.showMemo && memorule::tooLong(memo());
}

QString EnterRecipientModel::warningText() const
{
    const auto v = isValidAddress();
    // An address without a verdict counts as valid here, so no error appears while a check is
    // pending. One text is shown at a time: balance, own address, invalid address, memo, then
    // amount. Entering one's own address with too small a balance thus shows the balance warning.
    if (v.value_or(true) && !ownAddress() && !balanceShort()) {
        if (memoTooLong())
            return memorule::tooLongWarning();
        return amountWarning();
    }
    if (balanceShort())
        return QString::fromLatin1(kNotEnoughBalance);
    if (ownAddress())
        return QString::fromLatin1(kOwnAddress);
    return QString::fromLatin1(kInvalidAddress);
}

bool EnterRecipientModel::canContinue() const
{
    // Comparing with true makes a missing verdict fail, the opposite of the default in
    // warningText(). While a check is pending the form therefore shows no address error, yet
    // cannot continue.
    return isValidAddress() == true && !ownAddress() && !balanceShort() && !memoTooLong() && amountWarning().isEmpty();
}

QString EnterRecipientModel::buttonCaption() const
{
    return m_params.buttonText.isEmpty() ? QStringLiteral("Continue") : m_params.buttonText;
}

bool EnterRecipientModel::showScan() const
{
    return SendEntryServices::current().appState()->isMac();
}

QList<ContactStructPtr> EnterRecipientModel::contactsOfChain() const
{
    QList<ContactStructPtr> out;
    // Without a chain or a chain id this is none, and it is passed on to the address lookup as
    // such.
    const auto chain = m_params.chain ? m_params.chain->id() : std::nullopt;
    for (const auto &c : liveContacts(SendEntryServices::current().appState()->currentWallet()))
        if (!sendentry::usableAddresses(*c, chain).isEmpty())
            out.append(c);
    return out;
}

bool EnterRecipientModel::showContactSearch() const
{
    return !contactsOfChain().isEmpty();
}

QString EnterRecipientModel::selectedAlias() const
{
    if (!m_selectedContact)
        return {};
    // The dash tells a contact with an empty alias apart from no contact, which gives an empty
    // string.
    return m_selectedContact->alias().isEmpty() ? QStringLiteral("-") : m_selectedContact->alias();
}

QVariantMap EnterRecipientModel::selectedContactMap() const
{
    if (!m_selectedContact)
        return {};
    return {{QStringLiteral("alias"), m_selectedContact->alias()},
            {QStringLiteral("photoUrl"), m_selectedContact->photoUrl()}};
}

// Only writes the text and asks for the cursor at its end. Cancelling a pending typed check,
// choosing the contact and starting validation are left to the callers.
void EnterRecipientModel::setAddressText(const QString &text)
{
    ensureControllers();
    m_addressTFTextController->setText(text);
    emit addressCursorRequested(int(text.size()));
}

QCoro::Task<> EnterRecipientModel::validate(Source source)
{
    // Text and chain are copied before the wait, so the answer can be matched to exactly what was
    // asked even if the form changes meanwhile.
    const QString text = address();
    const ChainDataStructPtr chain = m_params.chain;
    const auto number = m_validations.begin();
    m_validating = true;
    emit changed();
    QPointer<EnterRecipientModel> self(this);
    // Starts as false so that a check that throws ends as "not valid" and does not leave the
    // address without a verdict.
    bool valid = false;
    try {
        valid = co_await SendEntryServices::current().runValidateAddress(text, chain);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Recipient entry: the address check failed:" << e.what();
    }
    // Only the latest check reports, and only while the field still holds what it checked.
    if (!self || !m_validations.isLatest(number))
        co_return;
    // Reached only by the latest check. If A is typed and B pasted before A's answer arrives, A's
    // answer returns above and the form stays marked as validating until B's answer comes.
    m_validating = false;
    if (address() != text) {
        safeSetState();
        co_return;
    }
    switch (source) {
    case Source::Initial: m_initialValidation = valid; break;
    case Source::Typed: m_typedValidation = valid; break;
    case Source::Pasted: m_pastedValidation = valid; break;
    case Source::Scanned: m_scannedValidation = valid; break;
    case Source::Picked: m_pickedValidation = valid; break;
    }
    // A contact chosen in the picker stays the one shown.
    if (valid && source != Source::Picked)
        m_selectedContact = returnContactWithAddress(
            liveContacts(SendEntryServices::current().appState()->currentWallet()), text);
    // The verdict and its text must change together, since isValidAddress() ignores a verdict
    // whose text differs from the field.
    m_isValidAddress = valid;
    m_validatedText = text;
    safeSetState();
}

QCoro::QmlTask EnterRecipientModel::open()
{
    return openTask();
}

QCoro::Task<> EnterRecipientModel::openTask()
{
    ensureControllers();
    QPointer<EnterRecipientModel> self(this);
    if (m_params.initialAddress && !m_params.initialAddress->isEmpty()) {
        setAddressText(*m_params.initialAddress);
        co_await validate(Source::Initial);
        if (!self)
            co_return;
    }
    // Must follow the validation above, which replaces the selected contact with its own lookup
    // when the address is valid.
    if (m_params.initialContact) {
        m_selectedContact = m_params.initialContact;
        safeSetState();
    }
    if (m_params.initialMemo && !m_params.initialMemo->isEmpty()) {
        m_memoTFTextController->setText(*m_params.initialMemo);
        emit memoCursorRequested(int(m_params.initialMemo->size()));
    }
    safeSetState();
}

void EnterRecipientModel::addressEdited(const QString &text)
{
    ensureControllers();
    m_addressTFTextController->setText(text);
    // Sent at once, ahead of the debounce: the text no longer matches the verdict, so an old
    // warning disappears and the button is disabled without waiting 200 ms.
    emit changed();
    QPointer<EnterRecipientModel> self(this);
    corvane::debounce(kAddressTag, kAddressDebounceMs, this, [self] {
        if (!self)
            return;
        // The old contact may not own the new address. A successful validation looks up the
        // matching one again.
        self->m_selectedContact = nullptr;
        self->safeSetState();
        // The timer callback cannot await a task, so the validation runs detached and its errors
        // go to the log.
        corvane::async::runDetached(self->validate(Source::Typed),
                                    corvane::async::logErrorSink(QStringLiteral("Recipient entry: ")));
    });
}

void EnterRecipientModel::memoEdited(const QString &text)
{
    ensureControllers();
    m_memoTFTextController->setText(text);
    QPointer<EnterRecipientModel> self(this);
    // Only the refresh is delayed. The memo is already in its controller, so canContinue()
    // measures the new text even before the warning is displayed.
    corvane::debounce(kMemoTag, kMemoDebounceMs, this, [self] {
        if (self)
            self->safeSetState();
    });
}

QCoro::QmlTask EnterRecipientModel::pasteAddress()
{
    return pasteAddressTask();
}

QCoro::Task<> EnterRecipientModel::pasteAddressTask()
{
    const auto text = SendEntryServices::current().clipboardText();
    if (!text)
        co_return;
    // A typed check still waiting would otherwise fire after the paste, clear the contact and
    // validate a second time as typed text.
    corvane::cancelDebounce(kAddressTag, this);
    m_pastedAddress = *text;
    setAddressText(*text);
    m_selectedContact = nullptr;
    safeSetState();
    co_await validate(Source::Pasted);
}

QCoro::QmlTask EnterRecipientModel::pasteMemo()
{
    ensureControllers();
    const auto text = SendEntryServices::current().clipboardText();
    if (text) {
        m_pastedMemo = *text;
        m_memoTFTextController->setText(*text);
        emit memoCursorRequested(int(text->size()));
        safeSetState();
    }
    // The work is already done; an empty task only satisfies the return type. The lambda captures
    // nothing, so the task does not depend on the temporary closure.
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::QmlTask EnterRecipientModel::scan()
{
    return scanTask();
}

QCoro::Task<> EnterRecipientModel::scanTask()
{
    // Applies the same condition that shows the scan button, so a call from elsewhere does nothing
    // when scanning is not offered.
    if (!showScan())
        co_return;
    QPointer<EnterRecipientModel> self(this);
    co_await SendEntryServices::current().runScanQr();
    if (!self)
        co_return;
    safeSetState();
    // The scan's result is read from the app state, not from the awaited call. Without a code or
    // an address in it, the field and the contact stay as they were.
    const QrStructPtr code = SendEntryServices::current().appState()->scannedQr();
    if (!code || code->address().isEmpty())
        co_return;
    corvane::cancelDebounce(kAddressTag, this);
    setAddressText(code->address());
    m_selectedContact = nullptr;
    safeSetState();
    co_await validate(Source::Scanned);
}

QCoro::QmlTask EnterRecipientModel::searchContacts(bool wide)
{
    return searchContactsTask(wide);
}

QCoro::Task<> EnterRecipientModel::searchContactsTask(bool wide)
{
    QVariantMap properties{{QStringLiteral("contacts"), QVariant::fromValue(contactsOfChain())},
                           {QStringLiteral("chain"), cvhandle::wrap(m_params.chain)},
                           {QStringLiteral("wide"), wide}};
    const QUrl picker = cvQmlUrl(QStringLiteral("pages/send/entry/RecipientContactPicker.qml"));
    CVRouter *router = CVRouter::instance();
    CVPending *pending = wide ? router->showDialog(picker, properties) : router->showSheet(picker, properties);
    QPointer<EnterRecipientModel> self(this);
    const auto result = co_await CVPending::wait(pending);
    if (!self)
        co_return;
    // A picker closed without a result gives an invalid variant and so an empty map, leaving the
    // field and the selected contact unchanged.
    QVariant chosen = result.value_or(QVariant());
    if (chosen.metaType() == QMetaType::fromType<QJSValue>())
        chosen = chosen.value<QJSValue>().toVariant();
    const QVariantMap map = chosen.toMap();
    const ContactStructPtr contact = cvhandle::contact(map.value(QStringLiteral("contact")));
    if (!contact) {
        safeSetState();
        co_return;
    }
    co_await applyPickedContact(contact, map.value(QStringLiteral("address")).toString());
}

QCoro::Task<> EnterRecipientModel::applyPickedContact(ContactStructPtr contact, QString address)
{
    corvane::cancelDebounce(kAddressTag, this);
    setAddressText(address);
    // Set before validating with Source::Picked, the one source that does not look the contact up
    // again. The user's choice thus survives even if another contact holds the same address.
    m_selectedContact = std::move(contact);
    safeSetState();
    co_await validate(Source::Picked);
}

QCoro::QmlTask EnterRecipientModel::continueAction()
{
    return continueTask();
}

QCoro::Task<> EnterRecipientModel::continueTask()
{
    // The keyboard's submit obeys the same rule as the button: a disabled form never continues.
    if (!canContinue()) {
        safeSetState(); // a memo typed within its debounce shows its warning now
        co_return;
    }
    // Address, contact and memo are copied before the signal, so the callback receives the same
    // values even if a signal handler alters the form.
    const QString a = address();
    const ContactStructPtr contact = m_selectedContact ? m_selectedContact : std::make_shared<ContactStruct>();
    const QString m = memo();
    // An empty memo becomes none for the callback and an invalid variant for the signal. The
    // contact, in contrast, is never null: an empty record stands for no contact.
    const std::optional<QString> memoOrNone = m.isEmpty() ? std::nullopt : std::optional<QString>(m);
    emit continueRequested(a, cvhandle::wrap(contact), memoOrNone ? QVariant(*memoOrNone) : QVariant());
    co_await sendentry::awaitParent(m_onContinue, QStringLiteral("Recipient entry: continuing failed:"), a, contact,
                                    memoOrNone);
}

QCoro::QmlTask EnterRecipientModel::back()
{
    // The signal goes out first, then the callback's task is returned for the caller to await.
    emit backRequested();
    return sendentry::awaitParent(m_onBack, QStringLiteral("Recipient entry: going back failed:"));
}
