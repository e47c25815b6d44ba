#include "swap_service.h"

#include "app_state.h"
#include "corvane/async/timeout.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/secret_text.h"
#include "custom_code/actions/send_transaction.h"
#include "payments/held_store.h"
#include "payments/signing_records.h"

#include <chainlib/held_payments.h>
#include <chainlib/swaps/maya/maya_swaps.h>
#include <chainlib/swaps/swap_types.h>

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <cmath>
#include <mutex>

namespace pelko::services {

namespace {

std::atomic<long long> g_quoteTimeLimitMs{10000};

std::mutex g_swapMakerMutex;
SwapMaker g_swapMaker;

SwapMaker swapMaker()
{
    std::lock_guard lock(g_swapMakerMutex);
    if (g_swapMaker)
        return g_swapMaker;
    return [](chainlib::SwapperType type, const chainlib::MakeSwapParams &params) {
        return chainlib::SwapFactory(type).make(params);
    };
}

// The affiliate fee a quote asks when the trade is worth enough.
constexpr int kAffiliateBps = 30;

// The streaming values every quote is asked with, and so the only ones a swap's memo may carry.
int streamingIntervalOf(SwapProviders provider)
{
    return provider == SwapProviders::Thor ? 1 : 3;
}
constexpr int kStreamingQuantity = 0;

chainlib::SwapperType swapperOf(SwapProviders provider)
{
    switch (provider) {
    case SwapProviders::Maya:
        return chainlib::SwapperType::maya;
    case SwapProviders::Thor:
        return chainlib::SwapperType::thor;
    case SwapProviders::Uniswap:
        break;
    }
    return chainlib::SwapperType::uniswap;
}

Chains idOf(const ChainDataStruct &chain)
{
    if (!chain.id())
        throw HelperError(QStringLiteral("Unknown chain"));
    return *chain.id();
}

// The amount text in the provider's base units (its own factor, exact from the decimal text,
// truncated toward zero): the digits the request carries.
std::string providerBaseUnits(Chains asset, SwapProviders provider, const QList<ChainDataStructPtr> &chains,
                         const QString &amount)
{
    const auto record = getSupportedChainfromId(asset, chains);
    if (!record)
        throw HelperError(QStringLiteral("Unknown chain"));
    for (const auto &entry : record->swapProviders())
        if (entry->swapProvider() == provider)
            return decimalTextToWholeUnits(amount.trimmed(), double(entry->conversion())).toStdString();
    throw HelperError(QStringLiteral("No provider data found"));
}

// The source chain's private key for a phrase, derived on a worker.
QCoro::Task<std::string> privateKeyOf(CVAppState *state, const ChainDataStruct &source, const std::string &phrase)
{
    auto task = ChainGateway::withChain(ChainGateway::prepare(*state, source),
                                        [phrase = std::string(phrase)](chainlib::Chain &c) mutable {
                                            chainlib::ScopedWipe wipe(phrase);
                                            return privateKeyFromPhrase(c, phrase);
                                        });
    co_return co_await std::move(task);
}

SwapQuoteStructPtr failedQuote(const QString &error)
{
    auto quote = std::make_shared<SwapQuoteStruct>();
    quote->setErrorMsg(error);
    return quote;
}

// Whole provider base units of `asset` as decimal text in its units; none where the provider's
// factor is no power of ten.
std::optional<QString> providerTokenAmount(Chains asset, SwapProviders provider, const QList<ChainDataStructPtr> &chains,
                                           const std::string &baseUnits)
{
    const auto record = getSupportedChainfromId(asset, chains);
    if (!record)
        return std::nullopt;
    for (const auto &entry : record->swapProviders())
        if (entry->swapProvider() == provider) {
            const auto decimals = amounttext::decimalsOfFactor(double(entry->conversion()));
            const QString text = decimals ? amounttext::fromBaseUnits(QString::fromStdString(baseUnits), *decimals)
                                          : QString();
            return text.isEmpty() ? std::nullopt : std::optional(text);
        }
    return std::nullopt;
}

SwapQuoteStructPtr fromLibrary(const chainlib::SwapQuote &q, SwapProviders provider, Chains source, Chains target,
                               const QList<ChainDataStructPtr> &chains)
{
    // A request that got no answer reads the same whatever the transport said.
    if (q.requestFailed)
        return failedQuote(QStringLiteral("Connection error"));
    // Too small for the network: said in words, with the minimum for the amount field.
    if (q.error && q.recommendedMinAmountIn && *q.error == chainlib::kBelowNetworkMinimum) {
        auto quote = failedQuote(QString::fromLatin1(chainlib::kBelowNetworkMinimum));
        quote->setMinAmountIn(providerTokenAmount(source, provider, chains, *q.recommendedMinAmountIn));
        quote->setSwapProvider(provider);
        return quote;
    }
    if (q.error) {
        const QString plain = plainErrorText(*q.error, ErrorRoad::quote);
        // The provider's own words are for the log: the user reads what they mean for the swap.
        if (q.providerError && plain == QString::fromStdString(*q.error)) {
            qWarning().noquote() << "The swap provider's answer:" << plain;
            return failedQuote(QStringLiteral("The swap provider gave no quote for this swap. Try another amount or "
                                              "try again later."));
        }
        return failedQuote(plain);
    }
    auto quote = std::make_shared<SwapQuoteStruct>();
    if (q.expectedAmountOut)
        quote->setExactAmountOut(QString::fromStdString(*q.expectedAmountOut));
    if (q.networkFee)
        quote->setExactNetworkFee(QString::fromStdString(*q.networkFee));
    if (q.amountOut) {
        // A provider's number is range-checked before it becomes an amount the user sees.
        if (!std::isfinite(*q.amountOut) || *q.amountOut < 0)
            return failedQuote(QStringLiteral("Invalid quote"));
        quote->setAmountOut(
            normalizeAmountSwap(target, NormalizeAction::toToken, provider, chains, *q.amountOut).toDouble());
    }
    auto fees = std::make_shared<SwapFeesStruct>();
    if (provider == SwapProviders::Uniswap) {
        fees->setLpTier(0.3);
        if (q.uniswapFees) {
            fees->setProviderFee(q.uniswapFees->uniswap);
            fees->setNetworkFee(q.uniswapFees->network);
        }
    } else {
        quote->setMemo(q.memo ? std::optional(QString::fromStdString(*q.memo)) : std::nullopt);
        if (q.expiresAt)
            quote->setExpiresAt(QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(q.expiresAt->time_since_epoch()).count()));
        quote->setInboundAddress(QString::fromStdString(q.inboundAddress.value_or(std::string())));
        if (q.fees) {
            fees->setAsset(QString::fromStdString(q.fees->asset));
            fees->setAffiliate(q.fees->affiliate);
            fees->setOutbound(q.fees->outbound);
            fees->setLiquidity(q.fees->liquidity);
            fees->setSlippageBps(QString::fromStdString(q.fees->slippageBps));
            fees->setTotalBps(QString::fromStdString(q.fees->totalBps));
            fees->setTotal(q.fees->total);
            quote->setAsset(QString::fromStdString(q.fees->asset));
        }
    }
    quote->setFees(fees);
    quote->setSwapProvider(provider);
    return quote;
}

struct QuoteRequest
{
    SwapProviders provider;
    QString address;
    QString destination;
    int affiliateBps = 0;
    std::string privateKey;
    std::optional<int> streamingInterval, streamingQuantity;
    // The selling account, when known: a pool sale from an EVM chain is then priced with its quote.
    std::optional<QString> seller;
};

// One provider's quote: the request runs on a worker and is given quoteTimeLimit().
QCoro::Task<SwapQuoteStructPtr> askProvider(CVAppState *state, const ChainDataStruct &source,
                                            const ChainDataStruct &target, const QString &amount, QuoteRequest request)
{
    chainlib::ScopedWipe wipeKey(request.privateKey);
    std::string baseAmount = providerBaseUnits(idOf(source), request.provider, state->supportedChains(), amount);
    chainlib::GetQuoteParams params;
    params.from = getSupportedChain(idOf(source));
    params.to = getSupportedChain(idOf(target));
    params.amount = std::move(baseAmount);
    params.address = request.address.toStdString();
    params.destination = request.destination.toStdString();
    params.affiliateBps = request.affiliateBps;
    params.privateKey = request.privateKey;
    params.streamingInterval = request.streamingInterval;
    params.streamingQuantity = request.streamingQuantity;
    // The sale is priced as it will be signed: beside the seller's held payments (a look-up only).
    std::vector<chainlib::PaymentRecord> held;
    std::optional<Chains> network;
    if (request.seller) {
        params.fromAddress = request.seller->toStdString();
        network = paymentNetwork(source);
        if (network)
            held = heldRecords(*state, *network, *request.seller);
    }

    ChainPrep prep = ChainGateway::prepare(*state, source);
    prep.applyToFactoryInstance();
    const auto type = swapperOf(request.provider);
    struct Answer
    {
        chainlib::SwapQuote quote;
        PaymentCheck check;
    };
    auto work = ChainGateway::onWorker([params = std::move(params), type, prep, held]() mutable {
        Answer answer;
        if (!held.empty()) {
            answer.check = checkPayments(*prep.build(), held, false);
            params.avoidOutputs = answer.check.avoid;
            params.spendOneOf = answer.check.spendOneOf;
        }
        answer.quote = chainlib::SwapFactory(type).quote(params);
        return answer;
    });
    QPointer<CVAppState> guard(state);
    auto limited = corvane::async::withTimeout(std::move(work), quoteTimeLimit());
    Answer answer;
    try {
        answer = co_await std::move(limited);
    } catch (const corvane::async::TimeoutError &) {
        co_return failedQuote(QStringLiteral("Connection timeout"));
    } catch (const std::exception &) {
        co_return failedQuote(QStringLiteral("Connection error"));
    }
    if (!guard)
        co_return failedQuote(QStringLiteral("Connection error"));
    // No output of a held payment could be named: the held payment is named, as the sale would.
    if (answer.quote.error && !answer.check.spendOneOf.empty()
        && *answer.quote.error == chainlib::SpendsNoHeldOutput(0).what())
        co_return failedQuote(
            cannotReplaceText(answer.check, heldWordsOf(*guard, *network, *request.seller), std::nullopt));
    co_return fromLibrary(answer.quote, request.provider, idOf(source), idOf(target), guard->supportedChains());
}

// The current wallet's account on `chain`, locked or not; none without one.
std::optional<QString> walletAddress(CVAppState *state, const ChainDataStruct &chain)
{
    if (!state->currentWallet() || !chain.id())
        return std::nullopt;
    for (const auto &account : state->currentWallet()->accounts())
        if (account && account->chain() == chain.id() && !account->address().isEmpty())
            return account->address();
    return std::nullopt;
}

// The wallet's own account on `chain` while unlocked; none otherwise.
std::optional<QString> sellingAddress(CVAppState *state, const ChainDataStruct &chain)
{
    return state->isUnlocked() ? walletAddress(state, chain) : std::nullopt;
}

QString ownAddress(CVAppState *state, const ChainDataStruct &target)
{
    // Locked: the asset's default quote address. A pool quote must pay a named destination, so an
    // asset without one is quoted to the wallet's own account, which a locked wallet still knows;
    // either way the quote is only shown, and the swap asks again once the wallet is unlocked.
    if (!state->isUnlocked()) {
        if (const QString address = target.defaultQuoteSwapAddress(); !address.isEmpty())
            return address;
        return walletAddress(state, target).value_or(QString());
    }
    const Chains id = idOf(target);
    for (const auto &account : state->currentWallet()->accounts())
        if (account && account->chain() == id)
            return account->address();
    throw HelperError(QStringLiteral("No account for ") + enumName(id));
}

// A router deposit's own expiry, after the time it is signed (the EVM family's depositWithExpiry).
constexpr qint64 kRouterDepositLifetimeMs = 3600 * 1000;

// What a swap's transactions are stored with: the amount sold and what it pays, and for a sale
// to a liquidity network's vault what is checked before it is ever posted again (the vault, when
// its quote expires, or a router deposit's own expiry when that is earlier), the asset bought and
// the network fee shown (units of the fee asset).
PaymentWords swapWords(CVAppState *state, Chains sold, Chains bought, SwapProviders provider,
                       const SwapQuoteStruct &quote, const QString &amount, const QString &paid)
{
    PaymentWords words{amount, paid};
    HeldSwap swap;
    swap.provider = provider;
    swap.buys = bought;
    if (provider != SwapProviders::Uniswap) {
        swap.vault = quote.inboundAddress();
        if (const auto expires = quote.expiresAt(); expires && expires->isValid())
            swap.expiresAt = expires->toMSecsSinceEpoch();
        try {
            const auto kinds = provider == SwapProviders::Maya ? chainlib::MayaSwaps().getTxType(getSupportedChain(sold))
                                                               : chainlib::ThorSwaps().getTxType(getSupportedChain(sold));
            if (std::find(kinds.begin(), kinds.end(), chainlib::TransactionTypes::depositWithExpiry) != kinds.end()) {
                // Read before signing, so never later than the one the deposit carries.
                const qint64 own = QDateTime::currentMSecsSinceEpoch() + kRouterDepositLifetimeMs;
                swap.expiresAt = swap.expiresAt ? std::min(*swap.expiresAt, own) : own;
            }
        } catch (const std::exception &) {
            // Not an asset the networks swap: the library refuses the sale itself.
        }
    }
    words.swap = swap;
    if (const auto fee = quote.exactNetworkFee()) {
        try {
            const auto record = getSupportedChainfromId(sold, state->supportedChains());
            const auto feeRecord =
                record ? getSupportedChainfromId(record->feeToken().value_or(sold), state->supportedChains()) : nullptr;
            if (feeRecord && feeRecord->conversion() >= 1)
                words.fee = amounttext::fromBaseUnits(*fee, int(std::lround(std::log10(feeRecord->conversion()))));
        } catch (const std::exception &) {
            // Named without its fee.
        }
    }
    return words;
}

} // namespace

