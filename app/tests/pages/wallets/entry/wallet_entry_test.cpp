// The wallet entry points through the real application: the connect pill and the current-wallet
// chevron of the desktop and phone pages, the wallets dialog and its rows, the phone sheet, the
// wallet menu and the pages "/wallets" and "/connectWalletsPage". Screens of other rooms that the
// entry points open are recorded instead of shown.

#include "ui_harness.h"

#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/home/home_services.h"
#include "pages/load/state_load_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/entry/wallet_entry_models.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using walletentry::logoFileForTick;
using walletentry::nextLogoTick;

// One call of the openScreen hook that the fixture recorded instead of showing. A test reads path
// and properties to see what an entry point asked for, then finishes pending to play the part of
// the user closing that screen.
struct Opened
{
    QString path;
    QVariantMap properties;
    bool sheet = false;
    // Set by the hook for each record; TearDown reads it without a null check, so a record added
    // elsewhere needs a pending of its own.
    CVPending *pending = nullptr;
};

// Shared ground for the tests that drive the real pages. The entry points report through two hooks
// set in SetUp: openScreen fills opened and updateAllBalances counts refreshes, and both also
// append to events, so one list gives the order across the two. A test fills state, mounts a
// route, clicks by object name, then compares the router's stack, the state and these recordings.
class WalletEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A default deployment carries no logo address, which the ticker test relies on when it
        // expects an empty logoSource and the placeholder tile.
        const pelko::Deployment defaults;
        state.applyDeployment(defaults);
        QCoro::waitFor(state.initializePersistedState(&store));
        auto &onboarding = OnboardingServices::current();
        // The service objects are reached through current() and outlive a test, so each is
        // replaced by a fresh one before its fields are set. Setting fields alone would leave
        // hooks from an earlier test in place.
        onboarding = OnboardingServices{};
        onboarding.state = &state;
        // The phone home hosts the chevron; it reads the same wallets.
        HomeServices::current() = HomeServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        HomeServices::current().state = &state;
        // Completes at once and records nothing, so a balance update by the phone home cannot be
        // mistaken for one made by an entry point, which goes through the counting hook below.
        HomeServices::current().updateAllBalances = []() -> QCoro::Task<> { co_return; };
        auto &entry = WalletEntryServices::current();
        entry = WalletEntryServices{};
        entry.updateAllBalances = [this](CVAppState *) -> QCoro::Task<> {
            ++refreshes;
            events << QStringLiteral("refresh");
            co_return;
        };
        // The entry points' own screens open for real; the others are recorded and stay "open"
        // until the test finishes them.
        entry.openScreen = [this](const QString &path, const QVariantMap &properties, bool sheet) -> CVPending * {
            // The actions popup lives in the same folder but is recorded all the same, because the
            // row menu test needs the session object handed over in its properties. For the others
            // the sheet flag picks between the router's two ways of showing a screen.
            if (path.startsWith(QStringLiteral("pages/wallets/entry/")) && path != walletentry::kActionsPopup) {
                CVRouter *router = CVRouter::instance();
                return sheet ? router->showSheet(cvQmlUrl(path), properties) : router->showDialog(cvQmlUrl(path), properties);
            }
            // Nothing finishes this pending on its own. Code that waits for the screen to close
            // stays suspended until a test calls finish, which lets a test check what happens
            // while the screen is still open.
            auto *pending = new CVPending(CVRouter::instance());
            opened.append({path, properties, sheet, pending});
            // Keeps just the last part of the path: "a/b/UnlockBottomSheetWidget.qml" becomes
            // "open UnlockBottomSheetWidget.qml", the form the expected event lists use.
            events << QStringLiteral("open ") + path.section(QLatin1Char('/'), -1);
            return pending;
        };
    }

    void TearDown() override
    {
        // Screens a test left open are finished as dismissed, with no result. This comes before
        // the harness and the hooks go, so code that continues after the close still finds the
        // window, the services and the state it uses.
        for (const Opened &o : opened)
            if (!o.pending->isFinished())
                o.pending->finish(std::nullopt);
        // The window goes before the services are cleared, so pages are destroyed while their
        // services still point at a live state. The clearing afterwards drops the pointers to
        // state and the lambdas holding this, both of which would dangle once the fixture is gone.
        harness.reset();
        OnboardingServices::current() = OnboardingServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        HomeServices::current() = HomeServices{};
        WalletScreensServices::current() = WalletScreensServices{};
    }

    // Goes through the lazy harness on each call instead of keeping a reference. After
    // harness.reset() the next ui() call yields a harness ready to mount again, and a UiHarness
    // reference held across the reset would be stale.
    UiHarness &ui() { return harness.get(); }

    // Wallets built by the wallet services (password record, keystore, list), the first current.
    void addWallets(const QStringList &aliases)
    {
        // Phrases are handed out by position, modulo four: three aliases take the first three, and
        // a fifth would take the first again.
        static const QStringList phrases = {
            QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"),
            QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow"),
            QStringLiteral("letter advice cage absurd amount doctor acoustic avoid letter advice cage above"),
            QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong"),
        };
        for (int i = 0; i < aliases.size(); ++i) {
            auto wallet = std::make_shared<WalletStruct>();
            wallet->setAlias(aliases.at(i));
            // All wallets share this password. The unlock test types it character by character, so
            // the two must stay the same.
            QCoro::waitFor(pelko::services::addWallet(&state, wallet, QStringLiteral("Abcdef1!"), phrases.at(i % phrases.size())));
        }
        // Adding leaves the choice of current wallet to the wallet service, so index and pointer
        // are both set here, in one update, to the same entry. first() needs at least one wallet:
        // calling this helper with an empty list is not allowed.
        state.update([this] {
            state.setCurrentWalletIndex(0);
            state.setCurrentWallet(state.wallets().first());
            state.setHasSetupWallet(true);
        });
        // Brings the store up to date before the test goes on, since the restart check later reads
        // the wallets back from it.
        QCoro::waitFor(state.flushWrites());
    }

    // Wallets in memory only, for screens that just list them; the first current.
    void setWalletsInMemory(const QStringList &aliases)
    {
        // No keystore, password record or stored list is made, so these wallets cannot be unlocked
        // with a password or found again after a restart. Tests that need either use addWallets.
        QList<WalletStructPtr> wallets;
        for (const QString &alias : aliases) {
            auto wallet = std::make_shared<WalletStruct>();
            wallet->setAlias(alias);
            wallets << wallet;
        }
        // List and current wallet change in one update. An empty list gives a null current wallet,
        // which is the "no wallet" case; the current index is left as it was.
        state.update([&] {
            state.setWallets(wallets);
            state.setCurrentWallet(wallets.isEmpty() ? nullptr : wallets.first());
        });
    }

    // For tests that run a table of cases in one fixture. It drops the window and the recordings
    // but keeps state and store, so a case must set its wallets again, and flags such as the
    // unlocked one carry over from the case before.
    void restart()
    {
        harness.reset();
        opened.clear();
        events.clear();
        refreshes = 0;
    }

    // The height is fixed at 844 because the layouts under test differ by width. A failed
    // assertion here returns from this helper alone; the calling test goes on with its next line.
    void mount(const QString &route, int width)
    {
        ASSERT_TRUE(ui().mountRoute(route, width, 844));
        ui().advance(50);
    }

    // A missing item and an item with empty text both give an empty string, so a check for
    // emptiness needs shown() beside it to tell the two apart.
    QString text(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        return item ? item->property("text").toString() : QString();
    }

    void rejectPolicy() { ui().click(QStringLiteral("rejectButton")); }

    bool shown(const QString &objectName) { return ui().find(objectName) != nullptr; }
    // The other wallet's logo shows its bundled picture, loaded, and not the letter tile.
    bool showsBundledLogo(const QString &objectName)
    {
        QQuickItem *logo = ui().find(objectName);
        auto *image = logo ? logo->findChild<QQuickItem *>(QStringLiteral("otherWalletAsset")) : nullptr;
        auto *tile = logo ? logo->findChild<QQuickItem *>(QStringLiteral("otherWalletPlaceholder")) : nullptr;
        // Status 1 is Ready for a Qt Quick Image. The picture may still be loading when the page
        // appears, hence the wait, and visibility is read after it because the tile may stand in
        // until then. The null checks come first so that a missing item gives false and not a
        // crash.
        return image && tile && ui().waitUntil([&] { return image->property("status").toInt() == 1; }, 5000)
            && image->isVisible() && !tile->isVisible();
    }
    // Waits, moving the clock, until the item has left the screen.
    bool gone(const QString &objectName)
    {
        // Each poll moves the manual clock by 100 ms, since a closing fade would otherwise stand
        // still. Time-dependent parts of the page move on too, so this does not suit a test that
        // counts exact ticks.
        return ui().waitUntil([&] {
            ui().advance(100);
            return !shown(objectName);
        }, 5000);
    }
    QString topRoute() { return CVRouter::instance()->topRouteName(); }
    QList<CVRouter::EntryKind> kinds() { return CVRouter::instance()->kinds(); }

    // Settles the router's fades and the views' first frames.
    void settle()
    {
        // The clock moves first so that running animations reach their end; the event turns after
        // it let the resulting changes arrive before the test looks.
        ui().advance(400);
        ui().processEvents(30);
    }

    // Gives the earliest record for the path, or null. The pointer leads into the opened list, so
    // it goes stale when that list is cleared or grows; tests fetch it again after a clear.
    const Opened *openedScreen(const QString &path) const
    {
        for (const Opened &o : opened)
            if (o.path == path)
                return &o;
        return nullptr;
    }

    // Declaration order matters here: members are destroyed in reverse, so the harness goes before
    // the state its pages read, and the state before the store it was loaded from.
    pelko::platform::MemorySecureStore store;
    CVAppState state;
    LazyHarness harness;
    QList<Opened> opened;
    QStringList events;
    // Counts calls of the entry services' updateAllBalances. The number alone answers "once or not
    // at all"; events is the place to look for when it happened.
    int refreshes = 0;
};

