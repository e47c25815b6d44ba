/*
 * Checks the library's text codecs against published vectors, a shared JSON fixture and hand-made
 * malformed strings. Where a test has a known text, it usually runs both ways: bytes are encoded
 * and compared with the text, then the text is decoded and compared with the bytes. Malformed
 * input has to raise ChainError rather than return a partial result. The tests share no state, so
 * they can run in any order.
 */
#include <chainlib/encoding.h>
#include <chainlib/errors.h>

#include <gtest/gtest.h>

#include "doubles/peer_fixtures.h"

using namespace chainlib;

TEST(Hex, RoundTripAndRejects) {
    Bytes data{0x00, 0x01, 0xab, 0xff};
    EXPECT_EQ(toHex(data), "0001abff");
    // Decoding takes either letter case and an optional 0x prefix, while toHex writes bare lower
    // case.
    EXPECT_EQ(fromHex("0001ABff"), data);
    EXPECT_EQ(fromHex("0x0001abff"), data);
    EXPECT_TRUE(fromHex("").empty());
    // Three digits cannot form whole bytes, and z is no hex digit.
    EXPECT_THROW(fromHex("abc"), ChainError);
    EXPECT_THROW(fromHex("zz"), ChainError);
    // The prefix counts as hex only when the second argument allows it. An odd number of digits
    // fails as well.
    EXPECT_TRUE(isHex("0xab", true));
    EXPECT_FALSE(isHex("0xab"));
    EXPECT_FALSE(isHex("a"));
}

TEST(Base64, Rfc4648VectorsBothAlphabets) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(asBytes(plain)), encoded);
        EXPECT_EQ(toString(base64Decode(encoded)), plain);
        // The URL form is derived by cutting the padding, so "Zg==" becomes "Zg". That is enough
        // here because none of these vectors contains + or /, the two characters that differ
        // between the alphabets.
        std::string url = encoded;
        while (!url.empty() && url.back() == '=') url.pop_back();
        EXPECT_EQ(base64UrlEncode(asBytes(plain)), url);
        EXPECT_EQ(toString(base64UrlDecode(url)), plain);
    }
    // These bytes split into the six-bit values 62, 63, 62, 63, which are exactly the two places
    // where the alphabets differ.
    Bytes special{0xfb, 0xff, 0xbf};
    EXPECT_EQ(base64Encode(special), "+/+/");
    EXPECT_EQ(base64UrlEncode(special), "-_-_");
    EXPECT_THROW(base64Decode("Zg="), ChainError);   // bad padding length
    EXPECT_THROW(base64Decode("Z!=="), ChainError);  // bad character
    EXPECT_THROW(base64UrlDecode("+/+/"), ChainError);
    // The letter g is 100000 and h is 100001, and only the top two bits belong to the byte 0x66.
    // Accepting both would give one value two encodings.
    EXPECT_THROW(base64Decode("Zh=="), ChainError);  // non-zero trailing bits
}

TEST(Base58, KnownValuesAndLeadingZeros) {
    EXPECT_EQ(base58Encode(asBytes("hello world")), "StV1DL6CwTryKyV");
    // Each leading zero byte is written as a 1, and the remaining number 1 is the digit 2, hence
    // "112". Without that rule the zeros would vanish from the number and the length would be
    // lost.
    EXPECT_EQ(base58Encode(Bytes{0, 0, 1}), "112");
    EXPECT_EQ(base58Encode(Bytes{}), "");
    EXPECT_EQ(base58Decode("112"), (Bytes{0, 0, 1}));
    EXPECT_EQ(toString(base58Decode("StV1DL6CwTryKyV")), "hello world");
    // These four characters are left out of the Base58 alphabet because they look alike.
    EXPECT_THROW(base58Decode("0OIl"), ChainError);
}