std::chrono::milliseconds quoteTimeLimit()
{
    return std::chrono::milliseconds(g_quoteTimeLimitMs.load());
}

void setQuoteTimeLimit(std::chrono::milliseconds limit)
{
    g_quoteTimeLimitMs = limit.count();
}

void setSwapMaker(SwapMaker maker)
{
    std::lock_guard lock(g_swapMakerMutex);
    g_swapMaker = std::move(maker);
}

chainlib::SupportedChains getSupportedChain(Chains chain)
{
    using S = chainlib::SupportedChains;
    switch (chain) {
    case Chains::Ethereum:
        return S::eth;
    case Chains::Bitcoin:
        return S::btc;
    case Chains::Binance:
        return S::bnb;
    case Chains::Cacao:
        return S::cacao;
    case Chains::Rune:
        return S::rune;
    case Chains::Litecoin:
        return S::ltc;
    case Chains::Kuji:
        return S::kuji;
    case Chains::Arbitrum:
        return S::arb;
    case Chains::Dash:
        return S::dash;
    case Chains::USDC:
        return S::usdc;
    case Chains::ArbitrumEth:
        return S::arb_eth;
    case Chains::USDT:
        return S::usdt;
    case Chains::USK:
        return S::usk;
    case Chains::Maya:
        throw HelperError(QStringLiteral("Not Supported"));
    case Chains::Solana:
    case Chains::Cardano:
        break;
    }
    throw HelperError(QStringLiteral("Not supported"));
}

