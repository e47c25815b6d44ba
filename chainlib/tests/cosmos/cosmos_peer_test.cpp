// Keys, addresses and signed transactions against CosmJS (DirectSecp256k1HdWallet) and an
// independent protobufjs encoding of the THORChain/Maya messages.

#include "cosmos_test_support.h"

#include <chainlib/secp256k1.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;

namespace {

std::unique_ptr<Maya> offline(const std::string& chainKey) {
    ChainSettings settings;
    auto chain = ChainFactory::create(factoryNameOf(chainKey), "", "", settings);
    return std::unique_ptr<Maya>(dynamic_cast<Maya*>(chain.release()));
}

}  // namespace

TEST(CosmosPeers, KeysAndAddressesMatchCosmJS) {
    for (const auto& a : cosmosFixture()["accounts"]) {
        SCOPED_TRACE(a["chain"].get<std::string>() + " / " + a["mnemonic"].get<std::string>());
        auto chain = offline(a["chain"]);
        const std::string key = chain->initMnemonic(a["mnemonic"]);
        EXPECT_EQ(key, a["privateKey"]);
        const ChainKeys keys = chain->getKeysFromPrivateHex(key);
        EXPECT_EQ(keys.address, a["address"]);
        EXPECT_EQ(keys.publicKey, a["publicKey"]);
        EXPECT_EQ(keys.privateKey, key);
        EXPECT_TRUE(chain->validateAddress(keys.address));
    }
}

TEST(CosmosPeers, SignedTransactionsAreByteIdentical) {
    for (const auto& t : cosmosFixture()["txs"]) {
        SCOPED_TRACE(t["name"].get<std::string>());
        auto chain = offline(t["chain"]);
        const std::string key = chain->initMnemonic(cosmosFixture()["accounts"][0]["mnemonic"]);
        const SecretBytes priv = chain->getPrivateKeyFromHex(key);
        const Bytes pub = secp256k1::publicKey(priv);
        EXPECT_EQ(chain->addressOf(pub), t["fromAddress"]);

        const bool deposit = t["kind"] == "deposit";
        const cosmos::Message msg = deposit ? chain->createMessageDeposit(pub, t["memo"], t["amount"])
                                            : chain->createMessage(pub, t["recipient"], t["amount"]);
        EXPECT_EQ(toHex(msg.value), t["messageBytes"]);

        const Bytes body = cosmos::encodeTxBody({msg}, deposit ? "" : t["memo"].get<std::string>());
        const Bytes auth = cosmos::encodeAuthInfo(pub, std::stoull(t["sequence"].get<std::string>()),
                                                  {t["feeDenom"], t["fee"]},
                                                  std::stoull(t["gas"].get<std::string>()));
        EXPECT_EQ(toHex(body), t["bodyBytes"]);
        EXPECT_EQ(toHex(auth), t["authInfoBytes"]);
        const auto accountNumber = std::stoull(t["accountNumber"].get<std::string>());
        EXPECT_EQ(toHex(cosmos::encodeSignDoc(body, auth, t["chainId"], accountNumber)), t["signDoc"]);

        const cosmos::SignedTx tx = cosmos::signTx(body, auth, t["chainId"], accountNumber, priv);
        EXPECT_EQ(toHex(tx.signature), t["signature"]);
        EXPECT_EQ(toHex(tx.serialize()), t["txRaw"]);
    }
}

TEST(CosmosPeers, AddressOnlyValidUnderItsOwnPrefix) {
    const std::vector<std::string> chains = {"cacao", "maya", "rune", "kuji", "usk"};
    for (const auto& c : chains) {
        auto chain = offline(c);
        for (const auto& p : cosmosFixture()["prefixes"]) {
            SCOPED_TRACE(c + " with " + p["address"].get<std::string>());
            EXPECT_EQ(chain->validateAddress(p["address"]), p["prefix"] == prefixOf(c));
        }
    }
    auto maya = offline("cacao");
    const std::string good = cosmosFixture()["accounts"][0]["address"];
    std::string badChecksum = good;
    badChecksum.back() = badChecksum.back() == 'q' ? 'p' : 'q';
    std::string mixed = good;
    mixed[6] = static_cast<char>(std::toupper(mixed[6]));
    const std::vector<std::string> invalid = {
        "", "maya1", badChecksum, mixed, " " + good, good + " ",
        // Bech32m checksum over the same data: a different encoding, not an account address.
        bech32Encode("maya", convertBits(Bytes(20, 7), 8, 5, true), Bech32Variant::bech32m),
        // 21 bytes: no account has that length.
        bech32Encode("maya", convertBits(Bytes(21, 7), 8, 5, true), Bech32Variant::bech32),
        "0x9858EfFD232B4033E47d90003D41EC34EcaEda94"};
    for (const auto& a : invalid) EXPECT_FALSE(maya->validateAddress(a)) << a;
    // A 32-byte contract account is an address too.
    EXPECT_TRUE(offline("kuji")->validateAddress(
        bech32Encode("kujira", convertBits(Bytes(32, 9), 8, 5, true), Bech32Variant::bech32)));
}

TEST(CosmosPeers, FixturesRecreatedByThePeerScriptAreUnchanged) {
    const auto result = recreateFixtures(peersDir() + "/cosmos", "make-fixtures.cjs",
                                         peersDir() + "/cosmos/fixtures");
    if (!result.ran) GTEST_SKIP() << result.skipReason;
    EXPECT_TRUE(result.differences.empty()) << "differs: " << result.differences.front();
}