TEST(Base58Check, AddressAndFixtures) {
    // The well-known P2PKH address of HASH160 010966776006953d5567439e5e39f86a0d273bee.
    auto payload = fromHex("00010966776006953d5567439e5e39f86a0d273bee");
    // The payload is a zero version byte and a 20-byte hash; the encoder adds the four checksum
    // bytes itself.
    EXPECT_EQ(base58CheckEncode(payload), "16UwLL9Risc3QfPqBUvKofHmBQ7wMtjvM");
    EXPECT_EQ(base58CheckDecode("16UwLL9Risc3QfPqBUvKofHmBQ7wMtjvM"), payload);
    // Only the last character differs from the valid address, so the checksum has to catch it.
    EXPECT_THROW(base58CheckDecode("16UwLL9Risc3QfPqBUvKofHmBQ7wMtjvN"), ChainError);
    // This decodes to a single zero byte, too short to hold a four-byte checksum.
    EXPECT_THROW(base58CheckDecode("1"), ChainError);
    const auto fixture_base58check = test::loadFixture("encoding.json")["base58check"];
    for (const auto& c : fixture_base58check) {
        EXPECT_EQ(base58CheckEncode(fromHex(c["payload"].get<std::string>())), c["text"]);
        EXPECT_EQ(toHex(base58CheckDecode(c["text"].get<std::string>())), c["payload"]);
    }
}

TEST(Bech32, Bip173AndBip350ValidStrings) {
    // The separator is the last 1 in the string, so the readable part may contain that digit too:
    // the row starting "11" has the readable part "1". "A12UEL5L" has no data at all, just its six
    // checksum characters.
    const std::pair<std::string, Bech32Variant> valid[] = {
        {"A12UEL5L", Bech32Variant::bech32},
        {"a12uel5l", Bech32Variant::bech32},
        {"an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs", Bech32Variant::bech32},
        {"abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw", Bech32Variant::bech32},
        {"11" + std::string(82, 'q') + "c8247j", Bech32Variant::bech32},
        {"split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", Bech32Variant::bech32},
        {"?1ezyfcl", Bech32Variant::bech32},
        {"A1LQFN3A", Bech32Variant::bech32m},
        {"a1lqfn3a", Bech32Variant::bech32m},
        {"an83characterlonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11sg7hg6", Bech32Variant::bech32m},
        {"abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx", Bech32Variant::bech32m},
        {"11" + std::string(82, 'l') + "ludsr8", Bech32Variant::bech32m},
        {"split1checkupstagehandshakeupstreamerranterredcaperredlc445v", Bech32Variant::bech32m},
        {"?1v759aa", Bech32Variant::bech32m},
    };
    for (const auto& [text, variant] : valid) {
        SCOPED_TRACE(text);
        // The longest rows sit exactly on the cap: 83 readable characters, the separator and six
        // checksum characters make 90.
        auto decoded = bech32Decode(text, 90);
        EXPECT_EQ(decoded.variant, variant);
        std::string lower = text;
        // Encoding gives lower case, so upper-case rows are lowered before the comparison. The
        // cast to unsigned char is needed because std::tolower is undefined for negative values.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(bech32Encode(decoded.hrp, decoded.data, variant), lower);
    }
}

TEST(Bech32, Bip173AndBip350InvalidStrings) {
    // The control and high bytes are separate strings joined with +, since a hex escape takes in
    // every hex digit after it: "\x20" followed directly by 1 would be read as \x201.
    const std::string invalid[] = {
        std::string("\x20") + "1nwldj5", std::string("\x7f") + "1axkwrx", std::string("\x80") + "1eym55h",
        "an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx",
        "pzry9x0s0muk", "1pzry9x0s0muk", "x1b4n0q5v", "li1dgmt3", std::string("de1lg7wt") + "\xff",
        "A1G7SGD8", "10a06t8", "1qzzfhee",
        std::string("\x20") + "1xj0phk", std::string("\x7f") + "1g6xzxy", std::string("\x80") + "1vctc34",
        "an84characterslonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11d6pts4",
        "qyrz8wqd2c9m", "1qyrz8wqd2c9m", "y1b0jsk6g", "lt1igcx5c0", "in1muywd", "mm1crxm3i",
        "au1s5cgom", "M1VUXWEZ", "16plkw9", "1p2gdwpf"};
    for (const auto& text : invalid) {
        SCOPED_TRACE(text);
        // The cap matters for the rows with 84 readable characters, which come to 91 in total.
        EXPECT_THROW(bech32Decode(text, 90), ChainError);
    }
}

