#pragma once
// What the Cardano chain tests share: the fixture wallets and chain objects over the loopback
// indexer.

#include <chainlib/chain_factory.h>
#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cardano_indexer_double.h"
#include "fixtures.h"

namespace adatest {

inline const char* kProjectId = "mainnetTestProject0123";
inline const char* kRecipient =
    "addr1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3x";

inline const chainlib::Json& wallet(int i) { return fixtures()["wallets"][i]; }
inline std::string phrase(int i) { return wallet(i)["mnemonic"]; }
inline std::string address(int i) { return wallet(i)["address"]; }

// A Cardano object from the factory over `indexer`; `adjust` sets more settings (its log is
// silent unless `adjust` sets one).
inline std::unique_ptr<chainlib::Cardano> makeChain(const chainlib::test::CardanoIndexerDouble& indexer,
                                                    std::string projectId = kProjectId,
                                                    const std::function<void(chainlib::ChainSettings&)>& adjust = {}) {
    chainlib::ChainSettings s;
    s.values["cardano.indexerUrl"] = indexer.baseUrl();
    s.log = [](const std::string&) {};
    if (adjust) adjust(s);
    auto chain = chainlib::ChainFactory::create("cardano", "token", projectId, s);
    auto* typed = dynamic_cast<chainlib::Cardano*>(chain.get());
    EXPECT_NE(typed, nullptr);
    chain.release();
    return std::unique_ptr<chainlib::Cardano>(typed);
}

// The id of a made-up funding transaction.
inline std::string txHash(int n) { return chainlib::toHex(chainlib::sha256(chainlib::asBytes("tx" + std::to_string(n)))); }

}  // namespace adatest
