/*
 * Drives the desktop send dialog from choosing an asset through the form to the password,
 * confirmation and outcome. Derived values are worked out afresh from the text fields, the chosen
 * chain and account and the application state, so handlers change those and then refresh.
 * runContinue is the gate: an unlocked wallet goes on through the password step and
 * runPasswordCheck, a locked one through the unlock sheet and a balance refresh, and both lead to
 * enterConfirm. The phrase and payment claim stay here until wipeSecrets. Async steps take a
 * guarded pointer, since the dialog may close while they wait.
 */
#include "pages/send/desktop/send_dialog_model.h"

#include "app_state.h"
#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/memo_rule.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/nav/router.h"
#include "corvane/timer/clock_delay.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/secret_text.h"
#include "managers/app_helpers.h"
#include "pages/send/send_results.h"
#include "pages/send/send_services.h"
#include "pages/send/desktop/send_desktop_services.h"
#include "pages/wallets/confirm_password_model.h"
#include "platform/clipboard.h"

#include <QDebug>
#include <QQuickItem>

#include <cmath>

namespace {
CVAppState *appState()
{
    return SendDesktopServices::current().appState();
}

double rounded(double value, int decimals)
{
    // A value that cannot be rounded comes out as 0, so callers always have a number to format.
    return roundToDecimal(value, decimals).value_or(0.0);
}
} // namespace

SendDialogModel::SendDialogModel(QObject *parent)
    : CorvaneModel(parent),
      m_amount(new CVTextController(this)),
      m_amountFocus(new CVFocusNode(this)),
      m_address(new CVTextController(this)),
      m_addressFocus(new CVFocusNode(this)),
      m_memo(new CVTextController(this)),
      m_memoFocus(new CVFocusNode(this))
{
}

void SendDialogModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    m_userCircle = createModel<UserCircleModel>(context, this);
    m_confirmPassword = createModel<ConfirmPasswordModel>(context, this);
    m_selectContact = createModel<SelectContactModel>(context, this);
    // Kept because freshPasswordStep and enterConfirm create further models long after this call
    // and need the same context.
    m_context = context;
    connect(appState(), &CVAppState::changed, this, &CorvaneModel::refresh);
    emit changed();
}

// Timers go first, so no debounced handler runs on a model being taken down. The typed password
// lives in the application state, not here, and has to be cleared separately from the phrase.
void SendDialogModel::dispose()
{
    auto *clock = CorvaneClock::instance();
    clock->cancel(m_amountDebounce);
    clock->cancel(m_addressDebounce);
    clock->cancel(m_memoDebounce);
    wipeSecrets();
    appState()->clearTempPassword();
    if (m_confirmPassword)
        m_confirmPassword->disposeModel();
    if (m_selectContact)
        m_selectContact->disposeModel();
    if (m_transactionInfo)
        m_transactionInfo->disposeModel();
}

void SendDialogModel::wipeSecrets()
{
    pelko::services::wipeText(m_mnemonic);
    pelko::services::wipeText(m_keystoreMnemonic);
    m_mnemonic.clear();
    m_keystoreMnemonic.clear();
    // Phrase and claim are let go together: the claim guards the payment that the phrase would
    // sign, so neither should outlast the other.
    m_claim.reset();
}

// ---- derived values -------------------------------------------------------------------------

QVariant SendDialogModel::chainHandle() const
{
    return cvhandle::wrap(m_chain);
}

QVariant SendDialogModel::accountHandle() const
{
    return cvhandle::wrap(m_account);
}

QVariant SendDialogModel::assetChoices() const
{
    CVAppState *state = appState();
    QList<ChainDataStructPtr> chains = state->supportedChains();
    if (state->isUnlocked()) {
        const WalletStructPtr &wallet = state->currentWallet();
        // While unlocked the list is narrowed by the current wallet's accounts; with no wallet an
        // empty account list is passed. A locked wallet gets every supported chain.
        chains = getSupportedChainsWithBalance(wallet ? wallet->accounts() : QList<AccountStructPtr>{}, chains);
    }
    return QVariant::fromValue(chains);
}

bool SendDialogModel::isUnlocked() const
{
    return appState()->isUnlocked();
}

bool SendDialogModel::showsScan() const
{
    return appState()->isMac();
}

