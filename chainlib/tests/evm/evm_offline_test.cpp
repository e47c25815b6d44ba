// EVM encodings, keys and rules checked against ethers fixtures and tables; no node involved.
#include "evm_test_support.h"

#include <chainlib/chains/evm/erc20.h>
#include "chains/evm/eth_error_dictionary.h"
#include <chainlib/chains/evm/ethereum.h>
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"
#include "chains/evm/utils/evm_transaction.h"
#include "chains/evm/utils/rlp.h"

#include <chainlib/encoding.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

// Each call returns its own settings object, so TokenHistoryItems can point makerApiHost at a
// local test server without changing what the other tests see.
ChainSettings offlineSettings() { return evmSettings("", "", ""); }

// Amounts in the fixture are decimal text because wei values can outgrow a JSON number. A bare
// number makes get<std::string> throw, so a change of the fixture's format shows up as a test
// failure.
U256 u(const Json& v) { return parseWholeAmount(v.get<std::string>()); }
// Accepts both spellings, since chain ids and nonces may be written as text or as plain numbers.
// The number branch is limited to 64 bits.
U256 num(const Json& v) { return v.is_string() ? parseWholeAmount(v.get<std::string>()) : U256(v.get<unsigned long long>()); }

}  // namespace

// Follows one phrase through the whole derivation: initMnemonic gives the private key as hex,
// getKeysFromPrivateHex turns that into the public key and address, and each result is compared as
// text, so prefix and letter case count too.
TEST(EvmPeers, KeysAndAddressesMatchEthers) {
  auto eth = buildChain("ethereum", offlineSettings());
  auto bsc = buildChain("binance", offlineSettings());
  const Json fixture = readPeerJson("fixtures.json");
  for (const auto& k : fixture["keys"]) {
    SCOPED_TRACE(k["phrase"].get<std::string>());
    std::string key = eth->initMnemonic(k["phrase"]);
    EXPECT_EQ(key, k["privateKey"]);
    EXPECT_EQ(bsc->initMnemonic(k["phrase"]), key);  // every EVM object derives the same key
    ChainKeys keys = eth->getKeysFromPrivateHex(key);
    EXPECT_EQ(keys.address, k["address"]);
    EXPECT_EQ(keys.publicKey, k["publicKey"]);
    // The key must come back exactly as it was passed in, with no reformatting.
    EXPECT_EQ(keys.privateKey, key);
  }
  // A doubled space inside the phrase is refused, not collapsed into one. Quietly repairing the
  // phrase, or hashing it as it stands, would both fail here.
  EXPECT_THROW(eth->initMnemonic("test test  test test test test test test test test test junk"), Failure);
}

// An address passes in three spellings: all lower case, all upper case, or mixed case that agrees
// with its checksum. The loop derives the spellings from each fixture row, and the list at the end
// covers malformed text.
TEST(EvmPeers, ChecksumsAndAddressRules) {
  auto eth = buildChain("ethereum", offlineSettings());
  const Json fixture = readPeerJson("fixtures.json");
  for (const auto& c : fixture["checksums"]) {
    std::string lower = c["lower"], checksum = c["checksum"];
    SCOPED_TRACE(checksum);
    auto parsed = parseAddress(lower);
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(checksumAddress(*parsed), checksum);
    EXPECT_TRUE(eth->validateAddress(lower));
    EXPECT_TRUE(eth->validateAddress(checksum));
    // Only the forty digits are raised. The prefix has to stay "0x", since "0X" is among the
    // refused spellings below.
    std::string upper = "0x" + lower.substr(2);
    std::transform(upper.begin() + 2, upper.end(), upper.begin() + 2, ::toupper);
    EXPECT_TRUE(eth->validateAddress(upper));
    // Flipping the case of one letter of a checksummed address breaks it.
    auto letter = checksum.find_first_of("abcdefABCDEF", 2);
    // Addresses made of digits alone have no letter to flip. Those whose checksum spelling is all
    // lower or all upper case are left out as well, because single-case text is accepted without a
    // checksum and a flip could land on such a form.
    if (letter != std::string::npos && checksum != lower && checksum != upper) {
      std::string wrong = checksum;
      wrong[letter] = std::islower(wrong[letter]) ? std::toupper(wrong[letter]) : std::tolower(wrong[letter]);
      EXPECT_FALSE(eth->validateAddress(wrong)) << wrong;
    }
  }
  // Each entry breaks one rule: empty text, a bare prefix, a missing prefix, 39 digits, 41 digits,
  // an upper case prefix, the non-hex letter g, and a leading space. The last shows that input is
  // not trimmed.
  for (std::string bad : {"", "0x", "f39Fd6e51aad88F6F4ce6aB8827279cffFb92266", "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb9226",
                          "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb922666", "0Xf39fd6e51aad88f6f4ce6ab8827279cfffb92266",
                          "0xg39fd6e51aad88f6f4ce6ab8827279cfffb92266", " 0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"})
    EXPECT_FALSE(eth->validateAddress(bad)) << bad;
}