// --- the ticker ---

TEST(WalletEntryLogo, TickerTable)
{
    struct Case { int tick; const char *file; };
    // The ticks sit on both sides of each change of picture: 0 to 5 show the first, 6 to 10 the
    // second and 11 to 16 the third. Shifting a boundary by one makes a row fail.
    const Case cases[] = {{0, "vultsig.png"}, {1, "vultsig.png"}, {5, "vultsig.png"}, {6, "trustWallet.png"},
                          {10, "trustWallet.png"}, {11, "coinbase.png"}, {16, "coinbase.png"}};
    for (const Case &c : cases)
        EXPECT_EQ(logoFileForTick(c.tick), QString::fromLatin1(c.file)) << c.tick;
    EXPECT_EQ(nextLogoTick(16), 0);
    EXPECT_EQ(nextLogoTick(0), 1);
    EXPECT_EQ(nextLogoTick(40), 0) << "a counter out of range starts over";

    // One step at once, then one a second on the manual clock; stopped, it never steps again.
    CorvaneClock::useManualTime(true);
    // start(14) reports 15 within the call itself. Then 999 ms bring nothing, the last millisecond
    // brings 16, and two further seconds bring 0 and 1, which covers the wrap on a running ticker
    // as well.
    QList<int> seen;
    LogoTicker ticker([&](int tick) { seen << tick; });
    ticker.start(14);
    EXPECT_EQ(seen, QList<int>({15}));
    CorvaneClock::instance()->advance(999);
    EXPECT_EQ(seen, QList<int>({15}));
    CorvaneClock::instance()->advance(1);
    CorvaneClock::instance()->advance(1000);
    CorvaneClock::instance()->advance(1000);
    EXPECT_EQ(seen, QList<int>({15, 16, 0, 1}));
    ticker.stop();
    // Five seconds would be five more steps if stop() had left the timer running.
    CorvaneClock::instance()->advance(5000);
    EXPECT_EQ(seen.size(), 4);
}

