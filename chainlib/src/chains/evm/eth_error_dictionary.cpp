#include "chains/evm/eth_error_dictionary.h"

namespace chainlib {

ETHErrorDictionary::ETHErrorDictionary()
    : entries_{
          {"intrinsic gas too low", "The transaction does not have enough gas to cover the basic costs."},
          {"out of gas", "The transaction ran out of gas before completing."},
          {"gas price too low", "The specified gas price is too low for miners to process the transaction."},
          {"nonce too low",
           "The transaction nonce is lower than expected. This can happen if there are pending transactions "
           "with a lower nonce."},
          {"nonce too high", "The transaction nonce is higher than expected."},
          {"replacement transaction underpriced",
           "Attempted to replace a pending transaction with a new one, but the gas price is too low."},
          {"insufficient funds for gas * price + value",
           "There is not enough balance in your account to cover the total cost of the transaction (including "
           "gas)."},
          {"transaction underpriced", "The gas price for the transaction is too low."},
          {"exceeds block gas limit", "The transaction requires more gas than the block gas limit allows."},
          {"execution reverted", "The transaction was reverted by the smart contract."},
      } {}

std::optional<std::string> ETHErrorDictionary::find(std::string_view failureText) const {
  const std::string* found = nullptr;
  for (const auto& [phrase, description] : entries_) {
    if (failureText.find(phrase) != std::string_view::npos) found = &description;
  }
  if (found) return *found;
  return std::nullopt;
}

std::string ETHErrorDictionary::getErrorDescription(std::string_view failureText) const {
  if (auto found = find(failureText)) return *found;
  return "Unknown error: " + std::string(failureText);
}

}  // namespace chainlib
