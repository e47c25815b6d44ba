// Stored texts of the records. The stored text is read by other installs and by the encrypted
// cloud copy, so each record's text is pinned here exactly.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/config_data_struct.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/fiat_currency_struct.h"
#include "backend/schema/structs/memo_digest_struct.h"
#include "backend/schema/structs/merge_contact_result_struct.h"
#include "backend/schema/structs/price_chart_data_struct.h"
#include "backend/schema/structs/qr_struct.h"
#include "backend/schema/structs/send_result_struct.h"
#include "backend/schema/structs/supported_swap_provider_data_struct.h"
#include "backend/schema/structs/swap_fees_struct.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/swap_result_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/transactions_filter_struct.h"
#include "backend/schema/structs/try_swap_response_struct.h"
#include "backend/schema/structs/wallet_struct.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const kTXGolden = R"({"id":"h1","amount":"-0.1","fee":"0.0001","date":"1700000000000","to":"[\"bc1x\"]","from":"[\"bc1q\"]","chain":"Bitcoin"})";
const char *const kACCOUNTGolden = R"({"chain":"Bitcoin","address":"bc1q","balance":"0.5","publicKey":"02ab","transactions":"[\"{\\\"id\\\":\\\"h1\\\",\\\"amount\\\":\\\"-0.1\\\",\\\"fee\\\":\\\"0.0001\\\",\\\"date\\\":\\\"1700000000000\\\",\\\"to\\\":\\\"[\\\\\\\"bc1x\\\\\\\"]\\\",\\\"from\\\":\\\"[\\\\\\\"bc1q\\\\\\\"]\\\",\\\"chain\\\":\\\"Bitcoin\\\"}\"]"})";
const char *const kWALLETGolden = R"({"alias":"Main","accounts":"[\"{\\\"chain\\\":\\\"Ethereum\\\",\\\"address\\\":\\\"0xA\\\",\\\"balance\\\":\\\"1.0\\\"}\"]","createdAt":"1690000000123","keystore":"{\"v\":3}","contacts":"[\"{\\\"addresses\\\":\\\"[\\\\\\\"{\\\\\\\\\\\\\\\"chain\\\\\\\\\\\\\\\":\\\\\\\\\\\\\\\"Ethereum\\\\\\\\\\\\\\\",\\\\\\\\\\\\\\\"address\\\\\\\\\\\\\\\":\\\\\\\\\\\\\\\"0xB\\\\\\\\\\\\\\\"}\\\\\\\"]\\\",\\\"internalId\\\":\\\"c1\\\",\\\"alias\\\":\\\"Bob\\\"}\"]","settings":"{\"defaultFiat\":\"EUR\"}","cloudSynchronized":"false","hasBeenAskedToSync":"true"})";
const char *const kCHAINGolden = R"({"name":"Bitcoin","abbreviation":"BTC","logo":"btc.png","id":"Bitcoin","factoryName":"bitcoin","fiatRate":"65000.5","indexerID":"bitcoin","scannerPrefix":"https://x/tx/","conversion":"100000000.0","defaultQuoteSwapAddress":"bc1d","percent24h":"-1.25","volume24":"1e+21","swapProviders":"[\"{\\\"swapProvider\\\":\\\"Thor\\\",\\\"isAvailable\\\":\\\"true\\\",\\\"conversion\\\":\\\"100000000\\\",\\\"statusCheckKey\\\":\\\"BTC\\\"}\"]","shareUrlId":"bitcoin","isSelected":"true","feeToken":"Bitcoin","marketCap":"0.0","halted":"false","primaryChainColor":"#f7931a"})";
const char *const kCONFIGGolden = R"({"defaultFiat":"TRYY","defaultInputCrypto":"Ethereum","defaultOutputCrypto":"Solana","supportedChains":"[\"{\\\"name\\\":\\\"Dash\\\",\\\"id\\\":\\\"Dash\\\"}\"]"})";
const char *const kFILTERGolden = R"({"tokens":"[\"Bitcoin\",\"USK\"]","categories":"[\"sent\"]","defaultTokens":"true","defaultCategories":"false"})";
const char *const kQUOTEGolden = R"({"memo":"=:ETH.ETH:0xabc","amountOut":"0.25","expiresAt":"1700000600000","inboundAddress":"bc1in","fees":"{\"asset\":\"BTC.BTC\",\"affiliate\":\"0.0\",\"outbound\":\"1500.0\",\"liquidity\":\"12.5\",\"slippageBps\":\"3\",\"totalBps\":\"10\",\"total\":\"1512.5\",\"lpTier\":\"0.3\"}","asset":"BTC.BTC","swapProvider":"Thor"})";
const char *const kMERGEGolden = R"({"mergedContacts":"[]","updateSupabase":"true"})";
const char *const kMEMOGolden = R"({"chain":"ETH","asset":"ETH.ETH","destination":"0xabc","maxSlip":"","affiliate":"","affiliateFee":""})";
const char *const kCONTACTGolden = R"({"addresses":"[\"{\\\"chain\\\":\\\"Ethereum\\\",\\\"address\\\":\\\"0xB\\\"}\"]","internalId":"c1","alias":"Bob"})";
const char *const kSUPPORTEDGolden = R"({"swapProvider":"Maya","statusCheckUrl":"https://status/maya","name":"Maya Protocol"})";
const char *const kFIATGolden = R"({"currencyAbbreviature":"TRY","currencyName":"Turkish Lira","flagCode":"https://flagcdn.com/w80/tr.png","fiatAbbreviatureEnum":"TRYY"})";
const char *const kPRICEGolden = R"({"value":"64000.25","date":"1700000000000"})";
const char *const kADDRESSGolden = R"({"chain":"Cardano","address":"addr1","deleted":"true"})";
const char *const kPROVIDERGolden = R"({"swapProvider":"Thor","isAvailable":"true","conversion":"100000000","statusCheckKey":"BTC"})";
const char *const kFEESGolden = R"({"asset":"BTC.BTC","affiliate":"0.0","outbound":"1500.0","liquidity":"12.5","slippageBps":"3","totalBps":"10","total":"1512.5","lpTier":"0.3"})";
const char *const kSWAPRESULTGolden = R"({"trackerUrl":"https://track/1","txHash":"0xh","inputChain":"Bitcoin","outputChain":"Ethereum"})";
const char *const kTRYSWAPGolden = R"({"chain":"Solana","tokenAmount":"2.5","provider":"Uniswap","amountOut":"1e-7"})";
const char *const kSENDGolden = R"({"error":"Insufficient funds"})";
const char *const kQRGolden = R"({"address":"bc1q","amount":"0.001","chain":"Bitcoin","memo":"tip \"x\"\n"})";

