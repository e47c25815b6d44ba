/*
 * Runs an amount field that takes coin or fiat, judges its text and hands the owner a coin amount
 * as decimal text. Typing is judged after a debounce into m_checkedText, which warningText and
 * canContinue read; the shortcuts, the unit toggle and a new account go through rebuild, which
 * judges the live text at once. Continuing reads the field afresh, so the amount passed on does
 * not depend on the debounce. An inexact balance is read again before a shortcut or a
 * balance-checked continue uses it.
 */
#include "pages/send/entry/enter_amount_model.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/timer/debouncer.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "pages/send/entry/parent_callback.h"
#include "pages/send/entry/send_entry_services.h"


#include <algorithm>
#include <cmath>
#include <limits>


namespace {
constexpr const char *kInvalidInput = "Invalid input";
constexpr const char *kOverBalance = "Amount is greater than balance";
} // namespace

EnterAmountModel::~EnterAmountModel()
{
    // Covers a model destroyed without dispose: a pending check is dropped here as well.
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
    // A null chain becomes an empty record, since other methods dereference m_chain without a
    // check. The field is not judged again here; setChainHandle adds the rebuild for that.
    m_chain = chain ? std::move(chain) : std::make_shared<ChainDataStruct>();
    startBalanceRead();
    emit changed();
}

void EnterAmountModel::setAccount(AccountStructPtr account)
{
    m_account = std::move(account);
    startBalanceRead();
    rebuild();
}

void EnterAmountModel::startBalanceRead()
{
    // Once per account shown: a failed read leaves the figure shown, and each shortcut and the
    // last check read again.
    if (!m_account || balanceIsExact(m_account.get(), *m_chain) || m_readAccount == m_account)
        return;
    // Noted before the read starts, so setting the same record again while it runs does not start
    // a second one.
    m_readAccount = m_account;
    corvane::async::runDetached(readBalanceIfInexact(),
                                corvane::async::logErrorSink(QStringLiteral("Amount entry: reading the balance again failed: ")));
}