TEST(WalletEntryLogo, AddressesOnlyFromAnHttpsDeploymentSetting)
{
    struct Case { const char *base; const char *url; };
    // A base with or without a trailing slash gives the same address, with one slash before the
    // file name. Plain http passes for the loopback address alone, and other schemes or an empty
    // base give an empty URL, which the loop compares as an empty string.
    const Case cases[] = {
        {"", ""},
        {"https://cdn.example.org/logos/", "https://cdn.example.org/logos/vultsig.png"},
        {"https://cdn.example.org/logos", "https://cdn.example.org/logos/vultsig.png"},
        {"http://127.0.0.1:8080/img", "http://127.0.0.1:8080/img/vultsig.png"},
        {"http://cdn.example.org/logos", ""}, // plain http off loopback
        {"file:///etc", ""},
        {"javascript:alert(1)", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(walletentry::logoUrl(QString::fromLatin1(c.base), QStringLiteral("vultsig.png")).toString(),
                  QString::fromLatin1(c.url)) << c.base;
}

TEST_F(WalletEntryTest, DialogTickerRunsWhileShownAndStopsWhenClosed)
{
    addWallets({QStringLiteral("Main")});
    mount(QStringLiteral("HomeDesktop"), 1280);
    // Opened straight through the router, so the ticker does not depend on the pill. View 0 is the
    // welcome view, as the wait below confirms.
    CVRouter::instance()->showDialog(cvQmlUrl(walletentry::kWalletsDialog), {{QStringLiteral("initialView"), 0}});
    ui().processEvents(50);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("welcomeView")));
    auto *dialog = qobject_cast<WalletsDialogModel *>(ui().find(QStringLiteral("walletsDialog"))->property("wd").value<QObject *>());
    ASSERT_NE(dialog, nullptr);
    // Closing may delete the model. The guard turns null in that case, and the last check then has
    // nothing to read and is skipped.
    QPointer<WalletsDialogModel> guard(dialog);
    EXPECT_EQ(dialog->logoTick(), 1) << "the first cycle starts at 1";
    // Fifteen seconds take the tick from 1 to 16, the last value of the cycle; the second after
    // the loop wraps it to 0. Later cycles therefore have 17 steps, while the first one lacks tick
    // 0.
    for (int expected = 2; expected <= 16; ++expected) {
        ui().advance(1000);
        EXPECT_EQ(dialog->logoTick(), expected);
    }
    EXPECT_EQ(dialog->logoFile(), QStringLiteral("coinbase.png"));
    ui().advance(1000);
    EXPECT_EQ(dialog->logoTick(), 0);
    EXPECT_TRUE(dialog->logoSource().isEmpty()) << "no logo address without the deployment setting";
    EXPECT_TRUE(shown(QStringLiteral("otherWalletPlaceholder")));

    // Read before the close and compared more than three seconds later, time enough for three
    // further ticks. An unchanged number shows that none of them reached the model.
    const int revision = dialog->revision();
    ui().click(QStringLiteral("walletsDialogClose"));
    settle();
    EXPECT_FALSE(shown(QStringLiteral("walletsDialog")));
    ui().advance(3000);
    if (guard)
        EXPECT_EQ(guard->revision(), revision) << "a closed dialog is never refreshed";
}

// --- switching ---

