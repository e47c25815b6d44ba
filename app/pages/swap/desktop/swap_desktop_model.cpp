#include "pages/swap/desktop/swap_desktop_model.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/nav_models.h"
#include "corvane/async/detached.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/timer/clock_delay.h"
#include "corvane/timer/debouncer.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/secret_text.h"
#include "pages/swap/swap_screen.h"
#include "pages/swap/swap_services.h"
#include "pages/swap/desktop/swap_desktop_services.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QDebug>

#include <cmath>

namespace {

const QString kDebounceTag = QStringLiteral("_model.amountTextController");

SwapServices &services()
{
    return SwapServices::current();
}

std::optional<double> numberIn(const QString &text)
{
    if (!checkDoubleInput(text))
        return std::nullopt;
    const double value = parseDoubleInput(text);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString numberText(double value)
{
    return cv::standardNumberText(value);
}

QString rounded(double value, int decimals)
{
    return numberText(roundToDecimal(value, decimals).value_or(0));
}

std::optional<Chains> chainNamed(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return deserializeEnum<Chains>(value.toString());
}

} // namespace

SwapDesktopRouteParams SwapDesktopRouteParams::fromMap(const QVariantMap &params)
{
    SwapDesktopRouteParams p;
    p.asset = chainNamed(params.value(QStringLiteral("initialAsset")));
    p.toAsset = chainNamed(params.value(QStringLiteral("initialToAsset")));
    p.tokenAmount = amounttext::fromVariant(params.value(QStringLiteral("initialTokenAmount")));
    const QVariant address = params.value(QStringLiteral("initialOtherAddress"));
    if (address.isValid() && !address.isNull())
        p.otherAddress = address.toString();
    return p;
}

SwapDesktopModel::SwapDesktopModel(QObject *parent) : SwapModel(parent) {}

void SwapDesktopModel::initState(QObject *context)
{
    SwapModel::initState(context);
    m_sideMenu = createModel<SideMenuModel>(context, this);
    m_connect = createModel<ConnectOrWalletInfoModel>(context, this);
    QPointer<SwapDesktopModel> self(this);
    m_connect->setCallbacks(
        [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            self->connected();
            co_await self->requoteAfterUnlock();
        },
        [self]() -> QCoro::Task<> {
            if (self)
                self->swapConnected();
            co_return;
        },
        [self]() -> QCoro::Task<> {
            if (self)
                self->connectStarted();
            co_return;
        });
    // The page follows the lock state, the wallet list and the balances at once.
    connect(state(), &CVAppState::changed, this, [this] { safeSetState(); });
    emit embeddedChanged();
}

void SwapDesktopModel::dispose()
{
    corvane::cancelDebounce(kDebounceTag, this);
    disconnect(state(), nullptr, this, nullptr);
    for (CorvaneModel *m : {static_cast<CorvaneModel *>(m_sideMenu), static_cast<CorvaneModel *>(m_connect)})
        if (m)
            m->disposeModel();
    SwapModel::dispose();
}

ChainDataStructPtr SwapDesktopModel::defaultOutput(const CVAppState &state, const ChainDataStructPtr &input,
                                                   std::optional<Chains> routeTo)
{
    if (routeTo)
        return getSupportedChainfromId(*routeTo, state.supportedChains());
    return offeredOr(Chains::Rune, input, state.supportedChains());
}

QCoro::Task<> SwapDesktopModel::start(SwapDesktopRouteParams params)
{
    // The shared start with the desktop's own default output.
    SwapRouteParams shared;
    shared.fromToken = params.asset;
    shared.toToken = params.toAsset;
    shared.tokenAmount = params.tokenAmount;
    shared.otherAddress = params.otherAddress;
    if (!shared.toToken) {
        const CVAppState &s = *state();
        if (const auto out = defaultOutput(s, defaultInput(s, params.asset), std::nullopt); out && out->id())
            shared.toToken = out->id();
    }
    co_await SwapModel::start(shared);
}

void SwapDesktopModel::startWith(const QVariantMap &routeParams)
{
    corvane::async::runDetached(start(SwapDesktopRouteParams::fromMap(routeParams)),
                                corvane::async::logErrorSink(QStringLiteral("Desktop swap start: ")));
}

void SwapDesktopModel::amountTyped(const QString &text)
{
    m_amountText->setText(text);
    safeSetState();
    QPointer<SwapDesktopModel> self(this);
    corvane::debounce(kDebounceTag, kTypingDebounceMs, this, [self] {
        // Any text is fetched for: one that is no number only clears the quote shown.
        if (self)
            quoteAndRestart(self.data(), true);
    });
}

void SwapDesktopModel::selectTab(int tab)
{
    selectProvider(tab == 1 ? SwapProviders::Maya : SwapProviders::Thor);
}

QCoro::Task<> SwapDesktopModel::fetchAndRestart(QPointer<SwapDesktopModel> self)
{
    co_await quoteAndRestart(self.data(), false);
}

QCoro::QmlTask SwapDesktopModel::openInputSelector()
{
    return [](QPointer<SwapDesktopModel> self) -> QCoro::Task<> {
        ChainDataStructPtr choice = co_await SwapDesktopServices::current().runPickChain(self->inputChoices());
        if (self)
            co_await self->chooseInputAsset(choice);
    }(QPointer<SwapDesktopModel>(this));
}

QCoro::QmlTask SwapDesktopModel::openOutputSelector()
{
    return [](QPointer<SwapDesktopModel> self) -> QCoro::Task<> {
        ChainDataStructPtr choice = co_await SwapDesktopServices::current().runPickChain(self->outputChoices());
        if (self)
            co_await self->chooseOutputAsset(choice);
    }(QPointer<SwapDesktopModel>(this));
}

QCoro::Task<> SwapDesktopModel::chooseInputAsset(ChainDataStructPtr choice)
{
    QPointer<SwapDesktopModel> self(this);
    if (choice) {
        if (m_toChain && choice->id() == m_toChain->id()) {
            // Choosing the output asset exchanges the two.
            swapChains();
            safeSetState();
            co_await revalidateOtherAddress(self.data());
            if (!self)
                co_return;
        } else {
            m_fromChain = choice;
            if (state()->isUnlocked())
                loadAccounts();
            safeSetState();
        }
    }
    // Every use of the input selector ends with an empty amount and no quote, so nothing is
    // asked of the providers for an amount that is about to go.
    m_amountText->setText(QString());
    co_await updateQuote();
    if (!self || !m_fromChain)
        co_return;
    ChainDataStruct input = *m_fromChain;
    co_await refreshBalanceOf(input);
    if (self)
        safeSetState();
}

QCoro::Task<> SwapDesktopModel::chooseOutputAsset(ChainDataStructPtr choice)
{
    QPointer<SwapDesktopModel> self(this);
    if (choice && (!m_toChain || choice->id() != m_toChain->id())) {
        m_otherAddress.reset();
        m_toChain = choice;
        if (state()->isUnlocked())
            loadAccounts();
        safeSetState();
        co_await fetchAndRestart(self);
        if (!self)
            co_return;
    }
    if (!m_toChain)
        co_return;
    ChainDataStruct output = *m_toChain;
    co_await refreshBalanceOf(output);
    if (self)
        safeSetState();
}

void SwapDesktopModel::swapChains()
{
    std::swap(m_fromChain, m_toChain);
    if (state()->isUnlocked())
        std::swap(m_fromAccount, m_toAccount);
}

QCoro::QmlTask SwapDesktopModel::exchangeAssets()
{
    return exchangeTask();
}

QCoro::Task<> SwapDesktopModel::exchangeTask()
{
    QPointer<SwapDesktopModel> self(this);
    const std::optional<double> carried =
        m_selectedQuote ? std::optional(m_selectedQuote->amountOut()) : std::nullopt;
    swapChains();
    // The held quote was for the other direction: it is not shown against the exchanged assets.
    m_quotes.clear();
    m_selectedQuote.reset();
    m_amountText->setText(carried ? rounded(*carried, 6) : QString());
    safeSetState();
    co_await revalidateOtherAddress(self.data());
    if (!self || !carried)
        co_return;
    co_await corvane::delay(kExchangeWaitMs);
    if (self)
        co_await fetchAndRestart(self);
}

QCoro::QmlTask SwapDesktopModel::share(double share)
{
    return shareTask(share);
}

QCoro::Task<> SwapDesktopModel::shareTask(double share)
{
    QPointer<SwapDesktopModel> self(this);
    auto read = readInputIfInexact();
    co_await std::move(read);
    if (!self)
        co_return;
    // 20 % and 50 % show at most 5 decimals; every share is cut toward zero, never above the balance.
    const int decimals = assetDecimals();
    m_amountText->setText(amounttext::fieldText(shareText(share, share < 1 && (decimals < 0 || decimals > 5) ? 5 : decimals)));
    safeSetState();
    co_await quoteAndRestart(self.data(), true);
}

QCoro::QmlTask SwapDesktopModel::editReceivingAddress()
{
    return [](QPointer<SwapDesktopModel> self) -> QCoro::Task<> {
        if (!self->m_toChain)
            co_return;
        const auto &wallet = self->state()->currentWallet();
        AccountStructPtr own = self->m_fromChain && self->m_fromChain->id()
                                   ? getAccountFromCurrentWallet(*self->m_fromChain->id(), wallet)
                                   : nullptr;
        std::optional<QString> address = co_await SwapDesktopServices::current().runEnterAddress(self->m_toChain, own);
        if (self)
            co_await self->receivingAddressChosen(address);
    }(QPointer<SwapDesktopModel>(this));
}

QCoro::Task<> SwapDesktopModel::receivingAddressChosen(std::optional<QString> address)
{
    if (address && !address->isEmpty()) {
        m_otherAddress = address;
        safeSetState();
    }
    // A dialog closed without a new address still re-quotes for the one already set.
    if (!m_otherAddress || m_otherAddress->isEmpty())
        co_return;
    co_await fetchAndRestart(QPointer<SwapDesktopModel>(this));
}

QCoro::QmlTask SwapDesktopModel::viewDetails()
{
    if (!m_selectedQuote)
        return []() -> QCoro::Task<> { co_return; }();
    // An empty memo is passed as it is: the details then show their header alone.
    return SwapDesktopServices::current().runShowDetails(m_selectedQuote->memo(), m_selectedQuote->amountOut(),
                                                         m_selectedQuote->swapProvider().value_or(SwapProviders::Maya));
}

void SwapDesktopModel::connectStarted()
{
    m_timer->onStopTimer();
}

void SwapDesktopModel::swapConnected()
{
    // Only a count-down that a quote started goes on, and only in sight.
    if (m_selectedQuote && pageVisible())
        m_timer->onStartTimer();
}

void SwapDesktopModel::connected()
{
    state()->update();
    loadAccounts();
    safeSetState();
}

QCoro::Task<bool> SwapDesktopModel::lockedRoad()
{
    QPointer<SwapDesktopModel> self(this);
    CVAppState *s = state();
    if (s->wallets().isEmpty()) {
        co_await SwapDesktopServices::current().runOpenWalletsDialog();
        if (self)
            self->safeSetState();
        co_return false;
    }
    const bool unlocked = co_await openUnlockSheet(self.data());
    if (!self)
        co_return false;
    safeSetState();
    if (!unlocked)
        co_return false;
    try {
        co_await SwapDesktopServices::current().runUpdateAllBalances();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Swap balance refresh failed:" << e.what();
    }
    if (!self)
        co_return false;
    s->update();
    loadAccounts();
    safeSetState();
    const std::optional<double> amount = numberIn(amountText());
    if (!amount)
        co_return false;
    if (!balanceCoversAmount()) {
        co_await services().runShowInfo(QStringLiteral("Balance"), QStringLiteral("Not enough balance for this swap."));
        co_return false;
    }
    // Unlocked now: the new quote names the own account (or the receiving address).
    co_await fetchQuote(swapQuotePhrase());
    co_return self && m_selectedQuote;
}

std::optional<QString> SwapDesktopModel::swapQuotePhrase() const
{
    if (m_mnemonic.isEmpty())
        return std::nullopt;
    return m_mnemonic;
}

// --- what the page shows

bool SwapDesktopModel::amountIsNumber() const
{
    return numberIn(amountText()).has_value();
}

QString SwapDesktopModel::fromAbbreviation() const
{
    const QString a = m_fromChain ? m_fromChain->abbreviation() : QString();
    return a.isEmpty() ? QStringLiteral("CACAO") : a;
}

QString SwapDesktopModel::toAbbreviation() const
{
    const QString a = m_toChain ? m_toChain->abbreviation() : QString();
    return a.isEmpty() ? QStringLiteral("CACAO") : a;
}

QString SwapDesktopModel::fiatText(double value) const
{
    const QString symbol = figures().fiatSymbol;
    return corvane::formatNumber(roundToDecimal(value, 2).value_or(0), corvane::FormatType::decimal, std::nullopt,
                                 symbol.isEmpty() ? QStringLiteral("$") : symbol);
}

bool SwapDesktopModel::ready() const
{
    return m_fromChain && m_fromChain->id() && m_toChain && m_toChain->id();
}

bool SwapDesktopModel::isUnlocked() const
{
    return state()->isUnlocked();
}

bool SwapDesktopModel::hasWallets() const
{
    return !state()->wallets().isEmpty();
}

QVariant SwapDesktopModel::fromChainHandle() const
{
    return cvhandle::wrap(m_fromChain);
}

QVariant SwapDesktopModel::toChainHandle() const
{
    return cvhandle::wrap(m_toChain);
}

QString SwapDesktopModel::fromLabel() const
{
    return QStringLiteral("From ") + fromAbbreviation();
}

QString SwapDesktopModel::toLabel() const
{
    return QStringLiteral("To ") + toAbbreviation();
}

QString SwapDesktopModel::fromSelectorText() const
{
    const QString name = m_fromChain ? m_fromChain->name() : QString();
    return (name.isEmpty() ? QStringLiteral("Cacao") : name) + QStringLiteral(" (") + fromAbbreviation()
        + QLatin1Char(')');
}

QString SwapDesktopModel::toSelectorText() const
{
    const QString name = m_toChain ? m_toChain->name() : QString();
    return (name.isEmpty() ? QStringLiteral("Cacao") : name) + QStringLiteral(" (") + toAbbreviation()
        + QLatin1Char(')');
}

QString SwapDesktopModel::fromBalanceText() const
{
    if (!m_fromChain || !m_fromAccount)
        return QStringLiteral("Balance: 0 ") + fromAbbreviation();
    return swapphone::inputBalanceText(m_fromAccount.get(), *m_fromChain, fromAbbreviation());
}

QString SwapDesktopModel::toBalanceText() const
{
    // Cut toward zero as the input's: a balance beside an amount never reads above what is held.
    if (!m_toChain || !m_toAccount)
        return QStringLiteral("Balance: 0 ") + toAbbreviation();
    return swapphone::inputBalanceText(m_toAccount.get(), *m_toChain, toAbbreviation());
}

QString SwapDesktopModel::inputFiatText() const
{
    return fiatText(amountIsNumber() ? figures().inputFiat : 0);
}

QString SwapDesktopModel::amountOutText() const
{
    return m_selectedQuote ? rounded(m_selectedQuote->amountOut(), 4) : QStringLiteral("0");
}

QString SwapDesktopModel::outputFiatText() const
{
    return fiatText(m_selectedQuote ? figures().outputFiat : 0);
}

QString SwapDesktopModel::rateText() const
{
    // Without a quote no figure: a rate of 0, or one from prices beside a refusal, reads as a price.
    const double rate = figures().rate;
    if (rate <= 0)
        return {};
    const QString from = m_fromChain && !m_fromChain->abbreviation().isEmpty() ? m_fromChain->abbreviation()
                                                                                 : QStringLiteral("CACAO");
    const QString to = m_toChain && !m_toChain->abbreviation().isEmpty() ? m_toChain->abbreviation()
                                                                           : QStringLiteral("RUNE");
    return from + QLatin1Char('~') + numberText(rate) + QLatin1Char(' ') + to;
}

int SwapDesktopModel::raisedTab() const
{
    if (!m_selectedQuote)
        return 0;
    const auto p = m_selectedQuote->swapProvider();
    return p == SwapProviders::Maya ? 1 : p == SwapProviders::Thor ? 2 : 0;
}

int SwapDesktopModel::badgeTab() const
{
    const auto b = badge();
    return !b ? 0 : b->provider == SwapProviders::Maya ? 1 : 2;
}

QString SwapDesktopModel::badgeText() const
{
    const auto b = badge();
    if (!b)
        return QString();
    return QStringLiteral("+ ") + corvane::formatNumber(b->percent, corvane::FormatType::decimal) + QStringLiteral(" %");
}

bool SwapDesktopModel::showFees() const
{
    return ready() && figures().showFees;
}

QString SwapDesktopModel::totalFeesText() const
{
    const auto f = figures();
    if (!f.totalFeesFiat)
        return QString();
    const auto &wallet = state()->currentWallet();
    const QString fiat = enumName(wallet ? wallet->settings()->defaultFiat() : Fiats::USD);
    return corvane::formatNumber(*f.totalFeesFiat, corvane::FormatType::decimal) + QLatin1Char(' ') + fiat;
}

QString SwapDesktopModel::slippageText() const
{
    return numberText(figures().slippage) + QLatin1Char(' ') + fromAbbreviation();
}

QString SwapDesktopModel::outboundText() const
{
    return numberText(figures().outboundFee) + QLatin1Char(' ') + toAbbreviation();
}

QString SwapDesktopModel::affiliateText() const
{
    return numberText(figures().affiliateFee) + QLatin1Char(' ') + toAbbreviation();
}

bool SwapDesktopModel::showDetails() const
{
    if (!m_selectedQuote || !m_selectedQuote->hasAsset() || !amountIsNumber())
        return false;
    const auto p = m_selectedQuote->swapProvider();
    return p == SwapProviders::Maya || p == SwapProviders::Thor;
}

bool SwapDesktopModel::showAddressRow() const
{
    // Every provider pays the receiving address, Uniswap's router included, so every quote shows it.
    return hasWallets() && ready() && m_selectedQuote && amountIsNumber();
}

QString SwapDesktopModel::otherAddressText() const
{
    return m_otherAddress && !m_otherAddress->isEmpty() ? shortFormatAddress(*m_otherAddress) : QString();
}

bool SwapDesktopModel::warningVisible() const
{
    if (!hasWallets() || !noProviderText().isEmpty() || !heldReason().isEmpty())
        return true;
    return isUnlocked() && numberIn(amountText()) && (!balanceCoversAmount() || !networkFeeShortText().isEmpty());
}

bool SwapDesktopModel::balanceCoversAmount() const
{
    // Weighed to the base unit: the figure beside the balance is only a double.
    return m_fromChain && balanceCovers(m_fromAccount.get(), *m_fromChain, amountText());
}

QString SwapDesktopModel::warningText() const
{
    if (const QString held = heldReason(); !held.isEmpty())
        return held;
    if (const QString none = noProviderText(); !none.isEmpty())
        return none;
    if (!hasWallets())
        return QStringLiteral("No wallet connected");
    if (const QString shortOfFee = networkFeeShortText(); !shortOfFee.isEmpty())
        return shortOfFee;
    return QStringLiteral("Amount is greater than balance");
}

QString SwapDesktopModel::swapCaption() const
{
    if (!hasWallets())
        return QStringLiteral("Connect wallet");
    return isUnlocked() ? QStringLiteral("Swap") : QStringLiteral("Unlock and swap");
}

bool SwapDesktopModel::swapEnabled() const
{
    if (!hasWallets())
        return true;
    if (loadingQuote() || !m_selectedQuote || !numberIn(amountText()) || !heldReason().isEmpty())
        return false;
    return !isUnlocked() || (balanceCoversAmount() && networkFeeShortText().isEmpty());
}