// Folds a missing asset and a NaN, infinite, negative or zero price into 0, so callers need only
// one test, rate above zero, before they divide by it.
double SendDialogModel::rate() const
{
    const double r = m_chain ? m_chain->fiatRate() : 0.0;
    return std::isfinite(r) && r > 0 ? r : 0.0;
}

double SendDialogModel::balance() const
{
    return m_account ? m_account->balance() : 0.0;
}

bool SendDialogModel::balanceCoversAmount() const
{
    // The amount is passed as text, not as a double, so the comparison starts from the same string
    // that enterConfirm puts in the request.
    return m_chain && balanceCovers(m_account.get(), *m_chain, sendAmount());
}

// No value means the field is empty or holds no amount, which differs from a typed 0: that gives a
// value of 0.0.
std::optional<double> SendDialogModel::typedNumber() const
{
    const QString t = m_amount->text();
    if (!amounttext::isAmount(t))
        return std::nullopt;
    return amounttext::toDouble(t);
}

// The amount in the asset's own unit, whichever unit the field shows. At a rate of 250 a fiat
// entry of 50 gives 0.2; in coin mode the typed text itself is normalised. The double from
// typedNumber only decides whether there is an amount, so its rounding never reaches the result.
// Empty when the text is no amount, or in fiat mode without a rate or an asset.
QString SendDialogModel::sendAmount() const
{
    const std::optional<double> n = typedNumber();
    if (!n)
        return {};
    if (!m_isFiat)
        return amounttext::canonical(m_amount->text());
    // In decimal, down to the asset's smallest unit: this is the amount confirmed and signed.
    const double r = rate();
    return r > 0 && m_chain ? amounttext::fiatToCoin(m_amount->text(), r, m_chain->conversion()) : QString();
}

QString SendDialogModel::minimumWarning() const
{
    const QString amount = sendAmount();
    // Tells a fiat entry above zero from a typed 0, because a very small fiat amount can also come
    // out as zero once it is cut to the asset's smallest unit.
    const bool typedAboveZero = m_isFiat && amounttext::isAmount(m_amount->text()) && !amounttext::isZero(m_amount->text());
    return m_chain && !amount.isEmpty()
               ? minimumAmountWarning(amount, m_chain->conversion(), abbreviation(), typedAboveZero)
               : QString();
}

bool SendDialogModel::amountValid() const
{
    // Both tests are needed: minimumWarning is also empty when there is no amount to judge.
    return !sendAmount().isEmpty() && minimumWarning().isEmpty();
}

QString SendDialogModel::abbreviation() const
{
    const QString a = m_chain ? m_chain->abbreviation() : QString();
    return a.isEmpty() ? QStringLiteral("BNB") : a;
}

QString SendDialogModel::fiatName() const
{
    return enumName(walletFiatCurrency(*appState()));
}

QString SendDialogModel::currencySymbol() const
{
    return fiatCurrencySymbol(walletFiatCurrency(*appState()));
}

QString SendDialogModel::assetLabel() const
{
    const QString name = m_chain ? m_chain->name() : QString();
    return (name.isEmpty() ? QStringLiteral("Binance") : name) + QStringLiteral(" (") + abbreviation() + u')';
}

QString SendDialogModel::unitText() const
{
    return m_isFiat ? fiatName() : abbreviation();
}

QString SendDialogModel::availableText() const
{
    if (!isUnlocked())
        return {};
    // Never more than can be sent: cut toward zero, as a shortcut writes it.
    const ChainDataStruct chain = m_chain ? *m_chain : ChainDataStruct();
    if (m_isFiat)
        return corvane::formatNumber(amounttext::toDouble(spendableFiat(m_account.get(), chain, rate())),
                                     corvane::FormatType::decimal, corvane::DecimalType::automatic, currencySymbol())
            + u' ' + fiatName() + QStringLiteral(" available");
    return amounttext::standardForm(spendableAmount(m_account.get(), chain)) + u' ' + abbreviation()
        + QStringLiteral(" available");
}

