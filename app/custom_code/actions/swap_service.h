#pragma once
// Swap quotes and swaps over the chain library's providers (Maya, THORChain, Uniswap). Provider
// calls run on chain workers; each quote waits at most 10 seconds. A quote never sends anything.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/swap_result_struct.h"

#include <chainlib/swaps/swap_types.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class CVAppState;

namespace pelko::services {

// How long one provider may take to quote before its quote is "Connection timeout" (10 s;
// tests shorten it).
std::chrono::milliseconds quoteTimeLimit();
void setQuoteTimeLimit(std::chrono::milliseconds limit);

// How a swap is made once its terms are checked: the library's provider of the type, on a chain
// worker. Tests replace it; an empty one restores the library's.
using SwapMaker =
    std::function<chainlib::SwapResponse(chainlib::SwapperType type, const chainlib::MakeSwapParams &params)>;
void setSwapMaker(SwapMaker maker);

// The provider's swap-side asset: "Not supported" (Solana, Cardano), "Not Supported" (Maya).
chainlib::SupportedChains getSupportedChain(Chains chain);

// One quote per provider that both records offer as available, in the target's order, asked one
// after another. While unlocked, a Maya or THORChain sale from an EVM chain is priced with its
// quote (the quote's exact network fee), as a Uniswap quote always is. A provider's timeout,
// connection failure or reported error becomes that quote's errorMsg; failures before a request
// (asset mapping, conversion, key derivation, a missing own account) fail the whole call.
QCoro::Task<QList<SwapQuoteStructPtr>> getSwapQuotes(CVAppState *state, ChainDataStruct source, ChainDataStruct target,
                                                     bool affiliate, QString amount,
                                                     std::optional<QString> destination = std::nullopt,
                                                     std::optional<QString> phrase = std::nullopt);

// The quote of one provider, with the own address as destination and the streaming values every
// quote is asked with; no key, and no network fee priced (the swap page quotes again).
QCoro::Task<SwapQuoteStructPtr> getSwapQuote(CVAppState *state, ChainDataStruct source, ChainDataStruct target,
                                             QString amount, bool affiliate, SwapProviders provider);

// Executes a quote on the terms it showed: its output (Uniswap's floor, the memo's limit) and its
// network fee. It pays `destination` (the wallet's own address on the target chain when none is
// given): a Maya or THORChain quote whose memo pays anyone else is refused before anything is
// signed. Key derivation, conversion and mapping failures fail the call; a failure the provider
// reports comes back in the result's error, in plain words (naming an approval that was mined
// before the swap was refused); a swap broadcast but not yet confirmed comes back `pending` with
// its hash. Every transaction is stored before it is posted, as a send's is. `affiliate`, when
// given, is the flag the quote was asked with: the memo must then carry exactly that fee (unknown,
// our own affiliate up to its fee).
QCoro::Task<SwapResultStruct> makeSwap(CVAppState *state, AccountStruct source, Chains target, SwapQuoteStruct quote,
                                       QString amount, QString phrase, SwapProviders provider,
                                       std::optional<QString> destination = std::nullopt,
                                       std::optional<bool> affiliate = std::nullopt);

QCoro::Task<double> getAmountPercentageSwap(double share, double balance);

// Numbers overlapping requests of one kind so that only the latest answer is applied:
//     const auto n = m_quotes.begin(); auto quotes = co_await ...; if (!m_quotes.isLatest(n)) co_return;
class RequestSequence
{
public:
    quint64 begin() { return ++m_latest; }
    bool isLatest(quint64 number) const { return number == m_latest; }

private:
    quint64 m_latest = 0;
};

} // namespace pelko::services
