#include "pages/swap/swap_screen.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "pages/home/home_assets.h"
#include "pages/swap/swap_details_model.h"
#include "pages/swap/swap_services.h"

#include <cmath>

namespace swapphone {

SwapRouteParams routeParams(const QVariantMap &values)
{
    SwapRouteParams p;
    if (const QVariant v = values.value(QStringLiteral("initialOtherAddress")); v.isValid() && !v.isNull())
        p.otherAddress = v.toString();
    p.tokenAmount = amounttext::fromVariant(values.value(QStringLiteral("initialTokenAmount")));
    auto chain = [&](const char *name) -> std::optional<Chains> {
        const QVariant v = values.value(QString::fromLatin1(name));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return deserializeEnum<Chains>(v.toString());
    };
    p.fromToken = chain("initialFromToken");
    p.toToken = chain("initialToToken");
    return p;
}

QString inputBalanceText(const AccountStruct *account, const ChainDataStruct &chain, const QString &abbreviation)
{
    return QStringLiteral("Balance: ") + amounttext::standardForm(spendableAmount(account, chain)) + QLatin1Char(' ')
        + abbreviation;
}

QString outputBalanceText(const AccountStruct *account, const ChainDataStruct &chain, const QString &abbreviation)
{
    if (!account)
        return QStringLiteral("Balance: 0 ") + abbreviation;
    // Cut toward zero at the 3 decimals shown before grouping, so the figure never rounds above
    // what is held.
    const QString cut = amounttext::shareOf(exactBalance(account, chain), 100, 3);
    const QString figure = corvane::formatNumber(amounttext::toDouble(cut), corvane::FormatType::decimal,
                                                 corvane::DecimalType::automatic);
    return QStringLiteral("Balance: ") + figure + QLatin1Char(' ') + abbreviation;
}

QString badgeText(double percent)
{
    return QStringLiteral("+ ") + cv::standardNumberText(percent) + QStringLiteral(" %");
}

} // namespace swapphone

namespace {
QString fiatText(double value, const QString &symbol)
{
    return corvane::formatNumber(std::isfinite(value) ? value : 0, corvane::FormatType::decimal,
                                 corvane::DecimalType::automatic, symbol);
}

QString fiveDecimals(double value)
{
    return cv::standardNumberText(roundToDecimal(std::isfinite(value) ? value : 0, 5).value_or(0));
}

bool isPoolProvider(const SwapQuoteStructPtr &quote)
{
    if (!quote || !quote->swapProvider())
        return false;
    return *quote->swapProvider() == SwapProviders::Maya || *quote->swapProvider() == SwapProviders::Thor;
}
} // namespace

SwapScreen::SwapScreen(QObject *parent) : QObject(parent)
{
    // The page follows the application state (balances, unlock, wallets).
    connect(state(), &CVAppState::changed, this, &SwapScreen::bump);
}

CVAppState *SwapScreen::state() const
{
    return SwapServices::current().appState();
}

void SwapScreen::setModel(SwapModel *model)
{
    if (m_model == model)
        return;
    disconnect(m_modelConnection);
    m_model = model;
    if (model)
        m_modelConnection = connect(model, &CorvaneModel::changed, this, &SwapScreen::bump);
    emit modelChanged();
    bump();
}

void SwapScreen::bump()
{
    ++m_revision;
    m_figures.reset();
    emit changed();
}

const SwapModel::Figures &SwapScreen::figures() const
{
    if (!m_figures)
        m_figures = m_model ? m_model->figures() : SwapModel::Figures{};
    return *m_figures;
}