QCoro::Task<> EnterAmountModel::readBalanceIfInexact()
{
    if (!m_account || balanceIsExact(m_account.get(), *m_chain))
        co_return;
    QPointer<EnterAmountModel> self(this);
    // A copy, because m_chain can be replaced while the read is awaited.
    const ChainDataStruct chain = *m_chain;
    try {
        co_await SendEntryServices::current().runUpdateBalance(chain);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Amount entry: reading the balance again failed:" << e.what();
    }
    // Runs after a failed read too: the error is only logged, and callers go on with the balance
    // they have. The model may be gone after the wait, hence the guarded pointer.
    if (self)
        self->rebuild();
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

QString EnterAmountModel::exactBalance() const
{
    return ::exactBalance(m_account.get(), *m_chain);
}

QString EnterAmountModel::available() const
{
    // Unrounded in fiat mode: every digit of the balance times the rate.
    return m_isFiat ? amounttext::times(exactBalance(), rate(), std::numeric_limits<int>::max()) : exactBalance();
}

int EnterAmountModel::assetDecimals() const
{
    return amounttext::decimalsOfFactor(m_chain->conversion()).value_or(-1);
}

bool EnterAmountModel::overBalance(const QString &text) const
{
    // Both sides are in the field's unit, since available() follows the mode. Equal is allowed:
    // against 1.5 available, 1.5 passes and 1.50001 is over. An empty field counts as 0.
    return amounttext::compare(text.isEmpty() ? QStringLiteral("0") : text, available()) > 0;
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
    // What can be sent, cut toward zero as the shortcuts write it: never a figure the field refuses.
    return amounttext::standardForm(spendableAmount(m_account.get(), *m_chain)) + QLatin1Char(' ')
        + coinrows::abbreviationText(*m_chain);
}

QString EnterAmountModel::availableText() const
{
    if (!m_account)
        return {};
    return corvane::formatNumber(amounttext::toDouble(spendableFiat(m_account.get(), *m_chain, rate())),
                                 corvane::FormatType::decimal, corvane::DecimalType::automatic, fiatSymbol())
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
    // None means the text is no amount or fiat cannot be converted. At a rate of 4, a fiat entry
    // of 10 is 2.5 coins; in coin mode the rate plays no part.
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
    // A fiat entry can be above zero yet below the asset's smallest unit: 0.01 at a rate of 50000
    // is 0.0000002 coins, too little for 6 decimals. The coin text alone may not tell this from a
    // typed zero, so the flag goes along.
    const bool typedAboveZero = m_isFiat && amounttext::isAmount(text) && !amounttext::isZero(text);
    return coins ? minimumAmountWarning(*coins, m_chain->conversion(), coinrows::abbreviationText(*m_chain), typedAboveZero)
                 : QString();
}

QString EnterAmountModel::warningText() const
{
    // Judges the last checked text, so the warning follows typing with the debounce's delay. One
    // warning shows at a time: unusable input first, then the balance, then the minimum. An empty
    // field is not called invalid.
    const auto number = fieldNumber(m_checkedText);
    // Fiat input needs a price: at a rate of 0 no coin amount follows from it.
    const bool fiatUnusable = m_isFiat && rate() == 0 && !m_checkedText.isEmpty();
    if ((!number && !m_checkedText.isEmpty()) || fiatUnusable)
        return QString::fromLatin1(kInvalidInput);
    if (m_checkBalance && overBalance(m_checkedText))
        return QString::fromLatin1(kOverBalance);
    return minimumWarning(m_checkedText);
}

bool EnterAmountModel::canContinue() const
{
    // Applies the tests of warningText to the same checked text, but a missing number refuses even
    // where an empty field keeps the invalid-input warning silent.
    const auto number = fieldNumber(m_checkedText);
    if (!number || (m_isFiat && rate() == 0) || !minimumWarning(m_checkedText).isEmpty())
        return false;
    return !m_checkBalance || !overBalance(m_checkedText);
}

std::optional<QString> EnterAmountModel::amountInCoin() const
{
    // The live text, so edits still waiting for the debounce count. Fiat at a rate of 0 needs no
    // test here, as coinAmount gives none for it.
    const QString t = text();
    const auto number = fieldNumber(t);
    if (!number || (m_checkBalance && overBalance(t)) || !minimumWarning(t).isEmpty())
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
    // Each edit restarts the wait. The text is read when the timer fires, not captured, so a value
    // a shortcut wrote meanwhile is the one judged.
    corvane::debounce(kDebounceTag, kDebounceMs, this, [self] {
        if (self)
            self->safeSetState([&] { self->m_checkedText = self->text(); });
    });
}

void EnterAmountModel::writeField(const QString &amount)
{
    ensureControllers();
    m_textController->setText(amounttext::fieldText(amount));
    emit cursorRequested(int(m_textController->text().size()));
    rebuild();
}

void EnterAmountModel::toggleUnit()
{
    ensureControllers();
    const auto number = fieldNumber(text());
    // At a rate of 0 there is nothing to convert with: only the mode changes.
    if (number && rate() != 0) {
        // m_isFiat still names the unit of the text, so the conversion must come before the flip.
        // Fiat 10 at a rate of 4 becomes 2.5 coins. Digits can be lost: 1.23456 coins at a rate of
        // 2 are 2.46912, kept to 2 decimals, and switching back does not restore them.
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
    QPointer<EnterAmountModel> self(this);
    auto read = readBalanceIfInexact();
    co_await std::move(read);
    // Checked after the wait: the model may be gone, or the account cleared, for instance because
    // the wallet was locked meanwhile.
    if (!self || !m_account)
        co_return;
    const QString b = exactBalance();
    // Rounded, not cut, because the product can fall just short: 0.29 * 100 is 28.999999999999996
    // as a double. The clamp keeps the share between nothing and the whole balance.
    const int percent = int(std::lround(std::clamp(share, 0.0, 1.0) * 100));
    // The share of the balance to the asset's smallest unit; in fiat mode its value to 5 decimals.
    const QString part = amounttext::shareOf(b, percent, assetDecimals());
    if (percent == 50)
        m_fiftyPercentAmount = part;
    else if (percent == 20)
        m_twentyPercentAmount = part;
    // The shares kept above are in coin in either mode; only the written text is converted. With a
    // balance of 10 at a rate of 3, a share of 0.2 keeps 2 and writes 6 in fiat mode.
    writeField(m_isFiat ? amounttext::times(part, rate(), 5) : part);
}

QCoro::QmlTask EnterAmountModel::applyMax()
{
    return applyMaxTask();
}

QCoro::Task<> EnterAmountModel::applyMaxTask()
{
    QPointer<EnterAmountModel> self(this);
    auto read = readBalanceIfInexact();
    co_await std::move(read);
    if (!self || !m_account)
        co_return;
    // 5 decimals of coin (fewer for an asset that has fewer), 2 of fiat: the figures the page states.
    writeField(m_isFiat ? spendableFiat(m_account.get(), *m_chain, rate()) : spendableAmount(m_account.get(), *m_chain));
}

QCoro::QmlTask EnterAmountModel::continueAction()
{
    return continueTask();
}

QCoro::Task<> EnterAmountModel::continueTask()
{
    QPointer<EnterAmountModel> self(this);
    // The read comes first so that amountInCoin can weigh the field against an exact balance. With
    // the check off the balance plays no part, and there is no read to wait for.
    if (m_checkBalance) {
        auto read = readBalanceIfInexact();
        co_await std::move(read);
        if (!self)
            co_return;
    }
    // The field may have changed since the last check: it is read again now.
    const auto amount = amountInCoin();
    if (!amount) {
        // Judges the live text at once, so a refusal can show its reason without waiting for the
        // debounce.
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
        // The choice goes to the app state, not to m_chain: the owner hands it back through
        // setChain, as EnterTokenAmountModel does when the state changes. It is stored before self
        // is checked, so it holds even if this model went away while the sheet was open.
        state->setSelectedChain(chain);
        state->update();
    }
    if (!self)
        co_return;
    // The old figure was meant for another asset, so it is cleared; a sheet closed without a
    // choice leaves the field alone.
    if (chain && m_textController) {
        m_textController->setText(QString());
        emit cursorRequested(0);
    }
    safeSetState([&] { m_checkedText = text(); });
}