// Builds each fixture transaction, signs it with the test wallet's key, and compares raw bytes and
// hash with ethers. A byte comparison works only if the signature is deterministic: a random
// signing nonce would give different bytes on each run.
TEST(EvmPeers, SignedTransactionsAreByteIdentical) {
  SecretBytes key(fromHex(kWalletKey));
  const Json fixture = readPeerJson("fixtures.json");
  for (const auto& c : fixture["transactions"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const Json& t = c["tx"];
    UnsignedTransaction tx;
    // The fixture stores the type as a number, so TxType's enumerators must keep the numeric
    // values used there.
    tx.type = static_cast<TxType>(t["type"].get<int>());
    tx.chainId = num(t["chainId"]);
    tx.nonce = num(t["nonce"]);
    // The fee fields depend on the transaction type, so each is set only when the fixture has it.
    // An absent one keeps the default of UnsignedTransaction.
    if (t.contains("gasPrice")) tx.gasPrice = u(t["gasPrice"]);
    if (t.contains("maxPriorityFeePerGas")) tx.maxPriorityFeePerGas = u(t["maxPriorityFeePerGas"]);
    if (t.contains("maxFeePerGas")) tx.maxFeePerGas = u(t["maxFeePerGas"]);
    tx.gasLimit = u(t["gasLimit"]);
    tx.to = requireAddress(t["to"].get<std::string>());
    tx.value = u(t["value"]);
    tx.data = fromHex(t["data"].get<std::string>());
    Bytes raw = signTransaction(tx, key);
    EXPECT_EQ(toPrefixedHex(raw), c["signed"]);
    // The hash is taken over the signed bytes, so it can match only when the signature matches as
    // well.
    EXPECT_EQ(transactionHash(raw), c["hash"]);
    // Read back from ethers' bytes, the fields are the ones signed.
    const UnsignedTransaction read = decodeSigned(fromHex(c["signed"].get<std::string>()));
    EXPECT_EQ(read.type, tx.type);
    EXPECT_EQ(read.chainId, tx.chainId);
    EXPECT_EQ(read.nonce, tx.nonce);
    // All three fee fields are compared whatever the type. For those a type does not carry,
    // decodeSigned must leave the same default that the untouched tx holds.
    EXPECT_EQ(read.gasPrice, tx.gasPrice);
    EXPECT_EQ(read.maxPriorityFeePerGas, tx.maxPriorityFeePerGas);
    EXPECT_EQ(read.maxFeePerGas, tx.maxFeePerGas);
    EXPECT_EQ(read.gasLimit, tx.gasLimit);
    EXPECT_EQ(read.to, tx.to);
    EXPECT_EQ(read.value, tx.value);
    EXPECT_EQ(read.data, tx.data);
  }
  // Bytes that are no signed transaction of these kinds are refused, never read as fees.
  const std::string good = fixture["transactions"][0]["signed"].get<std::string>().substr(2);
  // The bad inputs are: nothing at all, the first byte replaced by 03, the last byte cut off, one
  // extra byte at the end, an empty list, and a list header announcing 0xffff = 65535 bytes with
  // none following. Cutting two characters removes one byte, as the text is hex.
  for (const std::string bad : {std::string(""), std::string("03") + good.substr(2), good.substr(0, good.size() - 2),
                                good + "00", std::string("c0"), std::string("f9ffff")}) {
    SCOPED_TRACE(bad.substr(0, 16));
    EXPECT_THROW(decodeSigned(fromHex(bad)), ChainError);
  }
}

// Each fixture row names a contract call and its arguments as text. The chain of branches picks
// the matching encoder, and an unknown kind fails the test, so a new fixture row cannot pass
// without being checked.
TEST(EvmPeers, CallDataMatchesEthers) {
  const Json fixture = readPeerJson("fixtures.json");
  for (const auto& c : fixture["calls"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::string kind = c["kind"];
    std::vector<std::string> a = c["args"];
    // The helpers read the argument at a given position, so the indexes in the branches below must
    // follow the argument order of the fixture.
    auto addr = [&](std::size_t i) { return requireAddress(a[i]); };
    auto big = [&](std::size_t i) { return parseWholeAmount(a[i]); };
    Bytes data;
    // The third argument is the memo, passed on as plain text and not parsed as a number.
    if (kind == "transfer") data = evm::abi::transfer(addr(0), big(1), a[2]);
    else if (kind == "approve") data = evm::abi::approve(addr(0), big(1));
    else if (kind == "allowance") data = evm::abi::allowance(addr(0), addr(1));
    else if (kind == "balanceOf") data = evm::abi::balanceOf(addr(0));
    else if (kind == "depositWithExpiry") data = evm::abi::depositWithExpiry(addr(0), addr(1), big(2), a[3], big(4));
    else if (kind == "exactInputSingle")
      data = evm::abi::exactInputSingle({addr(0), addr(1), static_cast<std::uint32_t>(std::stoul(a[2])), addr(3), big(4),
                                    big(5), big(6), big(7)});
    else if (kind == "quoteExactInputSingle")
      data = evm::abi::quoteExactInputSingle(addr(0), addr(1), static_cast<std::uint32_t>(std::stoul(a[2])), big(3), big(4));
    else FAIL() << kind;
    EXPECT_EQ(toPrefixedHex(data), c["data"]);
  }
  // Types narrower than a word refuse values that do not fit them.
  EXPECT_THROW(evm::abi::exactInputSingle({.fee = 1u << 24}), ChainError);
  // 2^160 is the first value that no longer fits 160 bits, just as 1u << 24 = 16777216 above is
  // one past the largest 24-bit fee. Cutting off the high bits would turn both into zero, so a
  // refusal is needed.
  EXPECT_THROW(evm::abi::quoteExactInputSingle({}, {}, 3000, 1, U256(1) << 160), ChainError);
}

TEST(EvmRlp, KnownVectors) {
  struct Case { Bytes encoded; std::string hex; };
  // This text is 56 bytes long, the shortest length that needs RLP's long form. The prefix is then
  // b8 (b7 plus one length byte) followed by 38, which is 56 in hex.
  Bytes longText = toBytes("Lorem ipsum dolor sit amet, consectetur adipisicing elit");
  // Short strings start with 0x80 plus their length and short lists with 0xc0 plus their payload
  // size: "dog" gives 83, and the list of "cat" and "dog" gives c8 for 4 + 4 bytes. Integers drop
  // leading zeros, so 0 becomes the empty string 80, while the single byte 00 stands for itself.
  // 127 fits in one byte, but 128 needs a prefix and becomes 8180.
  std::vector<Case> cases = {
      {rlp::encodeBytes(toBytes("dog")), "83646f67"},
      {rlp::encodeList({rlp::encodeBytes(toBytes("cat")), rlp::encodeBytes(toBytes("dog"))}), "c88363617483646f67"},
      {rlp::encodeBytes(Bytes{}), "80"},
      {rlp::encodeList({}), "c0"},
      {rlp::encodeUint(0), "80"},
      {rlp::encodeUint(15), "0f"},
      {rlp::encodeUint(127), "7f"},
      {rlp::encodeUint(128), "8180"},
      {rlp::encodeUint(1024), "820400"},
      {rlp::encodeBytes(Bytes{0x00}), "00"},
      {rlp::encodeBytes(longText), "b838" + toHex(longText)},
      {rlp::encodeList({rlp::encodeList({}), rlp::encodeList({rlp::encodeList({})})}), "c3c0c1c0"},
  };
  for (const auto& c : cases) EXPECT_EQ(toHex(c.encoded), c.hex);
}

// parseTruncatedAmount accepts fractions and exponents and cuts off what remains below one base
// unit, whereas parseWholeAmount takes plain digits only. The two are tested side by side because
// callers must not swap them.
TEST(EvmAmounts, TokenAmountsAreExactAndTruncated) {
  struct Case { std::string text; std::string expected; };  // "" = refused
  // The exponent is applied before the cut: 1.5e3 is 1500, and a 29-digit number with e-10 keeps
  // its first 19 digits. 0.0001 is accepted and becomes 0, yet -0.5 is refused although it would
  // also cut to zero. The two longest rows are 2^256 - 1, the largest value that fits, and 2^256,
  // which is refused and not wrapped to 0.
  std::vector<Case> cases = {
      {"1500", "1500"},
      {"1.5e3", "1500"},
      {"1.5E3", "1500"},
      {"1500.9", "1500"},
      {"0.0001", "0"},
      {"9007199254740993", "9007199254740993"},  // 2^53 + 1 stays exact
      {"115792089237316195423570985008687907853269984665640564039457584007913129639935",
       "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
      {"115792089237316195423570985008687907853269984665640564039457584007913129639936", ""},
      {"12345678901234567890123456789e-10", "1234567890123456789"},
      {"-1", ""}, {"-0.5", ""}, {"+1", ""}, {"", ""}, {"abc", ""}, {"1e", ""}, {"1.2.3", ""}, {" 1", ""},
      {"1e999999999", ""}, {"NaN", ""}, {"Infinity", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.expected.empty()) {
      EXPECT_THROW(parseTruncatedAmount(c.text), ChainError);
    } else {
      EXPECT_EQ(toDecimalString(BigInt(parseTruncatedAmount(c.text))), c.expected);
    }
  }
  // 10^21 is beyond 64 bits, so this fails if the value passes through a native integer on the
  // way.
  EXPECT_EQ(toDecimalString(BigInt(parseWholeAmount("1000000000000000000000"))), "1000000000000000000000");
  // "1.0" and "1e3" are whole in value but are refused for their form, as are hex text and a
  // trailing space.
  for (std::string bad : {"1.0", "1e3", "+1", "-1", "", "0x10", "1 "}) EXPECT_THROW(parseWholeAmount(bad), ChainError) << bad;
}

// The known refusals as the nodes write them (geth, anvil, Besu, Nethermind, public providers
// passing geth's words on), each in three letter cases; every entry of the list has a row.
TEST(EvmErrors, KnownRefusalsAreReadInEveryNodesWordsAndLetterCase) {
  ETHErrorDictionary d;
  // The rows below hold pointers into this list and match is compared by address, so d has to
  // outlive them and the reference must not be replaced by a copy.
  const auto& e = d.entries();
  // Stops the test before the rows index up to e[15]. Adding an entry to the dictionary means
  // changing this count and giving the entry a row.
  ASSERT_EQ(e.size(), 16u);
  // Rows name their entry by position, so moving entries in the dictionary changes what these
  // indexes mean. The order matters in the dictionary as well, since one text can contain the
  // phrases of two entries.
  const std::vector<std::pair<std::string, const EvmRefusal*>> rows = {
      {"intrinsic gas too low: have 21000, want 21064", &e[0]},
      {"Intrinsic gas exceeds gas limit", &e[0]},
      {"Out of gas: gas required exceeds allowance: 21000", &e[1]},
      {"Gas price below configured minimum gas price", &e[2]},
      {"max fee per gas less than block base fee: address 0xf39F, maxFeePerGas: 1, baseFee: 7", &e[2]},
      {"fee cap less than block base fee", &e[2]},
      {"nonce too low: address 0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266, tx: 0 state: 3", &e[3]},
      {"OldNonce, Current nonce: 5, nonce of rejected tx: 3", &e[3]},
      {"nonce too high: address 0xf39F, tx: 9 state: 3", &e[4]},
      {"NonceGap, Future nonce. Expected nonce: 62", &e[4]},
      {"ReplacementNotAllowed", &e[5]},
      // The later "transaction underpriced" wins, as the table's order says.
      {"replacement transaction underpriced", &e[7]},
      {"Insufficient funds for gas * price + value", &e[6]},
      {"insufficient funds for gas * price + value: address 0xf39F have 0 want 1000", &e[6]},
      {"InsufficientFunds, Account balance: 3020000000000000000, cumulative cost: 5809177184380485770", &e[6]},
      {"Upfront cost exceeds account balance", &e[6]},
      {"transaction underpriced: tip needed 1, tip permitted 0", &e[7]},
      {"FeeTooLow, MaxFeePerGas too low", &e[7]},
      {"exceeds block gas limit", &e[8]},
      {"gas limit reached", &e[8]},
      {"execution reverted: Pausable: paused", &e[9]},
      {"invalid sender", &e[10]},
      {"Invalid signature", &e[10]},
      {"invalid chain id for signer: have 1 want 42161", &e[11]},
      {"only replay-protected (EIP-155) transactions allowed over RPC", &e[11]},
      {"tx fee (1.20 ether) exceeds the configured cap (1.00 ether)", &e[12]},
      {"Transaction fee cap exceeded", &e[12]},
      {"max priority fee per gas higher than max fee per gas", &e[13]},
      {"tip higher than fee cap", &e[13]},
      {"txpool is full", &e[14]},
      {"transaction type not supported", &e[15]},
      {"oversized data", &e[15]},
  };
  const auto upper = [](std::string t) {
    // The inner cast is needed because toupper is undefined for a negative char other than EOF;
    // the outer one turns the int result back into a char.
    for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  const auto lower = [](std::string t) {
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  for (const auto& [text, entry] : rows) {
    for (const std::string& variant : {text, lower(text), upper(text)}) {
      SCOPED_TRACE(variant);
      // The refusal is wrapped in the text of an RPC failure, so match has to find the phrase
      // inside a longer message. Comparing the whole text would fail for each row.
      const std::string rpcText = "RPCError: got code -32000 with msg \"" + variant + "\".";
      EXPECT_EQ(d.match(rpcText), entry);
      EXPECT_EQ(d.getErrorDescription(rpcText), entry->description);
    }
  }
  // The reverse check: the loop above proves that each row finds its entry, and this one that no
  // entry is left without a row.
  for (const auto& entry : e) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.second == &entry; }))
        << "no row for " << entry.description;
  }
  EXPECT_TRUE(e[3].nonceUsed);
  // Together with the line above, this pins nonceUsed to the "nonce too low" entry alone. Setting
  // it on "nonce too high" would be wrong, since there the nonce has not been spent yet.
  EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const EvmRefusal& r) { return r.nonceUsed; }), 1);

  // Answers that say nothing of whether the transaction was taken.
  for (const std::string text : {"Internal error", "upstream request timeout", "header not found", "already known",
                                 "AlreadyKnown", "Known transaction", "request rate limited", "boom", ""}) {
    // The "already known" wordings give no match here on purpose: they are not refusals, and
    // alreadyHeld recognises them in the next test.
    EXPECT_EQ(d.match(text), nullptr) << text;
    // Unmatched text is kept in full behind the prefix, so the node's own words still reach the
    // caller.
    EXPECT_EQ(d.getErrorDescription(text), "Unknown error: " + text);
  }
}

