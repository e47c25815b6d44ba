/*
 * Follows keys from a seed or phrase to a master key, down a derivation path and out to serialized
 * keys, for BIP-32 on secp256k1 and SLIP-0010 on Ed25519. Fixture files supply most expected
 * values, and a few published ones are repeated inline so that a wrong fixture cannot confirm
 * itself. The remaining tests cover path parsing, rejected extended keys and secp256k1 signatures.
 */
#include <chainlib/bip39.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <gtest/gtest.h>

#include "doubles/peer_fixtures.h"

using namespace chainlib;

TEST(Bip32, TestVectorsOneToThree) {
    const auto vectors = test::loadFixture("bip32.json");
    // ASSERT rather than EXPECT: the lines below index into the array, and a missing element of a
    // const JSON array must not be read.
    ASSERT_EQ(vectors.size(), 3u);
    // Published values of vector 1, independent of the fixture.
    EXPECT_EQ(vectors[0]["chains"][0]["xprv"], "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi");
    EXPECT_EQ(vectors[0]["chains"][5]["xprv"], "xprvA41z7zogVVwxVSgdKUHDy1SKmdb533PjDz7J6N6mV6uS3ze1ai8FHa8kmHScGpWmj4WggLyQjgPie1rFSruoUihUZREPSL39UNdE3BBDu76");
    EXPECT_EQ(vectors[1]["chains"][5]["xpub"], "xpub6FnCn6nSzZAw5Tw7cgR9bi15UV96gLZhjDstkXXxvCLsUXBGXPdSnLFbdpq8p9HmGsApME5hQTZ3emM2rnY5agb9rXpVGyy3bdW6EEgAtqt");
    for (const auto& v : vectors) {
        auto master = bip32::fromSeed(fromHex(v["seed"].get<std::string>()));
        for (const auto& c : v["chains"]) {
            SCOPED_TRACE(c["path"].get<std::string>());
            // Each path starts again from the master key, so an error in one path does not carry
            // over into the next.
            auto key = master.derivePath(c["path"].get<std::string>());
            EXPECT_EQ(key.toXprv(), c["xprv"]);
            EXPECT_EQ(key.toXpub(), c["xpub"]);
            // Parsing gives back the same key.
            EXPECT_EQ(bip32::fromBase58(c["xprv"].get<std::string>()).toXprv(), c["xprv"]);
            EXPECT_EQ(bip32::fromBase58(c["xpub"].get<std::string>()).toXpub(), c["xpub"]);
        }
    }
}

TEST(Bip32, PublicDerivationMatchesPrivate) {
    auto master = bip32::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));
    // The hardened step is taken while the private key is still present. Only the normal steps 1
    // and 7 below it can be derived from either side.
    auto account = master.derivePath("m/0'");
    auto viaPublic = account.neutered().derive(1).derive(7);
    auto viaPrivate = account.derive(1).derive(7);
    EXPECT_EQ(viaPublic.toXpub(), viaPrivate.toXpub());
    // A hardened child is computed from the parent's private key, which neutered() has dropped, so
    // this must throw instead of returning a wrong key.
    EXPECT_THROW(account.neutered().derive(kHardened), ChainError);
}

namespace {
// Re-encodes a valid xprv with one field changed, as the invalid-key vectors do.
std::string tamper(const std::string& xprv, std::size_t offset, ByteView replacement, std::uint32_t version = 0) {
    // The decoded payload has 78 bytes: version at 0, depth at 4, parent fingerprint at 5, child
    // number at 9, chain code at 13 and key data at 45.
    Bytes data = base58CheckDecode(xprv);
    // Overwrites in place, so offset plus replacement size must stay within the payload: a 32-byte
    // key at 46 ends exactly at 78.
    std::copy(replacement.begin(), replacement.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    // Zero keeps the old version. Otherwise it is written big-endian, so 0x0488B21E becomes 04 88
    // B2 1E.
    if (version) {
        data[0] = static_cast<std::uint8_t>(version >> 24);
        data[1] = static_cast<std::uint8_t>(version >> 16);
        data[2] = static_cast<std::uint8_t>(version >> 8);
        data[3] = static_cast<std::uint8_t>(version);
    }
    // The checksum is computed afresh, so the parser has to reject the changed field itself and
    // not merely a bad checksum.
    return base58CheckEncode(data);
}
}  // namespace

TEST(Bip32, InvalidExtendedKeys) {
    auto master = bip32::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));
    const std::string xprv = master.toXprv();
    const std::string xpub = master.toXpub();
    // The order of the secp256k1 group. Private keys run from 1 to n - 1, so both zero and n
    // itself are tried below.
    auto n = fromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    Bytes zero32(32, 0);
    Bytes bad02{0x02};
    // A master key has depth 0 and therefore no parent, which is why a non-zero fingerprint or
    // child number contradicts it. The checksum case swaps the last character for another valid
    // Base58 one, and the length case is one byte short of 78.
    const std::pair<std::string, std::string> invalid[] = {
        {"pubkey version with private key data", tamper(xprv, 0, {}, 0x0488B21E)},
        {"private version with public key data", tamper(xpub, 0, {}, 0x0488ADE4)},
        {"public key prefix 04", tamper(xpub, 45, Bytes{0x04})},
        {"public key prefix 01", tamper(xpub, 45, Bytes{0x01})},
        {"private key prefix 01", tamper(xprv, 45, Bytes{0x01})},
        {"zero depth with parent fingerprint", tamper(xprv, 5, Bytes{0, 0, 0, 1})},
        {"zero depth with child index", tamper(xprv, 9, Bytes{0, 0, 0, 1})},
        {"unknown version", tamper(xprv, 0, {}, 0xDEADBEEF)},
        {"private key zero", tamper(xprv, 46, zero32)},
        {"private key equal to n", tamper(xprv, 46, n)},
        {"public key not on the curve", tamper(xpub, 45, Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07})},
        {"bad checksum", xprv.substr(0, xprv.size() - 1) + (xprv.back() == 'a' ? "b" : "a")},
        {"wrong length", base58CheckEncode(Bytes(77, 1))},
    };
    for (const auto& [why, text] : invalid) {
        SCOPED_TRACE(why);
        EXPECT_THROW(bip32::fromBase58(text), ChainError);
    }
}

