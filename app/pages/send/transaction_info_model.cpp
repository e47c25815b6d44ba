/*
 * Drives the confirmation sheet of a send: it quotes the fee, checks that the wallet can pay,
 * re-quotes when the count-down ends and sends on Confirm. The opener's request waits in a static
 * store under an id; the sheet takes it with takeRequest, and start launches the opening quote.
 * Each good quote goes through takeQuote and restarts the timer, until Confirm stops the cycle and
 * send runs the payment and reports through the request's callbacks. The long-running steps are
 * static coroutines holding a QPointer, since the sheet can be gone when an await returns.
 */
#include "pages/send/transaction_info_model.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/secret_text.h"
#include "pages/send/send_services.h"
#include "pages/wallets/wallet_screens_services.h"
#include "payments/in_flight.h"

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <QDebug>

#include <cmath>

namespace {

using Decimal = boost::multiprecision::cpp_dec_float_50;

// Shared by all sheets: showSheet puts a request in and takeRequest removes it by id.
ViewRequests<TransactionInfoRequest> &requests()
{
    static ViewRequests<TransactionInfoRequest> r;
    return r;
}

// The number a fee text spells, none for anything that is no finite decimal.
std::optional<double> feeValue(const QString &fee)
{
    // The text is checked first, yet parsing may still throw or give an infinite value; both end
    // as none.
    if (!checkDoubleInput(fee))
        return std::nullopt;
    try {
        const double value = parseDoubleInput(fee);
        if (std::isfinite(value))
            return value;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// The decimal a figure is written as, so that 0.1 + 0.2 equals 0.3 here.
Decimal dec(double value)
{
    // Going through the written text drops the binary tail of the double. A value that is not
    // finite becomes 0, which keeps the decimal parser from being given "inf" or "nan".
    return std::isfinite(value) ? Decimal(cv::standardNumberText(value).toStdString()) : Decimal(0);
}

QString rounded(double value, int places)
{
    return cv::standardNumberText(roundToDecimal(value, places).value_or(0));
}

} // namespace

TransactionInfoModel::TransactionInfoModel(QObject *parent)
    : CorvaneModel(parent), m_timer(new CorvaneTimerController(this))
{
}

// Only the request's id goes into the sheet's properties, so the phrase inside the request is not
// part of what is handed to QML.
CVPending *TransactionInfoModel::showSheet(TransactionInfoRequest request)
{
    const QVariantMap properties{{QStringLiteral("requestId"), requests().submit(std::move(request))}};
    return CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/send/TransactionInfoWidget.qml")), properties,
                                           false);
}

void TransactionInfoModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    connect(state(), &CVAppState::changed, this, [this] { safeSetState(); });
    QPointer<TransactionInfoModel> self(this);
    CorvaneTimerController::Handlers handlers;
    // The timer ticks more often than its text may change; redrawing only on a changed display
    // avoids needless updates.
    handlers.onChanged = [self](qint64, const QString &, bool displayChanged) {
        if (self && displayChanged)
            self->safeSetState();
    };
    // The end of the count-down fetches a new fee. The handlers hold a QPointer, so a late call
    // after the model is gone does nothing.
    handlers.onEnded = [self] {
        if (self)
            requote(self);
    };
    m_timer->setHandlers(std::move(handlers));
    emit changed();
}

void TransactionInfoModel::dispose()
{
    if (m_topBar)
        m_topBar->disposeModel();
    m_timer->dispose();
    // The request keeps its phrase for the sheet's whole life, because every quote and the send
    // copy it from there; this is where it ends.
    pelko::services::wipeText(m_request.mnemonic);
}

CVAppState *TransactionInfoModel::state() const
{
    return SendServices::current().appState();
}

void TransactionInfoModel::setRequest(TransactionInfoRequest request)
{
    // The old phrase is wiped before the move replaces it. Setting a request does not quote
    // anything yet; start does.
    pelko::services::wipeText(m_request.mnemonic);
    m_request = std::move(request);
    m_hasRequest = true;
    refresh();
}

void TransactionInfoModel::takeRequest(int requestId)
{
    if (auto request = requests().take(requestId))
        setRequest(std::move(*request));
}

void TransactionInfoModel::start()
{
    // Needs a request first and works once: a second call would run another opening quote and
    // start the timer again.
    if (!m_hasRequest || m_started || isDisposed())
        return;
    m_started = true;
    // The task is not awaited. QCoro starts a coroutine at once and lets it run on after its task
    // object is dropped.
    openingQuote(QPointer<TransactionInfoModel>(this));
}

QString TransactionInfoModel::amountText() const
{
    return m_request.amount;
}

