#pragma once
#include <chainlib/chains/cosmos/maya.h>

namespace chainlib {

// RUNE on THORChain. Signs for the network that the RPC status names.
class Thor : public Maya {
public:
    explicit Thor(ChainContext context, CosmosChains chain = CosmosChains::rune)
        : Maya(std::move(context), chain) {}

    // Asks the RPC status for the chain id first; ignores the given chain id and fee.
    cosmos::SignedTx buildTransactionParameters(const std::string& privateKeyHex,
                                                const std::string& recipient,
                                                const std::string& amount, TransactionTypes type,
                                                const CosmosBuildOptions& options = {}) override;

    // "network" of the RPC status on 200; nullopt on any other status or when it is absent.
    std::optional<std::string> statusChainId() const;
};

}  // namespace chainlib
