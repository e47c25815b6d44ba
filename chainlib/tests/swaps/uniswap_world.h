/*
 * Builds a local chain with a Uniswap V3 pool for ARB and USDC and points the library at it. The
 * constructor of UniswapWorld works in a fixed order: token code and balances, factory and pool,
 * position manager and liquidity, router and quoter, and last the ChainFactory settings; later
 * stages use addresses and balances from earlier ones. The free helpers encode calls, deploy
 * contracts and read chain state, while quote, swap and quotedSwap fill in requests for the
 * library. Build a world before calling quotedSwap, which asks for a live quote.
 */
#pragma once
// Uniswap V3 on a real local node: factory, pool, position manager, router and quoter from the
// npm artifacts, router and quoter placed at their canonical addresses, tokens from the EVM
// peers project at the ARB and USDC addresses. Needs PELKO_SWAPS_PEERS_DIR and the EVM test
// support (anvil behind the token proxy).
#include "evm_test_support.h"
#include <chainlib/swaps/uniswap/uniswap.h>

#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"

#include <chainlib/encoding.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace chainlib::test::uniswap_world {

using chainlib::evm::toPrefixedHex;
using evm::U256;


// The ARB address sorts below the USDC address (0x91 before 0xaf). Uniswap orders the tokens of a
// pool by address, and the position mint below relies on ARB coming first.
inline const std::string kArb = "0x912CE59144191C1204E64559FE8253a0e49E6548";
inline const std::string kUsdc = "0xaf88d065e77c8cC2239327C5EDb3A432268e5831";
inline const std::string kRouter = "0xE592427A0AEce92De3Edee1F18E0157C05861564";
inline const std::string kQuoter = "0xb27308f9F90D607463bb33eA1BeBb41C27CE5AB6";
inline const std::string kWeth = "0x000000000000000000000000000000000000dEaD";

// Returns the creation code, which still has to run as a deployment. It is not the code that ends
// up at the contract's address.
inline std::string artifact(const std::string& package, const std::string& path) {
  std::ifstream in(std::string(PELKO_SWAPS_PEERS_DIR) + "/node_modules/@uniswap/" + package + "/artifacts/contracts/" + path);
  if (!in) throw std::runtime_error("missing artifact " + path + " (run npm ci in tests/peers/swaps)");
  std::stringstream s;
  s << in.rdbuf();
  return Json::parse(s.str())["bytecode"].get<std::string>();
}

inline evm::Address A(const std::string& a) { return evm::requireAddress(a); }

inline std::string hexCall(const std::string& signature, const evm::abi::Encoder& args) {
  return toPrefixedHex(evm::abi::call(signature, args));
}