// The words by which the nodes say they hold a transaction already, as geth, Nethermind, Besu,
// OpenEthereum and anvil write them, in three letter cases; a phrase inside another word says
// nothing ("unknown transaction type" is a refusal of another kind).
TEST(EvmErrors, AlreadyHeldPhrasesAreReadInEveryNodesWordsAndLetterCase) {
  // The false rows matter as much as the true ones: "unknown transaction type" contains "known
  // transaction", so a plain substring search would report it as held. An underscore does count as
  // a word boundary, as TRANSACTION_ALREADY_KNOWN shows.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"already known", true},
      {"AlreadyKnown", true},
      {"Known transaction", true},
      {"known transaction: 0x3f2c", true},
      {"TRANSACTION_ALREADY_KNOWN", true},
      {"transaction already imported", true},
      {"Transaction with the same hash was already imported.", true},
      {"tx already in mempool", true},
      {"unknown transaction type", false},
      {"nonce too low", false},
      {"replacement transaction underpriced", false},
      {"Internal error", false},
      {"", false},
  };
  for (const auto& [text, held] : rows) {
    std::string lower = text, upper = text;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& variant : {text, lower, upper}) {
      SCOPED_TRACE(variant);
      EXPECT_EQ(ETHErrorDictionary::alreadyHeld(variant), held);
    }
  }
}