std::optional<double> SwapScreen::amount() const
{
    if (!m_model)
        return std::nullopt;
    const QString text = m_model->amountText();
    if (!checkDoubleInput(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

bool SwapScreen::amountValid() const
{
    return amount().has_value();
}

bool SwapScreen::ready() const
{
    return m_model && m_model->fromChain() && m_model->toChain();
}

bool SwapScreen::unlocked() const
{
    return state()->isUnlocked();
}

bool SwapScreen::hasWallet() const
{
    return !state()->wallets().isEmpty();
}

QVariant SwapScreen::fromHandle() const
{
    return m_model ? cvhandle::wrap(m_model->fromChain()) : QVariant();
}

QVariant SwapScreen::toHandle() const
{
    return m_model ? cvhandle::wrap(m_model->toChain()) : QVariant();
}

QString SwapScreen::fromTitle() const
{
    return ready() ? QStringLiteral("From ") + m_model->fromChain()->name() : QString();
}

QString SwapScreen::toTitle() const
{
    return ready() ? QStringLiteral("To ") + m_model->toChain()->name() : QString();
}

QString SwapScreen::fromAbbreviation() const
{
    return ready() ? m_model->fromChain()->abbreviation() : QString();
}

QString SwapScreen::toAbbreviation() const
{
    return ready() ? m_model->toChain()->abbreviation() : QString();
}

QString SwapScreen::fromBalance() const
{
    if (!ready() || !unlocked())
        return {};
    return swapphone::inputBalanceText(m_model->fromAccount().get(), *m_model->fromChain(), fromAbbreviation());
}

QString SwapScreen::toBalance() const
{
    if (!ready() || !unlocked())
        return {};
    const auto chain = m_model->toChain();
    return swapphone::outputBalanceText(m_model->toAccount().get(), chain ? *chain : ChainDataStruct(),
                                        toAbbreviation());
}

QString SwapScreen::inputFiat() const
{
    if (!m_model)
        return {};
    const auto &f = figures();
    return fiatText(f.inputFiat, f.fiatSymbol);
}

QString SwapScreen::outputAmount() const
{
    if (!m_model || !m_model->selectedQuote())
        return QStringLiteral("0");
    const double out = m_model->selectedQuote()->amountOut();
    return cv::standardNumberText(roundToDecimal(std::isfinite(out) ? out : 0, 6).value_or(0));
}

QString SwapScreen::outputFiat() const
{
    if (!m_model)
        return {};
    const auto &f = figures();
    return fiatText(m_model->selectedQuote() ? f.outputFiat : 0, f.fiatSymbol);
}

QString SwapScreen::rateText() const
{
    // Without a quote no figure: a rate of 0, or one from prices beside a refusal, reads as a price.
    const double rate = ready() ? figures().rate : 0;
    if (rate <= 0)
        return {};
    return fromAbbreviation() + QLatin1Char('~') + cv::standardNumberText(rate) + toAbbreviation();
}

bool SwapScreen::mayaTab() const
{
    return m_model && m_model->hasTab(SwapProviders::Maya);
}

bool SwapScreen::thorTab() const
{
    return m_model && m_model->hasTab(SwapProviders::Thor);
}

int SwapScreen::raisedTab() const
{
    const auto quote = m_model ? m_model->selectedQuote() : nullptr;
    if (!isPoolProvider(quote))
        return -1;
    return *quote->swapProvider() == SwapProviders::Maya ? 0 : 1;
}

int SwapScreen::badgeTab() const
{
    const auto badge = m_model ? m_model->badge() : std::nullopt;
    if (!badge)
        return -1;
    return badge->provider == SwapProviders::Maya ? 0 : 1;
}

QString SwapScreen::badgeText() const
{
    const auto badge = m_model ? m_model->badge() : std::nullopt;
    return badge ? swapphone::badgeText(badge->percent) : QString();
}

bool SwapScreen::quoteNamesAsset() const
{
    const auto quote = m_model ? m_model->selectedQuote() : nullptr;
    return quote && quote->hasAsset();
}

bool SwapScreen::showAddressRow() const
{
    // Every provider pays the receiving address, Uniswap's router included, so every quote shows it.
    return m_model && m_model->selectedQuote() && hasWallet() && amountValid();
}

QString SwapScreen::shortOtherAddress() const
{
    const auto address = m_model ? m_model->otherAddress() : std::nullopt;
    return address && !address->isEmpty() ? shortFormatAddress(*address) : QString();
}

bool SwapScreen::showFees() const
{
    return m_model && figures().showFees;
}

bool SwapScreen::showFeeLines() const
{
    return m_model && isPoolProvider(m_model->selectedQuote());
}

QString SwapScreen::totalFees() const
{
    if (!m_model)
        return {};
    const auto total = figures().totalFeesFiat;
    // Fees that cannot be priced show no figure rather than a wrong one.
    if (!total)
        return {};
    return corvane::formatNumber(*total, corvane::FormatType::decimal, corvane::DecimalType::automatic)
        + QLatin1Char(' ') + home::fiatCode(*state());
}

QString SwapScreen::slippageFees() const
{
    return m_model ? fiveDecimals(figures().slippage) + QLatin1Char(' ') + fromAbbreviation() : QString();
}

QString SwapScreen::outboundFees() const
{
    return m_model ? fiveDecimals(figures().outboundFee) + QLatin1Char(' ') + toAbbreviation() : QString();
}

QString SwapScreen::affiliateFees() const
{
    return m_model ? fiveDecimals(figures().affiliateFee) + QLatin1Char(' ') + toAbbreviation() : QString();
}

QString SwapScreen::networkFees() const
{
    return m_model ? figures().networkFee : QString();
}

bool SwapScreen::showDetails() const
{
    if (!m_model || m_model->quotes().isEmpty() || !quoteNamesAsset())
        return false;
    const auto quote = m_model->selectedQuote();
    return !quote->hasErrorMsg() && amountValid() && isPoolProvider(quote);
}

QString SwapScreen::warningText() const
{
    if (const QString held = m_model ? m_model->heldReason() : QString(); !held.isEmpty())
        return held;
    if (const QString none = m_model ? m_model->noProviderText() : QString(); !none.isEmpty())
        return none;
    if (!hasWallet())
        return QStringLiteral("There is no wallet connected");
    if (!unlocked() || !m_model)
        return {};
    if (amount() && !balanceCoversAmount())
        return QStringLiteral("Amount is greater than balance");
    return m_model->networkFeeShortText();
}

QString SwapScreen::buttonText() const
{
    if (unlocked())
        return QStringLiteral("Swap");
    return hasWallet() ? QStringLiteral("Unlock and swap") : QStringLiteral("Connect Wallet");
}

bool SwapScreen::buttonEnabled() const
{
    if (!hasWallet())
        return true;
    if (!m_model || !m_model->selectedQuote() || m_model->loadingQuote() || !m_model->heldReason().isEmpty())
        return false;
    const auto value = amount();
    if (!value)
        return false;
    return !unlocked() || (balanceCoversAmount() && m_model->networkFeeShortText().isEmpty());
}

bool SwapScreen::balanceCoversAmount() const
{
    // Weighed to the base unit: the figure beside the balance is only a double.
    const auto chain = m_model ? m_model->fromChain() : nullptr;
    return chain && balanceCovers(m_model->fromAccount().get(), *chain, m_model->amountText());
}

QString SwapScreen::quoteProblem() const
{
    return m_model ? m_model->quoteProblem() : QString();
}

QString SwapScreen::amountMinimum() const
{
    return m_model ? m_model->amountMinimumText(fromAbbreviation()) : QString();
}

bool SwapScreen::loadingQuote() const
{
    return m_model && m_model->loadingQuote();
}

bool SwapScreen::swapping() const
{
    return m_model && m_model->swapping();
}

QCoro::QmlTask SwapScreen::start(const QVariantMap &routeValues)
{
    return [](QPointer<SwapModel> model, SwapRouteParams params) -> QCoro::Task<> {
        if (model)
            co_await model->start(std::move(params));
    }(m_model, swapphone::routeParams(routeValues));
}

void SwapScreen::amountTyped(const QString &text)
{
    if (!m_model)
        return;
    m_model->setAmountText(text);
    m_model->amountEdited();
    bump();
}

void SwapScreen::selectTab(int tab)
{
    if (m_model)
        m_model->selectProvider(tab == 0 ? SwapProviders::Maya : SwapProviders::Thor);
}

void SwapScreen::toggleFees()
{
    m_feesOpen = !m_feesOpen;
    bump();
}

QCoro::Task<ChainDataStructPtr> SwapScreen::pickCoin(QList<ChainDataStructPtr> chains)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("chains"), QVariant::fromValue(chains));
    CVPending *sheet = CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/swap/SwapCoinSheet.qml")),
                                                       properties, false);
    const auto picked = co_await CVPending::wait(sheet);
    co_return picked ? cvhandle::chain(*picked) : nullptr;
}