TEST_F(WalletEntryTest, DesktopSwitchPushesLoadOverTheDialogAndSurvivesARestart)
{
    // The middle wallet has no alias so that the fallback name can be checked. The dialog shows
    // "My Wallet" for it, while the phone sheet shows "-".
    addWallets({QStringLiteral("Main"), QString(), QStringLiteral("Savings")});
    // These values are planted so that their absence after the switch means something. With the
    // defaults, the later checks for a locked state, a zero total and empty secrets would pass
    // even if switching cleared nothing.
    state.update([this] {
        state.setIsUnlocked(true);
        state.setFiatTotal(1234.5);
        state.setTempPassword(QStringLiteral("Abcdef1!"));
        state.setTempMnemonic(QStringLiteral("abandon abandon"));
    });
    mount(QStringLiteral("HomeDesktop"), 1280);
    ASSERT_TRUE(ui().click(QStringLiteral("currentWalletChevron")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("walletListView")));
    settle();
    {
        // The scrolling cards stop 24 above the panel's edge.
        QQuickItem *panel = ui().find(QStringLiteral("walletListView"));
        QQuickItem *scroll = ui().find(QStringLiteral("walletListScroll"));
        ASSERT_NE(scroll, nullptr);
        // Both bottom edges are mapped to scene coordinates because the two items have different
        // parents, so their own y values cannot be compared.
        EXPECT_EQ(panel->mapToScene({0, panel->height()}).y() - scroll->mapToScene({0, scroll->height()}).y(), 24);
    }
    EXPECT_EQ(text(QStringLiteral("walletRowAlias_1")), QStringLiteral("My Wallet"));
    EXPECT_TRUE(shown(QStringLiteral("walletRowMore_0")));
    EXPECT_FALSE(shown(QStringLiteral("walletRowMore_1")));

    // The current row does nothing.
    ui().click(QStringLiteral("walletRow_0"));
    settle();
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Dialog);
    EXPECT_TRUE(state.isUnlocked());
    EXPECT_EQ(state.fiatTotal(), 1234.5);

    ui().click(QStringLiteral("walletRow_2"));
    // Event turns alone, with the clock standing still: the new index, the lock and the cleared
    // secrets must be there at once and not after a delay or a fade.
    ui().processEvents(30);
    EXPECT_EQ(state.currentWalletIndex(), 2);
    EXPECT_EQ(state.currentWallet(), state.wallets().at(2)) << "the current wallet is the list's entry itself";
    EXPECT_FALSE(state.isUnlocked());
    EXPECT_EQ(state.fiatTotal(), 0);
    EXPECT_TRUE(state.tempPassword().isEmpty());
    EXPECT_TRUE(state.tempMnemonic().isEmpty());
    EXPECT_EQ(topRoute(), QStringLiteral("Load"));
    const auto k = kinds();
    ASSERT_GE(k.size(), 2);
    // The entry below the top is looked at, since Load itself is on top. The phone differs here:
    // its switch clears the stack and leaves no sheet under Load.
    EXPECT_EQ(k.at(k.size() - 2), CVRouter::Dialog) << "Load is pushed over the open dialog";

    // A restart finds the same wallet current, and locked.
    QCoro::waitFor(state.flushWrites());
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_currentWalletIndex")), QStringLiteral("2"));
    // A second state object over the same store plays the restarted application. It shares no
    // memory with the first, so index 2 and the alias can only have come from the store, which is
    // why the writes are flushed first.
    CVAppState restarted;
    QCoro::waitFor(restarted.initializePersistedState(&store));
    StateLoadServices load(&restarted);
    QCoro::waitFor(load.loadWallets());
    EXPECT_EQ(restarted.currentWalletIndex(), 2);
    EXPECT_EQ(restarted.currentWallet()->alias(), QStringLiteral("Savings"));
    EXPECT_FALSE(restarted.isUnlocked());
}

TEST_F(WalletEntryTest, PhoneSwitchReplacesTheStackWithLoad)
{
    addWallets({QStringLiteral("Main"), QString(), QStringLiteral("Savings")});
    state.update([this] { state.setTempPassword(QStringLiteral("Abcdef1!")); });
    mount(QStringLiteral("Home"), 390);
    ASSERT_TRUE(ui().click(QStringLiteral("currentWalletChevron")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("walletsSheet")));
    settle();
    EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Sheet);
    EXPECT_EQ(text(QStringLiteral("currentWalletRowAlias")), QStringLiteral("Main"));
    // Row names carry the wallet's index in the full list, not its place among the rows shown.
    // With wallet 0 current, the first other row is availableWallet_1.
    EXPECT_FALSE(shown(QStringLiteral("availableWallet_0"))) << "the current wallet heads the list only";
    EXPECT_EQ(text(QStringLiteral("availableWalletAlias_1")), QStringLiteral("-"));

    ui().click(QStringLiteral("availableWallet_1"));
    settle();
    EXPECT_EQ(state.currentWalletIndex(), 1);
    EXPECT_FALSE(state.isUnlocked());
    EXPECT_TRUE(state.tempPassword().isEmpty());
    // Root and one page are left: the sheet and the home under it are both gone, so going back
    // cannot return to a screen of the former wallet.
    EXPECT_EQ(kinds(), QList<CVRouter::EntryKind>({CVRouter::Root, CVRouter::Page}));
    EXPECT_EQ(topRoute(), QStringLiteral("Load"));
}

TEST_F(WalletEntryTest, ChevronOpensTheSheetUpTo767AndTheDialogFrom768)
{
    setWalletsInMemory({QStringLiteral("Main")});
    // A locked wallet would show the connect pill on this page, and there would be no chevron to
    // click.
    state.update([this] { state.setIsUnlocked(true); });
    struct Case { int width; CVRouter::EntryKind kind; const char *shown; };
    const Case cases[] = {{767, CVRouter::Sheet, "walletsSheet"}, {768, CVRouter::Dialog, "walletListView"}};
    for (const Case &c : cases) {
        harness.reset();
        // A page that carries the current-wallet button at either width.
        mount(QStringLiteral("DeleteData"), c.width);
        ASSERT_TRUE(ui().click(QStringLiteral("currentWalletChevron"))) << c.width;
        ASSERT_TRUE(ui().waitFor(QString::fromLatin1(c.shown))) << c.width;
        EXPECT_EQ(CVRouter::instance()->topKind(), c.kind) << c.width;
    }
}

