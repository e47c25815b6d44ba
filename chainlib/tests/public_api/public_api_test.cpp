// A caller outside the library builds one chain of each family by its class through the
// factory and uses it; this file sees chainlib/include only.
#include <chainlib/chain_factory.h>
#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/chains/cosmos/kujira.h>
#include <chainlib/chains/cosmos/thor.h>
#include <chainlib/chains/evm/erc20.h>
#include <chainlib/chains/radix/radix.h>
#include <chainlib/chains/solana/solana.h>
#include <chainlib/swaps/maya/maya_swaps.h>
#include <chainlib/swaps/uniswap/uniswap.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace chainlib {
namespace {

const std::string kPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// Cardano's Shelley keys come from the entropy, so its row takes the 24-word zero phrase.
const std::string kZeroPhrase24 =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "abandon art";

std::vector<std::string> words(const std::string& phrase) {
    std::istringstream in(phrase);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

ChainFactory& factory() { return ChainFactory::initialize("ethereum"); }

template <typename T>
std::unique_ptr<T> build(const std::string& name) {
    return factory().build<T>(name, "token", "");
}

std::string addressOf(Chain& chain, const std::string& phrase) {
    const std::string key = chain.getPrivateKeyFromMnemonic(words(phrase));
    const std::string address = chain.getKeysFromPrivateHex(key).address;
    EXPECT_TRUE(chain.validateAddress(address)) << address;
    return address;
}

TEST(PublicApi, EachFamilyBuildsByClassAndDerivesItsAddress) {
    // Addresses from the independent libraries' fixtures of each family.
    struct Row {
        std::string name;
        std::function<std::string()> address;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"bitcoin",
         [] {
             auto chain = build<Bitcoin>("bitcoin");
             EXPECT_EQ(chain->chainSpec.network.bech32Prefix, "bc");
             return addressOf(*chain, kPhrase);
         },
         "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"},
        {"usdc",
         [] {
             auto chain = build<ERC20>("usdc");
             EXPECT_EQ(chain->getAssetAddressInChain(), "0xaf88d065e77c8cC2239327C5EDb3A432268e5831");
             return addressOf(*chain, kPhrase);
         },
         "0x9858EfFD232B4033E47d90003D41EC34EcaEda94"},
        {"thor",
         [] {
             auto chain = build<Thor>("thor");
             EXPECT_EQ(chain->specs.prefix, "thor");
             return addressOf(*chain, kPhrase);
         },
         "thor1gm00vwsfcp48enm4uv9e5dhm37jtd0ye27wrx0"},
        {"usk",
         [] { return addressOf(*build<Kujira>("usk"), kPhrase); },
         "kujira19rl4cm2hmr8afy4kldpxz3fka4jguq0adg09jl"},
        {"pelko_spl",
         // Keys and addresses need no mint.
         [] { return addressOf(*build<PelkoSPL>("pelko_spl"), kPhrase); },
         "GjJyeC1r2RgkuoCWMyPYkCWSGSGLcz266EaAkLA27AhL"},
        {"radix",
         [] { return addressOf(*build<Radix>("radix"), kPhrase); },
         "account_rdx129xas2sw4fn5amyce4zun43amw73d6lu7htcxlvghd3egalnf2uv66"},
        {"cardano",
         [] {
             auto chain = build<Cardano>("cardano");
             const std::string seed = chain->getPrivateKeyFromMnemonic(words(kZeroPhrase24));
             EXPECT_FALSE(Cardano::isLegacyKey(seed));
             return chain->cardanoKeys(seed).address;
         },
         "addr1qyqt0pru382hy9vjlsxv3ye02z50sfvt8xunscg5pgden77z73dpdfng2ctw2ekqplqgrljelz7h4dneac27nn3qx3rqrhqvwd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.address(), row.expected);
    }
}

TEST(PublicApi, WrongClassIsRefusedAndSwapFrontIsReachable) {
    EXPECT_THROW(build<Bitcoin>("ethereum"), ChainTypeError);
    EXPECT_THROW(build<ERC20>("ethereum"), ChainTypeError);
    EXPECT_EQ(getSuppChainFactoryId(SupportedChains::rune), "thor");
    EXPECT_EQ(swapAssetName(SupportedChains::btc), "BTC.BTC");
    EXPECT_NE(SwapFactory(SwapperType::uniswap).swapper, nullptr);
}

}  // namespace
}  // namespace chainlib