QCoro::QmlTask SwapScreen::pickInput()
{
    return pickInputTask();
}

QCoro::Task<> SwapScreen::pickInputTask()
{
    QPointer<SwapModel> model(m_model);
    if (!model)
        co_return;
    QList<ChainDataStructPtr> choices = model->inputChoices();
    ChainDataStructPtr choice = co_await pickCoin(choices);
    if (model && choice)
        co_await model->chooseInput(choice);
}

QCoro::QmlTask SwapScreen::pickOutput()
{
    return pickOutputTask();
}

QCoro::Task<> SwapScreen::pickOutputTask()
{
    QPointer<SwapModel> model(m_model);
    if (!model)
        co_return;
    QList<ChainDataStructPtr> choices = model->outputChoices();
    ChainDataStructPtr choice = co_await pickCoin(choices);
    // A picker closed without a choice still refreshes the output and asks again.
    if (model)
        co_await model->chooseOutput(choice);
}

QCoro::QmlTask SwapScreen::share(double share)
{
    return [](QPointer<SwapModel> model, double s) -> QCoro::Task<> {
        if (model)
            co_await model->applyShare(s);
    }(m_model, share);
}

QCoro::QmlTask SwapScreen::exchange()
{
    return [](QPointer<SwapModel> model) -> QCoro::Task<> {
        if (model)
            co_await model->exchange();
    }(m_model);
}

