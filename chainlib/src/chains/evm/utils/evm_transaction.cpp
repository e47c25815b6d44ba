/*
 * Turns transaction fields into the bytes that are signed and broadcast, and reads such bytes
 * back. unsignedFields fixes the field order for both the signing payload and the signed form, so
 * the two cannot drift apart. signTransaction hashes the payload, signs it and serialises the
 * result; decodeSigned walks the same order in reverse of that work and must change along with it.
 */
#include "chains/evm/utils/evm_transaction.h"

#include "chains/evm/utils/rlp.h"

#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include <algorithm>

namespace chainlib::evm {
namespace {

// A contract creation is an empty byte string, which differs from the zero address with its 20
// zero bytes.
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
    // The tip comes before the max fee; swapping them would still encode but sign different terms.
    case TxType::eip1559:
      return {rlp::encodeUint(tx.chainId),  rlp::encodeUint(tx.nonce),
              rlp::encodeUint(tx.maxPriorityFeePerGas), rlp::encodeUint(tx.maxFeePerGas),
              rlp::encodeUint(tx.gasLimit), encodeTo(tx.to),
              rlp::encodeUint(tx.value),    rlp::encodeBytes(tx.data),
              rlp::encodeList({})};
  }
  return {};
}

std::optional<Address> decodeTo(const rlp::Item& item) {
  if (item.isList || (!item.bytes.empty() && item.bytes.size() != 20)) throw ChainError("Malformed transaction");
  if (item.bytes.empty()) return std::nullopt;
  Address a{};
  std::copy(item.bytes.begin(), item.bytes.end(), a.begin());
  return a;
}

// The type byte stands in front of the RLP list, not inside it, and is hashed with it.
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
    // For EIP-155 the chain id and two zeros stand where v, r and s will go, which binds the
    // signature to one chain.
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
  // Legacy v carries the chain id as well as the parity: chain 1 gives 37 or 38. Typed
  // transactions have the chain id as a field, so theirs is just 0 or 1.
  U256 v = tx.type == TxType::legacy ? tx.chainId * 2 + 35 + sig.recoveryId : U256(sig.recoveryId);
  fields.push_back(rlp::encodeUint(v));
  // r and s go through integers because RLP integers carry no leading zero bytes.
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

UnsignedTransaction decodeSigned(ByteView raw) {
  if (raw.empty()) throw ChainError("Malformed transaction");
  UnsignedTransaction tx;
  // An RLP list starts at 0xc0 or above, so the first byte tells a legacy transaction from a type
  // byte.
  const bool legacy = raw[0] >= 0xc0;
  if (!legacy && raw[0] != 1 && raw[0] != 2) throw ChainError("Unknown transaction type");
  tx.type = legacy ? TxType::legacy : static_cast<TxType>(raw[0]);
  const rlp::Item body = rlp::decode(legacy ? raw : raw.subspan(1));
  // The unsigned fields, then the signature's three.
  const std::size_t fields = legacy ? 6 : tx.type == TxType::eip2930 ? 8 : 9;
  // The count must match exactly: 9, 11 or 12 items for types 0, 1 and 2. This also keeps the
  // indexed reads below in range.
  if (!body.isList || body.items.size() != fields + 3) throw ChainError("Malformed transaction");
  const auto& f = body.items;
  const auto uint = [&](std::size_t i) { return rlp::toUint(f[i]); };
  std::size_t i = 0;
  if (!legacy) tx.chainId = uint(i++);
  tx.nonce = uint(i++);
  if (tx.type == TxType::eip1559) {
    tx.maxPriorityFeePerGas = uint(i++);
    tx.maxFeePerGas = uint(i++);
  } else {
    tx.gasPrice = uint(i++);
  }
  tx.gasLimit = uint(i++);
  tx.to = decodeTo(f[i++]);
  tx.value = uint(i++);
  if (f[i].isList) throw ChainError("Malformed transaction");
  tx.data = f[i++].bytes;
  // The access list must be a list, but its entries are not kept in the result.
  if (!legacy && !f[i++].isList) throw ChainError("Malformed transaction");
  if (legacy) {
    // EIP-155: v = chainId * 2 + 35 + parity.
    const U256 v = uint(i);
    // Integer division drops the parity: 37 and 38 both give chain 1. The older values 27 and 28
    // fall below 35 and give 0.
    tx.chainId = v >= 35 ? (v - 35) / 2 : U256(0);
  }
  return tx;
}

}  // namespace chainlib::evm