QJsonObject objectOf(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

TransactionStructPtr sampleTransaction()
{
    auto tx = std::make_shared<TransactionStruct>();
    tx->setId(QStringLiteral("h1")).setAmount(-0.1).setFee(0.0001).setDate(at(1700000000000));
    tx->setTo(QStringList{QStringLiteral("bc1x")}).setFrom(QStringList{QStringLiteral("bc1q")}).setChain(Chains::Bitcoin);
    return tx;
}

AccountStructPtr sampleAccount()
{
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1q")).setBalance(0.5).setPublicKey(QStringLiteral("02ab"));
    account->setTransactions(QList<TransactionStructPtr>{sampleTransaction()});
    return account;
}

ContactStructPtr sampleContact()
{
    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Ethereum).setAddress(QStringLiteral("0xB"));
    auto contact = std::make_shared<ContactStruct>();
    contact->setAddresses(QList<ContactAddressStructPtr>{address}).setInternalId(QStringLiteral("c1")).setAlias(QStringLiteral("Bob"));
    return contact;
}

WalletStructPtr sampleWallet()
{
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::Ethereum).setAddress(QStringLiteral("0xA")).setBalance(1.0);
    auto settings = std::make_shared<ConfigDataStruct>();
    settings->setDefaultFiat(Fiats::EUR);
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAlias(QStringLiteral("Main")).setAccounts(QList<AccountStructPtr>{account}).setCreatedAt(at(1690000000123));
    wallet->setKeystore(QStringLiteral("{\"v\":3}")).setContacts(QList<ContactStructPtr>{sampleContact()});
    wallet->setSettings(settings).setCloudSynchronized(false).setHasBeenAskedToSync(true);
    return wallet;
}

SwapProviderDataStructPtr sampleProvider()
{
    auto p = std::make_shared<SwapProviderDataStruct>();
    p->setSwapProvider(SwapProviders::Thor).setIsAvailable(true).setConversion(100000000).setStatusCheckKey(QStringLiteral("BTC"));
    return p;
}

ChainDataStructPtr sampleChain()
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setName(QStringLiteral("Bitcoin")).setAbbreviation(QStringLiteral("BTC")).setLogo(QStringLiteral("btc.png"));
    c->setId(Chains::Bitcoin).setFactoryName(QStringLiteral("bitcoin")).setFiatRate(65000.5);
    c->setIndexerID(QStringLiteral("bitcoin")).setScannerPrefix(QStringLiteral("https://x/tx/")).setConversion(1e8);
    c->setDefaultQuoteSwapAddress(QStringLiteral("bc1d")).setPercent24h(-1.25).setVolume24(1e21);
    c->setSwapProviders(QList<SwapProviderDataStructPtr>{sampleProvider()}).setShareUrlId(QStringLiteral("bitcoin"));
    c->setIsSelected(true).setFeeToken(Chains::Bitcoin).setMarketCap(0.0).setHalted(false);
    c->setPrimaryChainColor(CVColor(0xfff7931a));
    return c;
}

SwapFeesStructPtr sampleFees()
{
    auto f = std::make_shared<SwapFeesStruct>();
    f->setAsset(QStringLiteral("BTC.BTC")).setAffiliate(0.0).setOutbound(1500).setLiquidity(12.5);
    f->setSlippageBps(QStringLiteral("3")).setTotalBps(QStringLiteral("10")).setTotal(1512.5).setLpTier(0.3);
    return f;
}

