// The fiat currency chooser as page and dialog: the list and its word search, a choice through the
// real password confirmation followed by the home's own price load, no wallet, and flags that
// cannot be loaded; and the read-only currency page.

#include "choosers_fixture.h"

#include "backend/api_requests/api_manager.h"
#include "custom_code/actions/wallet_list.h"
#include "platform/deployment.h"
#include "pages/settings/choosers/fiat_currency_models.h"

#include <doubles/http_double.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace choosers_test;

namespace {

// Follows a fiat choice from the tapped row to the wallet's settings, the password prompt and the
// store, and checks that the read-only page does none of this. One test goes through the real
// confirmation, while the others use the answers and records of the fixture. Rows are found by a
// name prefix plus the currency's abbreviation, and the helpers walk the state's currency list, so
// their results come in its order. The tests that replace the market data host or the currency
// list put it back last, once the harness and its screens are gone.
const QString kPassword = QStringLiteral("Secret1!pass");

class FiatCurrencyTest : public ChoosersFixture
{
protected:
    // `rowPrefix`: the chooser's rows, or "fiatOptionRow" for the read-only page's.
    QStringList shownRows(const QString &rowPrefix = QStringLiteral("fiatRow"))
    {
        // A currency counts as shown when an item with its row name is found. The result keeps the
        // order of allCurrencies(), and the expected lists of the search test are written in that
        // order.
        QStringList out;
        for (const auto &c : state->allCurrencies())
            if (ui().find(rowPrefix + c->currencyAbbreviature()))
                out << c->currencyAbbreviature();
        return out;
    }
    // Returns every ticked row instead of the first, so a second tick left behind by a change of
    // currency makes the comparison fail.
    QStringList ticked(const QString &rowPrefix = QStringLiteral("fiatRow"))
    {
        QStringList out;
        for (const auto &c : state->allCurrencies())
            if (UiHarness::findIn(ui().find(rowPrefix + c->currencyAbbreviature()), QStringLiteral("currencyCheck")))
                out << c->currencyAbbreviature();
        return out;
    }
    // Has to return void because ASSERT_TRUE leaves the function with a plain return. A failure
    // here ends this helper only, and the calling test goes on.
    void search(const QString &query)
    {
        ASSERT_TRUE(ui().type(QStringLiteral("searchField"), query));
        ui().advance(150); // the field's debounce
        settle();
    }
    bool tapRow(const QString &abbreviation)
    {
        return clickInList(QStringLiteral("fiatList"), ui().find(QStringLiteral("fiatRow") + abbreviation));
    }
};

} // namespace

