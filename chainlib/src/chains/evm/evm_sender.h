#pragma once
// Completes a call from the node (nonce, gas, fees), signs it, broadcasts it and waits for its
// receipt. Shared by the native-coin and token objects and by the swap providers.
#include "chains/evm/eth_rpc.h"
#include "chains/evm/eth_error_dictionary.h"
#include "chains/evm/utils/evm_transaction.h"

#include <chrono>

namespace chainlib::evm {

struct ReceiptWait {
  std::chrono::milliseconds interval{1000};
  std::chrono::milliseconds limit{300000};
};

class EvmSender {
 public:
  EvmSender(EthRpc& rpc, U256 chainId, TxType type, ReceiptWait wait)
      : rpc_(rpc), chainId_(chainId), type_(type), wait_(wait) {}

  // Nonce at "latest", gas limit at "pending", then fees: the fee history for type 2, else
  // eth_gasPrice. `call.from` must be set.
  UnsignedTransaction complete(const CallRequest& call);
  // Completes, signs, broadcasts and waits until mined. Every failure is raised as a ChainError
  // with the error dictionary's text; a reverted transaction and a wait that runs out name the
  // hash.
  std::string sendAndWait(const CallRequest& call, ByteView privateKey32);
  // Gas estimate at "pending" times eth_gasPrice, in wei.
  U256 estimateFee(const CallRequest& call);

 private:
  std::string waitForReceipt(const std::string& hash);

  EthRpc& rpc_;
  U256 chainId_;
  TxType type_;
  ReceiptWait wait_;
};

}  // namespace chainlib::evm
