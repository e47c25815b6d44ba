#include "chains/evm/utils/evm_transaction.h"

#include "chains/evm/utils/rlp.h"

#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include <algorithm>

namespace chainlib::evm {
namespace {

Bytes encodeTo(const std::optional<Address>& to) {
  if (!to) return rlp::encodeBytes(Bytes{});
  return rlp::encodeBytes(*to);
}

std::vector<Bytes> unsignedFields(const UnsignedTransaction& tx) {
  switch (tx.type) {
    case TxType::legacy:
      return {rlp::encodeUint(tx.nonce), rlp::encodeUint(tx.gasPrice), rlp::encodeUint(tx.gasLimit),
              encodeTo(tx.to),           rlp::encodeUint(tx.value),    rlp::encodeBytes(tx.data)};
    case TxType::eip2930:
      return {rlp::encodeUint(tx.chainId), rlp::encodeUint(tx.nonce), rlp::encodeUint(tx.gasPrice),
              rlp::encodeUint(tx.gasLimit), encodeTo(tx.to),          rlp::encodeUint(tx.value),
              rlp::encodeBytes(tx.data),    rlp::encodeList({})};
    case TxType::eip1559:
      return {rlp::encodeUint(tx.chainId),  rlp::encodeUint(tx.nonce),
              rlp::encodeUint(tx.maxPriorityFeePerGas), rlp::encodeUint(tx.maxFeePerGas),
              rlp::encodeUint(tx.gasLimit), encodeTo(tx.to),
              rlp::encodeUint(tx.value),    rlp::encodeBytes(tx.data),
              rlp::encodeList({})};
  }
  return {};
}

Bytes typed(TxType type, const Bytes& body) {
  Bytes out(body.size() + 1);
  out[0] = static_cast<std::uint8_t>(type);
  std::copy(body.begin(), body.end(), out.begin() + 1);
  return out;
}

}  // namespace

Bytes signingPayload(const UnsignedTransaction& tx) {
  auto fields = unsignedFields(tx);
  if (tx.type == TxType::legacy) {
    fields.push_back(rlp::encodeUint(tx.chainId));
    fields.push_back(rlp::encodeUint(0));
    fields.push_back(rlp::encodeUint(0));
    return rlp::encodeList(fields);
  }
  return typed(tx.type, rlp::encodeList(fields));
}

Word signingHash(const UnsignedTransaction& tx) { return keccak256(signingPayload(tx)); }

Bytes serializeSigned(const UnsignedTransaction& tx, const RecoverableSignature& sig) {
  auto fields = unsignedFields(tx);
  U256 v = tx.type == TxType::legacy ? tx.chainId * 2 + 35 + sig.recoveryId : U256(sig.recoveryId);
  fields.push_back(rlp::encodeUint(v));
  fields.push_back(rlp::encodeUint(fromWord(sig.r)));
  fields.push_back(rlp::encodeUint(fromWord(sig.s)));
  Bytes body = rlp::encodeList(fields);
  return tx.type == TxType::legacy ? body : typed(tx.type, body);
}

Bytes signTransaction(const UnsignedTransaction& tx, ByteView privateKey32) {
  auto hash = signingHash(tx);
  auto s = secp256k1::signRecoverable(privateKey32, hash);
  return serializeSigned(tx, RecoverableSignature{s.r, s.s, s.recoveryId});
}

std::string transactionHash(const Bytes& raw) {
  return toPrefixedHex(keccak256(raw));
}

}  // namespace chainlib::evm