TEST(Bech32, NoNinetyCharacterCapByDefault) {
    const auto fixture = test::loadFixture("encoding.json")["bech32"];
    for (const auto& c : fixture) {
        // Bech32 carries five bits a character, so bytes are regrouped and the last group is
        // filled with zero bits: 96 bytes are 768 bits, giving 154 words with two bits of filling.
        Bytes words = convertBits(fromHex(c["data"].get<std::string>()), 8, 5, true);
        std::string b32 = bech32Encode(c["hrp"].get<std::string>(), words, Bech32Variant::bech32);
        std::string b32m = bech32Encode(c["hrp"].get<std::string>(), words, Bech32Variant::bech32m);
        EXPECT_EQ(b32, c["bech32"]);
        EXPECT_EQ(b32m, c["bech32m"]);
        auto back = bech32Decode(b32);
        // Going back, no padding is added and the filling bits are discarded, which restores the
        // original bytes.
        EXPECT_EQ(toHex(convertBits(back.data, 5, 8, false)), c["data"]);
    }
    // A 96-byte payload is well beyond 90 characters: accepted by default, refused with the cap.
    std::string longText = fixture[0]["bech32"];
    // Makes sure the sample is over the cap. The loop has already decoded this same text without
    // one, so the refusal below can only come from its length.
    EXPECT_GT(longText.size(), 90u);
    EXPECT_THROW(bech32Decode(longText, 90), ChainError);
}

TEST(SegwitAddress, Bip350ValidAddresses) {
    const std::pair<const char*, const char*> valid[] = {
        {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "0014751e76e8199196d454941c45d1b3a323f1433bd6"},
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7", "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262"},
        {"bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kt5nd6y", "5128751e76e8199196d454941c45d1b3a323f1433bd6751e76e8199196d454941c45d1b3a323f1433bd6"},
        {"BC1SW50QGDZ25J", "6002751e"},
        {"bc1zw508d6qejxtdg4y5r3zarvaryvaxxpcs", "5210751e76e8199196d454941c45d1b3a323"},
        {"tb1qqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesrxh6hy", "0020000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
        {"tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c", "5120000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0", "512079be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"},
    };
    for (auto [address, script] : valid) {
        SCOPED_TRACE(address);
        std::string a = address;
        // The first letter is enough to choose the prefix, as each row starts with bc or tb in
        // either case.
        std::string hrp = (a[0] == 't' || a[0] == 'T') ? "tb" : "bc";
        auto decoded = segwitAddressDecode(hrp, a);
        // Rebuilds the output script: version 0 is opcode 0x00 and versions 1 to 16 are 0x51 to
        // 0x60, followed by the program length. Version 16 with a two-byte program thus starts
        // 6002.
        Bytes spk{static_cast<std::uint8_t>(decoded.version ? 0x50 + decoded.version : 0),
                  static_cast<std::uint8_t>(decoded.program.size())};
        spk.insert(spk.end(), decoded.program.begin(), decoded.program.end());
        EXPECT_EQ(toHex(spk), script);
        std::string lower = a;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // No checksum variant is passed in, so the encoder must derive it from the version: Bech32
        // for 0, Bech32m for the others.
        EXPECT_EQ(segwitAddressEncode(hrp, decoded.version, decoded.program), lower);
    }
}

TEST(SegwitAddress, Bip350InvalidAddresses) {
    // The rows include a foreign prefix, the wrong checksum variant for the version, version 17,
    // bad program lengths and mixed case. The last has only a checksum after its separator, so no
    // version.
    const char* invalid[] = {
        "tc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq5zuyut",
        "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqh2y7hd",
        "tb1z0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqglt7rf",
        "BC1S0XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQ54WELL",
        "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kemeawh",
        "tb1q0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq24jc47",
        "bc1p38j9r5y49hruaue7wxjce0updqjuyyx0kh56v8s25huc6995vvpql3jow4",
        "BC130XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQ7ZWS8R",
        "bc1pw5dgrnzv",
        "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7v8n0nx0muaewav253zgeav",
        "BC1QR508D6QEJXTDG4Y5R3ZARVARYV98GJ9P",
        "tb1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq47Zagq",
        "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7v07qwwzcrf",
        "tb1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vpggkg4j",
        "bc1gmk9yu",
    };
    for (const char* address : invalid) {
        SCOPED_TRACE(address);
        // Trying both prefixes shows that a row is refused for its own defect, not merely for
        // belonging to the other network.
        EXPECT_THROW(segwitAddressDecode("bc", address), ChainError);
        EXPECT_THROW(segwitAddressDecode("tb", address), ChainError);
    }
}
