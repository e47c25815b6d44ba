#include "pages/send/entry/enter_amount_model.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/timer/debouncer.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/swap_service.h"
#include "pages/send/entry/parent_callback.h"


#include <cmath>

namespace sendentry {

double truncateToDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Below 1e-6 the standard text is in exponent form, and nothing of it survives the cut.
    if (std::abs(value) < 1e-6)
        return 0;
    const QString text = cv::standardNumberText(value);
    if (text.contains(QLatin1Char('e')))
        return value; // 1e21 and above: a whole number already
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || text.size() - point - 1 <= decimals)
        return value;
    return cv::parseNumberText(text.left(point + 1 + decimals)).value_or(value);
}

double roundWithin(double value, int decimals, double available)
{
    const double rounded = roundToDecimal(value, decimals).value_or(value);
    return rounded > available ? truncateToDecimal(value, decimals) : rounded;
}

} // namespace sendentry

namespace {
constexpr const char *kInvalidInput = "Invalid input";
constexpr const char *kOverBalance = "Amount is greater than balance";
} // namespace

EnterAmountModel::~EnterAmountModel()
{
    corvane::cancelDebounce(kDebounceTag, this);
}

void EnterAmountModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_warningModel = createModel<WarningModel>(context, this);
    emit embeddedChanged();
}

void EnterAmountModel::dispose()
{
    corvane::cancelDebounce(kDebounceTag, this);
    if (m_topBarModel)
        m_topBarModel->disposeModel();
    if (m_warningModel)
        m_warningModel->disposeModel();
    delete m_focusNode.data();
    delete m_textController.data();
    emit controllersChanged();
}

void EnterAmountModel::ensureControllers()
{
    bool made = false;
    if (!m_textController) {
        m_textController = new CVTextController(this);
        made = true;
    }
    if (!m_focusNode) {
        m_focusNode = new CVFocusNode(this);
        made = true;
    }
    if (made)
        emit controllersChanged();
}

void EnterAmountModel::setChain(ChainDataStructPtr chain)
{
    m_chain = chain ? std::move(chain) : std::make_shared<ChainDataStruct>();
    emit changed();
}

void EnterAmountModel::setAccount(AccountStructPtr account)
{
    m_account = std::move(account);
    rebuild();
}

void EnterAmountModel::setCheckBalance(bool check)
{
    m_checkBalance = check;
    rebuild();
}

void EnterAmountModel::setCanSelectAsset(bool can)
{
    m_canSelectAsset = can;
    emit changed();
}

void EnterAmountModel::setRequirePositive(bool require)
{
    m_requirePositive = require;
    rebuild();
}

void EnterAmountModel::setChainHandle(const QVariant &chain)
{
    setChain(cvhandle::chain(chain));
    rebuild();
}

void EnterAmountModel::setAccountHandle(const QVariant &account)
{
    setAccount(cvhandle::account(account));
}

QVariant EnterAmountModel::chainHandle() const
{
    return cvhandle::wrap(m_chain);
}

int EnterAmountModel::pageTopMargin() const
{
    return CVAppState::instance()->pageTopMargin();
}

double EnterAmountModel::rate() const
{
    return m_chain->fiatRate();
}

double EnterAmountModel::balance() const
{
    return m_account ? m_account->balance() : 0;
}

double EnterAmountModel::available() const
{
    return m_isFiat ? rate() * balance() : balance();
}

QString EnterAmountModel::fiatName() const
{
    const auto wallet = CVAppState::instance()->currentWallet();
    const auto settings = wallet ? wallet->settings() : nullptr;
    if (!settings || !settings->hasDefaultFiat())
        return QStringLiteral("USD");
    return enumName(settings->defaultFiat());
}

QString EnterAmountModel::fiatSymbol() const
{
    return fiatCurrencySymbol(walletFiatCurrency(*CVAppState::instance()));
}

QString EnterAmountModel::assetText() const
{
    const QString name = m_chain->name().isEmpty() ? QStringLiteral("Cacao") : m_chain->name();
    const QString abbreviation = m_chain->abbreviation().isEmpty() ? QStringLiteral("CACAO") : m_chain->abbreviation();
    return name + QStringLiteral(" (") + abbreviation + QLatin1Char(')');
}

