// Wire formats, program-derived addresses and the curve test against @solana/web3.js fixtures.

#include <gtest/gtest.h>

#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>

#include "chains/solana/sol_message.h"
#include "peer_fixtures.h"

using namespace chainlib;

namespace {

// The function-local static reads and parses the fixture once, on the first call. Later calls
// return the same object, so the tests can loop over references into it without the data going
// away.
const Json& fx() {
    static const Json j = test::loadFixture("solana.json", test::peersDir() + "/solana/fixtures");
    return j;
}

sol::PublicKey key(const Json& v) { return sol::PublicKey::fromBase58(v.get<std::string>()); }

// The address is the Ed25519 public key itself, so a fixture row needs only the seed to give both
// the signer and the payer.
sol::PublicKey seedAddress(const std::string& seedHex) {
    return sol::PublicKey::fromBytes(ed25519::publicKey(fromHex(seedHex)));
}

// Signs a message and checks it against the peer's message and transaction bytes.
void expectSame(const sol::Message& m, const std::string& seedHex, const Json& expected) {
    EXPECT_EQ(toHex(m.serialize()), expected["message"].get<std::string>());
    const auto tx = sol::signSingle(m, fromHex(seedHex), seedAddress(seedHex));
    // Ed25519 signatures are deterministic: the same seed and message give the same 64 bytes. The
    // whole signed transaction can therefore be compared, not just verified.
    EXPECT_EQ(toHex(tx.serialize()), expected["transaction"].get<std::string>());
    // And the reader gives back the same message.
    const auto again = sol::Transaction::deserialize(tx.serialize());
    EXPECT_EQ(again.message.serialize(), m.serialize());
}

}  // namespace

TEST(SolMessage, SystemTransferLegacyAndV0MatchWeb3js) {
    const std::string blockhash = fx()["blockhash"];
    for (const Json& t : fx()["transfers"]) {
        SCOPED_TRACE(t["lamports"].get<std::string>());
        const auto from = seedAddress(t["seed"]);
        // The amount is text in the fixture, so a u64 above 2^53, where a JavaScript number loses
        // precision, arrives exact.
        const auto ix = sol::systemTransfer(from, key(t["to"]), sol::parseU64Amount(t["lamports"].get<std::string>()));
        expectSame(sol::compileLegacy(from, {ix}, blockhash), t["seed"], t["legacy"]);
        expectSame(sol::compileV0(from, {ix}, blockhash), t["seed"], t["v0"]);
    }
}

TEST(SolMessage, TokenAccountCreationAndTransferMatchSplToken) {
    const std::string blockhash = fx()["blockhash"];
    for (const Json& t : fx()["tokenSends"]) {
        SCOPED_TRACE(t["owner"].get<std::string>());
        const auto payer = seedAddress(t["seed"]);
        const auto owner = key(t["owner"]);
        const auto mint = key(t["mint"]);
        const auto ata = sol::associatedTokenAddress(owner, mint);
        EXPECT_EQ(ata.toBase58(), t["ata"]);
        // The transfer below spends from the fixture's source, so this ties that account to the
        // payer's own derivation.
        EXPECT_EQ(sol::associatedTokenAddress(payer, mint).toBase58(), t["source"]);
        const auto create = sol::createAssociatedTokenAccountIdempotent(payer, ata, owner, mint);
        const auto send = sol::tokenTransfer(key(t["source"]), ata, payer,
                                             sol::parseU64Amount(t["amount"].get<std::string>()));
        // Legacy ordering sorts read-only accounts by their Base58 text: many keys exercise it.
        expectSame(sol::compileLegacy(payer, {create}, blockhash), t["seed"], t["createLegacy"]);
        // Instructions run in order, so the creation must come before the transfer that pays into
        // the new account.
        expectSame(sol::compileV0(payer, {create, send}, blockhash), t["seed"], t["createAndTransferV0"]);
        expectSame(sol::compileV0(payer, {send}, blockhash), t["seed"], t["transferV0"]);
    }
}

