/*
 * Finds an asset the wallet could swap to cover a payment it cannot make, and leads the user to
 * the swap screen. trySwapToSend drives the flow: checkForSwapCandidates refreshes the halt flags,
 * filters the wallet's chains by worth, quotes the remaining ones and picks one through
 * getClosestToReal. After the user agrees, swapRouteFor turns that pick into a route with its
 * parameters. Errors travel as exceptions up to trySwapToSend, while an empty result means there
 * is nothing to offer. Nothing is swapped here.
 */
#include "swap_to_send.h"

#include "app_state.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/serialization.h"
#include "corvane/values/number_text.h"
#include "custom_code/actions/swap_service.h"
#include "custom_code/actions/swap_status.h"
#include "managers/toast_service.h"

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <QDebug>

#include <cmath>

namespace pelko::services {

namespace {

using Decimal = boost::multiprecision::cpp_dec_float_50;

// The decimal a figure is written as (0.01 is 0.01, not its binary neighbour); non-finite is 0.
Decimal dec(double value)
{
    if (!std::isfinite(value))
        return Decimal(0);
    return Decimal(cv::standardNumberText(value).toStdString());
}

// An amount's text as a decimal; 0 for a text that is no amount.
Decimal dec(const QString &amount)
{
    return amounttext::isAmount(amount) ? Decimal(amounttext::canonical(amount).toStdString()) : Decimal(0);
}

AccountStructPtr firstAccountOn(const CVAppState &state, Chains chain)
{
    for (const auto &account : state.currentWallet()->accounts())
        if (account && account->chain() == chain)
            return account;
    return nullptr;
}

// One chain paired with one provider; a chain that shares two providers with the wanted asset is
// quoted twice.
struct Candidate
{
    ChainDataStructPtr record;
    SwapProviders provider;
};

} // namespace

// Distance counts the same above and below the wanted amount: for 10, outputs of 9.8 and 10.2 are
// both 0.2 away, and the strict comparison keeps the earlier one. An output that is no amount
// counts as 0. An empty list gives a default-constructed struct.
TrySwapResponseStruct getClosestToReal(const QList<TrySwapResponseStruct> &candidates, const QString &wantedAmount)
{
    const Decimal wanted = dec(wantedAmount);
    qsizetype best = 0;
    Decimal bestDistance;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Decimal distance = abs(dec(candidates[i].amountOut()) - wanted);
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return candidates.value(best);
}

// Works from cheap tests to costly ones: balances are weighed locally first, and only chains that
// pass are quoted over the network. Throws when the wanted chain or USDC has no record, which
// trySwapToSend reports as a toast.
QCoro::Task<std::optional<TrySwapResponseStruct>> checkForSwapCandidates(CVAppState *state, Chains wanted,
                                                                         QString wantedAmount)
{
    if (!state->isUnlocked())
        co_return std::nullopt;

    QList<SwapProviders> withStatus;
    for (const auto &p : state->supportedSwapProviders())
        if (p && p->swapProvider() && !p->statusCheckUrl().isEmpty())
            withStatus.append(*p->swapProvider());
    // Must finish before candidates are gathered, because the isAvailable flags read there are
    // written by these checks. A provider that does not answer keeps its earlier flags, and the
    // next one is still asked.
    for (const SwapProviders provider : withStatus)
        co_await updateSwapStatuses(state, provider, [state]() -> QCoro::Task<> {
            state->update();
            co_return;
        });

    const auto wantedRecord = getSupportedChainfromId(wanted, state->supportedChains());
    if (!wantedRecord)
        throw std::runtime_error("Unknown chain " + enumName(wanted).toStdString());
    QList<SwapProviders> wantedProviders;
    for (const auto &entry : wantedRecord->swapProviders())
        if (entry && entry->swapProvider())
            wantedProviders.append(*entry->swapProvider());

    const Decimal wantedAmountDec = dec(wantedAmount);
    const Decimal wantedValue = wantedAmountDec * dec(wantedRecord->fiatRate());
    // Without a price for the wanted asset nothing can be weighed against it.
    if (wantedValue <= 0)
        co_return std::nullopt;
    // Wanting 2 units priced at 100 is worth 200, so a source balance must be worth at least 210;
    // exactly 210 still passes.
    const Decimal threshold = wantedValue * Decimal("1.05");

    QList<Candidate> candidates;
    for (const auto &record : state->supportedChains()) {
        if (!record || !record->id() || *record->id() == wanted)
            continue;
        const auto account = firstAccountOn(*state, *record->id());
        if (!account)
            continue; // a chain this wallet has no account on cannot fund anything
        const Decimal rate = dec(record->fiatRate());
        // Dropping rates of zero or less also matters later, where the wanted value is divided by
        // the source's rate.
        if (rate <= 0 || dec(exactBalance(account.get(), *record)) * rate < threshold)
            continue;
        for (const auto &entry : record->swapProviders())
            if (entry && entry->isAvailable() && entry->swapProvider()
                && wantedProviders.contains(*entry->swapProvider()))
                candidates.append({record, *entry->swapProvider()});
    }

    const auto usdc = getSupportedChainfromId(Chains::USDC, state->supportedChains());
    if (!usdc)
        throw std::runtime_error("Unknown chain USDC");
    // The fee is asked only when the trade's worth is known: without a USDC price, 0 >= 0 would ask it of all.
    const Decimal usdcRate = dec(usdc->fiatRate());
    // The mark moves with the USDC price: at a rate of 0.92 the flag is set from a wanted value of
    // 46.
    const bool affiliate = usdcRate > 0 && wantedValue >= Decimal(50) * usdcRate;

    // For a wanted amount of 10, outputs from 9 to 11 are kept, both ends included.
    const Decimal low = wantedAmountDec * Decimal("0.9");
    const Decimal high = wantedAmountDec * Decimal("1.1");
    QList<TrySwapResponseStruct> kept;
    const ChainDataStruct target = *wantedRecord;
    for (const auto &candidate : candidates) {
        // Only the wanted worth is quoted, without the 1.05 margin, which tests the balance alone:
        // a value of 200 against a source rate of 50 asks for 4 units.
        const Decimal toQuote = wantedValue / dec(candidate.record->fiatRate());
        // Written from the decimal's own digits; the provider's units are cut from this text.
        const QString amountText = amounttext::canonical(QString::fromStdString(toQuote.str(30, std::ios_base::fixed)));
        const ChainDataStruct source = *candidate.record;
        const auto quote = co_await getSwapQuote(state, source, target, amountText, affiliate, candidate.provider);
        // A missing quote or one with an error drops just this candidate, whereas an exception
        // from the quote ends the whole search.
        if (!quote || !quote->errorMsg().isEmpty())
            continue;
        const Decimal out = dec(quote->amountOut());
        if (out < low || out > high)
            continue;
        TrySwapResponseStruct response;
        response.setChain(*candidate.record->id());
        response.setProvider(candidate.provider);
        // The offer carries the rounded amount, although the quote was asked with the unrounded
        // text.
        response.setTokenAmount(amounttext::rounded(amountText, 5));
        response.setAmountOut(quote->hasAmountOut() ? std::optional(quote->amountOut()) : std::nullopt);
        kept.append(response);
    }
    if (kept.isEmpty())
        co_return std::nullopt;

    // The wallet's default output asset goes before closeness: with 10 wanted, its candidate at
    // 9.2 wins over another chain's at 9.99. Without a candidate on that chain, all kept ones
    // compete.
    const Chains preferred = state->currentWallet()->settings()->defaultOutputCrypto();
    QList<TrySwapResponseStruct> pool;
    for (const auto &c : kept)
        if (c.chain() == preferred)
            pool.append(c);
    co_return getClosestToReal(pool.isEmpty() ? kept : pool, wantedAmount);
}

std::pair<QString, SwapUiContext::QueryParams> swapRouteFor(int windowWidth, const TrySwapResponseStruct &candidate,
                                                            Chains wanted, const QString &recipient)
{
    SwapUiContext::QueryParams params;
    auto add = [&params](const char *name, std::optional<QString> text) {
        if (text)
            params.emplace_back(QString::fromLatin1(name), *text);
    };
    // Text that is no amount becomes absent, so the parameter is left out of the route.
    const auto amount = amounttext::isAmount(candidate.tokenAmount())
                            ? std::optional<QString>(amounttext::canonical(candidate.tokenAmount()))
                            : std::nullopt;
    const auto from = serializeParam(candidate.chain(), ParamType::Enum);
    const auto to = serializeParam(wanted, ParamType::Enum);
    const auto address = serializeParam(recipient, ParamType::String);
    const auto provider = serializeParam(candidate.provider(), ParamType::Enum);
    // The two routes name the chain parameters differently, so a renamed one must be changed in
    // its own branch. In both, the candidate's chain is the side sold and the wanted chain the
    // side bought. A width of exactly 767 still takes the second branch.
    if (windowWidth > 767) {
        add("initialAsset", from);
        add("initialToAsset", to);
        add("initialTokenAmount", amount);
        add("initialOtherAddress", address);
        add("initialSwapProvider", provider);
        return {QStringLiteral("SwapDesktop"), params};
    }
    add("initialOtherAddress", address);
    add("initialTokenAmount", amount);
    add("initialFromToken", from);
    add("initialToToken", to);
    add("initialSwapProvider", provider);
    return {QStringLiteral("Swap"), params};
}

QCoro::Task<> trySwapToSend(CVAppState *state, SwapUiContext *ui, QString recipient, Chains wanted, QString wantedAmount)
{
    // C++ does not allow co_await inside a catch handler, so the message is carried out of it and
    // the toast is awaited afterwards.
    std::optional<TrySwapResponseStruct> candidate;
    QString failure;
    try {
        candidate = co_await checkForSwapCandidates(state, wanted, wantedAmount);
    } catch (const std::exception &e) {
        failure = QString::fromStdString(e.what());
    }
    if (!failure.isEmpty()) {
        qWarning().noquote() << "Swap to send:" << failure;
        CustomToast toast;
        toast.title = QStringLiteral("Swap to send");
        toast.description = failure;
        toast.color = ui->errorColor();
        toast.showErrorIcon = true;
        if (auto *service = ToastService::current())
            co_await service->showCustomToast(std::move(toast));
        co_return;
    }
    if (!candidate) {
        co_await ui->showInfoDialog(QStringLiteral("Balance"), QStringLiteral("Not enough balance to make this transaction."));
        co_return;
    }
    const auto abbreviation = [state](Chains chain) {
        const auto record = getSupportedChainfromId(chain, state->supportedChains());
        return record ? record->abbreviation() : QString();
    };
    const QString text = QStringLiteral("You don't have enough ") + abbreviation(wanted)
                         + QStringLiteral(" but you can swap your ") + abbreviation(candidate->chain().value_or(wanted))
                         + QStringLiteral(" to complete this transaction.");
    const auto answer = co_await ui->showConfirmDialog(QStringLiteral("Swap to send"), text, QStringLiteral("Go to swap"),
                                                       QStringLiteral("Cancel"));
    // Only an explicit yes goes on; an empty answer stops the flow just as a no does.
    if (answer != std::optional<bool>(true))
        co_return;
    // The width is read after the dialog closes, so a window resized meanwhile gets the route for
    // its current size.
    auto [route, params] = swapRouteFor(ui->windowWidth(), *candidate, wanted, recipient);
    ui->pushRoute(route, std::move(params));
}

} // namespace pelko::services
