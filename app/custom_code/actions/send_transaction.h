#pragma once
// Fee quote and send through the chain gateway. Amounts cross as decimal texts: token units here,
// base units (exact, truncated toward zero) to the chain library. The phrase and the private key
// live only for the call and are wiped after it.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/send_result_struct.h"
#include "payments/way_forward.h"

#include <chainlib/units.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <optional>

class CVAppState;

namespace pelko::services {

// The fee of sending `amount` (token units) of `chain` to `recipient`, in token units of the
// chain's fee token (its own id when it has none). It is the fee of the payment the send signs:
// priced with the send's options, those the check of the account's held payments gives (what to
// leave alone and what one of to spend), looked up without posting anything. Every failure reaches
// the caller: an unknown factory name, an invalid phrase, "Unknown chain" from the conversion, the
// node's own error, a held payment that keeps the send waiting or that it cannot take the place of.
QCoro::Task<QString> getTransactionFee(CVAppState *state, QString recipient, QString amount, ChainDataStruct chain,
                                       QString phrase, std::optional<QString> memo = std::nullopt);

// Builds, signs and broadcasts. Preparing the chain (unknown factory name, invalid phrase) fails
// the call; every later failure comes back in the result's error and nothing is sent. A recipient
// the chain does not accept or an amount of 0 base units is refused before anything is signed.
// A transaction broadcast but not confirmed within the chain's wait comes back with its hash and
// `pending`, never as an error; so does one whose posting ended in an answer that proves nothing
// (leavesPaymentOpen).
// The sending account is claimed for the whole call (another payment from it being built is a
// refusal), and while a payment it handed to the network earlier is not settled, nothing is signed
// (pendingPaymentText). The signed payment is stored (with its bytes) before any byte is posted; a
// store that cannot keep it stops the payment. It is let go again only when the library reports
// it refused.
// `shownFee` is the fee text getTransactionFee gave the user (fee-token units): the send may pay
// at most that, so the chain library is handed it in base units.
QCoro::Task<SendResultStruct> makeTransaction(CVAppState *state, QString amount, ChainDataStruct chain, QString recipient,
                                              QString phrase, std::optional<QString> memo = std::nullopt,
                                              std::optional<QString> shownFee = std::nullopt);

// The way forward of a held EVM payment no node shows: a payment of 0 from its account to itself
// at its nonce. getCancelFee is the most it can cost, in token units of the account's network
// asset (nothing sent); cancelHeldPayment signs and posts it paying at most `shownFee` (that text),
// stored and held like any payment before a byte is posted. The phrase must open the account.
QCoro::Task<QString> getCancelFee(CVAppState *state, WayForward way, QString phrase);
QCoro::Task<SendResultStruct> cancelHeldPayment(CVAppState *state, WayForward way, QString phrase, QString shownFee);

// Where a failure is read: a payment (send or swap), or a quote (fee or swap) that sends nothing.
enum class ErrorRoad { payment, quote };
// What the user reads for a failure of the chain library: its own texts as they are (they are in
// the user's words and carry no secret), a node's, an indexer's or a transport's in plain words
// (the raw text only in the log).
QString plainError(const std::exception &e, ErrorRoad road = ErrorRoad::payment);
// The same for a failure that arrives as text only (a swap's or a quote's error): a raw form (a
// JSON-RPC error, a transport failure, "Exception: ...", a body) in plain words.
QString plainErrorText(const std::string &text, ErrorRoad road);
// Whether a failure the library let through leaves open that a node took what was posted: a
// transport failure other than a connection never made, a node's JSON-RPC error, an indexer's 5xx,
// 408 or 429. After a payment was stored, such a failure leaves it pending, never failed.
bool leavesPaymentOpen(const std::exception &e);
// The same, by a failure's text form (a swap's error).
bool leavesPaymentOpen(const std::string &text);
// A swap refused after its token approval was mined: the refusal, the approval by its short hash,
// and that its allowance stays for the next try.
QString approvalMinedText(const QString &refusal, const QString &approvalHash);

// A fee in token units for a message: the exact amount cut to `significant` digits, rounded up or
// down (toward zero), trailing zeros dropped ("0.0000158"). `factor` is the asset's (10^decimals).
QString feeAmountText(const chainlib::BigInt &baseUnits, double factor, int significant, bool roundUp);
// "The fee is now up to 0.0000158 ETH, above the 0.0000143 ETH shown; nothing was sent": three
// digits, the fee rounded up and the shown one down.
QString feeRefusalText(const chainlib::BigInt &fee, const chainlib::BigInt &shown, double factor,
                       const QString &abbreviation);

// `amount` (token units, decimal text) in base units of `asset` with the factor of its record
// in `chains`: "Unknown chain" without one.
QString toBaseUnits(Chains asset, const QList<ChainDataStructPtr> &chains, const QString &amount);

} // namespace pelko::services