// Builds each object by name and checks that its chain id, transaction type and history path
// agree. A chain id from one network with the type of another would yield transactions signed for
// the wrong rules.
TEST(EvmChainTable, FactoryBuildsEveryEvmObjectOnItsNetwork) {
  struct Case {
    std::string name;
    U256 chainId;
    TxType type;
    // An empty optional means the object has no history path; getTransactions then throws, as the
    // last line of TokenHistoryItems checks for usdc.
    std::optional<std::string> history;
    bool token;
  };
  // Tokens repeat the chain id and type of the network they live on: usdt matches ethereum, and
  // pelko_bsc matches binance. The history path does not follow the network, since arbitrum has
  // one while usdc and pelko on the same chain id have none.
  std::vector<Case> cases = {
      {"ethereum", 1, TxType::eip1559, "/account/txs/ethereum/", false},
      {"arbitrum_eth", 42161, TxType::eip2930, "/account/txs/arbitrum/", false},
      {"binance", 56, TxType::legacy, "/account/txs/binance/", false},
      {"arbitrum", 42161, TxType::eip2930, "/account/txs/arbitrum/", true},
      {"usdc", 42161, TxType::eip2930, std::nullopt, true},
      {"pelko", 42161, TxType::eip2930, std::nullopt, true},
      {"pelko_bsc", 56, TxType::legacy, std::nullopt, true},
      {"usdt", 1, TxType::eip1559, "/account/txs/ethereum/", true},
  };
  auto settings = offlineSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chain = buildChain<Ethereum>(c.name, settings);
    EXPECT_EQ(chain->networkSpecs().chainId, c.chainId);
    EXPECT_EQ(chain->networkSpecs().transactionType, c.type);
    EXPECT_EQ(chain->apiParams.historyPath, c.history);
    // Tokens derive from Ethereum too, so the cast is what tells a token from a native coin.
    EXPECT_EQ(dynamic_cast<ERC20*>(chain.get()) != nullptr, c.token);
  }
  // The temporary smart pointer lives until the end of the full expression, so the raw pointer
  // from get() is still valid when it is compared.
  EXPECT_NE(dynamic_cast<ArbitrumETH*>(buildChain("arbitrum_eth", settings).get()), nullptr);
  EXPECT_NE(dynamic_cast<BinanceSmartChain*>(buildChain("binance", settings).get()), nullptr);
  EXPECT_NE(dynamic_cast<USDT*>(buildChain("usdt", settings).get()), nullptr);
  EXPECT_EQ(buildChain<ERC20>("usdc", settings)->getAssetAddressInChain(), "0xaf88d065e77c8cC2239327C5EDb3A432268e5831");
  EXPECT_EQ(buildChain<ERC20>("pelko", settings)->getAssetAddressInChain(), "0x1000000000000000000000000000000000000001");
  // usdt has an enumerator but no entry in this map, although buildChain finds it by name. Code
  // that walks evmFactories will therefore not meet it.
  EXPECT_EQ(evmFactories().count(EvmChains::usdt), 0u);
  EXPECT_EQ(evmFactories().at(EvmChains::arb_eth), "arbitrum_eth");
  EXPECT_EQ(toString(EvmChains::pelko_bsc), "EvmChains.pelko_bsc");
  // Without an endpoint nothing is sent and the failure says why.
  EXPECT_NE(errorOf([&] { buildChain("ethereum", settings)->getBalance(kWallet); }).find("No JSON-RPC endpoint"),
            std::string::npos);
}