TEST(Slip10, Ed25519Vectors) {
    const auto vectors = test::loadFixture("slip10.json");
    // Published values of vector 1 at m/0H, independent of the fixture.
    EXPECT_EQ(vectors[0]["chains"][1]["privateKey"], "68e24c6983b31726134d1823af9dbde21f6c4744291c77488a349eaa46ed07c5");
    // SLIP-0010 puts a 00 byte before the 32-byte Ed25519 public key, giving 33 bytes in all.
    EXPECT_EQ(vectors[0]["chains"][1]["publicKey"], "008c8a13df77a28f3445213a0f432fde644acaa215fc72dcdf300d5efaa85d350c");
    for (const auto& v : vectors) {
        auto master = slip10::fromSeed(fromHex(v["seed"].get<std::string>()));
        for (const auto& c : v["chains"]) {
            SCOPED_TRACE(c["path"].get<std::string>());
            auto key = master.derivePath(c["path"].get<std::string>());
            // The chain code is compared too, because every further child depends on it as well as
            // on the key.
            EXPECT_EQ(toHex(key.chainCode), c["chainCode"]);
            EXPECT_EQ(toHex(key.privateKey), c["privateKey"]);
            EXPECT_EQ(toHex(key.publicKey()), c["publicKey"]);
        }
    }
    // Ed25519 derivation in SLIP-0010 has hardened children only, so the plain index 1 is refused.
    EXPECT_THROW(slip10::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f")).derive(1), ChainError);
}

TEST(Derivation, PhrasesAtChainPathsMatchPeers) {
    for (const auto& v : test::loadFixture("derivation.json")) {
        SCOPED_TRACE(v["mnemonic"].get<std::string>());
        auto seed = bip39::mnemonicToSeed(v["mnemonic"].get<std::string>());
        EXPECT_EQ(toHex(seed), v["seed"]);
        // The same seed feeds both curves, each with its own path and master key.
        auto secp = bip32::derivePrivateKey(seed, v["secp256k1"]["path"].get<std::string>());
        EXPECT_EQ(toHex(secp), v["secp256k1"]["privateKey"]);
        EXPECT_EQ(toHex(secp256k1::publicKey(secp)), v["secp256k1"]["publicKey"]);
        auto ed = slip10::fromSeed(seed).derivePath(v["ed25519"]["path"].get<std::string>());
        EXPECT_EQ(toHex(ed.privateKey), v["ed25519"]["privateKey"]);
        EXPECT_EQ(toHex(ed.publicKey()), v["ed25519"]["publicKey"]);
    }
}

TEST(DerivationPath, Parsing) {
    // A hardened step sets the top bit: 44' becomes 44 + 2147483648 = 2147483692, and 0' is
    // kHardened alone.
    EXPECT_EQ(parseDerivationPath("m/44'/60'/0'/0/0"),
              (std::vector<std::uint32_t>{44 | kHardened, 60 | kHardened, kHardened, 0, 0}));
    EXPECT_EQ(parseDerivationPath("m/1h/2H"), (std::vector<std::uint32_t>{1 | kHardened, 2 | kHardened}));
    EXPECT_TRUE(parseDerivationPath("m").empty());
    // 2147483648 is 2^31, one past the largest index that can be written, since it would collide
    // with the hardened bit. The others lack the leading m, contain an empty step or are not
    // numeric.
    for (const char* bad : {"", "44'/0", "m/", "m//1", "m/x", "m/2147483648", "m/1'/"})
        EXPECT_THROW(parseDerivationPath(bad), ChainError) << bad;
}

TEST(Secp256k1, SignaturesVerifyAndRecover) {
    auto key = fromHex("e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35");
    auto pub = secp256k1::publicKey(key);
    auto digest = sha256(asBytes("message"));
    auto der = secp256k1::signDer(key, digest);
    EXPECT_TRUE(secp256k1::verifyDer(pub, digest, der));
    EXPECT_EQ(der, secp256k1::signDer(key, digest));  // RFC 6979: deterministic
    auto rec = secp256k1::signRecoverable(key, digest);
    // Recovery gets no public key, only signature and digest, so a match also proves that the
    // recovery id is right.
    EXPECT_EQ(secp256k1::recoverPublicKey(rec, digest), pub);
    auto compact = secp256k1::signCompact(key, digest);
    EXPECT_TRUE(secp256k1::verifyCompact(pub, digest, compact));
    // Low-S: s is at most n/2.
    EXPECT_LT(compact[32], 0x80);
    auto other = sha256(asBytes("other"));
    EXPECT_FALSE(secp256k1::verifyDer(pub, other, der));
    // Uncompressed form: one prefix byte plus two 32-byte coordinates.
    EXPECT_EQ(secp256k1::publicKey(key, false).size(), 65u);
    EXPECT_THROW(secp256k1::publicKey(Bytes(32, 0)), ChainError);
}
