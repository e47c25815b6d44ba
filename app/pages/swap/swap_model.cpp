#include "pages/swap/swap_model.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/coin_rows.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/clock_delay.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/timer/debouncer.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/swap/swap_runs.h"
#include "pages/send/held_way_forward.h"
#include "pages/send/send_services.h"
#include "pages/swap/swap_services.h"
#include "platform/clipboard.h"

#include <QDateTime>
#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kDebounceTag = QStringLiteral("_model.tokenAmountTextController");

SwapServices &services()
{
    return SwapServices::current();
}

std::optional<double> parsedAmount(const QString &text)
{
    if (!checkDoubleInput(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}


// A balance that cannot be read keeps the last one shown; the swap goes on with it.
QCoro::Task<> refreshBalance(ChainDataStruct chain)
{
    try {
        co_await services().runUpdateBalance(chain);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Swap balance refresh failed:" << e.what();
    }
}
} // namespace

SwapModel::SwapModel(QObject *parent)
    : CorvaneModel(parent), m_amountText(new CVTextController(this)), m_timer(new CorvaneTimerController(this))
{
    // A swap of these funds that starts or ends anywhere holds or frees the button.
    connect(SwapRuns::instance(), &SwapRuns::changed, this, [this] { safeSetState(); });
}

CVAppState *SwapModel::state() const
{
    return services().appState();
}

void SwapModel::initState(QObject *)
{
    QPointer<SwapModel> self(this);
    CorvaneTimerController::Handlers handlers;
    handlers.onChanged = [self](qint64, const QString &, bool displayChanged) {
        if (self && displayChanged)
            self->safeSetState();
    };
    handlers.onEnded = [self] {
        if (self)
            countdownEnded(self);
    };
    m_timer->setHandlers(std::move(handlers));
}

void SwapModel::dispose()
{
    corvane::cancelDebounce(kDebounceTag, this);
    m_timer->dispose();
    pelko::services::wipeText(m_mnemonic);
    pelko::services::wipeText(m_keystoreMnemonic);
}

ChainDataStructPtr SwapModel::offeredOr(Chains preferred, const ChainDataStructPtr &other,
                                        const QList<ChainDataStructPtr> &chains)
{
    const auto isOther = [&](const ChainDataStructPtr &c) { return other && c->id() == other->id(); };
    if (const auto chain = getSupportedChainfromId(preferred, chains); chain && !isOther(chain))
        return chain;
    for (const auto &c : chains)
        if (c && c->id() && !isOther(c))
            return c;
    return nullptr;
}

ChainDataStructPtr SwapModel::defaultInput(const CVAppState &state, std::optional<Chains> routeFrom)
{
    if (routeFrom)
        return getSupportedChainfromId(*routeFrom, state.supportedChains());
    Chains id = Chains::Cacao;
    if (!state.wallets().isEmpty() && state.currentWallet() && state.currentWallet()->settings()->hasDefaultOutputCrypto())
        id = state.currentWallet()->settings()->defaultOutputCrypto();
    return offeredOr(id, nullptr, state.supportedChains());
}

ChainDataStructPtr SwapModel::defaultOutput(const CVAppState &state, const ChainDataStructPtr &input,
                                            std::optional<Chains> routeTo)
{
    if (routeTo)
        return getSupportedChainfromId(*routeTo, state.supportedChains());
    const Chains id = input && input->id() == Chains::Rune ? Chains::Cacao : Chains::Rune;
    return offeredOr(id, input, state.supportedChains());
}

SwapQuoteStructPtr SwapModel::bestQuote(const QList<SwapQuoteStructPtr> &quotes)
{
    SwapQuoteStructPtr best;
    for (const auto &q : quotes)
        if (q && !q->hasErrorMsg() && (!best || q->amountOut() >= best->amountOut()))
            best = q;
    return best;
}

bool SwapModel::affiliateFor(const ChainDataStruct &input, double amount, const QList<ChainDataStructPtr> &chains)
{
    double usdc = 0;
    try {
        usdc = getUSDCFiatValue(chains);
    } catch (const std::exception &) {
        // Without a USDC record the trade's worth is unknown: no affiliate fee, the quote is still asked.
        return false;
    }
    // A worth that is not known (no price for the input or for USDC) is not 50 USDC: 0 >= 0 would
    // ask every unpriced quote for the fee.
    const double rate = input.fiatRate();
    if (!(rate > 0) || !(usdc > 0) || !std::isfinite(rate) || !std::isfinite(usdc))
        return false;
    const double worth = amount * rate;
    const double threshold = kAffiliateUsdc * usdc;
    if (!std::isfinite(worth) || !std::isfinite(threshold))
        return false;
    return worth >= threshold;
}

std::optional<SwapModel::Badge> SwapModel::badgeFor(const QList<SwapQuoteStructPtr> &quotes)
{
    if (quotes.size() < 2)
        return std::nullopt;
    auto first = [&](SwapProviders p) -> SwapQuoteStructPtr {
        for (const auto &q : quotes)
            if (q && q->swapProvider() == p)
                return q;
        return nullptr;
    };
    const auto maya = first(SwapProviders::Maya);
    const auto thor = first(SwapProviders::Thor);
    if (!maya || !thor || maya->amountOut() == thor->amountOut())
        return std::nullopt;
    const double a = quotes.at(0)->amountOut();
    const double b = quotes.at(1)->amountOut();
    const double percent = roundToDecimal(getPercentageDifference(a, b), 2).value_or(0);
    return Badge{maya->amountOut() > thor->amountOut() ? SwapProviders::Maya : SwapProviders::Thor, percent};
}

namespace {
// A rate at 5 decimals; one below 0.00001 keeps 5 significant digits instead of reading as 0.
double rateFigure(double rate)
{
    if (!std::isfinite(rate) || rate <= 0)
        return 0;
    const int decimals = rate < 1e-5 ? 4 - int(std::floor(std::log10(rate))) : 5;
    return roundToDecimal(rate, decimals).value_or(0);
}
} // namespace

SwapModel::Figures SwapModel::figures() const
{
    Figures f;
    CVAppState *s = state();
    const auto &wallet = s->currentWallet();
    f.fiatSymbol = fiatCurrencySymbol(wallet ? std::optional<Fiats>(wallet->settings()->defaultFiat()) : std::nullopt);
    const std::optional<double> amount = parsedAmount(amountText());
    const double inRate = m_fromChain ? m_fromChain->fiatRate() : 0;
    const double outRate = m_toChain ? m_toChain->fiatRate() : 0;
    f.inputFiat = amount.value_or(0) * inRate;
    if (!m_selectedQuote)
        return f;
    f.amountOut = m_selectedQuote->amountOut();
    // With a quote the rate is the quote's: what one input unit buys at the amount it was asked for.
    const std::optional<double> quotedAmount = parsedAmount(m_quoted.amount);
    if (quotedAmount && *quotedAmount > 0 && std::isfinite(f.amountOut) && f.amountOut > 0)
        f.rate = rateFigure(f.amountOut / *quotedAmount);
    f.outputFiat = f.amountOut * outRate;
    f.showFees = !m_quotes.isEmpty() && m_selectedQuote->hasAsset() && amount.has_value();
    const auto fees = m_selectedQuote->fees();
    const auto &chains = s->supportedChains();
    const auto input = m_fromChain && m_fromChain->id() ? m_fromChain : getSupportedChainfromId(Chains::Cacao, chains);
    const auto output = m_toChain && m_toChain->id() ? m_toChain : getSupportedChainfromId(Chains::Rune, chains);
    // A quote whose fees do not price (a missing record, a bad figure) shows none rather than a wrong one.
    try {
        if (input && output) {
            const double total = calculateFeesInFiat(*input, *output, *fees,
                                                     m_selectedQuote->swapProvider().value_or(SwapProviders::Maya),
                                                     getSupportedChainfromId(Chains::Ethereum, chains), chains,
                                                     amount.value_or(0));
            if (std::isfinite(total))
                f.totalFeesFiat = total;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "Swap fees not priced:" << e.what();
    }
    // A pool sale's network fee, in the selling chain's fee asset.
    if (const auto wei = m_selectedQuote->exactNetworkFee(); wei && m_selectedQuote->hasAsset() && m_fromChain) {
        const auto feeAsset = m_fromChain->feeToken() ? getSupportedChainfromId(*m_fromChain->feeToken(), chains)
                                                      : m_fromChain;
        try {
            if (!feeAsset)
                throw HelperError(QStringLiteral("Unknown chain"));
            const QString figure =
                pelko::services::feeAmountText(chainlib::parseInteger(wei->toStdString()), feeAsset->conversion(), 3, true);
            f.networkFee = figure + QLatin1Char(' ') + feeAsset->abbreviation();
            if (f.totalFeesFiat)
                *f.totalFeesFiat += amounttext::toDouble(figure) * feeAsset->fiatRate();
        } catch (const std::exception &e) {
            qWarning().noquote() << "Swap network fee not shown:" << e.what();
            f.totalFeesFiat.reset();
        }
    }
    bool ok = false;
    const double bps = fees->slippageBps().toDouble(&ok);
    if (ok && std::isfinite(bps))
        f.slippage = roundToDecimal(bpsToTokenAmount(bps, amount.value_or(0)), 5).value_or(0);
    if (output && output->id()) {
        auto inOutput = [&](double raw) {
            try {
                return roundToDecimal(normalizeAmount(*output->id(), NormalizeAction::toToken, chains, raw).toDouble(), 5)
                    .value_or(0);
            } catch (const std::exception &) {
                return 0.0;
            }
        };
        f.outboundFee = inOutput(fees->outbound());
        f.affiliateFee = inOutput(fees->affiliate());
    }
    return f;
}

namespace {
QSet<SwapProviders> availableProviders(const ChainDataStruct &chain)
{
    QSet<SwapProviders> providers;
    for (const auto &entry : chain.swapProviders())
        if (entry && entry->isAvailable() && entry->swapProvider())
            providers.insert(*entry->swapProvider());
    return providers;
}

// The record with its providers that have no host marked unavailable, so that none is asked.
ChainDataStruct withConfiguredProviders(ChainDataStruct chain)
{
    QList<SwapProviderDataStructPtr> entries;
    for (const auto &entry : chain.swapProviders()) {
        if (!entry)
            continue;
        auto copy = std::make_shared<SwapProviderDataStruct>(*entry);
        if (copy->swapProvider() && !services().runProviderConfigured(*copy->swapProvider()))
            copy->setIsAvailable(false);
        entries << copy;
    }
    chain.setSwapProviders(entries);
    return chain;
}
} // namespace

bool SwapModel::providerConfigured() const
{
    if (!m_fromChain || !m_toChain)
        return true;
    QSet<SwapProviders> candidates = availableProviders(*m_fromChain) & availableProviders(*m_toChain);
    if (candidates.isEmpty())
        candidates = {SwapProviders::Maya, SwapProviders::Thor, SwapProviders::Uniswap};
    return std::any_of(candidates.begin(), candidates.end(),
                       [](SwapProviders p) { return services().runProviderConfigured(p); });
}

QString SwapModel::noProviderText() const
{
    if (!m_fromChain || !m_toChain)
        return {};
    if (!providerConfigured())
        return QStringLiteral("No swap provider is configured");
    if (availableProviders(*m_fromChain).intersects(availableProviders(*m_toChain)))
        return {};
    return QStringLiteral("No provider can swap ") + m_fromChain->abbreviation() + QStringLiteral(" to ")
        + m_toChain->abbreviation() + QStringLiteral(" right now");
}

bool SwapModel::hasTab(SwapProviders provider) const
{
    return isChainSwapAvailable(m_quotes, provider);
}

void SwapModel::loadAccounts()
{
    const auto &wallet = state()->currentWallet();
    m_fromAccount = m_fromChain && m_fromChain->id() ? getAccountFromCurrentWallet(*m_fromChain->id(), wallet) : nullptr;
    m_toAccount = m_toChain && m_toChain->id() ? getAccountFromCurrentWallet(*m_toChain->id(), wallet) : nullptr;
}

std::optional<QString> SwapModel::destination() const
{
    if (m_otherAddress && !m_otherAddress->isEmpty())
        return m_otherAddress;
    if (!state()->wallets().isEmpty() && m_toAccount && !m_toAccount->address().isEmpty())
        return m_toAccount->address();
    return std::nullopt;
}

QCoro::Task<> SwapModel::start(SwapRouteParams params)
{
    QPointer<SwapModel> self(this);
    CVAppState *s = state();
    m_fromChain = defaultInput(*s, params.fromToken);
    m_toChain = defaultOutput(*s, m_fromChain, params.toToken);
    m_otherAddress = params.otherAddress;
    safeSetState();
    if (s->isUnlocked()) {
        if (m_fromChain) {
            ChainDataStruct from = *m_fromChain;
            co_await refreshBalance(from);
            if (!self)
                co_return;
        }
        loadAccounts();
        safeSetState();
    }
    try {
        co_await services().runUpdateSwapProvidersStatuses();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Swap provider status check failed:" << e.what();
    }
    if (!self || !params.tokenAmount)
        co_return;
    m_amountText->setText(amounttext::fieldText(*params.tokenAmount));
    m_quotes.clear();
    safeSetState();
    if (parsedAmount(amountText()))
        co_await quoteAndRestart(self, true);
}

QCoro::Task<bool> SwapModel::updateQuote()
{
    return fetchQuote(std::nullopt);
}

QCoro::Task<bool> SwapModel::fetchQuote(std::optional<QString> phrase)
{
    QPointer<SwapModel> self(this);
    if (m_pageHidden)
        co_return false;
    const quint64 request = m_requests.begin();
    m_askedLocked = !state()->isUnlocked();
    m_loadingQuote = true;
    m_quotes.clear();
    m_selectedQuote.reset();
    m_quoteProblem.clear();
    m_minimumAmount.clear();
    safeSetState();

    const QString amount = amountText();
    const std::optional<double> value = parsedAmount(amount);
    if (!value || !m_fromChain || !m_toChain) {
        m_loadingQuote = false;
        safeSetState();
        co_return false;
    }
    if (!providerConfigured()) {
        // No provider that could answer has its host: nothing is asked, the page says why.
        qInfo().noquote() << "No swap quote: no swap provider is configured";
        m_loadingQuote = false;
        safeSetState();
        co_return false;
    }
    CVAppState *s = state();
    const ChainDataStruct from = withConfiguredProviders(*m_fromChain);
    const ChainDataStruct to = withConfiguredProviders(*m_toChain);
    const bool affiliate = affiliateFor(from, *value, s->supportedChains());
    const std::optional<QString> dest = destination();
    const bool locked = m_askedLocked;
    QList<SwapQuoteStructPtr> answer;
    QString failure;
    try {
        answer = co_await services().runGetSwapQuotes(from, to, affiliate, amount, dest, std::move(phrase));
    } catch (const std::exception &e) {
        // A provider's or a node's own text goes to the log; the page says it in plain words.
        failure = pelko::services::plainError(e, pelko::services::ErrorRoad::quote);
    }
    // An answer for a superseded request (an older amount or pair) is dropped.
    if (phrase)
        pelko::services::wipeText(*phrase);
    if (!self || !self->m_requests.isLatest(request))
        co_return false;
    self->m_loadingQuote = false;
    QList<SwapQuoteStructPtr> good;
    for (const auto &q : answer)
        if (q && !q->hasErrorMsg())
            good << q;
    if (!good.isEmpty()) {
        self->m_quotes = good;
        self->m_selectedQuote = bestQuote(good);
        self->m_quoted = {amount, from.id(), to.id(), dest, CorvaneClock::instance()->nowMs(), affiliate, locked};
        self->m_quoteSpent = false;
    } else if (answer.isEmpty() && failure.isEmpty()) {
        qInfo().noquote() << "No swap quote: no provider answered";
    } else {
        QString text = failure;
        // An amount below a network's minimum is what the user can mend: it is the reason given.
        for (const auto &q : answer)
            if (text.isEmpty() && q && q->minAmountIn()) {
                text = q->errorMsg();
                self->m_minimumAmount = *q->minAmountIn();
            }
        if (text.isEmpty() && answer.first())
            text = answer.first()->errorMsg();
        if (text.isEmpty())
            text = QStringLiteral("Error");
        // The reason stays on the page until the next request; the toast goes after 3 seconds.
        self->m_quoteProblem = text;
        showError(QStringLiteral("The swap has an error"), text, 3);
    }
    self->safeSetState();
    co_return !good.isEmpty();
}

QString SwapModel::amountMinimumText(const QString &abbreviation) const
{
    if (m_minimumAmount.isEmpty())
        return {};
    return QStringLiteral("The amount must be at least ") + m_minimumAmount + QLatin1Char(' ') + abbreviation;
}

void SwapModel::restartCountdown()
{
    if (m_pageHidden)
        return;
    if (auto *watch = m_timer->stopwatch())
        watch->setPresetTime(kCountdownMs);
    m_timer->onResetTimer();
    m_timer->onStartTimer();
}

QCoro::Task<> SwapModel::restartCountdownAfterPause(QPointer<SwapModel> self)
{
    co_await corvane::delay(kRestartPauseMs);
    if (self && !self->m_swapping && !self->m_quotes.isEmpty())
        self->restartCountdown();
}

QCoro::Task<> SwapModel::quoteAndRestart(QPointer<SwapModel> self, bool pause)
{
    if (!self)
        co_return;
    const bool quoted = co_await self->updateQuote();
    if (!self || !quoted)
        co_return;
    if (pause)
        co_await restartCountdownAfterPause(self);
    else
        self->restartCountdown();
}

QCoro::Task<> SwapModel::countdownEnded(QPointer<SwapModel> self)
{
    if (!self || self->m_swapping || self->m_pageHidden)
        co_return;
    if (auto *watch = self->m_timer->stopwatch())
        watch->setPresetTime(kCountdownMs);
    self->m_timer->onResetTimer();
    if (!parsedAmount(self->amountText()))
        co_return;
    const bool quoted = co_await self->updateQuote();
    if (self && quoted && !self->m_swapping)
        self->m_timer->onStartTimer();
}

void SwapModel::amountEdited()
{
    QPointer<SwapModel> self(this);
    corvane::debounce(kDebounceTag, kTypingDebounceMs, this, [self] {
        if (!self || self->m_pageHidden)
            return;
        // An invalid amount asks for nothing and leaves the quote shown as it was.
        if (!parsedAmount(self->amountText())) {
            self->m_quotes.clear();
            self->safeSetState();
            return;
        }
        quoteAndRestart(self, true);
    });
}

void SwapModel::setPageVisible(bool visible)
{
    if (visible == !m_pageHidden)
        return;
    m_pageHidden = !visible;
    QPointer<SwapModel> self(this);
    if (m_pageHidden) {
        m_timer->onStopTimer();
        // An answer still on its way is not shown to a page out of sight.
        m_requests.begin();
        m_loadingQuote = false;
        safeSetState();
        return;
    }
    if (!m_swapping && parsedAmount(amountText()))
        corvane::async::runDetached(quoteAndRestart(self, false),
                                    corvane::async::logErrorSink(QStringLiteral("Swap quote: ")));
}

void SwapModel::selectProvider(SwapProviders provider)
{
    for (const auto &q : m_quotes)
        if (q->swapProvider() == provider) {
            m_selectedQuote = q;
            safeSetState();
            return;
        }
}

QList<ChainDataStructPtr> SwapModel::inputChoices() const
{
    QList<ChainDataStructPtr> out;
    for (const auto &c : state()->supportedChains())
        if (c && std::any_of(c->swapProviders().begin(), c->swapProviders().end(),
                             [](const auto &p) { return p && p->isAvailable(); }))
            out << c;
    return out;
}

QList<ChainDataStructPtr> SwapModel::outputChoices() const
{
    if (!m_fromChain)
        return {};
    return getChainsThatCanSwap(state()->supportedChains(), *m_fromChain);
}

QCoro::Task<> SwapModel::chooseInput(ChainDataStructPtr choice)
{
    QPointer<SwapModel> self(this);
    if (!choice || (m_fromChain && m_fromChain->id() == choice->id()))
        co_return;
    m_fromChain = choice;
    if (state()->isUnlocked())
        loadAccounts();
    safeSetState();
    ChainDataStruct record = *choice;
    co_await refreshBalance(record);
    if (!self)
        co_return;
    if (state()->isUnlocked())
        loadAccounts();
    co_await quoteAndRestart(self, false);
}

QCoro::Task<> SwapModel::chooseOutput(ChainDataStructPtr choice)
{
    QPointer<SwapModel> self(this);
    if (choice && (!m_toChain || m_toChain->id() != choice->id())) {
        m_otherAddress.reset();
        m_toChain = choice;
        if (state()->isUnlocked())
            loadAccounts();
        safeSetState();
    }
    if (m_toChain) {
        ChainDataStruct record = *m_toChain;
        co_await refreshBalance(record);
        if (!self)
            co_return;
    }
    co_await quoteAndRestart(self, false);
}

QCoro::Task<> SwapModel::setOtherAddress(QString address)
{
    QPointer<SwapModel> self(this);
    m_otherAddress = address;
    safeSetState();
    if (parsedAmount(amountText()))
        co_await quoteAndRestart(self, false);
}

QCoro::Task<> SwapModel::exchange()
{
    QPointer<SwapModel> self(this);
    const QString carried = !m_quotes.isEmpty() && m_selectedQuote
                                ? cv::standardNumberText(roundToDecimal(m_selectedQuote->amountOut(), 6).value_or(0))
                                : QString();
    m_amountText->setText(carried);
    m_quotes.clear();
    m_selectedQuote.reset();
    std::swap(m_fromChain, m_toChain);
    if (state()->isUnlocked())
        std::swap(m_fromAccount, m_toAccount);
    safeSetState();
    co_await revalidateOtherAddress(self);
    co_await quoteAndRestart(self, false);
}

QCoro::Task<> SwapModel::revalidateOtherAddress(QPointer<SwapModel> self)
{
    // A receiving address stays only when it is an address of the new output chain.
    if (!self || !self->m_otherAddress || self->m_otherAddress->isEmpty() || !self->m_toChain)
        co_return;
    QString address = *self->m_otherAddress;
    ChainDataStructPtr chain = self->m_toChain;
    bool valid = false;
    try {
        valid = co_await services().runValidateAddress(address, chain);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Receiving address check failed:" << e.what();
    }
    if (self && !valid && self->m_otherAddress == address)
        self->m_otherAddress.reset();
}

QCoro::Task<> SwapModel::readInputIfInexact()
{
    if (!m_fromChain || balanceIsExact(m_fromAccount.get(), *m_fromChain))
        co_return;
    QPointer<SwapModel> self(this);
    ChainDataStruct record = *m_fromChain;
    co_await refreshBalance(record);
    if (self && self->state()->isUnlocked())
        self->loadAccounts();
}

QCoro::Task<> SwapModel::applyShare(double share)
{
    QPointer<SwapModel> self(this);
    auto read = readInputIfInexact();
    co_await std::move(read);
    if (!self)
        co_return;
    const double balance = m_fromAccount ? m_fromAccount->balance() : 0;
    if (!(balance > 0)) {
        showError(QStringLiteral("No balance"), QStringLiteral("Not enought balance to swap"), 5);
        co_return;
    }
    m_amountText->setText(amounttext::fieldText(shareText(share, assetDecimals())));
    safeSetState();
    co_await quoteAndRestart(self, true);
}

int SwapModel::assetDecimals() const
{
    // A factor that is no power of ten keeps every decimal of the balance.
    return amounttext::decimalsOfFactor(m_fromChain ? m_fromChain->conversion() : 0).value_or(-1);
}

QString SwapModel::shareText(double share, int decimals) const
{
    // The balance in base units as the chain gave it; the share of it cut toward zero.
    const QString held = m_fromChain ? exactBalance(m_fromAccount.get(), *m_fromChain) : QStringLiteral("0");
    return amounttext::shareOf(held, int(std::lround(std::clamp(share, 0.0, 1.0) * 100)), decimals);
}

bool SwapModel::quoteFitsSwap() const
{
    if (!m_selectedQuote || m_quoteSpent || m_quotes.isEmpty() || m_quoted.locked)
        return false;
    const std::optional<QString> dest = destination();
    if (!dest || m_quoted.destination != dest)
        return false;
    if (m_quoted.amount != amountText() || !m_fromChain || !m_toChain || m_quoted.from != m_fromChain->id()
        || m_quoted.to != m_toChain->id())
        return false;
    if (CorvaneClock::instance()->nowMs() - m_quoted.atMs >= kCountdownMs)
        return false;
    if (const auto expires = m_selectedQuote->expiresAt(); expires && *expires <= QDateTime::currentDateTimeUtc())
        return false;
    return true;
}

void SwapModel::showError(const QString &title, const QString &text, int seconds)
{
    showErrorToast(title, text, seconds);
}

QCoro::QmlTask SwapModel::swap()
{
    return runSwap();
}

QCoro::Task<> SwapModel::runSwap()
{
    QPointer<SwapModel> self(this);
    if (m_swapping)
        co_return;
    m_swapping = true;
    safeSetState();
    struct Busy
    {
        QPointer<SwapModel> model;
        ~Busy()
        {
            if (model) {
                model->m_swapping = false;
                model->safeSetState();
            }
        }
    } busy{self};

    if (const QString held = heldReason(); !held.isEmpty()) {
        showNotice(kSwapHoldTitle, held, 5);
        co_return;
    }
    dropStalePhrase();
    m_seenQuote = m_selectedQuote;
    // Another payment from the account being built, or an earlier one not settled: refused before
    // the password. The claim holds the account until this press has run its course.
    SendServices::AccountClaim claim;
    if (const AccountStructPtr account = sellingAccount(); m_fromChain && account) {
        auto check = SendServices::current().claimAccount(*m_fromChain, account->address(),
                                                          pelko::services::PaymentKind::swap, this);
        claim = co_await std::move(check);
    }
    // The user chose not to let this swap take a held payment's place.
    if (!self || claim.stopped)
        co_return;
    if (!claim.refusal.isEmpty()) {
        if (claim.wayForward)
            co_await heldwayforward::offer(kSwapHoldTitle, swapWorded(claim.refusal), *claim.wayForward);
        else
            showNotice(kSwapHoldTitle, swapWorded(claim.refusal), 5);
        co_return;
    }
    bool ready = false;
    if (state()->isUnlocked()) {
        if (m_mnemonic.isEmpty())
            ready = co_await askPassword(self);
        else
            ready = true;
    } else {
        ready = co_await lockedRoad();
    }
    if (!self || !ready)
        co_return;
    co_await execute(self);
}

QCoro::Task<bool> SwapModel::askPassword(QPointer<SwapModel> self)
{
    CVAppState *s = self->state();
    s->clearTempPassword();
    self->safeSetState();
    auto onConfirm = [self, s](std::function<void()> close) -> QCoro::Task<> {
        QString password = s->tempPassword();
        s->clearTempPassword();
        struct Wiper { QString &p; ~Wiper() { pelko::services::wipeText(p); } } wiper{password};
        bool verified = false;
        try {
            verified = co_await services().runVerifyPassword(password, s->currentWalletIndex());
        } catch (const std::exception &e) {
            qWarning().noquote() << "Password check failed:" << e.what();
        }
        if (!self)
            co_return;
        self->m_passwordVerified = verified;
        if (!verified) {
            co_await services().runShowWrongPassword();
            co_return;
        }
        std::optional<QString> phrase = co_await services().runGetMnemonicFromKeystore(password);
        if (!self) {
            if (phrase)
                pelko::services::wipeText(*phrase);
            co_return;
        }
        pelko::services::wipeText(self->m_keystoreMnemonic);
        self->m_keystoreMnemonic = phrase.value_or(QString());
        if (phrase)
            pelko::services::wipeText(*phrase);
        self->m_mnemonic = self->m_keystoreMnemonic;
        self->holdPhraseOfCurrentWallet();
        self->safeSetState();
        close();
    };
    co_await services().runConfirmPassword(onConfirm);
    // A closed dialog leaves no password behind.
    s->clearTempPassword();
    co_return self && !self->m_mnemonic.isEmpty();
}

QCoro::Task<> SwapModel::refreshBalanceOf(ChainDataStruct chain)
{
    return refreshBalance(std::move(chain));
}

QCoro::Task<bool> SwapModel::openUnlockSheet(QPointer<SwapModel> self)
{
    bool unlocked = false;
    auto onUnlocked = [self, &unlocked](QString phrase) -> QCoro::Task<> {
        if (self) {
            pelko::services::wipeText(self->m_mnemonic);
            self->m_mnemonic = phrase;
            self->holdPhraseOfCurrentWallet();
            unlocked = !self->m_mnemonic.isEmpty();
            self->safeSetState();
        }
        pelko::services::wipeText(phrase);
        co_return;
    };
    co_await services().runUnlock(onUnlocked);
    co_return self && unlocked;
}

void SwapModel::dropStalePhrase()
{
    // A phrase held from an earlier confirmation serves only the wallet it came from, and only while
    // that wallet stays unlocked: after a lock or a switch the user must unlock or confirm again.
    const WalletStructPtr &wallet = state()->currentWallet();
    if (state()->isUnlocked() && wallet && wallet->keystore() == m_mnemonicKeystore)
        return;
    pelko::services::wipeText(m_mnemonic);
    pelko::services::wipeText(m_keystoreMnemonic);
    m_mnemonicKeystore.clear();
}

void SwapModel::holdPhraseOfCurrentWallet()
{
    const WalletStructPtr &wallet = state()->currentWallet();
    m_mnemonicKeystore = wallet ? wallet->keystore() : QString();
}

QCoro::Task<bool> SwapModel::lockedRoad()
{
    return unlockAndRequote(QPointer<SwapModel>(this));
}

QCoro::Task<bool> SwapModel::unlockAndRequote(QPointer<SwapModel> self)
{
    CVAppState *s = self->state();
    if (s->wallets().isEmpty()) {
        co_await services().runOpenWallets();
        if (self)
            self->safeSetState();
        co_return false;
    }
    const bool unlocked = co_await openUnlockSheet(self);
    if (!self)
        co_return false;
    self->safeSetState();
    if (!unlocked)
        co_return false;
    for (const auto &chain : {self->m_fromChain, self->m_toChain}) {
        if (!chain)
            continue;
        ChainDataStruct record = *chain;
        co_await refreshBalance(record);
        if (!self)
            co_return false;
    }
    self->loadAccounts();
    self->safeSetState();
    // Quotes without an asset (Uniswap) end the road here; the next press swaps unlocked.
    if (!self->m_selectedQuote || !self->m_selectedQuote->hasAsset())
        co_return false;
    self->m_quotes.clear();
    self->safeSetState();
    const std::optional<double> amount = parsedAmount(self->amountText());
    if (!amount)
        co_return false;
    // Weighed to the base unit: the figure beside the balance is only a double.
    if (!self->m_fromChain || !balanceCovers(self->m_fromAccount.get(), *self->m_fromChain, self->amountText())) {
        co_await services().runShowInfo(QStringLiteral("Error"),
                                        QStringLiteral("Your account doesn't have enough balance for this swap."));
        co_return false;
    }
    co_await self->updateQuote();
    co_return self && !self->m_mnemonic.isEmpty() && self->m_selectedQuote;
}

QCoro::Task<> SwapModel::execute(QPointer<SwapModel> self)
{
    if (!self->m_fromChain || !self->m_toChain || !self->m_toChain->id())
        co_return;
    // Without an account on either side there is nothing to pay from or no own address to receive on.
    const QString noAccount = QStringLiteral("Your wallet has no account for ");
    if (!self->m_fromAccount) {
        showError(QStringLiteral("Failure!"), noAccount + self->m_fromChain->abbreviation(), 5);
        co_return;
    }
    if (!self->destination()) {
        showError(QStringLiteral("Failure!"), noAccount + self->m_toChain->abbreviation(), 5);
        co_return;
    }
    // Only a quote asked for what is on screen, for the right destination and recently, is executed.
    if (!self->quoteFitsSwap()) {
        co_await self->fetchQuote(self->swapQuotePhrase());
        if (!self)
            co_return;
        if (!self->quoteFitsSwap()) {
            if (self->m_selectedQuote)
                showError(QStringLiteral("Failure!"), QStringLiteral("The quote could not be renewed"), 5);
            co_return;
        }
    }
    // A quote renewed inside this press (stale, or fetched after the unlock) is shown first: the
    // user swaps what they saw, with the next press.
    if (self->m_selectedQuote != self->m_seenQuote) {
        self->restartCountdown();
        showNotice(QStringLiteral("Quote renewed"),
                   QStringLiteral("A new quote was fetched. Check it and press Swap again."), 5);
        self->safeSetState();
        co_return;
    }
    // The same funds are not offered twice: not while a swap of them runs, nor before the balances
    // it changed were read again (from any swap screen).
    if (const QString held = self->heldReason(); !held.isEmpty()) {
        showNotice(kSwapHoldTitle, held, 5);
        co_return;
    }
    // Terms the balances cannot pay are never sent to the network to be refused there.
    if (const QString shortOfFee = self->networkFeeShortText(); !shortOfFee.isEmpty()) {
        showError(QStringLiteral("Failure!"), shortOfFee, 5);
        co_return;
    }
    self->m_timer->onStopTimer();
    // Everything the swap needs is captured now: the run and its report belong to the application,
    // not to this page, so leaving the page neither stops the swap nor loses its outcome.
    SwapRuns::Order order;
    order.source = *self->m_fromAccount;
    order.target = *self->m_toChain->id();
    order.quote = *self->m_selectedQuote;
    order.amount = self->amountText();
    order.phrase = self->m_mnemonic;
    order.destination = *self->destination();
    order.provider = order.quote.swapProvider().value_or(SwapProviders::Maya);
    order.input = *self->m_fromChain;
    order.output = *self->m_toChain;
    order.affiliate = self->m_quoted.affiliate;
    const corvane::async::AsyncResult<SwapResultStruct> outcome = SwapRuns::instance()->start(std::move(order));
    SwapResultStruct result = co_await outcome;
    if (!self)
        co_return;
    self->m_swapResult = result;
    if (result.hasError()) {
        // As a refused quote: the reason stays under the output and nothing can be swapped until the
        // next quote, so the terms that were refused are never offered again.
        self->m_quoteSpent = true;
        self->m_quotes.clear();
        self->m_selectedQuote.reset();
        self->m_quoteProblem = result.error();
        self->safeSetState();
        co_return;
    }
    if (result.pending()) {
        // Sent, and it may still confirm: the amount goes, and the funds stay held (the button
        // says why) until both balances were read again.
        self->m_quoteSpent = true;
        self->m_amountText->setText(QString());
        self->m_quotes.clear();
        self->m_selectedQuote.reset();
        self->safeSetState();
        co_return;
    }
    services().runGoHome(self->desktopLayout());
    self->safeSetState();
}

AccountStructPtr SwapModel::sellingAccount() const
{
    if (!m_fromChain || !m_fromChain->id())
        return nullptr;
    // A page that has not looked its accounts up yet (locked) still knows the wallet's account.
    return m_fromAccount ? m_fromAccount : getAccountFromCurrentWallet(*m_fromChain->id(), state()->currentWallet());
}

QString SwapModel::heldReason() const
{
    const AccountStructPtr account = sellingAccount();
    if (!account)
        return {};
    return SwapRuns::instance()->heldReason(*m_fromChain->id(), account->address());
}

QString SwapModel::networkFeeShortText() const
{
    // Only balances the page shows are weighed: an unlocked wallet, an amount its balance holds
    // (a larger one has its own warning).
    if (!state()->isUnlocked() || !m_fromChain || !m_fromChain->id() || !m_selectedQuote
        || !amounttext::isAmount(amountText()) || !balanceCovers(m_fromAccount.get(), *m_fromChain, amountText()))
        return {};
    const bool ownFee = !m_fromChain->hasFeeToken() || m_fromChain->feeToken() == m_fromChain->id();
    const ChainDataStructPtr feeAsset =
        ownFee ? m_fromChain : getSupportedChainfromId(*m_fromChain->feeToken(), state()->supportedChains());
    if (!feeAsset || !feeAsset->id())
        return {};
    // Weighed in base units, exactly; an asset whose factor is no power of ten is not weighed.
    auto baseUnits = [](const QString &amount, const ChainDataStruct &chain) -> std::optional<chainlib::BigInt> {
        if (!amounttext::decimalsOfFactor(chain.conversion()))
            return std::nullopt;
        return chainlib::parseInteger(decimalTextToWholeUnits(amount, chain.conversion()).toStdString());
    };
    // The fee the quote priced (a pool sale's), in base units of the fee asset.
    std::optional<chainlib::BigInt> fee;
    const auto named = m_selectedQuote->exactNetworkFee();
    bool shortOfFee = false;
    try {
        if (named && m_selectedQuote->hasAsset())
            fee = chainlib::parseInteger(named->toStdString());
        if (ownFee) {
            const auto balance = baseUnits(exactBalance(m_fromAccount.get(), *m_fromChain), *m_fromChain);
            const auto amount = baseUnits(amountText(), *m_fromChain);
            // Every family charges a sale from its own asset something: nothing left pays nothing.
            if (balance && amount)
                shortOfFee = fee ? *balance < *amount + *fee : *balance <= *amount;
        } else {
            const AccountStructPtr feeAccount = getAccountFromCurrentWallet(*feeAsset->id(), state()->currentWallet());
            if (const auto balance = baseUnits(exactBalance(feeAccount.get(), *feeAsset), *feeAsset))
                shortOfFee = fee ? *balance < *fee : *balance <= 0;
        }
    } catch (const std::exception &) {
        // A figure that is no number was shown as none: nothing to weigh it against.
        return {};
    }
    if (!shortOfFee)
        return {};
    return QStringLiteral("Not enough ") + coinrows::abbreviationText(*feeAsset) + QStringLiteral(" to pay the network fee");
}

QCoro::Task<> SwapModel::requoteAfterUnlock()
{
    QPointer<SwapModel> self(this);
    if (!m_askedLocked || !state()->isUnlocked() || m_swapping || m_pageHidden)
        co_return;
    loadAccounts();
    safeSetState();
    if (parsedAmount(amountText()))
        co_await quoteAndRestart(self, false);
}

void SwapModel::showNotice(const QString &title, const QString &text, int seconds)
{
    AlertToast toast;
    toast.title = title;
    toast.description = text;
    toast.color = CorvaneTheme::instance()->warning();
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), seconds);
}
