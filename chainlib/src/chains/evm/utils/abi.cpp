/*
 * Builds contract call data: call() puts a four-byte selector before the arguments laid out by
 * Encoder, and the named wrappers supply the signature and the values. Each Encoder method appends
 * one argument and returns the encoder, so the order of chaining is the order of the arguments.
 * The signature text and the chain are not compared with each other, so a change to one needs the
 * same change to the other.
 */
#include "chains/evm/utils/abi.h"

#include <chainlib/errors.h>
#include <chainlib/hash.h>


namespace chainlib::evm::abi {
namespace {

Bytes word(const U256& v) {
  Word w = toWord(v);
  return Bytes(w.begin(), w.end());
}

// Encoder writes every integer as a full 32-byte word, so narrower Solidity types are bounded here
// first. With 24 bits, 16777215 passes and 16777216 throws.
void checkWidth(const U256& v, unsigned bits, const char* what) {
  if (bits < 256 && (v >> bits) != 0) throw ChainError(std::string(what) + " does not fit its type");
}

}  // namespace

Bytes selector(std::string_view signature) {
  auto h = keccak256(asBytes(signature));
  return Bytes(h.begin(), h.begin() + 4);
}

// The 20 bytes are right-aligned: 12 zero bytes come first, as for a number.
Encoder& Encoder::address(const Address& a) {
  Bytes w(32, 0);
  std::copy(a.begin(), a.end(), w.begin() + 12);
  args_.push_back({false, std::move(w)});
  return *this;
}

Encoder& Encoder::uint(const U256& v) {
  args_.push_back({false, word(v)});
  return *this;
}

Encoder& Encoder::string(std::string_view s) {
  return bytes(Bytes(s.begin(), s.end()));
}

// A length word, then the content zero-padded to a multiple of 32. 5 bytes give 32 + 32 = 64, 33
// bytes give 32 + 64 = 96, and empty input gives the length word alone.
Encoder& Encoder::bytes(const Bytes& b) {
  Bytes d = word(U256(b.size()));
  d.insert(d.end(), b.begin(), b.end());
  d.resize(32 + (b.size() + 31) / 32 * 32, 0);
  args_.push_back({true, std::move(d)});
  return *this;
}

// Every argument takes one 32-byte slot in the head. A dynamic one puts there the offset of its
// data, counted from the start of the arguments and not from the selector. In depositWithExpiry
// the head is 5 * 32 = 160 bytes and the tail is still empty at the memo, so its slot holds 160.
Bytes Encoder::encode() const {
  Bytes head, tail;
  const std::size_t headSize = args_.size() * 32;
  for (const auto& a : args_) {
    if (a.dynamic) {
      Bytes offset = word(U256(headSize + tail.size()));
      head.insert(head.end(), offset.begin(), offset.end());
      tail.insert(tail.end(), a.data.begin(), a.data.end());
    } else {
      head.insert(head.end(), a.data.begin(), a.data.end());
    }
  }
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Bytes call(std::string_view signature, const Encoder& args) {
  Bytes out = selector(signature);
  Bytes body = args.encode();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The memo follows the 4 + 64 = 68 bytes of the call raw, with no length word, padding or offset
// pointing to it.
Bytes transfer(const Address& to, const U256& value, std::string_view memo) {
  Bytes out = call("transfer(address,uint256)", Encoder().address(to).uint(value));
  out.insert(out.end(), memo.begin(), memo.end());
  return out;
}

Bytes approve(const Address& spender, const U256& value) {
  return call("approve(address,uint256)", Encoder().address(spender).uint(value));
}

Bytes allowance(const Address& owner, const Address& spender) {
  return call("allowance(address,address)", Encoder().address(owner).address(spender));
}

Bytes balanceOf(const Address& owner) { return call("balanceOf(address)", Encoder().address(owner)); }

Bytes depositWithExpiry(const Address& vault, const Address& asset, const U256& amount,
                        std::string_view memo, const U256& expiration) {
  return call("depositWithExpiry(address,address,uint256,string,uint256)",
              Encoder().address(vault).address(asset).uint(amount).string(memo).uint(expiration));
}

Bytes exactInputSingle(const ExactInputSingleParams& p) {
  checkWidth(p.fee, 24, "fee");
  checkWidth(p.sqrtPriceLimitX96, 160, "sqrtPriceLimitX96");
  return call("exactInputSingle((address,address,uint24,address,uint256,uint256,uint256,uint160))",
              Encoder()
                  .address(p.tokenIn)
                  .address(p.tokenOut)
                  .uint(p.fee)
                  .address(p.recipient)
                  .uint(p.deadline)
                  .uint(p.amountIn)
                  .uint(p.amountOutMinimum)
                  .uint(p.sqrtPriceLimitX96));
}

Bytes quoteExactInputSingle(const Address& tokenIn, const Address& tokenOut, std::uint32_t fee,
                            const U256& amountIn, const U256& sqrtPriceLimitX96) {
  checkWidth(fee, 24, "fee");
  checkWidth(sqrtPriceLimitX96, 160, "sqrtPriceLimitX96");
  return call("quoteExactInputSingle(address,address,uint24,uint256,uint160)",
              Encoder().address(tokenIn).address(tokenOut).uint(fee).uint(amountIn).uint(sqrtPriceLimitX96));
}

// Index 1 needs at least 64 bytes; extra data after the word is accepted.
U256 decodeUint(const Bytes& returnData, std::size_t index) {
  if (returnData.size() < (index + 1) * 32) throw ChainError("The contract returned too little data");
  return fromWord(ByteView(returnData).subspan(index * 32, 32));
}

}  // namespace chainlib::evm::abi