// For a native coin the memo travels as the transaction's data and the amount as its value. The
// second half checks the exact error texts for a bad recipient, amount and key.
TEST(EvmBuild, NativeTransferCarriesTheMemo) {
  auto eth = buildChain<Ethereum>("ethereum", offlineSettings());
  SecretBytes key = eth->getPrivateKeyFromHex(kWalletKey);
  auto call = eth->buildTransactionParameters(key, kRecipient, "5", TransactionTypes::regular);
  // No options are passed, so this is the default memo.
  EXPECT_EQ(toString(call.data), "PELKOPAY");
  EXPECT_EQ(checksumAddress(*call.from), kWallet);
  EXPECT_EQ(call.value, 5);
  // The approval type makes no difference to a native coin: the data is still just the memo, here
  // overridden by the caller.
  EXPECT_EQ(toString(eth->buildTransactionParameters(key, kRecipient, "5", TransactionTypes::approval, {.memo = "x"}).data), "x");
  EXPECT_EQ(errorOf([&] { eth->buildTransactionParameters(key, "0x123", "5", TransactionTypes::regular); }),
            "invalid ethereum address");
  // Native amounts must be whole, so "1.5" is refused. Tokens use the truncating reading instead,
  // as TokenCallKinds shows with "1.5e3".
  EXPECT_EQ(errorOf([&] { eth->buildTransactionParameters(key, kRecipient, "1.5", TransactionTypes::regular); }),
            "The amount must be a whole number of base units above zero");
  EXPECT_EQ(errorOf([&] { eth->getBalance("0x123"); }), "invalid ethereum address");
  EXPECT_EQ(errorOf([&] { eth->getPrivateKeyFromHex("00"); }), "Invalid private key");
  EXPECT_EQ(errorOf([&] { eth->getPrivateKeyFromHex(std::string(64, '0')); }), "Invalid private key");
}