template <class R>
void expectGolden(const R &record, const char *golden)
{
    EXPECT_EQ(record.serialize(), QString::fromUtf8(golden)) << record.className().toStdString();
}

// Writing the record gives the golden text, and reading the golden text gives an equal record.
template <class R>
void expectRoundTrip(const std::shared_ptr<R> &record, const char *golden)
{
    expectGolden(*record, golden);
    const auto back = R::fromSerializableMap(objectOf(golden));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *record) << record->toString().toStdString();
    EXPECT_EQ(back->hashCode(), record->hashCode());
    EXPECT_EQ(back->serialize(), QString::fromUtf8(golden));
}

TEST(StoredText, RecordsWithReadersRoundTripThroughTheirGoldenText)
{
    expectRoundTrip(sampleTransaction(), kTXGolden);
    expectRoundTrip(sampleAccount(), kACCOUNTGolden);
    expectRoundTrip(sampleContact(), kCONTACTGolden);
    expectRoundTrip(sampleWallet(), kWALLETGolden);
    expectRoundTrip(sampleChain(), kCHAINGolden);
    expectRoundTrip(sampleProvider(), kPROVIDERGolden);

    auto config = std::make_shared<ConfigDataStruct>();
    auto dash = std::make_shared<ChainDataStruct>();
    dash->setName(QStringLiteral("Dash")).setId(Chains::Dash);
    config->setDefaultFiat(Fiats::TRYY).setDefaultInputCrypto(Chains::Ethereum).setDefaultOutputCrypto(Chains::Solana);
    config->setSupportedChains(QList<ChainDataStructPtr>{dash});
    expectRoundTrip(config, kCONFIGGolden);

    auto filter = std::make_shared<TransactionsFilterStruct>();
    filter->setTokens(QList<Chains>{Chains::Bitcoin, Chains::USK}).setCategories(QList<TransactionCategories>{TransactionCategories::sent});
    filter->setDefaultTokens(true).setDefaultCategories(false);
    expectRoundTrip(filter, kFILTERGolden);

    auto fiat = std::make_shared<FiatCurrencyStruct>();
    fiat->setCurrencyAbbreviature(QStringLiteral("TRY")).setCurrencyName(QStringLiteral("Turkish Lira"));
    fiat->setFlagCode(QStringLiteral("https://flagcdn.com/w80/tr.png")).setFiatAbbreviatureEnum(Fiats::TRYY);
    expectRoundTrip(fiat, kFIATGolden);

    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Cardano).setAddress(QStringLiteral("addr1")).setDeleted(true);
    expectRoundTrip(address, kADDRESSGolden);
}

TEST(StoredText, RecordsWithoutReadersWriteTheirGoldenText)
{
    auto quote = std::make_shared<SwapQuoteStruct>();
    quote->setMemo(QStringLiteral("=:ETH.ETH:0xabc")).setAmountOut(0.25).setExpiresAt(at(1700000600000));
    quote->setInboundAddress(QStringLiteral("bc1in")).setFees(sampleFees()).setAsset(QStringLiteral("BTC.BTC"));
    quote->setSwapProvider(SwapProviders::Thor);
    expectGolden(*quote, kQUOTEGolden);
    expectGolden(*sampleFees(), kFEESGolden);

    expectGolden(MergeContactResultStruct(QList<ContactStructPtr>{}, true), kMERGEGolden);
    expectGolden(MemoDigestStruct(QStringLiteral("ETH"), QStringLiteral("ETH.ETH"), QStringLiteral("0xabc"), QString(), QString(),
                                  QString()),
                 kMEMOGolden);

    SupportedSwapProviderDataStruct supported;
    supported.setSwapProvider(SwapProviders::Maya).setStatusCheckUrl(QStringLiteral("https://status/maya"));
    supported.setName(QStringLiteral("Maya Protocol"));
    expectGolden(supported, kSUPPORTEDGolden);

    expectGolden(PriceChartDataStruct(64000.25, 1700000000000), kPRICEGolden);

    SwapResultStruct result;
    result.setTrackerUrl(QStringLiteral("https://track/1")).setTxHash(QStringLiteral("0xh"));
    result.setInputChain(Chains::Bitcoin).setOutputChain(Chains::Ethereum);
    expectGolden(result, kSWAPRESULTGolden);

    TrySwapResponseStruct proposal;
    proposal.setChain(Chains::Solana).setTokenAmount(QStringLiteral("2.5")).setProvider(SwapProviders::Uniswap).setAmountOut(1e-7);
    expectGolden(proposal, kTRYSWAPGolden);

    SendResultStruct send;
    send.setError(QStringLiteral("Insufficient funds"));
    expectGolden(send, kSENDGolden);

    QrStruct qr;
    qr.setAddress(QStringLiteral("bc1q")).setAmount(0.001).setChain(Chains::Bitcoin).setMemo(QStringLiteral("tip \"x\"\n"));
    expectGolden(qr, kQRGolden);
}

} // namespace