TEST_F(WalletEntryTest, PhoneSheetWithNoneOneAndFourWallets)
{
    struct Case { QStringList aliases; bool list; int otherRows; };
    // Expected values for each count: no wallet hides the list but keeps the menu, one wallet
    // gives a list with no other rows, and four give three, because the current wallet is shown
    // apart from the others.
    const Case cases[] = {
        {{}, false, 0},
        {{QStringLiteral("Main")}, true, 0},
        {{QStringLiteral("Main"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")}, true, 3},
    };
    for (const Case &c : cases) {
        restart();
        setWalletsInMemory(c.aliases);
        mount(QStringLiteral("Home"), 390);
        // Shown through the router, so the case without wallets does not depend on the page
        // offering a button for it.
        CVRouter::instance()->showSheet(cvQmlUrl(walletentry::kWalletsSheet));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("walletsSheet")));
        settle();
        EXPECT_EQ(shown(QStringLiteral("walletList")), c.list) << c.aliases.size();
        EXPECT_TRUE(shown(QStringLiteral("menuCreate")));
        int rows = 0;
        // Index 0 is included on purpose. It is the current wallet and must not count, so four
        // wallets have to come out as 3.
        for (int i = 0; i < c.aliases.size(); ++i)
            rows += shown(QStringLiteral("availableWallet_%1").arg(i)) ? 1 : 0;
        EXPECT_EQ(rows, c.otherRows) << c.aliases.size();
        if (c.aliases.size() == 4) {
            QQuickItem *box = ui().find(QStringLiteral("otherWallets"));
            ASSERT_NE(box, nullptr);
            EXPECT_LE(box->height(), 200) << "the box stops at 200 and scrolls";
        }
        // The check mark does nothing.
        if (c.list) {
            ui().click(QStringLiteral("currentWalletCheck"));
            settle();
            EXPECT_EQ(CVRouter::instance()->topKind(), CVRouter::Sheet);
        }
    }
}

// --- the wallets dialog's entries and the connect pill ---

TEST_F(WalletEntryTest, RejectedPrivacyPolicyRunsNoCallbackAcceptedRunsIt)
{
    mount(QStringLiteral("SettingsDesktop"), 1280);
    EXPECT_EQ(text(QStringLiteral("connectPillLabel")), QStringLiteral("Connect wallet"));
    ASSERT_TRUE(ui().click(QStringLiteral("connectPill")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("welcomeView")));
    settle();

    ui().click(QStringLiteral("createCard"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("rejectButton")));
    rejectPolicy();
    settle();
    EXPECT_TRUE(shown(QStringLiteral("welcomeView"))) << "the dialog stays on its view";
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(refreshes, 0);

    // The same card asks again, which shows that a rejection is not remembered as an answer.
    // Acceptance then continues with the action that was waiting, without a second click on the
    // card.
    ui().click(QStringLiteral("createCard"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("acceptButton")));
    ui().click(QStringLiteral("acceptButton"));
    ASSERT_TRUE(ui().waitUntil([&] { return openedScreen(walletentry::kSetupWizard) != nullptr; }));
    settle();
    const Opened *wizard = openedScreen(walletentry::kSetupWizard);
    EXPECT_EQ(wizard->properties.value(QStringLiteral("isImport")), false);
    EXPECT_EQ(wizard->properties.value(QStringLiteral("afterSwap")), false);
    EXPECT_FALSE(shown(QStringLiteral("walletsDialog"))) << "the dialog closes before the wizard opens";
    // The connect element's after-steps run while the wizard is still open.
    EXPECT_FALSE(wizard->pending->isFinished());
    // The wizard's pending is still unfinished here, so this one refresh cannot have waited for
    // the wizard to close.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(WalletEntryTest, PillFollowsTheStateAndTheHomeHeaderAlwaysShowsTheButton)
{
    // A wallet that exists but is locked gives the "Unlock wallet" label; without any wallet the
    // same pill reads "Connect wallet".
    setWalletsInMemory({QStringLiteral("Main")});
    mount(QStringLiteral("SettingsDesktop"), 1280);
    EXPECT_EQ(text(QStringLiteral("connectPillLabel")), QStringLiteral("Unlock wallet"));
    EXPECT_FALSE(shown(QStringLiteral("currentWalletChevron")));
    // An unlock elsewhere turns the pill into the current-wallet button at once.
    state.update([this] { state.setIsUnlocked(true); });
    ui().processEvents(30);
    EXPECT_FALSE(shown(QStringLiteral("connectPill")));
    EXPECT_TRUE(shown(QStringLiteral("currentWalletChevron")));
    EXPECT_EQ(text(QStringLiteral("currentWalletName")), QStringLiteral("Main"));

    state.update([this] { state.setIsUnlocked(false); });
    ui().processEvents(30);
    EXPECT_TRUE(shown(QStringLiteral("connectPill")));
    QQuickItem *element = ui().find(QStringLiteral("connectOrWalletInfo"));
    ASSERT_NE(element, nullptr);
    // Set on the mounted element itself, so the page stays the same and the flag is the one thing
    // that changes. It brings back the wallet button although the state was locked a moment ago.
    element->setProperty("isHomePage", true);
    ui().processEvents(30);
    EXPECT_FALSE(shown(QStringLiteral("connectPill")));
    EXPECT_TRUE(shown(QStringLiteral("currentWalletChevron")));

    // A wallet without alias: the chevron alone.
    state.update([this] { state.currentWallet()->setAlias(QString()); });
    ui().processEvents(30);
    EXPECT_FALSE(shown(QStringLiteral("currentWalletName")));
}

TEST_F(WalletEntryTest, PillAfterStepsRunInOrderForEachHostPage)
{
    struct Case { const char *route; bool wallets; QStringList events; };
    // The order is start, the screen, refresh, then swapConnected and connected as far as the host
    // page uses them. All three callbacks are supplied in each case, so a name missing from a row
    // was left out by the element. Without a wallet there is no "open" entry because the welcome
    // dialog is shown for real and not recorded.
    const Case cases[] = {
        {"SettingsDesktop", true, {"start", "open UnlockBottomSheetWidget.qml", "refresh"}},
        {"TransactionsDesktop", true, {"start", "open UnlockBottomSheetWidget.qml", "refresh", "connected"}},
        {"SwapDesktop", true, {"start", "open UnlockBottomSheetWidget.qml", "refresh", "swapConnected", "connected"}},
        {"SwapDesktop", false, {"start", "refresh", "swapConnected", "connected"}},
    };
    for (const Case &c : cases) {
        restart();
        setWalletsInMemory(c.wallets ? QStringList{QStringLiteral("Main")} : QStringList{});
        mount(QString::fromLatin1(c.route), 1280);
        QQuickItem *element = ui().find(QStringLiteral("connectOrWalletInfo"));
        ASSERT_NE(element, nullptr);
        auto *model = qobject_cast<ConnectOrWalletInfoModel *>(element->property("cw").value<QObject *>());
        ASSERT_NE(model, nullptr);
        // Builds a callback that just notes its name. The inner lambda copies the pointer to a
        // string literal, which stays valid after record returns.
        auto record = [this](const char *name) {
            return [this, name]() -> QCoro::Task<> {
                events << QString::fromLatin1(name);
                co_return;
            };
        };
        // Replaces what the host page had set, so the page's own reactions do not run and the list
        // holds the bare sequence. The arguments are connected, swapConnected, start, which is not
        // the order in which they run.
        model->setCallbacks(record("connected"), record("swapConnected"), record("start"));
        EXPECT_EQ(text(QStringLiteral("connectPillLabel")), c.wallets ? QStringLiteral("Unlock wallet") : QStringLiteral("Connect wallet"));
        ui().click(QStringLiteral("connectPill"));
        settle();
        if (c.wallets) {
            // The unlock sheet is closed without unlocking: the steps run all the same.
            ASSERT_FALSE(opened.isEmpty());
            EXPECT_EQ(opened.first().properties.value(QStringLiteral("setTempMnemonic")), false);
            opened.first().pending->finish(std::nullopt);
        } else {
            ASSERT_TRUE(shown(QStringLiteral("welcomeView")));
            ui().click(QStringLiteral("walletsDialogClose"));
        }
        // Waits for at least the expected number of events, then settles and compares the whole
        // list, so a step that arrives late or twice also fails the case.
        ASSERT_TRUE(ui().waitUntil([&] { return events.size() >= c.events.size(); }, 5000)) << c.route;
        settle();
        EXPECT_EQ(events, c.events) << c.route;
    }
}

TEST_F(WalletEntryTest, ImportFromTheSwapPageCarriesItsFlagAndKeystoreSkipsThePolicyInTheConnectList)
{
    state.update([this] { state.setHasAcceptedPrivacyPolicy(true); });
    mount(QStringLiteral("SwapDesktop"), 1280);
    ui().click(QStringLiteral("connectPill"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("importCard")));
    settle();
    ui().click(QStringLiteral("importCard"));
    ASSERT_TRUE(ui().waitUntil([&] { return openedScreen(walletentry::kSetupWizard) != nullptr; }));
    const Opened *wizard = openedScreen(walletentry::kSetupWizard);
    EXPECT_EQ(wizard->properties.value(QStringLiteral("isImport")), true);
    // The wizard learns from these flags which page it was opened from: the swap page sets
    // afterSwap and leaves afterTransactions false. The earlier test from the settings page
    // expects afterSwap to be false.
    EXPECT_EQ(wizard->properties.value(QStringLiteral("afterSwap")), true);
    EXPECT_EQ(wizard->properties.value(QStringLiteral("afterTransactions")), false);

    // The connect list: back shows the welcome view; its keystore card needs no accepted policy.
    harness.reset();
    opened.clear();
    // Acceptance is taken back before the keystore part. With it still set, the missing policy
    // screen at the end would prove nothing.
    state.update([this] { state.setHasAcceptedPrivacyPolicy(false); });
    mount(QStringLiteral("SettingsDesktop"), 1280);
    CVRouter::instance()->showDialog(cvQmlUrl(walletentry::kWalletsDialog), {{QStringLiteral("initialView"), 1}});
    ASSERT_TRUE(ui().waitFor(QStringLiteral("connectKeystore")));
    settle();
    for (const char *card : {"connectMetaMask", "connectCoinbase", "connectTrust"})
        EXPECT_TRUE(showsBundledLogo(QString::fromLatin1(card) + QStringLiteral("Logo"))) << card;
    ui().click(QStringLiteral("connectMetaMask"));
    settle();
    EXPECT_TRUE(opened.isEmpty()) << "the announced wallets do nothing";
    ui().click(QStringLiteral("connectBack"));
    settle();
    EXPECT_TRUE(shown(QStringLiteral("welcomeView")));
    EXPECT_FALSE(shown(QStringLiteral("walletListView")));

    // The back button has just left the connect list, so the dialog is opened afresh at view 1 for
    // the keystore card.
    harness.reset();
    mount(QStringLiteral("SettingsDesktop"), 1280);
    CVRouter::instance()->showDialog(cvQmlUrl(walletentry::kWalletsDialog), {{QStringLiteral("initialView"), 1}});
    ASSERT_TRUE(ui().waitFor(QStringLiteral("connectKeystore")));
    settle();
    ui().click(QStringLiteral("connectKeystore"));
    ASSERT_TRUE(ui().waitUntil([&] { return openedScreen(walletentry::kKeystoreDialog) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("privacyPolicy")));
}

TEST_F(WalletEntryTest, RowMenuClosesTheDialogExactlyOnce)
{
    addWallets({QStringLiteral("Main")});
    state.update([this] { state.setIsUnlocked(true); });
    // The first round closes the menu normally. In the second the last wallet is disconnected,
    // which closes the dialog before the menu itself finishes. The order matters, as the second
    // round empties the wallet list that the first one needs.
    for (const bool disconnectLast : {false, true}) {
        harness.reset();
        opened.clear();
        mount(QStringLiteral("SettingsDesktop"), 1280);
        // Depth before the dialog opens. If the dialog were closed twice, the second close would
        // take the page below and the depth would end under this number.
        const int base = CVRouter::instance()->depth();
        ui().click(QStringLiteral("currentWalletChevron"));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("walletRowMore_0")));
        settle();
        ui().click(QStringLiteral("walletRowMore_0"));
        ASSERT_TRUE(ui().waitUntil([&] { return openedScreen(walletentry::kActionsPopup) != nullptr; }));
        const Opened *menu = openedScreen(walletentry::kActionsPopup);
        auto *session = qobject_cast<WalletMenuSession *>(menu->properties.value(QStringLiteral("session")).value<QObject *>());
        ASSERT_NE(session, nullptr);
        if (disconnectLast) {
            state.update([this] { state.setWallets({}); });
            session->afterDisconnect();
            EXPECT_TRUE(gone(QStringLiteral("walletsDialog")));
        }
        // In the second round the dialog is already gone, so finishing the menu must leave the
        // stack alone; the depth and top route checks below would notice a further pop.
        menu->pending->finish(std::nullopt);
        EXPECT_TRUE(gone(QStringLiteral("walletsDialog")));
        EXPECT_EQ(CVRouter::instance()->depth(), base) << "the page under the dialog stays";
        EXPECT_EQ(topRoute(), QStringLiteral("SettingsDesktop"));
    }
}

// --- the wallet menu and the pages ---

TEST_F(WalletEntryTest, MenuEntriesRouteByWidth)
{
    addWallets({QStringLiteral("Main")});
    state.update([this] { state.setHasAcceptedPrivacyPolicy(true); });
    // A row sets either screen, for a recorded dialog, or route, for a page on the router, and
    // leaves the other null. An invalid isImport means that the property is not checked.
    struct Case { int width; const char *entry; const char *screen; const char *route; QVariant isImport; };
    // Keystore changes from page to dialog between 767 and 768, while create already uses the
    // dialog at 767 and the page at 390. The two entries therefore do not share one width limit.
    const Case cases[] = {
        {390, "menuCreate", nullptr, "SetupPassword", {}},
        {767, "menuCreate", "SetupDialogDesktopWidget.qml", nullptr, false},
        {767, "menuImport", "SetupDialogDesktopWidget.qml", nullptr, true},
        {767, "menuKeystore", nullptr, "SetupKeystore", {}},
        {768, "menuKeystore", "SetupKeystoreDesktopWidget.qml", nullptr, {}},
        {768, "menuImport", "SetupDialogDesktopWidget.qml", nullptr, true},
    };
    for (const Case &c : cases) {
        harness.reset();
        opened.clear();
        mount(QStringLiteral("Settings"), 390);
        CVRouter::instance()->pushNamed(QStringLiteral("Wallets"));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("walletsPage")));
        // The pages are mounted at 390 and the window is widened afterwards, so the choice has to
        // follow the window's width at the click and not the width at mounting.
        ui().window()->resize(c.width, 844);
        settle();
        ASSERT_TRUE(ui().click(QString::fromLatin1(c.entry))) << c.entry;
        settle();
        const QString where = QStringLiteral("%1 at %2").arg(QString::fromLatin1(c.entry)).arg(c.width);
        EXPECT_FALSE(shown(QStringLiteral("walletsPage"))) << where.toStdString() << ": the menu closes its page first";
        if (c.screen) {
            ASSERT_EQ(opened.size(), 1) << where.toStdString();
            EXPECT_TRUE(opened.first().path.endsWith(QString::fromLatin1(c.screen))) << where.toStdString();
            if (c.isImport.isValid())
                EXPECT_EQ(opened.first().properties.value(QStringLiteral("isImport")), c.isImport) << where.toStdString();
            // A recorded screen does not enter the router's stack, so the page that lay under
            // "Wallets" is now on top.
            EXPECT_EQ(topRoute(), QStringLiteral("Settings")) << where.toStdString();
        } else {
            EXPECT_TRUE(opened.isEmpty()) << where.toStdString();
            EXPECT_EQ(topRoute(), QString::fromLatin1(c.route)) << where.toStdString();
            if (QString::fromLatin1(c.entry) == QStringLiteral("menuCreate"))
                EXPECT_TRUE(CVRouter::instance()->currentAddress().contains(QStringLiteral("setupNewWallet=true")));
            // Back from the set-up returns to the page under "Wallets".
            CVRouter::instance()->safePop();
            // Lets the pop finish before the top route is read. Settings and not Wallets must
            // appear, since the menu removed its own page before opening the set-up.
            settle();
            EXPECT_EQ(topRoute(), QStringLiteral("Settings")) << where.toStdString();
        }
    }
}

