// Keys, addresses and transaction bytes against published vectors and cardano-serialization-lib.

#include <gtest/gtest.h>

#include <chainlib/bip39.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>

#include <algorithm>
#include <chainlib/hash.h>

#include "chains/cardano/cardano_address.h"
#include "chains/cardano/cardano_keys.h"
#include "chains/cardano/cardano_legacy.h"
#include "chains/cardano/cardano_transaction.h"
#include "chains/cardano/cbor.h"
#include "fixtures.h"

using namespace chainlib;
using namespace chainlib::cardano;

namespace {

// Bech32 carries five-bit symbols. A 32-byte key fills 52 of them, which is 260 bits, so the last
// argument asks for no padding and the 4 spare bits do not become a 33rd byte. The prefix is
// dropped unchecked.
Bytes bech32Bytes(const std::string& text) {
    return convertBits(bech32Decode(text).data, 5, 8, false);
}

}  // namespace

TEST(CardanoKeys, IcarusMasterKeyMatchesThePublishedVector) {
    // CIP-3, Icarus, no passphrase.
    const auto entropy = fromHex("46e62370a138a182a498b8e2885bc032379ddf38");
    // Icarus starts from the entropy itself, 20 bytes here, not from the BIP-39 seed.
    const auto master = icarusMasterKey(entropy);
    // The vector is one 96-byte string, so the 64-byte extended key and the 32-byte chain code are
    // joined. The break between the two literals falls inside the key, after byte 48.
    EXPECT_EQ(toHex(master.key) + toHex(master.chainCode),
              "c065afd2832cd8b087c4d9ab7011f481ee1e0721e78ea5dd609f3ab3f156d245d176bd8fd4ec60b4731c3918a2a72a02"
              "26c0cd119ec35b47e4d55884667f552a23f7fdcd4a10c6cd2c7393ac61d877873e248f417634aa3d812af327ffe9d620");
}

TEST(CardanoKeys, Cip1852KeysMatchTheSerializationLib) {
    for (const auto& w : adatest::fixtures()["wallets"]) {
        SCOPED_TRACE(w["mnemonic"].get<std::string>());
        const auto master = icarusMasterKey(fromHex(w["entropy"].get<std::string>()));
        EXPECT_EQ(toHex(master.key) + toHex(master.chainCode), w["rootKey"]);
        // The apostrophes mark hardened steps. The derive calls below pass indexes under
        // 0x80000000, so they are soft. Role 0 leads to payment keys and role 2 to the staking
        // key.
        const auto account = master.derivePath("m/1852'/1815'/0'");
        const auto payment = account.derive(0).derive(0);
        const auto stake = account.derive(2).derive(0);
        EXPECT_EQ(toHex(payment.key), w["paymentKey"]);
        EXPECT_EQ(toHex(payment.chainCode), w["paymentChainCode"]);
        EXPECT_EQ(toHex(payment.publicKey()), w["paymentPublicKey"]);
        EXPECT_EQ(toHex(stake.publicKey()), w["stakePublicKey"]);
        EXPECT_EQ(baseAddress(payment.publicKey(), stake.publicKey()), w["address"]);
        EXPECT_EQ(enterpriseAddress(payment.publicKey()), w["enterpriseAddress"]);
    }
}

TEST(CardanoLegacy, KeysAddressAndBootstrapWitnessMatchIndependentLibraries) {
    for (const auto& l : adatest::fixtures()["legacy"]) {
        SCOPED_TRACE(l["mnemonic"].get<std::string>());
        const auto entropy = bip39::mnemonicToEntropy(bip39::splitWords(l["mnemonic"].get<std::string>()));
        cbor::Writer w;
        // The root comes from the hash of the entropy wrapped as a CBOR byte string, so the length
        // header is hashed too: 16 bytes of entropy become 17, starting with 0x50. Hashing the
        // bare entropy would give another wallet.
        w.bytes(entropy.view());
        const auto root = legacyRootKey(blake2b256(w.data()));
        // cardano-crypto.js writes a key as scalar, extension, public key, chain code.
        EXPECT_EQ(toHex(root.key) + toHex(root.publicKey()) + toHex(root.chainCode), l["rootKey"]);
        // 0x80000000 is hardened index 0, used for both levels. The path given to legacyAddress
        // below has to repeat these two indexes.
        const auto key = deriveLegacy(deriveLegacy(root, 0x80000000u), 0x80000000u);
        EXPECT_EQ(toHex(key.key), l["privateKey"]);
        EXPECT_EQ(toHex(key.publicKey()), l["publicKey"]);
        EXPECT_EQ(toHex(key.chainCode), l["chainCode"]);
        const auto address = legacyAddress(root, key, {0x80000000u, 0x80000000u});
        EXPECT_EQ(address.text, l["address"]);
        EXPECT_TRUE(isValidMainnetAddress(address.text));
        // The attributes must come back byte for byte, because the bootstrap witness below
        // includes them.
        EXPECT_EQ(parseByron(address.text)->attributes, address.attributes);

        // The bootstrap witness cardano-serialization-lib makes for the same body hash.
        const Bytes hash = fromHex(l["witnessBodyHash"].get<std::string>());
        cbor::Writer witness;
        // array(4) writes only a header, so exactly four items must follow, in this order.
        witness.array(4).bytes(key.publicKey()).bytes(signExtended(key.key.view(), hash)).bytes(key.chainCode)
            .bytes(address.attributes);
        EXPECT_EQ(toHex(witness.data()), l["witness"]);
    }
}

