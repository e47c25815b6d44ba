#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/config_data_struct.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/merge_contact_result_struct.h"
#include "backend/schema/structs/price_chart_data_struct.h"
#include "backend/schema/structs/qr_struct.h"
#include "backend/schema/structs/send_result_struct.h"
#include "backend/schema/structs/swap_fees_struct.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "backend/schema/structs/swap_quote_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/transactions_filter_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "backend/schema/util/fiat_currencies.h"
#include "corvane/values/json_text.h"
#include "../../log_capture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QJsonObject obj(const char *json)
{
    const auto doc = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(doc.isObject()) << json;
    return doc.object();
}

// The stored text of a list of records, as the records write it.
template <class R>
QString listText(const QList<std::shared_ptr<R>> &records)
{
    QList<QString> texts;
    for (const auto &r : records)
        texts << r->serialize();
    return cv::json::writeStringArray(texts);
}

TEST(Records, EmptyRecordsStoreAsEmptyObjectAndReadBackEqual)
{
    EXPECT_EQ(WalletStruct().serialize(), QStringLiteral("{}"));
    EXPECT_EQ(*WalletStruct::fromSerializableMap({}), WalletStruct());
    EXPECT_EQ(ChainDataStruct().serialize(), QStringLiteral("{}"));
    EXPECT_EQ(*ChainDataStruct::fromSerializableMap({}), ChainDataStruct());
    EXPECT_EQ(TransactionsFilterStruct().serialize(), QStringLiteral("{}"));
    EXPECT_EQ(SwapQuoteStruct().serialize(), QStringLiteral("{}"));
}

TEST(Records, DefaultsWhenUnset)
{
    const WalletStruct wallet;
    EXPECT_EQ(wallet.alias(), QString());
    EXPECT_TRUE(wallet.accounts().isEmpty());
    EXPECT_FALSE(wallet.createdAt().has_value());
    EXPECT_TRUE(wallet.cloudSynchronized());
    EXPECT_TRUE(wallet.syncContacts());
    EXPECT_TRUE(wallet.syncConfigs());
    EXPECT_FALSE(wallet.hasBeenAskedToSync());

    const ConfigDataStruct settings;
    EXPECT_EQ(settings.defaultFiat(), Fiats::USD);
    EXPECT_EQ(settings.defaultInputCrypto(), Chains::Bitcoin);
    EXPECT_EQ(settings.defaultOutputCrypto(), Chains::Bitcoin);

    const ChainDataStruct chain;
    EXPECT_TRUE(chain.isSelected());
    EXPECT_FALSE(chain.halted());
    EXPECT_FALSE(chain.id().has_value());
    EXPECT_FALSE(chain.primaryChainColor().has_value());
    EXPECT_EQ(chain.conversion(), 0.0);

    const SwapQuoteStruct quote = [] {
        SwapQuoteStruct q;
        q.setErrorMsg(QStringLiteral("Connection timeout"));
        return q;
    }();
    EXPECT_EQ(quote.amountOut(), 0.0);
    EXPECT_EQ(quote.fees()->lpTier(), 0.03);
    EXPECT_FALSE(quote.swapProvider().has_value());
    EXPECT_EQ(quote.serialize(), QStringLiteral("{\"errorMsg\":\"Connection timeout\"}"));
}

TEST(Records, WalletFlagsReadTrueOnlyForTrue)
{
    EXPECT_FALSE(WalletStruct::fromSerializableMap(obj(R"({"cloudSynchronized":"false"})"))->cloudSynchronized());
    EXPECT_TRUE(WalletStruct::fromSerializableMap(obj(R"({})"))->cloudSynchronized());
    EXPECT_FALSE(WalletStruct::fromSerializableMap(obj(R"({"cloudSynchronized":"no"})"))->cloudSynchronized());
    EXPECT_TRUE(WalletStruct::fromSerializableMap(obj(R"({"syncContacts":"true"})"))->syncContacts());
}

