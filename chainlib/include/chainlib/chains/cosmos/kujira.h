#pragma once
#include <chainlib/chains/cosmos/maya.h>

namespace chainlib {

// KUJI on Kujira: bank transfers, no network constants; the fee comes from a zero-fee probe.
class Kujira : public Maya {
public:
    explicit Kujira(ChainContext context, CosmosChains chain = CosmosChains::kuji)
        : Maya(std::move(context), chain) {}

    // The chain id the fee probe is signed for: no network has it, so no node can execute it.
    std::string probeChainId() const { return specs.chainId + "-fee-probe"; }

    std::optional<TxDetails> parseApiToTxDetails(const Json& item) override;
    // Always fails: Kujira has no such constant.
    std::string getNativeTransactionFee() override;
    cosmos::Message createMessage(ByteView publicKey, const std::string& recipient,
                                  const std::string& amount) override;

protected:
    // Broadcasts an unexecutable zero-fee transfer and reads the fee the node demands from its
    // rejection. A node that accepts the probe raises FeeProbeAccepted.
    std::string estimateFee(const std::string& privateKeyHex, const std::string& to,
                            const std::string& amount, const std::string& memo) override;
};

// The USK stablecoin on Kujira.
class USK : public Kujira {
public:
    explicit USK(ChainContext context, CosmosChains chain = CosmosChains::usk)
        : Kujira(std::move(context), chain) {}
};

}  // namespace chainlib