QCoro::Task<QList<SwapQuoteStructPtr>> getSwapQuotes(CVAppState *state, ChainDataStruct source, ChainDataStruct target,
                                                     bool affiliate, QString amount, std::optional<QString> destination,
                                                     std::optional<QString> phrase)
{
    std::optional<SecretUtf8> secret;
    if (phrase) {
        secret.emplace(*phrase);
        wipeText(*phrase);
    }
    QSet<SwapProviders> offered;
    for (const auto &entry : source.swapProviders())
        if (entry->isAvailable() && entry->swapProvider())
            offered.insert(*entry->swapProvider());
    QList<SwapProviders> ask;
    for (const auto &entry : target.swapProviders())
        if (entry->isAvailable() && entry->swapProvider() && offered.contains(*entry->swapProvider())
            && !ask.contains(*entry->swapProvider()))
            ask.append(*entry->swapProvider());

    QList<SwapQuoteStructPtr> quotes;
    for (const SwapProviders provider : ask) {
        QuoteRequest request;
        request.provider = provider;
        request.address = ownAddress(state, target);
        request.destination = destination.value_or(request.address);
        request.affiliateBps = affiliate ? kAffiliateBps : 0;
        if (secret)
            request.privateKey = co_await privateKeyOf(state, source, secret->str());
        request.streamingInterval = streamingIntervalOf(provider);
        request.streamingQuantity = kStreamingQuantity;
        request.seller = sellingAddress(state, source);
        quotes.append(co_await askProvider(state, source, target, amount, std::move(request)));
    }
    co_return quotes;
}