TEST(Records, NestedRecordReadsFromTextOrObject)
{
    const auto fromText = WalletStruct::fromSerializableMap(obj(R"({"settings":"{\"defaultFiat\":\"EUR\"}"})"));
    const auto fromObject = WalletStruct::fromSerializableMap(obj(R"({"settings":{"defaultFiat":"EUR"}})"));
    EXPECT_EQ(fromText->settings()->defaultFiat(), Fiats::EUR);
    EXPECT_EQ(*fromText, *fromObject);

    LogCapture log;
    const auto garbled = WalletStruct::fromSerializableMap(obj(R"({"settings":"{not json","alias":"x"})"));
    EXPECT_FALSE(garbled->hasSettings());
    EXPECT_EQ(garbled->alias(), QStringLiteral("x"));
    EXPECT_FALSE(log.lines().isEmpty());
}

TEST(Records, WrongValueTypesFailTheRead)
{
    EXPECT_THROW(TransactionStruct::fromSerializableMap(obj(R"({"to":["a"]})")), StructReadError);
    // A wallet's own name and settings are the user's data: kept as stored and named, never a
    // failed read.
    EXPECT_EQ(WalletStruct::fromSerializableMap(obj(R"({"alias":5})"))->unreadableParts(), QStringList{"the name"});
    EXPECT_EQ(WalletStruct::fromSerializableMap(obj(R"({"settings":5})"))->unreadableParts(), QStringList{"the settings"});
    // Accounts that are not a list stop the wallet.
    EXPECT_THROW(WalletStruct::fromSerializableMap(obj(R"({"accounts":{"a":1}})")), StructReadError);
    EXPECT_THROW(WalletStruct::fromSerializableMap(obj(R"({"accounts":"{}"})")), StructReadError);
    EXPECT_THROW(WalletStruct::fromSerializableMap(obj(R"({"accounts":"not json"})")), StructReadError);
}

TEST(Records, OneUnreadableListElementFailsTheWholeRead)
{
    const QString good = TransactionStruct().setId(QStringLiteral("ok")).serialize();
    const struct
    {
        const char *what;
        QJsonValue badElement;
    } cases[] = {
        {"text that is not JSON", QStringLiteral("{broken")},
        {"text that is not an object", QStringLiteral("[1]")},
        {"JSON null element", QJsonValue(QJsonValue::Null)},
        {"number element", QJsonValue(3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonArray elements{good, c.badElement};
        const QJsonObject asArray{{QStringLiteral("transactions"), elements}};
        EXPECT_THROW(AccountStruct::fromSerializableMap(asArray), StructReadError);
        const QJsonObject asText{{QStringLiteral("transactions"), cv::json::write(elements)}};
        EXPECT_THROW(AccountStruct::fromSerializableMap(asText), StructReadError);
    }
    // The wallet around the account fails with it.
    const QString badAccount = QStringLiteral("{\"transactions\":\"[\\\"{broken\\\"]\"}");
    const QJsonObject wallet{{QStringLiteral("accounts"), cv::json::writeStringArray({badAccount})}};
    LogCapture quiet;
    EXPECT_THROW(WalletStruct::fromSerializableMap(wallet), StructReadError);
    // Elements may be objects as well as texts; the text "null" is an empty record.
    const QJsonObject mixed{{QStringLiteral("transactions"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("o")}}, good, QStringLiteral("null")}}};
    const auto account = AccountStruct::fromSerializableMap(mixed);
    ASSERT_EQ(account->transactions().size(), 3);
    EXPECT_EQ(account->transactions().at(0)->id(), QStringLiteral("o"));
    EXPECT_EQ(account->transactions().at(1)->id(), QStringLiteral("ok"));
    EXPECT_EQ(*account->transactions().at(2), TransactionStruct());
}

TEST(Records, NumbersThatDoNotParseReadAsDefault)
{
    EXPECT_EQ(AccountStruct::fromSerializableMap(obj(R"({})"))->balance(), 0.0);
    const auto bad = AccountStruct::fromSerializableMap(obj(R"({"balance":"abc"})"));
    EXPECT_EQ(bad->balance(), 0.0);
    EXPECT_FALSE(bad->hasBalance());
    EXPECT_EQ(SwapProviderDataStruct::fromSerializableMap(obj(R"({"conversion":"100000000"})"))->conversion(), 100000000);
    EXPECT_EQ(SwapProviderDataStruct::fromSerializableMap(obj(R"({"conversion":"1e8"})"))->conversion(), 0);
    EXPECT_EQ(AccountStruct::fromSerializableMap(obj(R"({"chain":"bitcoin"})"))->chain(), std::nullopt);
}

TEST(Records, EmptyListsStoreAsEmptyArrayAndReadBackUnset)
{
    WalletStruct wallet;
    wallet.setAccounts(QList<AccountStructPtr>{});
    EXPECT_EQ(wallet.serialize(), QStringLiteral("{\"accounts\":\"[]\"}"));
    const auto walletBack = WalletStruct::fromSerializableMap(obj(R"({"accounts":"[]"})"));
    EXPECT_TRUE(walletBack->accounts().isEmpty());
    EXPECT_EQ(*walletBack, wallet);

    TransactionStruct tx;
    tx.setTo(QStringList{});
    EXPECT_EQ(tx.serialize(), QStringLiteral("{\"to\":\"[]\"}"));
    const auto txBack = TransactionStruct::fromSerializableMap(obj(R"({"to":"[]"})"));
    EXPECT_FALSE(txBack->hasTo());
    EXPECT_EQ(*txBack, tx);
    EXPECT_EQ(txBack->hashCode(), tx.hashCode());
}

TEST(Records, SettingsDefaultsAndFiatNames)
{
    ConfigDataStruct explicitDefaults;
    explicitDefaults.setDefaultFiat(Fiats::USD).setDefaultInputCrypto(Chains::Bitcoin).setDefaultOutputCrypto(Chains::Bitcoin);
    EXPECT_EQ(ConfigDataStruct(), explicitDefaults);
    EXPECT_EQ(ConfigDataStruct().hashCode(), explicitDefaults.hashCode());
    EXPECT_EQ(ConfigDataStruct().serialize(), QStringLiteral("{}"));
    EXPECT_EQ(explicitDefaults.serialize(),
              QStringLiteral("{\"defaultFiat\":\"USD\",\"defaultInputCrypto\":\"Bitcoin\",\"defaultOutputCrypto\":\"Bitcoin\"}"));
    EXPECT_EQ(ConfigDataStruct::fromSerializableMap(obj(R"({"defaultFiat":"TRY"})"))->defaultFiat(), Fiats::USD);
    EXPECT_EQ(ConfigDataStruct::fromSerializableMap(obj(R"({"defaultFiat":"TRYY"})"))->defaultFiat(), Fiats::TRYY);
}

TEST(Records, FilterSkipsUnknownNamesAndUpdatesTokensInPlace)
{
    const auto filter = TransactionsFilterStruct::fromSerializableMap(obj(R"({"tokens":"[\"Bitcoin\",\"Nope\",\"Kuji\"]"})"));
    EXPECT_EQ(filter->tokens(), (QList<Chains>{Chains::Bitcoin, Chains::Kuji}));

    // The application state's default filter: both lists stored as "[]".
    const auto initial = TransactionsFilterStruct::fromSerializableMap(obj(R"({"tokens":"[]","categories":"[]"})"));
    EXPECT_FALSE(initial->hasTokens());
    EXPECT_FALSE(initial->hasCategories());
    EXPECT_EQ(*initial, TransactionsFilterStruct());

    TransactionsFilterStruct f;
    f.updateTokens([](QList<Chains> &tokens) { tokens.append(Chains::USDT); });
    EXPECT_EQ(f.tokens(), QList<Chains>{Chains::USDT});
    f.updateTokens([](QList<Chains> &tokens) { tokens.append(Chains::USK); });
    EXPECT_EQ(f.tokens(), (QList<Chains>{Chains::USDT, Chains::USK}));
}

TEST(Records, ChainEntryFlagsConversionAndColour)
{
    EXPECT_TRUE(ChainDataStruct::fromSerializableMap(obj(R"({})"))->isSelected());
    EXPECT_FALSE(ChainDataStruct::fromSerializableMap(obj(R"({"isSelected":"false"})"))->isSelected());
    EXPECT_FALSE(ChainDataStruct::fromSerializableMap(obj(R"({"isSelected":"yes"})"))->isSelected());
    ChainDataStruct selected;
    selected.setIsSelected(true);
    EXPECT_EQ(ChainDataStruct(), selected);
    EXPECT_EQ(ChainDataStruct().hashCode(), selected.hashCode());

    const auto coloured = ChainDataStruct::fromSerializableMap(obj(R"({"primaryChainColor":"#f7931a"})"));
    ASSERT_TRUE(coloured->primaryChainColor().has_value());
    EXPECT_EQ(coloured->primaryChainColor()->argb(), 0xfff7931au);
    EXPECT_EQ(coloured->serialize(), QStringLiteral("{\"primaryChainColor\":\"#f7931a\"}"));
    ChainDataStruct unset;
    EXPECT_NE(*coloured, unset); // a colour has no default
}

TEST(Records, EqualityAppliesDefaultsAndHashesAgree)
{
    WalletStruct a, b;
    b.setAlias(QString());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    b.setSettings(std::make_shared<ConfigDataStruct>()).setCloudSynchronized(true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());

    auto btc = std::make_shared<AccountStruct>();
    btc->setChain(Chains::Bitcoin);
    auto eth = std::make_shared<AccountStruct>();
    eth->setChain(Chains::Ethereum);
    WalletStruct first, second;
    first.setAccounts(QList<AccountStructPtr>{btc, eth});
    second.setAccounts(QList<AccountStructPtr>{eth, btc});
    EXPECT_NE(first, second);

    AccountStruct zero, negativeZero;
    zero.setBalance(0.0);
    negativeZero.setBalance(-0.0);
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(zero.hashCode(), negativeZero.hashCode());
    EXPECT_EQ(zero, AccountStruct()); // unset balance reads 0

    AccountStruct nan;
    nan.setBalance(std::nan(""));
    EXPECT_NE(nan, nan); // a number that is not a number equals nothing

    TransactionStruct dated, undated;
    dated.setDate(QDateTime::fromMSecsSinceEpoch(0));
    EXPECT_NE(dated, undated);

    ContactAddressStruct plain, notDeleted;
    notDeleted.setDeleted(false);
    EXPECT_EQ(plain, notDeleted);

    SwapFeesStruct fees, tier003, tier03;
    tier003.setLpTier(0.03);
    tier03.setLpTier(0.3);
    EXPECT_EQ(fees, tier003);
    EXPECT_NE(fees, tier03);
}

TEST(Records, ContactsReadAndCompareByAddressOrder)
{
    EXPECT_FALSE(ContactStruct::fromSerializableMap(obj(R"({})"))->deleted());
    EXPECT_TRUE(ContactStruct::fromSerializableMap(obj(R"({"deleted":"true"})"))->deleted());
    EXPECT_EQ(*ContactStruct::fromSerializableMap(obj(R"({"addresses":"[]"})")), *ContactStruct::fromSerializableMap(obj(R"({})")));

    auto a1 = std::make_shared<ContactAddressStruct>();
    a1->setAddress(QStringLiteral("1"));
    auto a2 = std::make_shared<ContactAddressStruct>();
    a2->setAddress(QStringLiteral("2"));
    ContactStruct c1, c2;
    c1.setAddresses(QList<ContactAddressStructPtr>{a1, a2});
    c2.setAddresses(QList<ContactAddressStructPtr>{a2, a1});
    EXPECT_NE(c1, c2);
}

TEST(Records, UpdateOperationsStoreWhatTheyChange)
{
    WalletStruct wallet;
    wallet.settings()->setDefaultFiat(Fiats::JPY); // a throw-away record
    EXPECT_FALSE(wallet.hasSettings());
    EXPECT_EQ(wallet.settings()->defaultFiat(), Fiats::USD);
    wallet.updateSettings([](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::JPY); });
    EXPECT_EQ(wallet.settings()->defaultFiat(), Fiats::JPY);

    auto contact = std::make_shared<ContactStruct>();
    contact->setAlias(QStringLiteral("Ann"));
    wallet.updateContacts([&](QList<ContactStructPtr> &contacts) { contacts.append(contact); });
    ASSERT_EQ(wallet.contacts().size(), 1);
    EXPECT_EQ(wallet.contacts().first()->alias(), QStringLiteral("Ann"));
    // The unset list is shared and stays empty for other wallets.
    EXPECT_TRUE(WalletStruct().contacts().isEmpty());
}

TEST(Records, SharedHoldersSeeChangesThroughEveryPath)
{
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::Solana).setBalance(1.0);
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAccounts(QList<AccountStructPtr>{account});
    QList<WalletStructPtr> wallets{wallet};
    WalletStructPtr current = wallets.first(); // the current wallet is the list's entry

    current->accounts().first()->setBalance(2.5);
    current->setAlias(QStringLiteral("Renamed"));
    EXPECT_EQ(wallets.first()->alias(), QStringLiteral("Renamed"));
    EXPECT_EQ(wallets.first()->accounts().first()->balance(), 2.5);
    EXPECT_EQ(account->balance(), 2.5);
    EXPECT_TRUE(wallets.first()->serialize().contains(QStringLiteral("2.5")));
}

TEST(Records, WalletNestingAccountsTransactionsContactsAndSettingsRoundTrips)
{
    auto tx = std::make_shared<TransactionStruct>();
    tx->setId(QStringLiteral("0xh")).setAmount(-1e-7).setFee(0.00021).setDate(QDateTime::fromMSecsSinceEpoch(-5, Qt::LocalTime));
    tx->setTo(QStringList{QStringLiteral("0xto")}).setFrom(QStringList{QStringLiteral("0xfrom"), QStringLiteral("0xother")});
    tx->setChain(Chains::USDT);
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::USDT).setAddress(QStringLiteral("0xfrom")).setBalance(1e21).setTransactions(QList<TransactionStructPtr>{tx, tx});
    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Rune).setAddress(QStringLiteral("thor1\"q\\")).setDeleted(true);
    auto contact = std::make_shared<ContactStruct>();
    contact->setAlias(QStringLiteral("Zoë 🚀")).setAddresses(QList<ContactAddressStructPtr>{address});
    auto provider = std::make_shared<SwapProviderDataStruct>();
    provider->setSwapProvider(SwapProviders::Maya).setConversion(10000000000LL);
    auto chain = std::make_shared<ChainDataStruct>();
    chain->setId(Chains::USDT).setParent(Chains::Ethereum).setSwapProviders(QList<SwapProviderDataStructPtr>{provider});
    chain->setPrimaryChainColor(CVColor(0x80aabbcc));
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAccounts(QList<AccountStructPtr>{account}).setContacts(QList<ContactStructPtr>{contact});
    wallet->updateSettings([&](ConfigDataStruct &s) {
        s.setDefaultFiat(Fiats::ZAR).setSupportedChains(QList<ChainDataStructPtr>{chain});
    });
    wallet->setSyncContacts(false).setCreatedAt(QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::LocalTime));

    const auto back = WalletStruct::fromSerializableMap(QJsonDocument::fromJson(wallet->serialize().toUtf8()).object());
    EXPECT_EQ(*back, *wallet);
    EXPECT_EQ(back->hashCode(), wallet->hashCode());
    EXPECT_EQ(back->serialize(), wallet->serialize());
    EXPECT_EQ(back->contacts().first()->alias(), QStringLiteral("Zoë 🚀"));
    EXPECT_EQ(back->settings()->supportedChains().first()->swapProviders().first()->conversion(), 10000000000LL);
    EXPECT_EQ(back->accounts().first()->transactions().size(), 2);
}