// Rounds to 8 places but prints 10: 0.000021 reads "0.0000210000", while 0.000000004 rounds to 0
// and reads "< 0.00000001". An empty result means the fee is unreadable, and quote relies on that
// to reject it.
QString TransactionInfoModel::feeText(const QString &fee)
{
    const auto value = feeValue(fee);
    if (!value)
        return QString();
    const double shown = roundToDecimal(*value, 8).value_or(0);
    // A fee too small for the figure never reads as free.
    if (shown == 0 && *value > 0)
        return QStringLiteral("< 0.00000001");
    return QString::number(shown, 'f', 10);
}

// Gives the asset the fee is paid in: the chain entry itself unless it names another. The result
// is null when the named one is not in the list, so callers must check it.
ChainDataStructPtr TransactionInfoModel::feeToken(const ChainDataStruct &chain, const QList<ChainDataStructPtr> &chains)
{
    if (chain.hasFeeToken())
        return getSupportedChainfromId(*chain.feeToken(), chains);
    return std::make_shared<ChainDataStruct>(chain);
}

bool TransactionInfoModel::isShort(const CVAppState &state, const AccountStruct &account, const ChainDataStruct &chain,
                                   const QString &amountText, const QString &fee)
{
    const auto feeNumber = feeValue(fee);
    // No verdict without a readable fee. The quotes that reach takeQuote have already passed the
    // same test in quote.
    if (!feeNumber)
        return false;
    const Decimal amount = amounttext::isAmount(amountText) ? Decimal(amountText.toStdString()) : Decimal(0);
    const Decimal balance(exactBalance(&account, chain).toStdString());
    const bool ownFeeToken = !chain.hasFeeToken() || chain.feeToken() == chain.id();
    // One balance has to cover both: with a balance of 1, an amount of 0.999 and a fee of 0.002, 1
    // < 1.001 means short. An exact match is enough.
    if (ownFeeToken)
        return balance < amount + dec(*feeNumber);
    // A token whose fee is paid in another asset (USDC on Arbitrum pays in ETH): each against its own.
    const auto feeAccount = getAccountFromCurrentWallet(*chain.feeToken(), state.currentWallet());
    const auto feeRecord = feeToken(chain, state.supportedChains());
    const Decimal feeBalance(exactBalance(feeAccount.get(), feeRecord ? *feeRecord : ChainDataStruct()).toStdString());
    return balance < amount || feeBalance < dec(*feeNumber);
}

// Runs for each successful quote, so the error toast comes back with every re-quote while the
// balance stays too low.
void TransactionInfoModel::takeQuote(const QString &fee)
{
    m_notEnoughBalance = m_request.account && m_request.chain
                         && isShort(*state(), *m_request.account, *m_request.chain, m_request.amount, fee);
    safeSetState();
    if (!m_notEnoughBalance)
        return;
    showErrorToast(kShortTitle, kShortText, 10);
}

// The failure pointer leads into the awaiting caller's frame, which stays alive until this
// returns. An empty result comes with the failure text set, which may itself be empty if the
// exception had none.
QCoro::Task<std::optional<QString>> TransactionInfoModel::quote(QPointer<TransactionInfoModel> self, QString *failure)
{
    // Everything needed is copied before the await, because the model and its request may be gone
    // when the quote answers.
    const TransactionInfoRequest &r = self->m_request;
    QString address = r.address;
    QString amount = self->amountText();
    ChainDataStruct chain = *r.chain;
    QString phrase = r.mnemonic;
    std::optional<QString> memo = r.memo;
    std::optional<QString> fee;
    try {
        QString quoted = co_await SendServices::current().runGetTransactionFee(address, amount, chain, phrase, memo);
        fee = quoted;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Fee quote failed:" << e.what();
        *failure = QString::fromUtf8(e.what());
    }
    pelko::services::wipeText(phrase);
    // A fee that is no number cannot be shown or confirmed.
    if (fee && feeText(*fee).isEmpty()) {
        fee.reset();
        *failure = QStringLiteral("The network fee could not be read.");
    }
    co_return fee;
}

QCoro::Task<> TransactionInfoModel::openingQuote(QPointer<TransactionInfoModel> self)
{
    if (!self || !self->m_request.chain)
        co_return;
    QString failure;
    const std::optional<QString> fee = co_await quote(self, &failure);
    if (!self || self->isDisposed())
        co_return;
    // Without a fee nothing can be confirmed: the count-down does not start, and the sheet says why.
    if (!fee) {
        // This text, even an empty one, marks the opening as failed; feeFailureText builds its
        // message from it.
        self->m_openingFailure = failure;
        self->safeSetState();
        co_return;
    }
    self->m_initialFee = fee;
    // The balance is judged before m_fee is set, so the fee cannot enable Confirm ahead of that
    // verdict.
    self->takeQuote(*fee);
    self->m_timer->onStartTimer();
    self->m_fee = fee;
    self->safeSetState();
}

