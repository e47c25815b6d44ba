#pragma once
// Accounts (address and public key per offered chain) derived from a recovery phrase, and address
// validation, through the chain gateway. Derivation runs on a worker with plain values only; the
// phrase's seed is computed once for all chains and every private key is wiped after use.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <chainlib/chain.h>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class CVAppState;

namespace pelko::services {

using DerivateParams = chainlib::DerivateParams<ChainDataStructPtr>;

// One account per entry of the state's offered chains, in that order.
QCoro::Task<QList<AccountStructPtr>> importWalletFromMnemonic(CVAppState *state, QString phrase);
// One account per chain of params, strictly in order. The first failure (an unknown factory name:
// "Unknown chain name"; a phrase that is not valid) fails the whole derivation and gives no list.
QCoro::Task<QList<AccountStructPtr>> derivate(CVAppState *state, DerivateParams params);
QCoro::Task<AccountStructPtr> importSingleDataFromMnemonic(CVAppState *state, QString phrase, ChainDataStructPtr chain);
// False for any text the chain cannot parse; fails only for an unknown chain.
QCoro::Task<bool> validateAddress(CVAppState *state, QString address, ChainDataStructPtr chain);

} // namespace pelko::services