// For display only, worked out in doubles and rounded; the amount sent comes from sendAmount. At a
// rate of 250, a fiat entry of 50 shows 0.2 of the asset, and 0.5 of the asset shows 125 in fiat.
QString SendDialogModel::conversionText() const
{
    const std::optional<double> n = typedNumber();
    if (!n)
        return QStringLiteral("0.00");
    if (m_isFiat) {
        // Without a rate no coin amount follows from a fiat one.
        if (rate() <= 0)
            return QStringLiteral("0.00");
        return cv::standardNumberText(rounded(*n * (1.0 / rate()), 5)) + u' ' + abbreviation();
    }
    return corvane::formatNumber(rounded(*n * rate(), 2), corvane::FormatType::decimal, corvane::DecimalType::automatic, currencySymbol()) + u' '
        + fiatName();
}

QList<ContactStructPtr> SendDialogModel::liveContacts() const
{
    QList<ContactStructPtr> live;
    const WalletStructPtr &wallet = appState()->currentWallet();
    if (!wallet)
        return live;
    for (const ContactStructPtr &c : wallet->contacts())
        if (c && !c->deleted())
            live.append(c);
    return live;
}

bool SendDialogModel::showContactsButton() const
{
    if (!m_chain || !m_chain->id())
        return false;
    for (const ContactStructPtr &c : liveContacts())
        for (const auto &a : c->addresses())
            if (a && a->chain() == m_chain->id())
                return true;
    return false;
}

QList<ContactStructPtr> SendDialogModel::pickableContacts() const
{
    QList<ContactStructPtr> list;
    if (!m_chain || !m_chain->id())
        return list;
    for (const ContactStructPtr &c : liveContacts())
        for (const auto &a : c->addresses())
            if (a && !a->deleted() && a->chain() == m_chain->id()) {
                list.append(c);
                // One matching address is enough; without the break a contact with two addresses
                // on this chain would be listed twice.
                break;
            }
    return list;
}

QVariantMap SendDialogModel::contactCircle() const
{
    if (!m_contact)
        return {};
    return {{QStringLiteral("alias"), m_contact->alias()}, {QStringLiteral("photoUrl"), m_contact->photoUrl()}};
}

QString SendDialogModel::contactAlias() const
{
    const QString alias = m_contact ? m_contact->alias() : QString();
    return alias.isEmpty() ? QStringLiteral("-") : alias;
}

// Three answers: valid, invalid, or none when no check has finished for exactly this text and
// asset. Since the checked address and chain are compared on each call, one more typed character
// withdraws an earlier verdict at once, before the debounced check starts.
std::optional<bool> SendDialogModel::validAddress() const
{
    if (!m_validAddress || m_checkedAddress != m_address->text() || !m_chain || m_checkedChain != m_chain->id())
        return std::nullopt;
    return m_validAddress;
}

bool SendDialogModel::ownAddress() const
{
    return m_account && !m_address->text().isEmpty() && m_account->address() == m_address->text();
}

// Shows one message, the first that applies, so the order of the tests is the priority. When the
// address is invalid and the amount also exceeds the balance, the balance message wins.
QString SendDialogModel::warningText() const
{
    if (!m_chain)
        return {};
    const std::optional<bool> valid = validAddress();
    // An address not checked yet counts as acceptable here, so no warning appears while the user
    // is still typing; continueEnabled takes the opposite view and waits for the answer.
    const bool acceptable = valid.value_or(true);
    const bool unlocked = isUnlocked();
    const bool over = unlocked && !balanceCoversAmount();
    if (acceptable && ownAddress())
        return QStringLiteral("The entered address is your address");
    // Without an account there is no balance to compare with and nothing to send from.
    if (unlocked && !m_account)
        return QStringLiteral("This wallet has no account for ") + abbreviation();
    if (!acceptable && over)
        return QStringLiteral("Amount is greater than balance");
    if (!acceptable)
        return QStringLiteral("The entered address isn't valid");
    if (over)
        return QStringLiteral("Amount is greater than balance");
    if (memoTooLong())
        return memorule::tooLongWarning();
    if (m_isFiat && rate() <= 0 && !m_amount->text().isEmpty())
        return QStringLiteral("No fiat price for ") + abbreviation() + QStringLiteral(": enter the amount in ")
            + abbreviation();
    return minimumWarning();
}

bool SendDialogModel::continueEnabled() const
{
    // Comparing with true refuses both an invalid address and one without an answer yet.
    if (!m_chain || validAddress() != true || ownAddress() || !amountValid() || memoTooLong())
        return false;
    // While locked the balance is not compared; runContinue makes that comparison after the unlock
    // and the refresh.
    if (!isUnlocked())
        return true;
    return m_account && balanceCoversAmount();
}