QString EnterAmountModel::unitText() const
{
    return m_isFiat ? fiatName() : coinrows::abbreviationText(*m_chain);
}

QString EnterAmountModel::balanceText() const
{
    if (!m_account)
        return {};
    return coinrows::balanceText(balance()) + QLatin1Char(' ') + coinrows::abbreviationText(*m_chain);
}

QString EnterAmountModel::availableText() const
{
    if (!m_account)
        return {};
    double value = roundToDecimal(rate() * balance(), 5).value_or(0);
    if (value == 0)
        value = 0;
    return corvane::formatNumber(value, corvane::FormatType::decimal, corvane::DecimalType::automatic, fiatSymbol())
           + QLatin1Char(' ') + fiatName() + QStringLiteral(" available");
}

namespace {
// The number of an amount the field holds: digits and one point, as its validator lets in.
std::optional<double> fieldNumber(const QString &text)
{
    if (!amounttext::isAmount(text))
        return std::nullopt;
    return amounttext::toDouble(text);
}
} // namespace

std::optional<QString> EnterAmountModel::coinAmount(const QString &text) const
{
    const auto number = fieldNumber(text);
    if (!number)
        return std::nullopt;
    if (!m_isFiat)
        return amounttext::canonical(text);
    // Fiat needs a price: at a rate of 0 no coin amount follows from it.
    if (rate() == 0)
        return std::nullopt;
    // In decimal, down to the asset's smallest unit: this is the amount confirmed and signed.
    const QString coins = amounttext::fiatToCoin(text, rate(), m_chain->conversion());
    return coins.isEmpty() ? std::nullopt : std::optional(coins);
}

QString EnterAmountModel::minimumWarning(const QString &text) const
{
    if (!m_requirePositive)
        return {};
    const auto coins = coinAmount(text);
    const bool typedAboveZero = m_isFiat && amounttext::isAmount(text) && !amounttext::isZero(text);
    return coins ? minimumAmountWarning(*coins, m_chain->conversion(), coinrows::abbreviationText(*m_chain), typedAboveZero)
                 : QString();
}

QString EnterAmountModel::warningText() const
{
    const auto number = fieldNumber(m_checkedText);
    // Fiat input needs a price: at a rate of 0 no coin amount follows from it.
    const bool fiatUnusable = m_isFiat && rate() == 0 && !m_checkedText.isEmpty();
    if ((!number && !m_checkedText.isEmpty()) || fiatUnusable)
        return QString::fromLatin1(kInvalidInput);
    if (m_checkBalance && number.value_or(0) > available())
        return QString::fromLatin1(kOverBalance);
    return minimumWarning(m_checkedText);
}

bool EnterAmountModel::canContinue() const
{
    const auto number = fieldNumber(m_checkedText);
    if (!number || (m_isFiat && rate() == 0) || !minimumWarning(m_checkedText).isEmpty())
        return false;
    return !m_checkBalance || *number <= available();
}

std::optional<QString> EnterAmountModel::amountInCoin() const
{
    const QString t = text();
    const auto number = fieldNumber(t);
    if (!number || (m_checkBalance && *number > available()) || !minimumWarning(t).isEmpty())
        return std::nullopt;
    return coinAmount(t);
}

void EnterAmountModel::rebuild()
{
    m_checkedText = text();
    emit changed();
    onUpdate();
}

void EnterAmountModel::textEdited(const QString &text)
{
    ensureControllers();
    m_textController->setText(text);
    QPointer<EnterAmountModel> self(this);
    corvane::debounce(kDebounceTag, kDebounceMs, this, [self] {
        if (self)
            self->safeSetState([&] { self->m_checkedText = self->text(); });
    });
}

void EnterAmountModel::writeField(double value)
{
    ensureControllers();
    m_textController->setText(amounttext::fieldText(value));
    emit cursorRequested(int(m_textController->text().size()));
    rebuild();
}