TEST_F(WalletEntryTest, MenuWithARejectedPolicyLeavesItsSheetOpen)
{
    addWallets({QStringLiteral("Main")});
    mount(QStringLiteral("Home"), 390);
    ui().click(QStringLiteral("currentWalletChevron"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("menuImport")));
    settle();
    ui().click(QStringLiteral("menuImport"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("rejectButton")));
    rejectPolicy();
    settle();
    EXPECT_TRUE(shown(QStringLiteral("walletsSheet")));
    EXPECT_EQ(topRoute(), QStringLiteral("Home"));
    EXPECT_TRUE(opened.isEmpty());
    // This entry opens nothing and leaves the sheet where it is, even with the policy still not
    // accepted.
    ui().click(QStringLiteral("menuOtherWallets"));
    settle();
    EXPECT_TRUE(shown(QStringLiteral("walletsSheet")));
}

TEST_F(WalletEntryTest, PagesByAddress)
{
    // "/wallets" without a wallet: the header and the menu only; back from the only page is "/".
    mount(QStringLiteral("/wallets"), 390);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("walletsPage")));
    settle();
    EXPECT_TRUE(shown(QStringLiteral("menuCreate")));
    EXPECT_FALSE(shown(QStringLiteral("walletList")));
    ui().click(QStringLiteral("topBarLeft"));
    settle();
    // The page was mounted as the only one, so going back has nothing to return to; one entry must
    // remain and not an empty stack.
    EXPECT_EQ(CVRouter::instance()->depth(), 1);

    // "/connectWalletsPage": only the keystore row reacts; it closes the page for the keystore page.
    harness.reset();
    mount(QStringLiteral("/connectWalletsPage"), 390);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("connectWalletsPage")));
    settle();
    QQuickItem *key = ui().find(QStringLiteral("pageKeystoreImage"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->property("name").toString(), QStringLiteral("key_1.png"));
    // Switched while the page is open, so the image name has to follow the theme without the page
    // being built again.
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Dark);
    ui().processEvents(30);
    EXPECT_EQ(key->property("name").toString(), QStringLiteral("whiteKey.png"));
    for (const char *row : {"pageMetamaskRow", "pageCoinbaseRow", "pageTrustRow"}) {
        EXPECT_TRUE(showsBundledLogo(QString::fromLatin1(row) + QStringLiteral("Logo"))) << row;
        ui().click(QString::fromLatin1(row));
        settle();
        EXPECT_EQ(topRoute(), QStringLiteral("ConnectWalletsPage")) << row;
    }
    ui().click(QStringLiteral("pageKeystoreRow"));
    settle();
    EXPECT_EQ(topRoute(), QStringLiteral("SetupKeystore"));
    // The two entries are the keystore page and one below it. Had the connect page stayed, there
    // would be a third.
    EXPECT_EQ(CVRouter::instance()->depth(), 2) << "the connect page was closed first";
}

} // namespace