QString SendDialogModel::continueCaption() const
{
    return isUnlocked() ? QStringLiteral("Continue") : QStringLiteral("Unlock and continue");
}

// ---- fields ---------------------------------------------------------------------------------

void SendDialogModel::setAddressText(const QString &text)
{
    m_address->setText(text);
}

void SendDialogModel::setMemoText(const QString &text)
{
    // Never cut: a shortened exchange memo can lose the funds. The form refuses it instead.
    m_memo->setText(text);
}

bool SendDialogModel::memoTooLong() const
{
    return memorule::tooLong(m_memo->text());
}

void SendDialogModel::clearValidation()
{
    // Taking a new number makes any check still running outdated, so its late answer cannot bring
    // back a verdict or contact cleared here.
    m_checks.begin();
    m_validAddress.reset();
    m_checkedAddress.clear();
    m_checkedChain.reset();
    m_contact.reset();
}

void SendDialogModel::emptyFields()
{
    m_amount->setText(QString());
    refresh();
    m_address->setText(QString());
    refresh();
}

// Pairs the asset with the current wallet's account on that chain. The account is null when the
// chain is missing, has no id or has no account in the wallet, and the other methods must allow
// for that. An inexact balance is read again in the background, so this returns before the new
// figure is there.
void SendDialogModel::setAsset(const ChainDataStructPtr &chain)
{
    m_chain = chain;
    const WalletStructPtr &wallet = appState()->currentWallet();
    m_account = chain && chain->id() ? getAccountFromCurrentWallet(*chain->id(), wallet) : nullptr;
    if (m_chain && !balanceIsExact(m_account.get(), *m_chain))
        corvane::async::runDetached(readBalanceIfInexact(QPointer<SendDialogModel>(this)),
                                    corvane::async::logErrorSink(QStringLiteral("Send: reading the balance again failed: ")));
}

QCoro::Task<> SendDialogModel::readBalanceIfInexact(QPointer<SendDialogModel> self)
{
    if (!self || !self->m_chain || balanceIsExact(self->m_account.get(), *self->m_chain))
        co_return;
    try {
        auto read = SendDesktopServices::current().runUpdateBalance(*self->m_chain);
        co_await std::move(read);
    } catch (const std::exception &e) {
        // A failed read is logged and goes no further: the form keeps the balance it had, and
        // runContinue still goes on to its own tests.
        qWarning().noquote() << "Send: reading the balance again failed:" << e.what();
    }
    if (self)
        self->refresh();
}

void SendDialogModel::amountEdited(const QString &text)
{
    m_amount->setText(text);
    refresh();
    auto *clock = CorvaneClock::instance();
    clock->cancel(m_amountDebounce);
    // Each edit replaces the waiting timer, so the empty field turns into 0 only after typing has
    // paused. Doing so at once would put a 0 in the way of someone clearing the field to type a
    // new amount.
    m_amountDebounce = clock->singleShot(kAmountDebounceMs, this, [this] {
        if (m_amount->text().isEmpty())
            m_amount->setText(QStringLiteral("0"));
        safeSetState();
    });
}

void SendDialogModel::toggleUnit()
{
    // The mode flips first, so the conversion below reads m_isFiat as the unit being switched to.
    m_isFiat = !m_isFiat;
    refresh();
    const std::optional<double> n = typedNumber();
    const double r = rate();
    // Without a rate nothing converts: only the mode changes.
    if (!n || r <= 0)
        return;
    // Fiat keeps two decimals and the asset five, so switching there and back can change the
    // entry: at a rate of 10, 0.123456 becomes 1.23 and then 0.123.
    const double converted = m_isFiat ? rounded(*n * r, 2) : rounded(*n * (1.0 / r), 5);
    m_amount->setText(amounttext::fieldText(converted));
    refresh();
}

void SendDialogModel::addressEdited(const QString &text)
{
    setAddressText(text);
    refresh();
    auto *clock = CorvaneClock::instance();
    clock->cancel(m_addressDebounce);
    // The field is already updated; only the lookup waits. Cancelling the previous timer means
    // that a run of keystrokes leads to one check, of the last text.
    m_addressDebounce = clock->singleShot(kAddressDebounceMs, this, [this] {
        corvane::async::runDetached(checkAddress(QPointer<SendDialogModel>(this)),
                                    corvane::async::logErrorSink(QStringLiteral("Address check: ")));
    });
}