TEST_F(FiatCurrencyTest, EuroThroughTheSyncPasswordThenTheHomesPriceLoadAsksForEur)
{
    // A stored wallet with its password and keystore; the real confirmation asks for the password.
    auto built = std::make_shared<WalletStruct>();
    auto btc = std::make_shared<AccountStruct>();
    btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu")).setBalance(0.5);
    built->setAccounts(QList<AccountStructPtr>{btc});
    built->setAlias(QStringLiteral("Main"));
    // The service itself stores the wallet here, because the confirmation needs a keystore made
    // with a known password. The test later types the same kPassword and expects kPhrase to come
    // out.
    QCoro::waitFor(pelko::services::addWallet(state, built, kPassword, kPhrase));
    state->update([&] {
        state->setHasSetupWallet(true);
        state->setIsUnlocked(true);
    });
    // Without this hook the flow cannot take a ready answer, so the password field appears and has
    // to be filled in.
    SyncFlowServices::current().askForPhrase = nullptr;
    QString phraseSynced;
    // Records the phrase and reports a default result without any synchronisation. An empty
    // phraseSynced means it has not been called yet, which the wait below relies on. It holds
    // phraseSynced by reference, so it must not run after this test has returned.
    SyncFlowServices::current().syncWalletConfigs = [&](QString phrase, bool keepLocal, bool)
        -> QCoro::Task<pelko::services::CloudSyncResult> {
        phraseSynced = phrase;
        EXPECT_FALSE(keepLocal) << "the marked fiat keeps the device's value, the other fields take the copy's";
        co_return pelko::services::CloudSyncResult{};
    };

    ASSERT_TRUE(mount(QStringLiteral("HomeDesktop"), true));
    openDialog(QStringLiteral("SetCurrencyFiatDialogWidget.qml"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("fiatDialog")));
    settle();
    EXPECT_EQ(ticked(), QStringList{"USD"}) << "a wallet whose settings were never written";
    EXPECT_EQ(text(QStringLiteral("currencyText"), ui().find(QStringLiteral("fiatRowUSD"))), "USD - United States Dollar");
    ASSERT_TRUE(tapRow(QStringLiteral("EUR")));

    // The confirmation shows over the chooser, which already ticks EUR.
    ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_EQ(ticked(), QStringList{"EUR"});
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);
    ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), kPassword));
    ui().advance(500);
    ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ui().settleUntil([&] { return !phraseSynced.isEmpty(); }));
    EXPECT_EQ(phraseSynced, kPhrase);
    // The phrase may be in the state only while the synchronisation needs it.
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    EXPECT_NE(ui().find(QStringLiteral("fiatDialog")), nullptr) << "the chooser stays open";
    EXPECT_EQ(ticked(), QStringList{"EUR"});

    // The chooser loads no prices; the home's own refresh does, in euros.
    chainlib::test::HttpDouble market;
    market.reply("GET", "/api/v3/coins/markets",
                 chainlib::test::Reply::json(chainlib::Json::array({{{"id", "bitcoin"}, {"current_price", 58000.5},
                                                                     {"price_change_percentage_24h", 1.0},
                                                                     {"total_volume", 10.0}, {"market_cap", 20.0}}})));
    CoinDataGroup::setHost(QString::fromStdString(market.url()));
    // Makes the coin ids fit the reply above: a coin named "Bitcoin" gets the id "bitcoin", the
    // one that carries the price.
    for (const auto &c : coins)
        c->setIndexerID(c->name().toLower());
    // Default services replace those set up for the tests, so that the home runs its own refresh
    // and really asks the market host.
    HomeServices::current() = HomeServices{};
    harness.reset();
    state->update([&] { state->setIsUnlocked(false); }); // the refresh then loads prices only
    ASSERT_TRUE(mount(QStringLiteral("HomeDesktop"), true));
    ASSERT_TRUE(ui().waitUntil([&] { return !market.requests().empty(); }));
    const auto request = market.requests().front();
    auto currency = request.params.find("vs_currency");
    // Has to be an ASSERT, since the next line dereferences the iterator.
    ASSERT_NE(currency, request.params.end());
    EXPECT_EQ(currency->second, "eur");
    ASSERT_TRUE(ui().waitUntil([&] {
        // The price in the reply is 58000.5. Only its start is compared, so the grouping and the
        // decimals of the format do not matter here.
        return text(QStringLiteral("assetPrice"), ui().find(QStringLiteral("homeRow_Bitcoin"))).startsWith(QStringLiteral("€58"));
    })) << text(QStringLiteral("assetPrice"), ui().find(QStringLiteral("homeRow_Bitcoin"))).toStdString();
    harness.reset();
    // The host is set through a static call and would outlast this test. The harness goes first,
    // so that no mounted home can ask the restored host.
    CoinDataGroup::setHost(pelko::Deployment().marketDataUrl());
}