TEST(Records, ResultRecordsMapsAndTextForms)
{
    SendResultStruct send;
    EXPECT_EQ(send.hash(), QString());
    EXPECT_EQ(send.error(), QString());
    send.setError(QStringLiteral("boom"));
    ASSERT_EQ(send.toSerializableMap().size(), 1);
    EXPECT_EQ(send.toSerializableMap().first().first, QStringLiteral("error"));

    const MergeContactResultStruct merge(QList<ContactStructPtr>{}, false);
    const MapForm mergeMap = merge.toMap();
    ASSERT_EQ(mergeMap.size(), 2);
    EXPECT_EQ(mergeMap.at(0).first, QStringLiteral("mergedContacts"));
    EXPECT_EQ(mergeMap.at(1).first, QStringLiteral("updateSupabase"));
    EXPECT_EQ(merge.toSerializableMap().at(1).second, QStringLiteral("false"));

    EXPECT_EQ(PriceChartDataStruct(1.5).serialize(), QStringLiteral("{\"value\":\"1.5\"}"));
    EXPECT_EQ(PriceChartDataStruct(1.5, 0).serialize(), QStringLiteral("{\"value\":\"1.5\",\"date\":\"0\"}"));
    EXPECT_EQ(PriceChartDataStruct(1.5), PriceChartDataStruct(1.5, 0));

    QrStruct qr;
    qr.setAddress(QStringLiteral("bc1")).setChain(Chains::Bitcoin).setAmount(1.0);
    EXPECT_EQ(qr.toString(), QStringLiteral("QrStruct({address: bc1, amount: 1.0, chain: Bitcoin})"));

    SwapQuoteStruct quote;
    quote.fees(); // hands out a throw-away record
    EXPECT_EQ(quote.serialize(), QStringLiteral("{}"));
}