void SendDialogModel::memoEdited(const QString &text)
{
    setMemoText(text);
    auto *clock = CorvaneClock::instance();
    clock->cancel(m_memoDebounce);
    m_memoDebounce = clock->singleShot(kMemoDebounceMs, this, [this] { safeSetState(); });
}

// The check of the address field for the asset shown. Checks are numbered: an answer counts only
// when no newer check began and the field and asset are still what it checked.
QCoro::Task<> SendDialogModel::checkAddress(QPointer<SendDialogModel> self)
{
    if (!self || !self->m_chain)
        co_return;
    const QString address = self->m_address->text();
    const ChainDataStructPtr chain = self->m_chain;
    const quint64 number = self->m_checks.begin();
    // Stays false when the service throws, so a failed check is stored like an invalid address and
    // keeps Continue disabled.
    bool valid = false;
    try {
        const bool answer = co_await SendDesktopServices::current().runValidateAddress(address, chain);
        valid = answer;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Address check failed:" << e.what();
    }
    // The model is tested first because it may have gone during the wait. If check 4 is waiting
    // when a paste starts check 5, isLatest(4) is false and its answer is dropped, even when both
    // read the same text.
    if (!self || !self->m_checks.isLatest(number) || self->m_address->text() != address || self->m_chain != chain)
        co_return;
    self->m_validAddress = valid;
    self->m_checkedAddress = address;
    self->m_checkedChain = chain->id();
    // Replaces the contact that runOpen or contactPicked set ahead of the check: a valid address
    // is looked up again among the live contacts, an invalid one loses its contact.
    self->m_contact = valid ? returnContactWithAddress(self->liveContacts(), address) : nullptr;
    self->safeSetState();
}

QCoro::QmlTask SendDialogModel::pasteAddress()
{
    // The pointer is a parameter, not a capture. The closure is a temporary that ends with this
    // statement, while parameters are copied into the coroutine's frame and survive its waits.
    return [](QPointer<SendDialogModel> self) -> QCoro::Task<> {
        const std::optional<QString> text = pelko::getClipboardData(*SendDesktopServices::current().clipboardOrSystem());
        if (!self || !text)
            co_return;
        self->setAddressText(*text);
        self->safeSetState();
        co_await checkAddress(self);
    }(QPointer<SendDialogModel>(this));
}

QCoro::QmlTask SendDialogModel::scan()
{
    return [](QPointer<SendDialogModel> self) -> QCoro::Task<> {
        co_await SendDesktopServices::current().runScanQr();
        if (!self)
            co_return;
        self->safeSetState();
        const QrStructPtr qr = appState()->scannedQr();
        if (!qr || qr->address().isEmpty())
            co_return;
        // Only the address is taken from the code; the amount and memo fields stay as they are.
        self->setAddressText(qr->address());
        self->safeSetState();
        co_await checkAddress(self);
    }(QPointer<SendDialogModel>(this));
}

QCoro::QmlTask SendDialogModel::pasteMemo()
{
    return [](QPointer<SendDialogModel> self) -> QCoro::Task<> {
        const std::optional<QString> text = pelko::getClipboardData(*SendDesktopServices::current().clipboardOrSystem());
        if (!self || !text)
            co_return;
        self->setMemoText(*text);
        self->safeSetState();
        co_return;
    }(QPointer<SendDialogModel>(this));
}

// ---- steps ----------------------------------------------------------------------------------

QCoro::QmlTask SendDialogModel::open(const QVariant &chain, const QVariant &initialAmount, const QString &initialAddress,
                                     const QString &initialMemo, bool closeOnBack)
{
    m_closeOnBack = closeOnBack;
    m_initialMemo = initialMemo;
    if (const auto amount = amounttext::fromVariant(initialAmount))
        m_amount->setText(*amount);
    return runOpen(QPointer<SendDialogModel>(this), cvhandle::chain(chain), initialAddress, initialMemo);
}