QCoro::Task<> TransactionInfoModel::requote(QPointer<TransactionInfoModel> self)
{
    // The timer may end at any moment, so a re-quote is refused once Confirm was pressed: the fee
    // being paid must stay the one the user saw.
    if (!self || self->isDisposed() || self->m_isSending || self->m_confirmed || !self->m_request.chain)
        co_return;
    QString failure;
    const std::optional<QString> fee = co_await quote(self, &failure);
    // A quote that answers after Confirm, or after the step was left, changes nothing.
    if (!self || self->isDisposed() || self->m_confirmed || self->m_isSending)
        co_return;
    // A failed re-quote keeps the fee shown; the count-down stays at its end.
    if (!fee)
        co_return;
    self->m_refreshedFee = fee;
    self->m_fee = fee;
    self->takeQuote(*fee);
    // Starts the next round, whose end calls requote again.
    self->m_timer->onResetTimer();
    self->m_timer->onStartTimer();
    self->safeSetState();
}

QCoro::QmlTask TransactionInfoModel::back()
{
    // A running send is seen through: its outcome is what the opener must report.
    std::function<QCoro::Task<>()> callback;
    // While a send runs the callback stays empty, so going back does nothing.
    if (!m_isSending)
        callback = m_request.onBack;
    return [](std::function<QCoro::Task<>()> cb) -> QCoro::Task<> {
        if (cb)
            co_await cb();
    }(std::move(callback));
}

bool TransactionInfoModel::confirmEnabled() const
{
    // A successful send keeps this off for good, which stops a second payment from the same sheet.
    // After a failed one it can turn on again.
    return hasFee() && !m_notEnoughBalance && !m_isSending && !m_sent && amounttext::isAmount(m_request.amount)
           && amountWarning().isEmpty();
}

// Expects the request to have a chain; feeFailureText checks that first. If the fee comes out of
// the same asset, sending 0.5 of a balance of 0.5 leaves nothing, so equality counts. If another
// asset pays, only a zero balance of that asset counts.
bool TransactionInfoModel::nothingLeftForFee() const
{
    const ChainDataStruct &chain = *m_request.chain;
    if (!chain.hasFeeToken() || chain.feeToken() == chain.id())
        return amounttext::compare(exactBalance(m_request.account.get(), chain), m_request.amount) <= 0;
    const auto token = feeToken(chain, state()->supportedChains());
    const auto account = getAccountFromCurrentWallet(*chain.feeToken(), state()->currentWallet());
    return token && amounttext::isZero(exactBalance(account.get(), *token));
}

QString TransactionInfoModel::feeFailureText() const
{
    if (!m_openingFailure || hasFee() || !m_request.chain)
        return {};
    // An empty balance explains the failed quote better than the service's error text, so it is
    // tested first.
    if (nothingLeftForFee()) {
        const auto token = feeToken(*m_request.chain, state()->supportedChains());
        return QStringLiteral("Not enough ") + coinrows::abbreviationText(token ? *token : *m_request.chain)
               + QStringLiteral(" to pay the network fee");
    }
    return m_openingFailure->isEmpty() ? QStringLiteral("The network fee could not be quoted.") : *m_openingFailure;
}

QString TransactionInfoModel::amountWarning() const
{
    if (!m_request.chain || !amounttext::isAmount(m_request.amount))
        return {};
    return minimumAmountWarning(m_request.amount, m_request.chain->conversion(),
                                coinrows::abbreviationText(*m_request.chain));
}

QCoro::QmlTask TransactionInfoModel::confirm()
{
    return send(QPointer<TransactionInfoModel>(this));
}

