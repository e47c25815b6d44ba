#pragma once
// Swap-to-send: when a payment asks for more of an asset than the wallet holds, look for another
// asset of the wallet worth enough that can be swapped into about the wanted amount, offer it, and
// open the swap screen prefilled. Money figures are compared as exact decimals of the prices,
// balances and amounts, so a boundary (the 1.05 funding margin, the 0.9 to 1.1 window, the
// 50-USDC affiliate mark) falls the same way every time. Amounts come and go as decimal text.

#include "backend/schema/structs/try_swap_response_struct.h"
#include "custom_code/actions/swap_ui_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class CVAppState;

namespace pelko::services {

// The candidate to offer, or none (locked wallet, nothing funded, no quote in the window, the
// wanted asset or a candidate without a price). Chains without an account are skipped.
QCoro::Task<std::optional<TrySwapResponseStruct>> checkForSwapCandidates(CVAppState *state, Chains wanted,
                                                                         QString wantedAmount);

// The candidate whose amountOut is closest to the wanted amount; the first of equals.
TrySwapResponseStruct getClosestToReal(const QList<TrySwapResponseStruct> &candidates, const QString &wantedAmount);

// The whole flow: the search, then the "Balance" dialog or the "Swap to send" offer and, on
// "Go to swap", the swap route for the window's width. A failure of the search ends in an error
// toast, without navigation.
QCoro::Task<> trySwapToSend(CVAppState *state, SwapUiContext *ui, QString recipient, Chains wanted,
                            QString wantedAmount);

// Route chosen for the window: "SwapDesktop" above 767 logical pixels, "Swap" otherwise, with its
// query parameters (absent values left out).
std::pair<QString, SwapUiContext::QueryParams> swapRouteFor(int windowWidth, const TrySwapResponseStruct &candidate,
                                                            Chains wanted, const QString &recipient);

} // namespace pelko::services