// With a chain the dialog starts on the form, otherwise on the asset list. In the second case the
// address is already filled in, but its check and the memo wait for runChoice, since both need an
// asset. The task starts running inside the call from open, so the model still exists up to the
// first wait.
QCoro::Task<> SendDialogModel::runOpen(QPointer<SendDialogModel> self, ChainDataStructPtr chain, QString address,
                                       QString memo)
{
    self->m_step = chain ? Form : AssetList;
    self->refresh();
    if (chain) {
        self->setAsset(chain);
        self->refresh();
    }
    if (!address.isEmpty()) {
        self->setAddressText(address);
        self->m_contact = returnContactWithAddress(self->liveContacts(), address);
        self->refresh();
    }
    if (chain && !memo.isEmpty())
        self->setMemoText(memo);
    if (self->m_chain && !self->m_address->text().isEmpty())
        co_await checkAddress(self);
}

QCoro::QmlTask SendDialogModel::chooseAsset(const QVariant &chain)
{
    return runChoice(QPointer<SendDialogModel>(this), cvhandle::chain(chain));
}

QCoro::Task<> SendDialogModel::runChoice(QPointer<SendDialogModel> self, ChainDataStructPtr chain)
{
    if (!self || !chain)
        co_return;
    self->setAsset(chain);
    self->m_step = Form;
    self->refresh();
    co_await corvane::delay(kAfterChoiceMs);
    // The dialog may have closed during the delay.
    if (!self)
        co_return;
    // Covers a dialog opened without an asset, where runOpen left the memo aside. It is written
    // again after each choice, so it also replaces a memo typed for an earlier asset.
    if (!self->m_initialMemo.isEmpty())
        self->setMemoText(self->m_initialMemo);
    if (!self->m_address->text().isEmpty())
        co_await checkAddress(self);
    if (self)
        self->safeSetState();
}

void SendDialogModel::back()
{
    if (m_closeOnBack) {
        emit closeRequested();
        clearValidation();
        emptyFields();
        return;
    }
    backToList();
}

void SendDialogModel::backToList()
{
    m_step = AssetList;
    clearValidation();
    refresh();
    emptyFields();
}

void SendDialogModel::openContacts()
{
    m_step = Contacts;
    refresh();
}

void SendDialogModel::closeContacts()
{
    m_step = Form;
    refresh();
}

QCoro::QmlTask SendDialogModel::contactPicked(const QVariant &contact, const QString &address)
{
    m_step = Form;
    setAddressText(address);
    // Set before the check so that the contact shows at once; checkAddress then confirms or
    // removes it.
    m_contact = cvhandle::contact(contact);
    refresh();
    return checkAddress(QPointer<SendDialogModel>(this));
}

void SendDialogModel::endConfirm()
{
    if (!m_transactionInfo)
        return;
    // Disposing stops its count-down (no re-quote with the phrase) and wipes its copy of the phrase.
    m_transactionInfo->disposeModel();
    // Deletion is deferred because onBack and onError lead here from callbacks handed to this very
    // model, which may still be running.
    m_transactionInfo->deleteLater();
    m_transactionInfo = nullptr;
    // Must follow the reset of the pointer: with no confirmation model nothing counts as sending,
    // and the view can be dismissed again.
    holdWhileSending();
}

void SendDialogModel::holdWhileSending()
{
    auto *view = qobject_cast<QQuickItem *>(ownerView());
    if (!view)
        return;
    const bool sending = m_transactionInfo && m_transactionInfo->isSending();
    CVRouter::instance()->setDismissibleFor(view, !sending);
}

