#pragma once
// Fee quote and send through the chain gateway. Amounts cross as decimal texts: token units here,
// base units (exact, truncated toward zero) to the chain library. The phrase and the private key
// live only for the call and are wiped after it.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/send_result_struct.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class CVAppState;

namespace pelko::services {

// The fee of sending `amount` (token units) of `chain` to `recipient`, in token units of the
// chain's fee token (its own id when it has none). Every failure reaches the caller: an unknown
// factory name, an invalid phrase, "Unknown chain" from the conversion, the node's own error.
QCoro::Task<QString> getTransactionFee(CVAppState *state, QString recipient, QString amount, ChainDataStruct chain,
                                       QString phrase, std::optional<QString> memo = std::nullopt);

// Builds, signs and broadcasts. Preparing the chain (unknown factory name, invalid phrase) fails
// the call; every later failure comes back in the result's error and nothing is sent. A recipient
// the chain does not accept or an amount of 0 base units is refused before anything is signed.
// A transaction broadcast but not confirmed within the chain's wait comes back with its hash and
// `pending`, never as an error.
// `shownFee` is the fee text getTransactionFee gave the user (fee-token units): the send may pay
// at most that, so the chain library is handed it in base units.
QCoro::Task<SendResultStruct> makeTransaction(CVAppState *state, QString amount, ChainDataStruct chain, QString recipient,
                                              QString phrase, std::optional<QString> memo = std::nullopt,
                                              std::optional<QString> shownFee = std::nullopt);

// `amount` (token units, decimal text) in base units of `asset` with the factor of its record
// in `chains`: "Unknown chain" without one.
QString toBaseUnits(Chains asset, const QList<ChainDataStructPtr> &chains, const QString &amount);

} // namespace pelko::services
