#pragma once
// Legacy (EIP-155), access-list (EIP-2930, type 1) and fee-market (EIP-1559, type 2) transactions:
// signing payloads, serialisation and signing. Access lists are always empty here.
#include <chainlib/chains/evm/evm_types.h>

#include <chainlib/secp256k1.h>

#include <optional>

namespace chainlib::evm {

struct UnsignedTransaction {
  TxType type = TxType::eip1559;
  U256 chainId = 1;
  U256 nonce = 0;
  U256 gasPrice = 0;              // types 0 and 1
  U256 maxPriorityFeePerGas = 0;  // type 2
  U256 maxFeePerGas = 0;          // type 2
  U256 gasLimit = 0;
  std::optional<Address> to;      // none creates a contract
  U256 value = 0;
  Bytes data;
};

using RecoverableSignature = secp256k1::RecoverableSignature;

Bytes signingPayload(const UnsignedTransaction& tx);
Word signingHash(const UnsignedTransaction& tx);
Bytes serializeSigned(const UnsignedTransaction& tx, const RecoverableSignature& sig);
// Signs with the 32-byte secp256k1 key and returns the raw transaction bytes.
Bytes signTransaction(const UnsignedTransaction& tx, ByteView privateKey32);
// Hash of raw signed bytes, as nodes report it.
std::string transactionHash(const Bytes& raw);
// The fields of a signed transaction of the kinds signed here (types 0 to 2) read back from its
// raw bytes, the signature left unchecked (a legacy one without replay protection has chain id
// 0). ChainError for any other form.
UnsignedTransaction decodeSigned(ByteView raw);

}  // namespace chainlib::evm