// Freezes the form into a request for a new confirmation model. Both callers have set m_mnemonic
// by then and hold the claim in m_claim. Any earlier confirmation is ended first, so two never run
// side by side.
void SendDialogModel::enterConfirm()
{
    endConfirm();
    m_transactionInfo = createModel<TransactionInfoModel>(m_context, this);
    // Neither a click outside nor any other dismissal may end the dialog while the send runs.
    connect(m_transactionInfo, &CorvaneModel::changed, this, &SendDialogModel::holdWhileSending);
    TransactionInfoRequest request;
    QPointer<SendDialogModel> self(this);
    request.onBack = [self]() -> QCoro::Task<> {
        if (self)
            self->stepBackToForm();
        co_return;
    };
    request.account = m_account;
    request.address = m_address->text();
    if (m_contact)
        request.contact = *m_contact;
    request.chain = m_chain;
    request.amount = sendAmount();
    // What the outcome reports is fixed here, with the request Confirm sends.
    SentPayment payment{sendAmount(), m_address->text(), m_chain ? m_chain->id() : std::nullopt};
    // runSuccess takes its arguments by value and so has its own copies. It reports the payment as
    // confirmed, even if the form has changed or the dialog is gone.
    request.onSuccess = [self, payment](QString hash, bool pending) -> QCoro::Task<> {
        co_await runSuccess(self, payment, hash, pending);
    };
    request.horizontalPadding = 24;
    request.mnemonic = m_mnemonic;
    if (!m_memo->text().isEmpty())
        request.memo = m_memo->text();
    request.onError = [self](QString error) -> QCoro::Task<> { co_await runFailure(self, error); };
    m_transactionInfo->setRequest(std::move(request));
    // The step changes only after the request is set, so the view does not switch to a
    // confirmation that is still empty.
    m_step = Confirm;
    safeSetState();
}

void SendDialogModel::stepBackToForm()
{
    // The view leaves the confirmation step before endConfirm takes its model away.
    m_step = Form;
    refresh();
    // A new Continue asks for the password and quotes afresh.
    endConfirm();
    wipeSecrets();
}

void SendDialogModel::closing()
{
    // The confirmation keeps its face for the fade; a running send still reports its outcome.
    if (m_transactionInfo)
        m_transactionInfo->disposeModel();
    wipeSecrets();
}

void SendDialogModel::freshPasswordStep()
{
    // A new model each time: its field starts empty and its button disabled.
    if (m_confirmPassword) {
        m_confirmPassword->disposeModel();
        m_confirmPassword->deleteLater();
    }
    m_confirmPassword = createModel<ConfirmPasswordModel>(m_context, this);
}

pelko::services::PlannedPayment SendDialogModel::plannedPayment() const
{
    return {m_address->text().trimmed(), sendAmount(), m_memo->text()};
}

QCoro::QmlTask SendDialogModel::continueAction()
{
    return runContinue(QPointer<SendDialogModel>(this));
}

// Runs the tests in a fixed order: exact balance, form, claim, then password or unlock. After an
// unlock the account, claim and balance are settled again, because a locked form could not know
// them. Each wait is a point where the dialog can vanish.
QCoro::Task<> SendDialogModel::runContinue(QPointer<SendDialogModel> self)
{
    if (self && self->isUnlocked()) {
        // continueEnabled compares the balance when unlocked, so an inexact one is read again
        // before that test.
        auto read = readBalanceIfInexact(self);
        co_await std::move(read);
    }
    if (!self || !self->continueEnabled())
        co_return;
    CVAppState *state = appState();
    // Another payment from the account being built, or an earlier one not settled: refused before
    // the password. The claim is held until the phrase is let go.
    const bool heldChecked = self->m_chain && self->m_account;
    std::shared_ptr<pelko::services::PaymentClaim> claim;
    if (heldChecked) {
        auto check = sendresults::claimForSend(*self->m_chain, self->m_account->address(), self.data(),
                                               self->plannedPayment());
        claim = co_await std::move(check);
    }
    if (!self || (heldChecked && !claim))
        co_return;
    if (state->isUnlocked()) {
        self->freshPasswordStep();
        self->m_step = Password;
        self->m_claim = std::move(claim);
        self->refresh();
        co_return;
    }
    // Also empties m_mnemonic, so that finding a phrase there after the unlock sheet proves it
    // came from this unlock and not an earlier try.
    self->wipeSecrets();
    const SendDesktopServices &services = SendDesktopServices::current();
    std::function<QCoro::Task<>(QString)> onUnlocked = [self](QString phrase) -> QCoro::Task<> {
        if (self) {
            self->m_mnemonic = phrase;
            self->safeSetState();
        }
        pelko::services::wipeText(phrase);
        co_return;
    };
    co_await services.runUnlock(std::move(onUnlocked));
    if (!self)
        co_return;
    self->safeSetState();
    // The phrase decides, not the sheet's answer: without one there is nothing to sign with, so
    // the form simply stays.
    if (self->m_mnemonic.isEmpty())
        co_return;
    state->update();
    try {
        co_await services.runUpdateAllBalances();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Balance refresh before a send failed:" << e.what();
        if (self)
            self->safeSetState();
        sendresults::showFailure(QStringLiteral("The balances could not be refreshed. Try again."));
        co_return;
    }
    if (!self)
        co_return;
    self->safeSetState();
    // Looks the account up again in the wallet as it stands after the unlock and refresh.
    self->setAsset(self->m_chain);
    if (!self->m_account) {
        self->safeSetState();
        sendresults::showFailure(QStringLiteral("This wallet has no account for ") + self->abbreviation());
        co_return;
    }
    // The account is known only now when the form had none before the unlock.
    if (!heldChecked) {
        auto check = sendresults::claimForSend(*self->m_chain, self->m_account->address(), self.data(),
                                               self->plannedPayment());
        claim = co_await std::move(check);
        if (!self)
            co_return;
        if (!claim) {
            self->wipeSecrets();
            co_return;
        }
    }
    // The first comparison for a form filled in while locked. If the balance falls short, the swap
    // offer takes over and no confirmation opens.
    if (!self->balanceCoversAmount()) {
        const QString address = self->m_address->text();
        const Chains wanted = *self->m_chain->id();
        co_await services.runTrySwapToSend(address, wanted, self->sendAmount());
        if (self)
            self->safeSetState();
        co_return;
    }
    // Held in a local until here, so the returns above on this path let the claim go without
    // further steps.
    self->m_claim = std::move(claim);
    self->enterConfirm();
}