// Goes through the call kinds of one token object in order. The order matters because router()
// changes the object: the approval and the deposit are built before the switch to uniswap, the
// swap and the quote after it.
TEST(EvmBuild, TokenCallKinds) {
  auto settings = offlineSettings();
  auto usdt = buildChain<ERC20>("usdt", settings);
  SecretBytes key = usdt->getPrivateKeyFromHex(kWalletKey);
  const Address token = requireAddress("0xdAC17F958D2ee523a2206206994597C13D831ec7");
  const Address depositRouter = requireAddress("0xe3985E6b61b814F7Cdb188766562ba71b446B46d");
  const Address wallet = requireAddress(kWallet), recipient = requireAddress(kRecipient);
  const std::string arb = "0x912CE59144191C1204E64559FE8253a0e49E6548";
  // Taken once before the calls are built; the five-second tolerance below covers the time that
  // passes until they read the clock themselves.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

  auto transfer = usdt->buildTransactionParameters(key, kRecipient, "1.5e3", TransactionTypes::regular, {.memo = "abc"});
  EXPECT_EQ(transfer.to, token);
  EXPECT_EQ(transfer.from, wallet);
  // The transaction goes to the token contract and moves no native coin; the token amount and the
  // real recipient are inside the data.
  EXPECT_EQ(transfer.value, 0);
  // The memo's raw bytes follow the encoded arguments without padding or a length. "1.5e3" arrives
  // as 1500.
  EXPECT_EQ(transfer.data, [&] { Bytes d = evm::abi::transfer(recipient, 1500); d.insert(d.end(), {'a', 'b', 'c'}); return d; }());
  // 68 is the 4-byte selector plus two 32-byte words, so without a memo nothing is appended, not
  // even the default one a native transfer carries.
  EXPECT_EQ(usdt->buildTransactionParameters(key, kRecipient, "7", TransactionTypes::regular).data.size(), 68u);

  auto approval = usdt->buildTransactionParameters(key, kRecipient, "1000", TransactionTypes::approval, {.memo = "abc"});
  EXPECT_EQ(approval.to, token);
  EXPECT_EQ(approval.data, evm::abi::approve(depositRouter, 1000));  // exactly the amount, no memo

  auto deposit = usdt->buildTransactionParameters(key, kRecipient, "1000", TransactionTypes::depositWithExpiry,
                                                  {.memo = "=:ETH.ETH:" + kWallet});
  EXPECT_EQ(deposit.to, depositRouter);
  ASSERT_EQ(deposit.data.size(), 4u + 32 * 8);  // five heads, the memo's length and its two words
  // Skips the selector and four heads, 4 + 4 * 32 = 132 bytes, to read the fifth head, the
  // expiration.
  U256 expiration = fromWord(ByteView(deposit.data).subspan(4 + 4 * 32, 32));
  EXPECT_NEAR(static_cast<double>(expiration), now + 3600, 5);
  // The expiration just read is fed into the expected encoding, so the remaining bytes can be
  // compared exactly whatever the clock said.
  EXPECT_EQ(deposit.data, evm::abi::depositWithExpiry(recipient, token, 1000, "=:ETH.ETH:" + kWallet, expiration));

  // The choice stays on the object and applies to the calls built after it.
  usdt->router(SwapRouter::uniswap);
  auto swap = usdt->buildTransactionParameters(key, kRecipient, "2000", TransactionTypes::exactInputSingle,
                                               {.toAssetAddress = arb});
  EXPECT_EQ(swap.to, requireAddress("0xE592427A0AEce92De3Edee1F18E0157C05861564"));
  EXPECT_EQ(swap.from, wallet);
  // The deadline is the fifth word of the swap's parameters, so the offset is the same as for the
  // deposit. It lies 900 seconds ahead, against 3600 for a deposit.
  U256 deadline = fromWord(ByteView(swap.data).subspan(4 + 4 * 32, 32));
  EXPECT_NEAR(static_cast<double>(deadline), now + 900, 5);
  EXPECT_EQ(swap.data, evm::abi::exactInputSingle({token, requireAddress(arb), 3000, recipient, deadline, 2000, 0, 0}));

  auto quote = usdt->buildTransactionParameters(key, kRecipient, "2000", TransactionTypes::quoteExactInputSingle,
                                                {.toAssetAddress = arb});
  EXPECT_EQ(quote.from, recipient);  // the quote names the recipient as the caller
  EXPECT_EQ(quote.to, requireAddress("0xb27308f9F90D607463bb33eA1BeBb41C27CE5AB6"));
  EXPECT_EQ(quote.data, evm::abi::quoteExactInputSingle(token, requireAddress(arb), 3000, 2000, 0));

  EXPECT_EQ(errorOf([&] { usdt->buildTransactionParameters(key, kRecipient, "1", TransactionTypes::deposit); }),
            "Unknown transaction type");
  EXPECT_EQ(errorOf([&] { usdt->buildTransactionParameters(key, kRecipient, "1", TransactionTypes::exactInputSingle); }),
            "invalid ethereum address");  // no toAssetAddress
  EXPECT_EQ(errorOf([&] { usdt->buildTransactionParameters(key, "nope", "1", TransactionTypes::approval); }),
            "invalid ethereum address");
  // The quote type is turned down with its own message, although buildTransactionParameters
  // accepts it above. Sending it would spend gas on a call that is only meant to be read.
  EXPECT_EQ(errorOf([&] { usdt->makeTransation(kWalletKey, kRecipient, "1", {.type = TransactionTypes::quoteExactInputSingle}); }),
            "A quote is read with a call and is never sent as a transaction");

  // PELKO on BNB Smart Chain has no router at all.
  auto pelkoBsc = buildChain<ERC20>("pelko_bsc", settings);
  EXPECT_EQ(errorOf([&] { pelkoBsc->buildTransactionParameters(key, kRecipient, "1", TransactionTypes::approval); }),
            "invalid ethereum address");
  // USDC deposits go to the Arbitrum router; ARB's own router is that one too.
  auto usdc = buildChain<ERC20>("usdc", settings);
  EXPECT_EQ(usdc->routerAddress(), "0x700e97ef07219440487840dc472e7120a7ff11f4");
  usdc->router(SwapRouter::uniswap);
  EXPECT_EQ(usdc->routerAddress(), "0xE592427A0AEce92De3Edee1F18E0157C05861564");
  // Switching back restores the deposit router, so choosing uniswap does not overwrite the token's
  // own address.
  usdc->router(SwapRouter::maya);
  EXPECT_EQ(usdc->routerAddress(), "0x700e97ef07219440487840dc472e7120a7ff11f4");
}