// Runs a read through eth_call, so no transaction is mined and no nonce is used.
inline U256 callUint(const AnvilNode& node, const std::string& to, const std::string& data) {
  Json r = node.rpc("eth_call", {{{"to", to}, {"data", data}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

// Constructor arguments go straight after the creation code. They are encoded with toHex, without
// a prefix, because they land in the middle of a hex string.
inline std::string deploy(const AnvilNode& node, const std::string& bytecode, const evm::abi::Encoder& args = {}) {
  return node.sendFrom(kDevAccount1, "", bytecode + toHex(args.encode()))["contractAddress"].get<std::string>();
}

// Copies runtime code only. Immutables are part of that code and come along, but storage written
// by the constructor stays at the old address.
inline void moveCode(const AnvilNode& node, const std::string& from, const std::string& to) {
  node.setCode(to, node.rpc("eth_getCode", {from, "latest"}).get<std::string>());
}

// Two's complement of -v in 256 bits, as the ABI wants for a negative int24: 1 gives the maximum,
// which reads as -1. v must be at least 1, since v - 1 is unsigned.
inline U256 negative(unsigned v) { return std::numeric_limits<U256>::max() - U256(v - 1); }

inline U256 balanceOf(const AnvilNode& node, const std::string& token, const std::string& owner) {
  return callUint(node, token, toPrefixedHex(evm::abi::balanceOf(A(owner))));
}

// With "latest" the count covers mined transactions and leaves pending ones out.
inline U256 nonceOf(const AnvilNode& node, const std::string& a) {
  return evm::fromQuantity(node.rpc("eth_getTransactionCount", {a, "latest"}).get<std::string>());
}

// A quote of `amount` ARB for USDC, paid to the wallet.
inline GetQuoteParams quote(const std::string& amount) {
  GetQuoteParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.destination = kWallet;
  return p;
}

// A swap of `amount` on the terms `shown` showed (none: without a quoted output).
inline MakeSwapParams swap(const std::string& amount, const std::optional<SwapQuote>& shown = std::nullopt) {
  MakeSwapParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.privateKey = kWalletKey;
  // Without a quote, expectedAmountOut and shownFee keep the defaults of MakeSwapParams.
  if (shown) {
    p.expectedAmountOut = shown->expectedAmountOut;
    p.shownFee = shown->networkFee;
  }
  return p;
}

// The swap as quoted right now for the wallet.
inline MakeSwapParams quotedSwap(const std::string& amount) {
  return swap(amount, SwapFactory(SwapperType::uniswap).quote(quote(amount)));
}

struct UniswapWorld {
  EvmNetwork net{42161};

  // `frozenClock`: every block gets the timestamp of the first until the test moves the clock
  // (as on chains where many blocks share a second).
  explicit UniswapWorld(bool frozenClock = false) {
    const AnvilNode& node = net.node;
    // Set before the first transaction, so the deployments below already share the frozen
    // timestamp.
    if (frozenClock) node.rpc("anvil_setBlockTimestampInterval", {0});
    std::string token = readPeerJson("contracts.json")["TestToken"];
    // 2^100 units for each account and token, far above the 2^80 that goes into the pool.
    U256 big = U256(1) << 100;
    for (const auto& t : {kArb, kUsdc}) {
      node.setCode(t, token);
      for (const auto& who : {kDevAccount1, kWallet})
        node.sendFrom(kDevAccount1, t, hexCall("mint(address,uint256)", evm::abi::Encoder().address(A(who)).uint(big)));
    }
    std::string factory = deploy(node, artifact("v3-core", "UniswapV3Factory.sol/UniswapV3Factory.json"));
    node.sendFrom(kDevAccount1, factory, hexCall("createPool(address,address,uint24)",
                                                 evm::abi::Encoder().address(A(kArb)).address(A(kUsdc)).uint(3000)));
    Json poolWord = node.rpc("eth_call", {{{"to", factory}, {"data", hexCall("getPool(address,address,uint24)",
                                           evm::abi::Encoder().address(A(kArb)).address(A(kUsdc)).uint(3000))}}, "latest"});
    // The answer is one 32-byte word with the address in its last 20 bytes: skip "0x" and 24 zero
    // digits, 26 characters in all.
    std::string pool = "0x" + poolWord.get<std::string>().substr(26);
    // The pool takes the square root of the price scaled by 2^96, so 2^96 means a price of 1: one
    // base unit for one, before the fee.
    node.sendFrom(kDevAccount1, pool, hexCall("initialize(uint160)", evm::abi::Encoder().uint(U256(1) << 96)));

    std::string manager = deploy(node, artifact("v3-periphery", "NonfungiblePositionManager.sol/NonfungiblePositionManager.json"),
                                 evm::abi::Encoder().address(A(factory)).address(A(kWeth)).address(A(kWeth)));
    for (const auto& t : {kArb, kUsdc})
      node.sendFrom(kDevAccount1, t, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(manager)).uint(big)));
    // The position spans ticks -887220 to 887220, multiples of the spacing of 60 that the 3000 fee
    // tier demands. At price 1 this symmetric range takes equal amounts of both tokens. The
    // minimum amounts are 0, and the deadline of 2^40 seconds lies far beyond any block time here.
    U256 liquidity = U256(1) << 80;
    node.sendFrom(kDevAccount1, manager,
                  hexCall("mint((address,address,uint24,int24,int24,uint256,uint256,uint256,uint256,address,uint256))",
                          evm::abi::Encoder().address(A(kArb)).address(A(kUsdc)).uint(3000).uint(negative(887220))
                              .uint(887220).uint(liquidity).uint(liquidity).uint(0).uint(0).address(A(kDevAccount1))
                              .uint(U256(1) << 40)));

    moveCode(node, deploy(node, artifact("v3-periphery", "SwapRouter.sol/SwapRouter.json"),
                          evm::abi::Encoder().address(A(factory)).address(A(kWeth))), kRouter);
    moveCode(node, deploy(node, artifact("v3-periphery", "lens/Quoter.sol/Quoter.json"),
                          evm::abi::Encoder().address(A(factory)).address(A(kWeth))), kQuoter);

    // The library reaches the chain through the proxy, whereas the helpers above talk to the node
    // directly.
    ChainSettings settings = evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url());
    settings.values["swaps.arbitrumExplorerTxUrl"] = "https://arbiscan.example/tx/";
    ChainFactory& f = ChainFactory::initialize("arbitrum");
    f.setSettings(settings);
    f.setRegistry(nullptr);
    f.setApiToken("");
    f.setProviderKey(testKeys().privateKeyPem);
  }

  // Asks the quoter contract directly, without the library, so a test has an independent figure to
  // compare with. The final 0 sets no price limit.
  U256 quoterAnswer(const U256& amount) {
    return callUint(net.node, kQuoter, toPrefixedHex(evm::abi::quoteExactInputSingle(A(kArb), A(kUsdc), 3000, amount, 0)));
  }
  // What the router may take from the wallet. The constructor sends no approval for the router;
  // its approvals are for the position manager, from kDevAccount1.
  U256 allowance() {
    return callUint(net.node, kArb, toPrefixedHex(evm::abi::allowance(A(kWallet), A(kRouter))));
  }
};

}  // namespace chainlib::test::uniswap_world