QCoro::Task<> TransactionInfoModel::send(QPointer<TransactionInfoModel> self)
{
    // The button's state is checked again here, so a second tap arriving after the first finds
    // m_isSending set and ends.
    if (!self || !self->confirmEnabled() || !self->m_request.chain)
        co_return;
    self->m_timer->onStopTimer();
    // Stays set after a failure too: no re-quote follows, and another Confirm would use the same
    // fee.
    self->m_confirmed = true;
    self->m_isSending = true;
    self->safeSetState();

    // Copies of all that is needed, callbacks included, since the model may be destroyed during
    // the send. The reference must not be used after the await.
    const TransactionInfoRequest &r = self->m_request;
    QString amount = self->amountText();
    ChainDataStruct chain = *r.chain;
    QString address = r.address;
    QString phrase = r.mnemonic;
    std::optional<QString> memo = r.memo;
    // The send may pay at most the fee the user saw: its exact quote, never the rounded figure, which
    // can read less (or 0) where the fee is below the figure's last digit.
    std::optional<QString> shownFee = self->m_fee;
    auto onSuccess = r.onSuccess;
    auto onError = r.onError;
    CVAppState *state = self->state();

    SendResultStruct result;
    // Until the send answers, closing the window asks first.
    auto inFlight = std::make_unique<pelko::PaymentInFlight>();
    try {
        SendResultStruct sent =
            co_await SendServices::current().runMakeTransaction(amount, chain, address, phrase, memo, shownFee);
        result = sent;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Send failed:" << e.what();
        const QString text = QString::fromUtf8(e.what());
        result.setError(text.isEmpty() ? QStringLiteral("The transaction could not be sent") : text);
    }
    // The payment has answered, so the guard goes before the callbacks, which may themselves wait
    // for a long time.
    inFlight.reset();
    pelko::services::wipeText(phrase);
    state->clearTempPassword();

    const bool failed = !result.error().isEmpty();
    // The state is updated before the callbacks run, so the view no longer shows a running send
    // while they wait.
    if (self) {
        self->m_sendResult = result;
        self->m_isSending = false;
        self->m_sent = !failed;
        self->safeSetState();
    }
    // The callbacks were taken at Confirm: the outcome is reported whatever became of the view.
    if (failed) {
        if (onError)
            co_await onError(result.error());
    } else if (onSuccess) {
        co_await onSuccess(result.hash(), result.pending());
    }
    // Checked again because the callbacks were awaited, and the sheet may have closed in the
    // meantime.
    if (self)
        self->safeSetState();
}

QVariant TransactionInfoModel::chainHandle() const
{
    return cvhandle::wrap(m_request.chain);
}

QString TransactionInfoModel::assetText() const
{
    if (!m_request.chain)
        return QString();
    return coinrows::nameText(*m_request.chain) + QStringLiteral(" (") + coinrows::abbreviationText(*m_request.chain)
           + QLatin1Char(')');
}

QString TransactionInfoModel::fromText() const
{
    const QString shortAddress = m_request.account ? shortFormatAddress(m_request.account->address()) : QString();
    // The placeholder "(address)" stands in when there is no account or its address is empty.
    return shortAddress.isEmpty() ? QStringLiteral("(address)") : QLatin1Char('(') + shortAddress + QLatin1Char(')');
}

QString TransactionInfoModel::contactText() const
{
    if (!m_request.contact)
        return QStringLiteral("Unknown user");
    // A recipient who is no contact reads "Unknown user"; a contact without an alias reads "-".
    return m_request.contact->alias().isEmpty() ? QStringLiteral("-") : m_request.contact->alias();
}

QString TransactionInfoModel::addressText() const
{
    const QString shortAddress = shortFormatAddress(m_request.address);
    return shortAddress.isEmpty() ? QStringLiteral("address") : shortAddress;
}

QString TransactionInfoModel::fiatCode() const
{
    return enumName(walletFiatCurrency(*state()));
}

QString TransactionInfoModel::fiatSymbol() const
{
    return fiatCurrencySymbol(walletFiatCurrency(*state()));
}

QString TransactionInfoModel::feeAmountText() const
{
    if (!hasFee() || !m_request.chain)
        return QString();
    const auto token = feeToken(*m_request.chain, state()->supportedChains());
    // An unlisted fee asset leaves the symbol blank, and the figure is still shown.
    const QString symbol = token ? token->abbreviation() : QString();
    return feeText(*m_fee) + QLatin1Char(' ') + symbol;
}

QString TransactionInfoModel::feeFiatText() const
{
    if (!m_request.chain)
        return QString();
    const auto token = feeToken(*m_request.chain, state()->supportedChains());
    const double rate = token ? token->fiatRate() : 0;
    // Before the first quote the fee counts as 0, and so does the rate of an unlisted fee asset. A
    // fee of 0.002 at a rate of 2500 gives 5.
    const double fee = hasFee() ? feeValue(*m_fee).value_or(0) : 0;
    return QStringLiteral("≈") + fiatSymbol() + rounded(fee * rate, 2) + QLatin1Char(' ') + fiatCode();
}

// The amount alone, without the fee; plusFeeText adds that as a separate text, as the two may be
// in different assets.
QString TransactionInfoModel::totalText() const
{
    const QString number = amounttext::fieldText(m_request.amount);
    const QString abbreviation = m_request.chain ? m_request.chain->abbreviation() : QString();
    return abbreviation.isEmpty() ? number : number + QLatin1Char(' ') + abbreviation;
}

QString TransactionInfoModel::totalFiatText() const
{
    const double rate = m_request.chain ? m_request.chain->fiatRate() : 0;
    return QStringLiteral("≈") + fiatSymbol() + rounded(amounttext::toDouble(m_request.amount) * rate, 2) + QLatin1Char(' ') + fiatCode();
}

QString TransactionInfoModel::plusFeeText() const
{
    if (!hasFee())
        return QString();
    return QStringLiteral("+ Fee (") + feeAmountText() + QLatin1Char(')');
}
