#pragma once
// Solidity ABI encoding of the contract calls the wallet makes, and reading of their results.
#include <chainlib/chains/evm/evm_types.h>

#include <string_view>

namespace chainlib::evm::abi {

// First four bytes of keccak256 of the canonical signature, e.g. "transfer(address,uint256)".
Bytes selector(std::string_view signature);

// Head/tail encoder for one argument list. Static tuples encode exactly like their fields in a row,
// so callers add the fields one after another.
class Encoder {
 public:
  Encoder& address(const Address& a);
  Encoder& uint(const U256& v);
  Encoder& string(std::string_view s);  // dynamic `string`
  Encoder& bytes(const Bytes& b);       // dynamic `bytes`
  Bytes encode() const;

 private:
  struct Arg {
    bool dynamic = false;
    Bytes data;  // static: one word; dynamic: length word and padded content
  };
  std::vector<Arg> args_;
};

Bytes call(std::string_view signature, const Encoder& args);

// ERC-20
Bytes transfer(const Address& to, const U256& value, std::string_view memo = {});  // memo bytes trail the call
Bytes approve(const Address& spender, const U256& value);
Bytes allowance(const Address& owner, const Address& spender);
Bytes balanceOf(const Address& owner);

// Maya / THORChain router
Bytes depositWithExpiry(const Address& vault, const Address& asset, const U256& amount,
                        std::string_view memo, const U256& expiration);

// Uniswap V3 (router with deadline, quoter V1)
struct ExactInputSingleParams {
  Address tokenIn{};
  Address tokenOut{};
  std::uint32_t fee = 3000;  // uint24
  Address recipient{};
  U256 deadline = 0;
  U256 amountIn = 0;
  U256 amountOutMinimum = 0;
  U256 sqrtPriceLimitX96 = 0;  // uint160
};
Bytes exactInputSingle(const ExactInputSingleParams& p);
Bytes quoteExactInputSingle(const Address& tokenIn, const Address& tokenOut, std::uint32_t fee,
                            const U256& amountIn, const U256& sqrtPriceLimitX96);

// The index-th 32-byte word of returned data as an unsigned integer; throws when it is missing.
U256 decodeUint(const Bytes& returnData, std::size_t index = 0);

}  // namespace chainlib::evm::abi