TEST(SolMessage, AssociatedTokenAddressesAndProgramAddresses) {
    for (const Json& a : fx()["associated"])
        EXPECT_EQ(sol::associatedTokenAddress(key(a["owner"]), key(a["mint"])).toBase58(), a["address"]);
    for (const Json& p : fx()["pdas"]) {
        std::vector<Bytes> seeds;
        for (const Json& s : p["seeds"]) seeds.push_back(fromHex(s.get<std::string>()));
        const auto [address, bump] = sol::findProgramAddress(seeds, key(p["programId"]));
        EXPECT_EQ(address.toBase58(), p["address"]);
        EXPECT_EQ(bump, p["bump"].get<int>());
        // Every bump above the one found gave an address on the curve.
        for (int b = 255; b > bump; --b) {
            // A fresh copy for each attempt keeps exactly one bump byte at the end. With a bump of
            // 253 the loop tries 255 and 254; with 255 it does not run.
            auto withBump = seeds;
            withBump.push_back(Bytes{static_cast<std::uint8_t>(b)});
            EXPECT_THROW(sol::createProgramAddress(withBump, key(p["programId"])), ChainError);
        }
    }
    // A single seed may hold at most 32 bytes, so 33 must be refused rather than cut short.
    EXPECT_THROW(sol::findProgramAddress({Bytes(33, 1)}, sol::tokenProgram()), ChainError);
}

TEST(SolMessage, CurveTestMatchesWeb3jsAndIgnoresTheSubgroup) {
    int off = 0;
    for (const Json& p : fx()["points"]) {
        const Bytes bytes = fromHex(p["bytes"].get<std::string>());
        EXPECT_EQ(sol::isOnCurve(bytes), p["onCurve"].get<bool>()) << p["bytes"];
        off += p["onCurve"].get<bool>() ? 0 : 1;
    }
    // Without off-curve rows, an isOnCurve that accepted everything would pass the loop above.
    EXPECT_GT(off, 5);  // the table holds both kinds
    // Small-order points lie on the curve though outside the prime-order subgroup: a PDA must
    // never be one of them, so a subgroup check would be the wrong test.
    Bytes identity(32, 0);
    // The encoding is y in little-endian order with the sign of x in the top bit, so a 1 in the
    // first byte means y = 1.
    identity[0] = 1;  // y = 1
    EXPECT_TRUE(sol::isOnCurve(identity));
    EXPECT_TRUE(sol::isOnCurve(Bytes(32, 0)));  // y = 0: x² = −1, a point of order 4
    // The field prime 2^255 − 19 is ed ff … ff 7f in little-endian order, so a first byte of ec
    // gives p − 1, which is −1.
    Bytes minusOne = fromHex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
    EXPECT_TRUE(sol::isOnCurve(minusOne));  // y = −1: order 2
    // A wrong length is answered with false, not with an exception.
    EXPECT_FALSE(sol::isOnCurve(Bytes(31, 0)));
}

TEST(SolMessage, MalformedInputIsRefused) {
    // Each leading 1 in Base58 stands for one zero byte, so 32 of them give the all-zero key.
    const auto a = sol::PublicKey::fromBase58("11111111111111111111111111111111");
    EXPECT_EQ(a, sol::kSystemProgram);
    // In turn: nothing, characters outside the Base58 alphabet, three bytes instead of 32, and the
    // token program's address with one character too many, which decodes to 33 bytes.
    for (const char* bad : {"", "0OIl", "111", "TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA1"})
        EXPECT_THROW(sol::PublicKey::fromBase58(bad), ChainError) << bad;
    // 18446744073709551616 is 2^64, one above the largest u64. This parser also refuses "1e3", a
    // form that the chain objects' payment calls accept as 1000.
    for (const char* amount : {"1.5", "-1", "18446744073709551616", "", "1e3", "abc"})
        EXPECT_THROW(sol::parseU64Amount(amount), ChainError) << amount;
    EXPECT_EQ(sol::parseU64Amount("18446744073709551615"), 18446744073709551615ull);

    const std::string blockhash = fx()["blockhash"];
    const auto m = sol::compileV0(a, {sol::systemTransfer(a, sol::tokenProgram(), 1)}, blockhash);
    Bytes bytes = m.serialize();
    EXPECT_THROW(sol::Message::deserialize(ByteView(bytes).first(bytes.size() - 1)), ChainError);
    // The reader must use up its input exactly: one byte short fails above, and one byte left over
    // fails here.
    bytes.push_back(0);
    EXPECT_THROW(sol::Message::deserialize(bytes), ChainError);
    EXPECT_THROW(sol::compileV0(a, {}, "notahash"), ChainError);
}

TEST(SolPeerFixtures, CommittedFixturesMatchThePeerLibraries) {
    const std::string dir = test::peersDir() + "/solana";
    auto result = test::recreateFixtures(dir, "make-fixtures.mjs", dir + "/fixtures");
    // The comparison means something only if the generator ran, so this check comes before the
    // differences are read.
    if (!result.ran) GTEST_SKIP() << result.skipReason;
    EXPECT_TRUE(result.differences.empty()) << "differs: " << ::testing::PrintToString(result.differences);
}