void EnterAmountModel::toggleUnit()
{
    ensureControllers();
    const auto number = fieldNumber(text());
    // At a rate of 0 there is nothing to convert with: only the mode changes.
    if (number && rate() != 0) {
        const double converted = m_isFiat ? roundToDecimal(*number / rate(), 5).value_or(0)
                                          : roundToDecimal(*number * rate(), 2).value_or(0);
        m_textController->setText(amounttext::fieldText(converted));
        emit cursorRequested(int(m_textController->text().size()));
    }
    m_isFiat = !m_isFiat;
    rebuild();
}

QCoro::QmlTask EnterAmountModel::applyShare(double share)
{
    return applyShareTask(share);
}

QCoro::Task<> EnterAmountModel::applyShareTask(double share)
{
    if (!m_account)
        co_return;
    const double b = balance();
    const double r = rate();
    if (share >= 1) {
        writeField(m_isFiat ? sendentry::roundWithin(b * r, 5, b * r) : b);
        co_return;
    }
    const int decimals = b <= 1 ? 5 : 2;
    const double roundedBalance = roundToDecimal(b, decimals).value_or(0);
    QPointer<EnterAmountModel> self(this);
    const double product = co_await pelko::services::getAmountPercentageSwap(share, roundedBalance);
    if (!self)
        co_return;
    // Half or a fifth of a number with n decimals has at most n + 1: rounding there removes only
    // the binary noise of the product (0.2 × 0.12346 is 0.024692, not 0.024692000000000002).
    const double part = roundToDecimal(product, decimals + 1).value_or(product);
    if (share == 0.5)
        m_fiftyPercentAmount = part;
    else
        m_twentyPercentAmount = part;
    // Half or a fifth of the balance rounded to the nearest never exceeds the balance itself.
    writeField(m_isFiat ? sendentry::roundWithin(part * r, 5, b * r) : part);
}

void EnterAmountModel::applyMax()
{
    if (!m_account)
        return;
    const double b = balance();
    const double r = rate();
    writeField(m_isFiat ? sendentry::roundWithin(r * b, 2, r * b) : sendentry::roundWithin(b, 5, b));
}

QCoro::QmlTask EnterAmountModel::continueAction()
{
    return continueTask();
}

QCoro::Task<> EnterAmountModel::continueTask()
{
    // The field may have changed since the last check: it is read again now.
    const auto amount = amountInCoin();
    if (!amount) {
        rebuild();
        co_return;
    }
    emit continueRequested(*amount);
    co_await sendentry::awaitParent(m_onContinue, QStringLiteral("Amount entry: continuing failed:"), *amount);
}

QCoro::QmlTask EnterAmountModel::back()
{
    emit backRequested();
    return sendentry::awaitParent(m_onBack, QStringLiteral("Amount entry: going back failed:"));
}

QCoro::QmlTask EnterAmountModel::selectAsset()
{
    return selectAssetTask();
}

QCoro::Task<> EnterAmountModel::selectAssetTask()
{
    if (!m_canSelectAsset)
        co_return;
    CVAppState *state = CVAppState::instance();
    QList<ChainDataStructPtr> chains = state->supportedChains();
    if (m_checkBalance)
        chains = getSupportedChainsWithBalance(state->currentWallet()->accounts(), chains);
    QVariantMap properties;
    properties.insert(QStringLiteral("chains"), QVariant::fromValue(chains));
    CVPending *sheet = CVRouter::instance()->showSheet(
        cvQmlUrl(QStringLiteral("pages/send/entry/EnterAmountCoinSheet.qml")), properties);
    QPointer<EnterAmountModel> self(this);
    const auto picked = co_await CVPending::wait(sheet);
    const ChainDataStructPtr chain = picked ? cvhandle::chain(*picked) : nullptr;
    if (chain) {
        state->setSelectedChain(chain);
        state->update();
    }
    if (!self)
        co_return;
    if (chain && m_textController) {
        m_textController->setText(QString());
        emit cursorRequested(0);
    }
    safeSetState([&] { m_checkedText = text(); });
}