TEST_F(WalletEntryTest, PillUnlockOpensTheUnlockSheetAndBecomesTheWalletButton)
{
    addWallets({QStringLiteral("Main")});
    // Unlocking goes on to prices, wallet settings and balances. These hooks answer at once, so
    // the unlock needs no network and refreshes counts the connect element's own call alone.
    auto &onboarding = OnboardingServices::current();
    onboarding.getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> { co_return; };
    onboarding.syncWalletConfigs = [](QString) -> QCoro::Task<> { co_return; };
    WalletScreensServices::current() = WalletScreensServices{};
    WalletScreensServices::current().updateBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
    // Only the real screens open here.
    WalletEntryServices::current().openScreen = nullptr;
    mount(QStringLiteral("SettingsDesktop"), 1280);
    ASSERT_EQ(text(QStringLiteral("connectPillLabel")), QStringLiteral("Unlock wallet"));

    ASSERT_TRUE(ui().click(QStringLiteral("connectPill")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("unlockPasswordFieldInput")));
    settle();
    QQuickItem *field = ui().find(QStringLiteral("unlockPasswordFieldInput"));
    ASSERT_NE(field, nullptr);
    // The password goes in as real key presses, which reach whichever item has focus, so the field
    // must have it first. toLatin1 is enough because the password is plain ASCII.
    field->forceActiveFocus();
    for (QChar c : QStringLiteral("Abcdef1!"))
        QTest::keyClick(ui().window(), c.toLatin1());
    ui().advance(250);
    ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
    // The sheet's onUnlocked waits 10 ms on the clock; the element refreshes only after it. The
    // wait starts once the closed sheet's callback runs, an event-loop turn after the unlock, so
    // the clock time is measured from the unlock instead of asserted at fixed steps.
    ASSERT_TRUE(ui().waitUntil([&] {
        ui().advance(1);
        return state.isUnlocked() && CVRouter::instance()->topKind() == CVRouter::Page;
    }));
    // The state is unlocked and the sheet has left the stack, yet the refresh must still be
    // outstanding; this shows that it waits for the delay and not just for the unlock.
    EXPECT_EQ(refreshes, 0);
    const qint64 unlockedAt = CorvaneClock::instance()->nowMs();
    ASSERT_TRUE(ui().waitUntil([&] {
        ui().advance(1);
        return refreshes > 0;
    }));
    // The clock moves in steps of 1 ms and the wait may begin one step before unlockedAt is read.
    // That step is allowed for: with a delay of 10 ms, 9 measured ones still pass.
    EXPECT_GE(CorvaneClock::instance()->nowMs() - unlockedAt, walletentry::kAfterUnlockMs - 1);
    // Twice the delay, so a second refresh started by the same unlock would have arrived before
    // the count is checked.
    ui().advance(20);
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(gone(QStringLiteral("unlockSheet")));
    settle();
    EXPECT_FALSE(shown(QStringLiteral("connectPill")));
    EXPECT_TRUE(shown(QStringLiteral("currentWalletChevron")));
    EXPECT_EQ(text(QStringLiteral("currentWalletName")), QStringLiteral("Main"));
    EXPECT_EQ(refreshes, 1) << "the connect element refreshes once the sheet has closed";
}
