#pragma once
// Native coins of the EVM networks: ether on Ethereum and Arbitrum, BNB on BNB Smart Chain.
//
// Settings read from ChainSettings::values:
//   evm.ethereumRpcUrl, evm.arbitrumRpcUrl, evm.bscRpcUrl   JSON-RPC endpoints
//   evm.pelkoArbitrumContract, evm.pelkoBscContract         PELKO token contracts
//   evm.receiptPollIntervalMs (1000), evm.receiptPollLimitMs (300000)   receipt wait
//   evm.goneDepth (64)   blocks another transaction at a payment's nonce must lie under the head
//       before the payment counts as gone
//   evm.proofBlocks (256), evm.proofBlocksPerCheck (32)   the most block bodies a payment's proof
//       reads to find that transaction on a node that keeps no state for counts at old heights,
//       over all its checks and in one check
//   evm.<network>MaxFeePerGas, evm.<network>MaxGas   ceilings on the node's fee per gas (wei)
//       and gas limit, <network> one of ethereum (1000 gwei, 1000000), arbitrum (10 gwei,
//       10000000), bsc (100 gwei, 1000000)
#include <chainlib/chain.h>
#include <chainlib/chains/evm/evm_chains.h>
#include <chainlib/chains/evm/evm_types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

namespace evm {
// The node client and the sender stay inside the library; the swap providers use them.
class EthRpc;
class EvmSender;
}  // namespace evm

EvmSettings evmSettingsFrom(const ChainSettings& settings);

class Ethereum : public BaseChain {
 public:
  Ethereum(ChainContext context, EvmChains chain = EvmChains::eth);
  ~Ethereum() override;

  std::string getPrivateKeyFromMnemonic(const std::vector<std::string>& words) override;
  std::string getPrivateKeyFromPhraseKeys(PhraseKeys& keys) override;
  // The 32-byte key; fails with ChainError("Invalid private key").
  SecretBytes getPrivateKeyFromHex(const std::string& privateKeyHex) const;
  ChainKeys getKeysFromPrivateHex(const std::string& privateKeyHex) override;
  bool validateAddress(const std::string& address) noexcept override;
  std::string getBalance(const std::string& address) override;
  std::string getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                             const std::string& amount, const std::string& memo) override;
  // The unsigned call: a value transfer carrying the memo (or "PELKOPAY") as data. The amount is
  // a whole number of wei above zero (evm::parsePaymentAmount), else ChainError before anything
  // is asked of a node; for tokens, of the token's base units, in every payment (a quote reads
  // any amount).
  virtual evm::CallRequest buildTransactionParameters(const SecretBytes& privateKey, const std::string& to,
                                                      const std::string& amount, TransactionTypes type,
                                                      const TransactionOptions& options = {});
  std::string makeTransation(const std::string& privateKeyHex, const std::string& to, const std::string& amount,
                             const TransactionOptions& options = {}) override;

  // The node holds more transactions of `address` than it has mined (nonce at "pending" above
  // "latest"); the hash is the sender's first transaction not yet mined in the node's pending
  // block, if any.
  std::optional<PendingTransaction> pendingTransaction(const std::string& address) override;
  // Mined or failed by its receipt's status, or listed in the block that used its nonce and that
  // block's receipts say which; gone when that block lists another transaction at the nonce,
  // evm.goneDepth blocks under the head. On a node that keeps recent state only, or whose counts
  // contradict the block they name, that block is looked for among the block bodies from the
  // record's signedAtHeight on, a few per check, going on where record.proofProgress says the
  // last check stopped; unproven when the nonce is used at the head, its use evm.goneDepth deep,
  // and the bound is spent without it (see EvmSender).
  PaymentState paymentState(const PaymentRecord& record) override;
  // Posts the record's signed bytes again: pending unless the node refuses them and
  // paymentState then proves the payment mined, failed or gone.
  PaymentState repost(const PaymentRecord& record) override;
  // The node's newest block (eth_blockNumber); every payment records it as signedAtHeight.
  std::optional<std::uint64_t> headHeight() override;
  std::uint64_t goneDepth() const override { return evmSettings_.goneDepth; }

  // The cancel of a held payment: ether 0 from the account to itself at the held payment's nonce,
  // on the network the payments are signed for (a token's host network), no data. Its gas limit is
  // the node's estimate (21000 on Ethereum and BNB Smart Chain), its fees those of a send, raised
  // above the held payment's own (read from its signed bytes, or from the node's pool when it
  // has none) by what nodes ask of a replacement. Refused (ChainError, nothing signed) when the
  // held payment names no nonce, is not from this account, was signed for another network, or its
  // nonce is already used by a mined transaction (it is then settled, not cancellable); that
  // transaction being the held payment itself, HeldPaymentMined, or, where it failed there, a
  // ChainError saying so (the held payment stays held until its check reads it failed).
  bool canCancel() const override { return true; }
  // The most the cancel can cost now, in wei: its gas limit times its max fee per gas (gas price).
  std::string getCancelFeeEstimate(const std::string& privateKeyHex, const PaymentRecord& held) override;
  // Signs the cancel, hands its record (nonce, hash, signed bytes, signedAtHeight) to
  // options.record and options.onSigned before posting, posts and waits for it as makeTransation
  // does (options.shownFee bounds it; FeeRefused above it), and answers its hash. The held
  // payment's own receipt is looked for before signing, after posting and while waiting, and a
  // used-nonce refusal is read through its look-up: where it went through, HeldPaymentMined
  // (nothing was cancelled; a cancel already posted can never be mined), where it failed there, a
  // ChainError saying so.
  std::string cancelPayment(const std::string& privateKeyHex, const PaymentRecord& held,
                            const TransactionOptions& options = {}) override;

  EvmChains chain() const { return chain_; }
  const EvmChainSpecs& specs() const { return specs_; }
  // The network transactions are signed for: the object's own entry here, the host's for tokens.
  virtual const EvmChainSpecs& networkSpecs() const { return specs_; }
  const EvmSettings& evmSettings() const { return evmSettings_; }
  evm::EthRpc& rpc() { return *rpc_; }
  // A sender for the network, bounded by its fee ceilings.
  evm::EvmSender sender();
  evm::FeeCeilings feeCeilings() const;
  // The most a send may pay: the shown fee of `options` with the margin; none when not shown.
  std::optional<evm::U256> maxSendFee(const TransactionOptions& options) const;
  // The shown fee of `options` itself, without the margin.
  std::optional<evm::U256> shownSendFee(const TransactionOptions& options) const;
  static evm::Address addressOfKey(const SecretBytes& privateKey);

 protected:
  // "ethereum", "arbitrum" or "bsc": the network part of the fee-ceiling settings.
  std::string networkSettingName() const;
  // Replaces the client, e.g. with one on a token's host network.
  void useRpcEndpoint(const std::string& rpcUrl);

 private:
  // The cancel's call and a sender that signs it at the held payment's nonce, outbidding it.
  struct Cancel;
  Cancel cancelOf(const SecretBytes& key, const PaymentRecord& held);

  EvmSettings evmSettings_;
  EvmChains chain_;
  EvmChainSpecs specs_;
  std::unique_ptr<evm::EthRpc> rpc_;
};

class ArbitrumETH : public Ethereum {
 public:
  explicit ArbitrumETH(ChainContext context, EvmChains chain = EvmChains::arb)
      : Ethereum(std::move(context), chain) {}
};

class BinanceSmartChain : public Ethereum {
 public:
  explicit BinanceSmartChain(ChainContext context, EvmChains chain = EvmChains::bsc)
      : Ethereum(std::move(context), chain) {}
};

}  // namespace chainlib