TEST(CardanoAddress, Cip19VectorsAndValidation) {
    const Bytes pay = bech32Bytes("addr_vk1w0l2sr2zgfm26ztc6nl9xy8ghsk5sh6ldwemlpmp9xylzy4dtf7st80zhd");
    const Bytes stake = bech32Bytes("stake_vk1px4j0r2fk7ux5p23shz8f3y5y2qam7s954rgf3lg5merqcj6aetsft99wu");
    EXPECT_EQ(baseAddress(pay, stake),
              "addr1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3x");
    EXPECT_EQ(enterpriseAddress(pay), "addr1vx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzers66hrl8");

    // Valid here means an address a payment may go to, so well-formed addresses of other kinds are
    // false rows too. The second row, whose payment part is a script hash, is accepted.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"addr1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3x", true},
        {"addr1z8phkx6acpnf78fuvxn0mkew3l0fd058hzquvz7w36x4gten0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgs9yc0hh", true},
        {"addr1vx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzers66hrl8", true},
        {"Ae2tdPwUPEZFRbyhz3cpfC2CumGzNkFBN2L42rcUc2yjQpEkxDbkPodpMAi", true},
        {"DdzFFzCqrhsw3prhfMFDNFowbzUku3QmrMwarfjUbWXRisodn97R436SHc1rimp4MhPNmbdYb1aTdqtGSJixMVMi5MkArDQJ6Sc1n3Ez", true},
        // Pointer, reward and test-network addresses are refused.
        {"addr1gx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer5pnz75xxcrzqf96k", false},
        {"stake1uyehkck0lajq8gr28t9uxnuvgcqrc6070x3k9r8048z8y5gh6ffgw", false},
        {"addr_test1qz2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgs68faae", false},
        // A changed character, a wrong prefix, a Byron address with a broken CRC, nothing.
        {"addr1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3y", false},
        {"bc1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3x", false},
        {"Ae2tdPwUPEZFRbyhz3cpfC2CumGzNkFBN2L42rcUc2yjQpEkxDbkPodpMAj", false},
        {"", false},
        {"DdzFFz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidMainnetAddress(c.text), c.valid) << c.text;
}

// Rebuilds each fixture transaction in stages, from body and hash to signature, full bytes and
// minimum fee, so the first mismatch shows which stage went wrong.
TEST(CardanoTransaction, BodyWitnessAndFeeMatchTheSerializationLib) {
    const auto& fx = adatest::fixtures();
    for (const auto& t : fx["transactions"]) {
        SCOPED_TRACE(t["name"].get<std::string>());
        std::vector<Utxo> utxos;
        // The amount can stay 0, since a body names an input only by transaction hash and index.
        for (const auto& i : t["inputs"]) utxos.push_back({fromHex(i["txHash"].get<std::string>()), i["index"], 0, {}});
        TxBody body;
        // The body keeps pointers into utxos, so the vector is filled completely first. A later
        // push_back could move the elements and leave the pointers dangling.
        for (const auto& u : utxos) body.inputs.push_back(&u);
        for (const auto& o : t["outputs"]) {
            body.outputs.push_back({parseAddress(o["address"].get<std::string>())->bytes,
                                    parseInteger(o["lovelace"].get<std::string>()), {}});
        }
        body.fee = parseInteger(t["fee"].get<std::string>());
        const std::string memo = t["memo"];
        // A memo of spaces alone counts as none. Any other memo is passed on untrimmed.
        if (memo.find_first_not_of(' ') != std::string::npos) body.auxiliaryData = memoAuxiliaryData(memo);

        if (t["auxiliaryData"].is_null()) {
            EXPECT_FALSE(body.auxiliaryData);
        } else {
            // ASSERT rather than EXPECT, because the next lines dereference the optional.
            ASSERT_TRUE(body.auxiliaryData);
            EXPECT_EQ(toHex(*body.auxiliaryData), t["auxiliaryData"]);
            EXPECT_EQ(toHex(blake2b256(*body.auxiliaryData)), t["auxiliaryDataHash"]);
        }
        EXPECT_EQ(toHex(body.encode()), t["body"]);
        EXPECT_EQ(toHex(body.hash()), t["bodyHash"]);

        // Transaction n is signed with the key of wallet n. The pointer subtraction yields n only
        // while t is a reference into the fixture array, so copying t in the loop would break it.
        const auto& w = fx["wallets"][&t - &fx["transactions"][0]];
        const Bytes key = fromHex(w["paymentKey"].get<std::string>());
        const Bytes sig = signExtended(key, body.hash());
        EXPECT_EQ(toHex(sig), t["signature"]);
        EXPECT_EQ(toHex(publicKeyOf(key)), t["vkey"]);

        const Bytes tx = encodeTransaction(body.encode(), {{publicKeyOf(key), sig}}, {}, body.auxiliaryData);
        EXPECT_EQ(toHex(tx), t["transaction"]);
        // The fee is linear in the size of the whole transaction, witness and auxiliary data
        // included. With a = 44 and b = 155381, for example, 300 bytes cost 13200 + 155381 =
        // 168581 lovelace.
        const BigInt fee = parseInteger(t["minFeeA"].get<std::string>()) * tx.size() +
                           parseInteger(t["minFeeB"].get<std::string>());
        EXPECT_EQ(toDecimalString(fee), t["minFee"]);
    }
}

TEST(CardanoTransaction, MemoPiecesNeverExceed64BytesNorSplitACharacter) {
    EXPECT_EQ(splitMemo("hi"), std::vector<std::string>{"hi"});
    EXPECT_EQ(splitMemo(std::string(64, 'a')).size(), 1u);
    EXPECT_EQ(splitMemo(std::string(65, 'a')), (std::vector<std::string>{std::string(64, 'a'), "a"}));
    std::string umlauts;
    for (int i = 0; i < 40; ++i) umlauts += "\xc3\xa4";  // 80 bytes of two-byte characters
    // The leading x shifts the two-byte characters to odd offsets, so one would occupy bytes 63
    // and 64, across the limit. The first piece is therefore x and 31 characters, 63 bytes, and
    // the second holds the other 9, 18 bytes.
    const auto pieces = splitMemo("x" + umlauts);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 63u);  // the 64th byte would start a character
    EXPECT_EQ(pieces[0] + pieces[1], "x" + umlauts);
}