TEST_F(FiatCurrencyTest, ThePageSearchesWordPrefixesAndADismissedPasswordKeepsTheChoiceStored)
{
    addWallet();
    // The prompt is still recorded, but it is answered as if the user had dismissed it.
    passwordGiven = false;
    ASSERT_TRUE(mount(QStringLiteral("setCurrencyFiatPage"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("setCurrencyFiatPage")));
    settle();
    EXPECT_EQ(text(QStringLiteral("topBarTitle")), "Set Currency (Fiat)");

    struct Case
    {
        QString query;
        QStringList rows;
    };
    // Each word of the query has to begin a word of the row, in any case. "KRON" finds the krona
    // and the krone, "ollar" sits inside a word and finds nothing, and "usd eur" finds nothing
    // because no single row has both words.
    const Case cases[] = {
        {QStringLiteral("dollar"), {"USD", "AUD", "CAD", "NZD", "SGD", "HKD"}},
        {QStringLiteral("united states"), {"USD"}},
        {QStringLiteral("usd eur"), {}},
        {QStringLiteral("KRON"), {"SEK", "NOK"}},
        {QStringLiteral("ollar"), {}},
    };
    for (const Case &c : cases) {
        search(c.query);
        EXPECT_EQ(shownRows(), c.rows) << c.query.toStdString();
    }
    // The query before this one left the list empty, so this also shows that the rows come back.
    search(QStringLiteral("   "));
    EXPECT_EQ(shownRows().size(), 20) << "blanks show every row";

    search(QStringLiteral("yen"));
    ASSERT_TRUE(tapRow(QStringLiteral("JPY")));
    ASSERT_TRUE(ui().settleUntil([&] { return prompts.size() == 1; }));
    EXPECT_EQ(prompts.first(), "Sync / Confirm your password to synchronize your default FIAT.");
    settle();
    EXPECT_EQ(ticked(), QStringList{"JPY"});
    const auto stored = storedWallets();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->settings()->defaultFiat(), Fiats::JPY) << "stored although the password was dismissed";
}