AccountStructPtr SwapScreen::inputAccountForForm() const
{
    if (!m_model || !m_model->fromChain() || !m_model->fromChain()->id())
        return nullptr;
    return getAccountFromCurrentWallet(*m_model->fromChain()->id(), state()->currentWallet());
}

QCoro::QmlTask SwapScreen::editAddress()
{
    return editAddressTask();
}

QCoro::Task<> SwapScreen::editAddressTask()
{
    QPointer<SwapModel> model(m_model);
    if (!model || !model->toChain())
        co_return;
    QVariantMap properties{{QStringLiteral("chain"), cvhandle::wrap(model->toChain())},
                           {QStringLiteral("account"), cvhandle::wrap(inputAccountForForm())}};
    CVPending *sheet = CVRouter::instance()->showSheet(
        cvQmlUrl(QStringLiteral("pages/swap/SwapRecipientSheet.qml")), properties, false);
    const auto answer = co_await CVPending::wait(sheet);
    if (!model || !answer || !answer->isValid())
        co_return;
    QString address = answer->toString();
    co_await model->setOtherAddress(address);
}

QCoro::QmlTask SwapScreen::openDetails()
{
    return openDetailsTask();
}

QCoro::Task<> SwapScreen::openDetailsTask()
{
    const auto quote = m_model ? m_model->selectedQuote() : nullptr;
    if (!quote)
        co_return;
    QPointer<SwapScreen> self(this);
    QString memo = quote->memo();
    const double amount = quote->amountOut();
    const SwapProviders provider = quote->swapProvider().value_or(SwapProviders::Maya);
    co_await swapdetails::open(false, memo, amount, provider);
    if (self)
        self->bump();
}

QCoro::QmlTask SwapScreen::swap()
{
    return [](QPointer<SwapModel> model) -> QCoro::Task<> {
        if (model)
            co_await model->runSwap();
    }(m_model);
}