TEST(CardanoCbor, DecodesWhatItWritesAndRefusesJunk) {
    cbor::Writer w;
    // The map's two pairs are 0 to a tagged array and 70000 to a text. 258 and 70000 are too big
    // for the shortest length forms, so the wider ones are exercised as well.
    w.map(2).uint(0).tag(258).array(1).bytes(Bytes(3, 7)).uint(70000).text("ok");
    const auto item = cbor::decode(w.data());
    ASSERT_NE(item.find(0), nullptr);
    // The outer items[0] steps from the tag to its array, the inner one from the array to the byte
    // string.
    EXPECT_EQ(item.find(0)->items[0].items[0].data, Bytes(3, 7));
    EXPECT_EQ(item.find(70000)->data, toBytes("ok"));
    EXPECT_EQ(item.encoded, w.data());
    // In order: no input, an unterminated indefinite string, a complete indefinite array, a string
    // claiming 4294967295 bytes, an array of two holding one item, and a second item after the
    // first. The third is legal CBOR, yet this decoder has to refuse it.
    for (const char* junk : {"", "5f", "9f01ff", "5a ffffffff", "8201", "0000"}) {
        std::string h(junk);
        h.erase(std::remove(h.begin(), h.end(), ' '), h.end());
        EXPECT_THROW(cbor::decode(fromHex(h)), ChainError) << junk;
    }
}

TEST(CardanoPeerFixtures, RecreatedIdentically) {
    auto result = chainlib::test::recreateFixtures(chainlib::test::peersDir() + "/cardano", "make-fixtures.mjs",
                                                   adatest::fixturesDir());
    // Where the generator cannot run, the test is skipped, so a passing suite alone does not prove
    // the fixtures were recreated.
    if (!result.ran) GTEST_SKIP() << result.skipReason;
    EXPECT_TRUE(result.differences.empty()) << "differs: " << ::testing::PrintToString(result.differences);
}