TEST_F(FiatCurrencyTest, WithoutAWalletAChoiceStaysInMemory)
{
    ASSERT_TRUE(mount(QStringLiteral("setCurrencyFiatPage"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("setCurrencyFiatPage")));
    settle();
    // Drops the writes made so far, so that the count at the end covers the choice alone.
    store.journal.clear();
    ASSERT_TRUE(tapRow(QStringLiteral("GBP")));
    settle();
    EXPECT_EQ(ticked(), QStringList{"GBP"});
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::GBP);
    EXPECT_TRUE(state->wallets().isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
    // A write still waiting in the queue would not be counted, and the zero below would prove
    // nothing.
    QCoro::waitFor(state->flushWrites());
    EXPECT_EQ(walletWrites(), 0);
}

TEST_F(FiatCurrencyTest, AFlagThatCannotBeLoadedShowsTheAbbreviation)
{
    QTemporaryDir dir;
    QImage good(40, 30, QImage::Format_RGB32);
    good.fill(Qt::red);
    const QString goodFile = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(good.save(goodFile));
    const QString brokenFile = dir.filePath(QStringLiteral("broken.png"));
    {
        // The inner block closes the file, and so writes it out, before the page tries to load it.
        // The file exists but holds plain text, so it fails when it is decoded and not when it is
        // opened.
        QFile f(brokenFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    QList<FiatCurrencyStructPtr> currencies = state->allCurrencies();
    // Keeps the original records for the end. The loop below sets the flags on copies, because the
    // list holds shared pointers and a change through them would reach these records too.
    QList<FiatCurrencyStructPtr> saved = currencies;
    const QString flags[] = {QUrl::fromLocalFile(goodFile).toString(), QUrl::fromLocalFile(brokenFile).toString(),
                             QStringLiteral("http://127.0.0.1:1/us.png"), QString()};
    // The first four currencies get one address each. The checks count on USD being first, with
    // the good picture, and on EUR, JPY and GBP being the three that follow.
    for (int i = 0; i < 4; ++i) {
        auto copy = std::make_shared<FiatCurrencyStruct>(*currencies[i]);
        copy->setFlagCode(flags[i]);
        currencies[i] = copy;
    }
    state->setAllCurrencies(currencies);
    ASSERT_TRUE(mount(QStringLiteral("setCurrencyFiatPage"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("fiatRowUSD")));
    auto showsPicture = [&](const char *abbreviation) {
        QQuickItem *row = ui().find(QStringLiteral("fiatRow") + QLatin1String(abbreviation));
        return UiHarness::findIn(row, QStringLiteral("flagImage")) != nullptr;
    };
    // The picture may arrive after the row does, so this waits for it instead of checking once.
    ASSERT_TRUE(ui().waitUntil([&] { return showsPicture("USD"); })) << "a flag that loads is drawn";
    EXPECT_EQ(UiHarness::findIn(ui().find(QStringLiteral("fiatRowUSD")), QStringLiteral("flagAbbreviation")), nullptr);
    // A broken picture, a refused address and no address at all: the abbreviation in the circle.
    settle(300);
    for (const char *abbreviation : {"EUR", "JPY", "GBP"}) {
        QQuickItem *row = ui().find(QStringLiteral("fiatRow") + QLatin1String(abbreviation));
        EXPECT_FALSE(showsPicture(abbreviation)) << abbreviation;
        EXPECT_EQ(text(QStringLiteral("flagAbbreviation"), row), QLatin1String(abbreviation)) << abbreviation;
    }
    // The page is dropped before the list it was built from is replaced.
    harness.reset();
    state->setAllCurrencies(saved);
}

TEST_F(FiatCurrencyTest, TheReadOnlyPageMarksNothingChangesNothingAndItsChevronCloses)
{
    const QString option = QStringLiteral("fiatOptionRow");
    auto settings = std::make_shared<ConfigDataStruct>();
    settings->setDefaultFiat(Fiats::EUR);
    // The wallet has a fiat of its own, so an empty tick list below means that the page ignores
    // the setting, not that there is none.
    addWallet()->setSettings(settings);
    QStringList all;
    for (const auto &c : state->allCurrencies())
        all << c->currencyAbbreviature();

    // The chevron closes the page on either side of 767 (a direct close from there on).
    for (const int width : {766, 767}) {
        SCOPED_TRACE(width);
        harness.reset();
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("displayPage"), width, 844));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("displayPage")));
        // Compared again after the chevron, which has to take away exactly the one route pushed
        // here.
        const int depth = CVRouter::instance()->depth();
        CVRouter::instance()->pushNamed(QStringLiteral("SetCurrencyFiatMobile"));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("fiatOptionRowUSD")));
        settle();
        // The display page underneath has a top bar with the same item names, so the title and the
        // chevron are looked up inside this bar.
        QQuickItem *bar = ui().find(QStringLiteral("fiatOptionTopBar"));
        EXPECT_EQ(text(QStringLiteral("topBarTitle"), bar), "Set Currency (Fiat)");
        EXPECT_EQ(shownRows(option), all);
        EXPECT_EQ(ticked(option), QStringList{}) << "not even the wallet's EUR";

        search(QStringLiteral("dollar"));
        EXPECT_EQ(shownRows(option), all) << "the query filters nothing";
        // Cleared just before the tap, so that walletWrites() counts only what the tap causes.
        store.journal.clear();
        ASSERT_TRUE(clickInList(QStringLiteral("fiatOptionList"), ui().find(QStringLiteral("fiatOptionRowJPY"))));
        settle();
        EXPECT_EQ(ticked(option), QStringList{});
        EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_TRUE(syncs.isEmpty());
        QCoro::waitFor(state->flushWrites());
        EXPECT_EQ(walletWrites(), 0);
        EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("SetCurrencyFiatMobile"));

        ASSERT_TRUE(ui().clickItem(UiHarness::findIn(bar, QStringLiteral("topBarLeft"))));
        ASSERT_TRUE(ui().settleGone(QStringLiteral("setCurrencyFiatMobilePage")));
        EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("displayPage"));
        EXPECT_EQ(CVRouter::instance()->depth(), depth);
    }
}
