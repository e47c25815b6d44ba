#include <chainlib/bip39.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>

#include <gtest/gtest.h>

#include "doubles/peer_fixtures.h"

using namespace chainlib;

TEST(Bip39, TrezorVectorsWithPassphrase) {
    const auto vectors = test::loadFixture("bip39.json");
    ASSERT_EQ(vectors.size(), 24u);
    // The first published vector, independent of the fixture.
    EXPECT_EQ(vectors[0]["seed"], "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3c4ab7c81b2f001698e7463b04");
    for (const auto& v : vectors) {
        const std::string mnemonic = v["mnemonic"];
        SCOPED_TRACE(mnemonic);
        EXPECT_EQ(bip39::entropyToMnemonic(fromHex(v["entropy"].get<std::string>())), mnemonic);
        EXPECT_EQ(toHex(bip39::mnemonicToEntropy(bip39::splitWords(mnemonic))), v["entropy"]);
        EXPECT_EQ(toHex(bip39::mnemonicToSeed(mnemonic, "TREZOR")), v["seed"]);
    }
}

TEST(Bip39, InvalidPhrases) {
    const std::string valid = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
    EXPECT_TRUE(bip39::validateMnemonic(valid));
    const std::string invalid[] = {
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",  // checksum
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abou",      // not a word
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",            // 11 words
        "abandon  abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",    // two blanks
        " abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",   // leading blank
        "Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",    // case
        "",
    };
    for (const auto& phrase : invalid) {
        SCOPED_TRACE(phrase);
        EXPECT_FALSE(bip39::validateMnemonic(phrase));
        EXPECT_THROW(bip39::mnemonicToSeed(phrase), ChainError);
    }
}

TEST(Bip39, SplitKeepsEmptyWordsAndGenerateIsValid) {
    EXPECT_EQ(bip39::splitWords("a  b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(bip39::splitWords(""), (std::vector<std::string>{""}));
    for (int strength : {128, 160, 192, 224, 256}) {
        auto phrase = bip39::generateMnemonic(strength);
        EXPECT_EQ(bip39::splitWords(phrase).size(), static_cast<std::size_t>(strength / 32 * 3));
        EXPECT_TRUE(bip39::validateMnemonic(phrase));
    }
    EXPECT_NE(bip39::generateMnemonic(), bip39::generateMnemonic());
    EXPECT_THROW(bip39::generateMnemonic(100), ChainError);
    EXPECT_EQ(bip39::wordIndex("abandon"), 0);
    EXPECT_EQ(bip39::wordIndex("zoo"), 2047);
    EXPECT_EQ(bip39::wordIndex("zzz"), -1);
}
