#pragma once
// The transaction history of the current wallet's accounts, read through the chain library from
// the maker's REST API and kept in the wallet record, so it shows again from the store after a
// restart. A failed request keeps the account's stored history.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "custom_code/actions/refresh_support.h"

#include <chainlib/chain.h>

#include <QCoro/QCoroTask>
#include <QList>

#include <vector>

class CVAppState;

namespace pelko::services {

// Every account at once, without zero-amount entries. The requests overlap; their results are
// applied one at a time (each: replace the account's history, run the callback, save the list),
// in the order the requests end. Then isLoadingTransactions is cleared and the callback runs once
// more: the callback runs once per account plus once, on every path. Failures are logged per
// account; the first one that could not be recovered from (a failed save) reaches the caller last.
// Answers the chains whose history could not be read (their stored lists stay), the failures that
// begin an episode shown in one toast; a refresh overtaken by a newer one answers none.
QCoro::Task<QList<Chains>> getAllTransactions(CVAppState *state, AsyncCallback callback);

// The text of that toast for the chains whose history could not be read; empty for none.
QString historyFailureText(const CVAppState &state, const QList<Chains> &failedChains);

// One account, zero-amount entries kept; replaces its history, saves the list, runs the callback
// (on every path). Throws HelperError when the chain is not offered or the wallet has no account on
// it (after the callback).
QCoro::Task<> getTransactionsFromChain(CVAppState *state, AsyncCallback callback, Chains chain);

// The stored form of delivered entries: amounts in token units of the account's chain, fees in
// token units of the asset that paid them (the record's fee token, else the chain itself). An entry
// that does not convert is left out and logged under `logTag`.
QList<TransactionStructPtr> convertTransactions(const std::vector<chainlib::TxDetails> &entries,
                                                const ChainDataStruct &record, const QList<ChainDataStructPtr> &chains,
                                                const QString &logTag);

} // namespace pelko::services