QCoro::QmlTask SendDialogModel::checkPassword()
{
    return runPasswordCheck(QPointer<SendDialogModel>(this));
}

QCoro::Task<> SendDialogModel::runPasswordCheck(QPointer<SendDialogModel> self)
{
    CVAppState *state = appState();
    QString password = state->tempPassword();
    if (!self || password.isEmpty())
        co_return;
    // Stays unset when the keystore read throws, which then ends in the same dialog as a wrong
    // password.
    std::optional<QString> phrase;
    try {
        phrase = co_await SendDesktopServices::current().runGetMnemonicFromKeystore(password);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Reading the keystore failed:" << e.what();
    }
    // The typed password has done its work, right or wrong.
    state->clearTempPassword();
    pelko::services::wipeText(password);
    if (!self) {
        if (phrase)
            pelko::services::wipeText(*phrase);
        co_return;
    }
    self->m_keystoreMnemonic = phrase.value_or(QString());
    if (phrase)
        pelko::services::wipeText(*phrase);
    if (!self->m_keystoreMnemonic.isEmpty()) {
        self->refresh();
        self->m_confirmPassword->passwordTextController()->setText(QString());
        self->refresh();
        self->m_mnemonic = self->m_keystoreMnemonic;
        pelko::services::wipeText(self->m_keystoreMnemonic);
        self->m_keystoreMnemonic.clear();
        self->enterConfirm();
        co_return;
    }
    // The step and the claim are left as they are, so the user can try another password without
    // going through Continue again.
    const QVariantMap properties{{QStringLiteral("title"), QStringLiteral("Invalid Password")},
                                 {QStringLiteral("message"), QStringLiteral("Check the entered password.")}};
    CVPending *info =
        CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")), properties);
    co_await CVPending::wait(info);
    if (self)
        self->safeSetState();
}

// Records and reports the payment before looking at the dialog, because a send may finish after
// the dialog has closed. Only the close request needs the model.
QCoro::Task<> SendDialogModel::runSuccess(QPointer<SendDialogModel> self, SentPayment payment, QString hash,
                                          bool pending)
{
    CVAppState *state = appState();
    auto sent = std::make_shared<TransactionStruct>();
    sent->setId(hash);
    sent->setAmount(amounttext::toDouble(payment.amount));
    sent->setTo(stringToList(payment.address));
    sent->setChain(payment.chain);
    state->setLastTransaction(sent);
    state->update();
    sendresults::reportSent(*state, *sent, pending);
    if (self)
        emit self->closeRequested();
    co_return;
}

QCoro::Task<> SendDialogModel::runFailure(QPointer<SendDialogModel> self, QString error)
{
    // Shown even when the dialog is gone; only the return to the form depends on it.
    sendresults::showFailure(error);
    if (!self)
        co_return;
    self->m_step = Form;
    self->safeSetState();
    // A new Continue asks for the password again.
    self->endConfirm();
    self->wipeSecrets();
}