TEST(EvmHistory, TokenHistoryItems) {
  auto usdt = buildChain<ERC20>("usdt", offlineSettings());
  // An approval yields an empty result and not an error, which lets callers tell an item to drop
  // from one that cannot be read.
  EXPECT_FALSE(usdt->parseApiToTxDetails(Json{{"method", "approve"}, {"hash", "0x1"}}));
  // The amount has 24 digits, more than a 64-bit integer holds, so the exact parser is needed; an
  // ordinary one could round it to a double.
  auto d = usdt->parseApiToTxDetails(parseJsonExact(
      R"({"hash":"0xab","amount":123456789012345678901234,"date":0,"to_address":"0xto","from_address":"0xfrom","gas":"21000","gas_price":"1000000000000"})"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->hash, "0xab");
  EXPECT_EQ(d->amount, BigInt("123456789012345678901234"));
  // The fee is gas times gas_price: 21000 * 10^12 = 21000000000000000.
  EXPECT_EQ(d->fee, BigInt("21000000000000000"));
  EXPECT_EQ(d->toAddress, "0xto");
  EXPECT_EQ(d->fromAddress, "0xfrom");
  // A date of 0 is a real value, the epoch, and differs from a missing date, which leaves the
  // field empty as in the next item.
  EXPECT_EQ(d->date, std::chrono::system_clock::time_point{});
  auto noGas = usdt->parseApiToTxDetails(Json{{"hash", "0x2"}, {"amount", 5}});
  ASSERT_TRUE(noGas);
  EXPECT_FALSE(noGas->fee);
  EXPECT_FALSE(noGas->date);
  // Gas without its price is an error, whereas leaving out both, as above, simply gives no fee.
  EXPECT_THROW(usdt->parseApiToTxDetails(Json{{"gas", "1"}}), ChainError);        // gas without gas_price
  EXPECT_THROW(usdt->parseApiToTxDetails(Json{{"amount", "5"}}), ChainError);     // amount as a text
  EXPECT_THROW(usdt->parseApiToTxDetails(Json{{"hash", 5}}), ChainError);

  // Through the maker API: approvals are dropped and an unreadable item is skipped.
  HttpDouble api;
  // Of the three items the first is dropped as an approval and the third is skipped because its
  // gas has no price. Only 0x2 remains, with a fee of 2 * 3 = 6, so one bad item does not lose the
  // rest of the list.
  api.reply("GET", "/api/v1/account/txs/ethereum/" + kWallet,
            Reply{200, R"([{"method":"approve","hash":"0x1"},{"hash":"0x2","amount":7,"gas":"2","gas_price":"3"},{"hash":"0x3","gas":"2"}])"});
  auto settings = offlineSettings();
  // The host has to be set before buildChain is given these settings.
  settings.makerApiHost = api.url();
  auto chain = buildChain<ERC20>("usdt", settings);
  chain->setPelkoApiToken("token");
  auto entries = chain->getTransactions(kWallet);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].hash, "0x2");
  EXPECT_EQ(entries[0].fee, 6);
  EXPECT_THROW(buildChain("usdc", settings)->getTransactions(kWallet), ChainException);  // no history path
}