QCoro::Task<SwapQuoteStructPtr> getSwapQuote(CVAppState *state, ChainDataStruct source, ChainDataStruct target,
                                             QString amount, bool affiliate, SwapProviders provider)
{
    QuoteRequest request;
    request.provider = provider;
    request.address = ownAddress(state, target);
    request.destination = request.address;
    request.affiliateBps = affiliate ? kAffiliateBps : 0;
    request.streamingInterval = streamingIntervalOf(provider);
    request.streamingQuantity = kStreamingQuantity;
    co_return co_await askProvider(state, source, target, amount, std::move(request));
}

QCoro::Task<SwapResultStruct> makeSwap(CVAppState *state, AccountStruct source, Chains target, SwapQuoteStruct quote,
                                       QString amount, QString phrase, SwapProviders provider,
                                       std::optional<QString> destination, std::optional<bool> affiliate)
{
    SecretUtf8 secret(phrase);
    wipeText(phrase);
    if (!source.chain())
        throw HelperError(QStringLiteral("Unknown chain"));
    const Chains input = *source.chain();
    const auto record = getSupportedChainfromId(input, state->supportedChains());
    if (!record)
        throw HelperError(QStringLiteral("Unknown chain"));
    const ChainDataStruct sourceRecord = *record;
    QString payee = destination.value_or(QString());
    if (payee.isEmpty()) {
        const auto targetRecord = getSupportedChainfromId(target, state->supportedChains());
        if (!targetRecord)
            throw HelperError(QStringLiteral("Unknown chain"));
        payee = ownAddress(state, *targetRecord);
    }
    // One payment per account at a time (claimed before anything else), and none while an
    // earlier one may still be mined.
    const QString from = source.address();
    const Chains network = paymentNetwork(sourceRecord).value_or(input);
    const std::shared_ptr<PaymentClaim> claim = PaymentClaims::broadcasts().claim(network, from, PaymentKind::swap);
    SwapResultStruct result;
    if (!claim) {
        result.setError(paymentInProgressText(*PaymentClaims::broadcasts().holder(network, from)));
        co_return result;
    }
    QPointer<CVAppState> guard(state);
    // Nothing is posted again before the start's listing has shown it.
    co_await PendingPayments::of(*state).startListingDone();
    if (!guard) {
        result.setError(PendingPayments::closingText);
        co_return result;
    }
    if (PendingPayments::of(*state).unreadableHolds(network, from)) {
        result.setError(unreadableHoldText());
        co_return result;
    }

    std::string key = co_await privateKeyOf(state, sourceRecord, secret.str());
    chainlib::ScopedWipe wipeKey(key);
    if (!guard) {
        result.setError(PendingPayments::closingText);
        co_return result;
    }

    chainlib::MakeSwapParams params;
    params.from = getSupportedChain(input);
    params.to = getSupportedChain(target);
    params.amount = toBaseUnits(input, state->supportedChains(), amount).toStdString();
    params.address = source.address().toStdString();
    params.memo = quote.memo().toStdString();
    params.privateKey = key;
    params.inboundAddress = quote.inboundAddress().toStdString();
    params.destination = payee.toStdString();
    if (affiliate)
        params.affiliateBps = *affiliate ? kAffiliateBps : 0;
    params.streamingInterval = streamingIntervalOf(provider);
    params.streamingQuantity = kStreamingQuantity;
    // The terms the user confirmed: the output shown (the floor and the memo's limit are held to it)
    // and the network fee shown.
    if (const auto out = quote.exactAmountOut())
        params.expectedAmountOut = out->toStdString();
    if (const auto fee = quote.exactNetworkFee())
        params.shownFee = fee->toStdString();
    const std::vector<chainlib::PaymentRecord> held = heldRecords(*state, network, from);
    const HeldSwapTerms swaps = heldSwapTerms(*state, network, from);
    // Each transaction of the swap, approvals included, is stored before the library posts it, with
    // what it pays: the sale to the network's vault (Uniswap: to the receiving address), and what
    // is checked before it is ever posted again.
    const QString paid = quote.inboundAddress().isEmpty() ? payee : quote.inboundAddress();
    const PaymentWords words = swapWords(state, input, target, provider, quote, amount, paid);
    const SigningRecords records(state, sourceRecord, from, words);

    ChainPrep prep = ChainGateway::prepare(*state, sourceRecord);
    prep.applyToFactoryInstance();
    const auto type = swapperOf(provider);
    struct Attempt
    {
        PaymentCheck check;
        chainlib::SwapResponse answer;
        bool open = false; // a thrown failure that proves nothing of what was posted
    };
    auto work = ChainGateway::onWorker([params = std::move(params), type, prep, held, swaps, records]() mutable {
        Attempt attempt;
        attempt.check = checkPayments(*prep.build(), held, true, swaps);
        if (attempt.check.pendingHash) {
            attempt.answer.error = heldRefusalText(attempt.check).toStdString();
            return attempt;
        }
        params.avoidOutputs = attempt.check.avoid;
        params.spendOneOf = attempt.check.spendOneOf;
        params.onSigned = records.onSigned(attempt.check);
        try {
            attempt.answer = swapMaker()(type, params);
        } catch (const chainlib::NotYetConfirmed &e) {
            // Handed to the network: it may still confirm, so it is no failure to retry.
            attempt.answer.hash = e.hash();
            attempt.answer.pending = true;
        } catch (const std::exception &e) {
            attempt.answer.error = plainError(e).toStdString();
            attempt.open = leavesPaymentOpen(e);
        }
        return attempt;
    });
    const Attempt attempt = co_await std::move(work);
    chainlib::SwapResponse answer = attempt.answer;
    if (!guard) {
        // The application is gone: nothing is left to keep; the answer as it came.
        if (answer.error)
            result.setError(plainErrorText(*answer.error, ErrorRoad::payment));
        else
            result.setTxHash(QString::fromStdString(answer.hash.value_or(std::string()))).setPending(answer.pending);
        co_return result;
    }
    applyCheck(state, network, from, attempt.check);
    const QStringList stored = records.stored();
    // The library refused before signing because no held output could be named: its own text
    // names no payment, so the held ones are named here.
    if (answer.error && !attempt.check.spendOneOf.empty()
        && *answer.error == chainlib::SpendsNoHeldOutput(0).what())
        answer.error = records.cannotReplace(attempt.check, std::nullopt).toStdString();
    if (answer.error && !stored.isEmpty() && !answer.record && (attempt.open || leavesPaymentOpen(*answer.error))) {
        // Posted, and the answer proves nothing: the swap may be on its way.
        qWarning().noquote() << "A posted swap's answer proves nothing:" << QString::fromStdString(*answer.error);
        answer.error.reset();
        answer.hash = stored.last().toStdString();
        answer.pending = true;
    }
    // Whatever was handed to the network is held until it is settled, as a send's is.
    if (answer.record || answer.hash)
        rememberPayment(state, sourceRecord, from, answer.record.value_or(chainlib::PaymentRecord{}),
                        answer.hash.value_or(std::string()), words);
    // An approval pays neither the amount nor the vault: only the swap itself keeps those words.
    const QString swapHash =
        QString::fromStdString(answer.record ? answer.record->hash : answer.hash.value_or(std::string()));
    for (const QString &hash : stored)
        if (hash != swapHash)
            PendingPayments::of(*state).dropWords(network, from, hash);
    if (answer.error) {
        // What the library reports refused was not taken, and a mined approval is settled: only
        // what it reports handed over stays held.
        QStringList settled = stored;
        if (answer.record)
            settled.removeAll(QString::fromStdString(answer.record->hash));
        if (!settled.isEmpty())
            PendingPayments::of(*state).forget(network, from, settled);
        QString error = plainErrorText(*answer.error, ErrorRoad::payment);
        if (answer.approvalHash)
            error = approvalMinedText(error, QString::fromStdString(*answer.approvalHash));
        result.setError(error);
        co_return result;
    }
    result.setTrackerUrl(QString::fromStdString(answer.explorerUrl.value_or(std::string())));
    result.setTxHash(QString::fromStdString(answer.hash.value_or(std::string())));
    if (answer.pending)
        result.setPending(true);
    result.setInputChain(input);
    result.setOutputChain(target);
    co_return result;
}

QCoro::Task<double> getAmountPercentageSwap(double share, double balance)
{
    co_return share * balance;
}

} // namespace pelko::services