TEST(FiatCurrencies, TwentyBuiltInInOrder)
{
    const auto list = builtInFiatCurrencies({QStringLiteral("https://flags.example"), QStringLiteral("https://files.example/public/")});
    ASSERT_EQ(list.size(), 20);
    const char *codes[] = {"USD", "EUR", "JPY", "GBP", "AUD", "CAD", "CHF", "CNY", "SEK", "NZD",
                           "MXN", "SGD", "HKD", "NOK", "KRW", "TRY", "RUB", "INR", "BRL", "ZAR"};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(list[i]->currencyAbbreviature(), QLatin1String(codes[i]));
        EXPECT_EQ(list[i]->fiatAbbreviatureEnum(), Fiats(i));
        EXPECT_FALSE(list[i]->currencyName().isEmpty());
    }
    EXPECT_EQ(list[15]->fiatAbbreviatureEnum(), Fiats::TRYY);
    EXPECT_EQ(list[15]->currencyName(), QStringLiteral("Turkish Lira"));
    EXPECT_EQ(list[0]->flagCode(), QStringLiteral("https://flags.example/w80/us.png"));
    EXPECT_EQ(list[1]->flagCode(), QStringLiteral("https://files.example/public/FlagEuropeanUnion.png"));
    EXPECT_EQ(list[19]->currencyName(), QStringLiteral("South African Rand"));

    // Without a host a flag has no address (the row shows the abbreviation), never a bare file
    // name that QML would look for beside its own file.
    for (const auto &currency : builtInFiatCurrencies({QString(), QString()}))
        EXPECT_TRUE(currency->flagCode().isEmpty()) << currency->currencyAbbreviature().toStdString();
}

} // namespace
