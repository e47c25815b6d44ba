/*
 * Compares digests, keyed hashes, key derivation and AES-CTR with known results, partly inline and
 * partly from encoding.json. Byte results pass through toHex, so expected values must be
 * lower-case hex. Unusable parameters must raise ChainError.
 */
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <gtest/gtest.h>

#include "doubles/peer_fixtures.h"

using namespace chainlib;

TEST(Keccak256, EmptyAbcAndRateBoundaries) {
    EXPECT_EQ(toHex(keccak256({})), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    EXPECT_EQ(toHex(keccak256(asBytes("abc"))), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
    // Differs from SHA3-256 only by the padding byte.
    EXPECT_EQ(toHex(sha3_256(asBytes("abc"))), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    // Held by value so that the loop does not refer into the loaded document, which may be gone
    // once this statement ends.
    const auto fixture_keccak256 = test::loadFixture("encoding.json")["keccak256"];
    for (const auto& c : fixture_keccak256) {
        // A failure is labelled with the input's length, not its text.
        SCOPED_TRACE(c["input"].get<std::string>().size());
        EXPECT_EQ(toHex(keccak256(asBytes(c["input"].get<std::string>()))), c["hash"]);
    }
}

TEST(Blake2b, FixturesAndLimits) {
    const auto fixture_blake2b256 = test::loadFixture("encoding.json")["blake2b256"];
    for (const auto& c : fixture_blake2b256)
        EXPECT_EQ(toHex(blake2b256(asBytes(c["input"].get<std::string>()))), c["hash"]);
    // BLAKE2b yields at most 64 bytes, so 65 is the first length to be refused.
    EXPECT_THROW(blake2b(asBytes("x"), 65), ChainError);
}

TEST(Digests, PublishedVectors) {
    EXPECT_EQ(toHex(sha256(asBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(toHex(ripemd160(asBytes("abc"))), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
    // 32 hex characters are the first 16 of the 64 digest bytes.
    EXPECT_EQ(toHex(sha512(asBytes("abc"))).substr(0, 32), "ddaf35a193617abacc417349ae204131");
    // RFC 4231 test case 2.
    EXPECT_EQ(toHex(hmacSha256(asBytes("Jefe"), asBytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(toHex(hmacSha512(asBytes("Jefe"), asBytes("what do ya want for nothing?"))).substr(0, 32),
              "164b7a7bfcf819e2e395fbe73b56e0a3");
}

TEST(Kdf, Pbkdf2AndScryptVectors) {
    // RFC 7914 section 11.
    EXPECT_EQ(toHex(pbkdf2HmacSha256(asBytes("passwd"), asBytes("salt"), 1, 64)).substr(0, 32),
              "55ac046e56e3089fec1691c22544b605");
    // The numbers are N, r, p and the output length; N = 1024 with r = 8 needs 128 * 8 * 1024
    // bytes, or 1 MiB.
    EXPECT_EQ(toHex(scrypt(asBytes("password"), asBytes("NaCl"), 1024, 8, 16, 64)).substr(0, 32),
              "fdbabe1c9d3472007856e7190d01e9fe");
    EXPECT_THROW(scrypt(asBytes("p"), asBytes("s"), 1000, 8, 1, 32), ChainError);  // not a power of 2
    // Refused before allocating: 128 * 8 * 2^30 bytes.
    EXPECT_THROW(scrypt(asBytes("p"), asBytes("s"), 1ull << 30, 8, 1, 32), ChainError);
}

TEST(AesCtr, NistVectorAndPartialBlock) {
    // NIST SP 800-38A F.5.1 (CTR-AES128.Encrypt), first two blocks.
    auto key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    auto iv = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    auto plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    auto cipher = aesCtr(key, iv, plain);
    EXPECT_EQ(toHex(cipher), "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff");
    // CTR mode XORs the data with a key stream, so a second pass with the same key and iv restores
    // the plain text.
    EXPECT_EQ(aesCtr(key, iv, cipher), plain);
    // 27 bytes are one full block of 16 plus 11. No padding is added, so the result must equal the
    // first 27 bytes, or 54 hex characters, of the longer cipher text.
    Bytes partial(plain.begin(), plain.begin() + 27);
    EXPECT_EQ(toHex(aesCtr(key, iv, partial)), toHex(cipher).substr(0, 54));
    // AES keys have 16, 24 or 32 bytes; 15 is refused.
    EXPECT_THROW(aesCtr(Bytes(15), iv, plain), ChainError);
}
