/*
 * Drives LoadModel's start-up sequence and checks its step order, its reports and the page it ends
 * on. A table covers the plain routing choice. The fixture tests install callback services that
 * append each step's name to a shared list, so a test sets flags, runs the model, then reads the
 * list, the toasts and the router's address. Steps normally complete at once, and tests that need
 * a step in flight hold it on a gate and then pump events. The router, toast model and services
 * slot are shared by the whole process, so the fixture resets or clears them around each test. The
 * last test mounts the whole app against a silent host.
 */
#include "../../doubles/hostile_host.h"
#include "../../log_capture.h"
#include "coin_fixtures.h"
#include "ui_harness.h"

#include "app_state.h"
#include "backend/api_requests/api_manager.h"
#include "corvane/async/async_result.h"
#include "corvane/nav/router.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/market_prices.h"
#include "managers/app_helpers.h"
#include "pages/load/load_services.h"
#include "platform/deployment.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
using Choice = LoadModel::RouteChoice;

// The returned task carries the exception, and the caller meets it only at co_await.
QCoro::Task<void> fail(const char *why)
{
    // The unreachable co_return below is what makes this a coroutine. Without it the throw would
    // leave the call itself, before the model had a task to await.
    throw std::runtime_error(why);
    co_return;
}

// QCoro tasks start running when called, so this one is already complete when it is returned and a
// sequence built from such steps needs no event loop.
QCoro::Task<void> ok()
{
    co_return;
}

// Fails once the gate opens: the page can be closed while it is pending.
QCoro::Task<void> failWhenOpened(corvane::async::AsyncResult<bool> *gate)
{
    // Only the opening counts; the value set on the gate is not looked at. The gate is held by
    // pointer, so it must outlive this coroutine.
    co_await *gate;
    throw std::runtime_error("keyring locked");
}

// The callbacks read these fields when a step runs, not when they are installed. A test can
// therefore change the width or a failure flag after SetUp and still affect the next run.
struct LoadFixture : ::testing::Test
{
    void SetUp() override
    {
        UiHarness::resetGlobals();
        services = std::make_shared<FunctionLoadServices>();
        services->windowWidthFn = [this] { return width; };
        services->setPageTopMarginFn = [this](int m) { margin = m; };
        services->hasStoredWalletsFn = [this] { return hasWallet; };
        // The name is recorded before the outcome is chosen, so a failing step also appears in the
        // list. The same holds for the wallets and prices steps.
        services->initChainsAndProvidersFn = [this] { steps << QStringLiteral("chains"); return chainsFail ? fail("backend down") : ok(); };
        services->loadWalletsFn = [this] { steps << QStringLiteral("wallets"); return walletsFail ? fail("bad wallet list") : ok(); };
        services->getFiatPriceFn = [this] { steps << QStringLiteral("prices"); return pricesFail ? fail("Failed to load price data") : ok(); };
        services->setIsMacFn = [this](bool v) { isMac = v; steps << QStringLiteral("isMac"); };
        LoadModel::setServices(services);
    }
    void TearDown() override
    {
        // The callbacks capture this fixture, so the slot has to be emptied before the fixture is
        // destroyed.
        LoadModel::setServices(nullptr);
        UiHarness::resetGlobals();
    }
    // Runs one whole sequence on a fresh model without turning the event loop. It suits only steps
    // that complete at once; a step that waits would leave finished false and fail the assertion.
    void run()
    {
        LoadModel model;
        bool finished = false;
        // The lambda object dies at the end of this statement, and its coroutine reaches the model
        // and the flag through it. The sequence must therefore be complete by then, which holds
        // because the steps never suspend here.
        [&]() -> QCoro::Task<void> {
            co_await model.loadSequence();
            finished = true;
        }();
        ASSERT_TRUE(finished);
    }
    int toastsOf(ToastOverlayModel::Kind kind) const
    {
        // The comparison yields 0 or 1, so adding it counts the matching toasts.
        int n = 0;
        for (int i = 0; i < ToastOverlayModel::instance()->count(); ++i)
            n += ToastOverlayModel::instance()->kindAt(i) == kind;
        return n;
    }
    // Tests replace single callbacks through this pointer after SetUp. The model sees the change
    // because the installed set is this same object.
    std::shared_ptr<FunctionLoadServices> services;
    qreal width = 1024;
    // No step is expected to set -1, so reading 24 or 8 later proves that the margin callback ran.
    int margin = -1;
    // isMac starts true because the sequence is expected to set it to false; a start value of
    // false could not show that the step ran.
    bool hasWallet = false, chainsFail = false, walletsFail = false, pricesFail = false, isMac = true;
    QStringList steps;
    // Fetched before SetUp resets the globals, so the fixture relies on the router instance
    // surviving that reset.
    CVRouter *router = CVRouter::instance();
};
} // namespace

TEST(LoadRouting, ChoosesThePageByAddressAndWidth)
{
    struct Case
    {
        const char *address;
        // Kept as a width rather than a flag so that the rows show the border itself: 767 is the
        // last narrow width and 768 the first wide one.
        qreal width;
        Choice expected;
    };
    const auto go = [](const char *r) { return Choice{Choice::Go, QString::fromLatin1(r)}; };
    const auto popGo = [](const char *r) { return Choice{Choice::PopThenGo, QString::fromLatin1(r)}; };
    // Stay carries an empty route name, since there is nothing to open.
    const Choice stay{Choice::Stay, {}};
    // Many rows pair the two sides of the border: "/homedesktop" stays at 1024 but goes to Home at
    // 767. A query counts too: "/home" stays at 767, while "/home?x=1" goes to Home. An address
    // that merely starts like a page is no match either, so "/homesettings" at 1024 goes to
    // HomeDesktop.
    const Case cases[] = {
        {"/", 1024, go("HomeDesktop")},           {"/", 768, go("HomeDesktop")},
        {"/", 767, go("Home")},                   {"/load", 767, go("Home")},
        {"/home", 767, stay},                     {"/home", 768, go("HomeDesktop")},
        {"/homedesktop", 1024, stay},             {"/homedesktop", 767, go("Home")},
        {"/home?x=1", 767, go("Home")},           {"/contacts", 767, stay},
        {"/contacts", 768, go("ContactsDesktop")}, {"/contactsdesktop", 1024, stay},
        {"/contactdetails?contactid=7", 767, go("Home")},
        {"/transactions", 767, stay},             {"/transactions", 1024, go("TransactionsDesktop")},
        {"/settings", 767, stay},                 {"/settingsdesktop", 768, stay},
        {"/pelkopaysettingsbusiness", 1024, go("SettingsDesktop")},
        {"/pelkopaysettingsbusiness", 767, go("Settings")},
        {"/deletedata", 767, stay},               {"/deletedata", 1024, stay},
        {"/swap?initialfromtoken=bitcoin", 767, popGo("Swap")},
        {"/swapdesktop", 1024, popGo("SwapDesktop")},
        {"/homesettings", 1024, go("HomeDesktop")},
        {"/network", 1024, go("HomeDesktop")},
    };
    // chooseRoute takes a wide flag, not a width, so the comparison is made here: 767 gives false
    // and 768 gives true.
    for (const Case &c : cases)
        EXPECT_EQ(LoadModel::chooseRoute(QString::fromLatin1(c.address), c.width > 767), c.expected)
            << c.address << " at " << c.width;
}

TEST_F(LoadFixture, StartAtRootWithoutWalletLoadsAndGoesHomeWithoutLoadingToast)
{
    width = 1024;
    run();
    // The wallets step is absent because hasWallet is false, and the same flag keeps the loading
    // toast away.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("chains"), QStringLiteral("prices"), QStringLiteral("isMac")}));
    EXPECT_EQ(margin, 24);
    EXPECT_FALSE(isMac);
    EXPECT_EQ(toastsOf(ToastOverlayModel::Loading), 0);
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/homeDesktop"));
}

TEST_F(LoadFixture, NarrowWindowAndAPageAddress)
{
    width = 767;
    hasWallet = true;
    router->go(QStringLiteral("/contacts"));
    run();
    EXPECT_EQ(margin, 8);
    // The stored wallet brings up the loading toast as well as the wallets step.
    EXPECT_EQ(toastsOf(ToastOverlayModel::Loading), 1);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("chains"), QStringLiteral("wallets"), QStringLiteral("prices"), QStringLiteral("isMac")}));
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/contacts")) << "the page stays";

    // Same address, one pixel wider: "/contacts" now has to give way to its desktop page. The
    // toasts of the first run are still there, so only the address is checked.
    steps.clear();
    width = 768;
    router->go(QStringLiteral("/contacts"));
    run();
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/contactsDesktop"));
}

TEST_F(LoadFixture, SwapAddressClosesTheTopPageAndDropsItsParameters)
{
    width = 390;
    router->go(QStringLiteral("/swap?initialTokenAmount=2.0"));
    run();
    // Staying on the page would have kept the query. Its absence shows that Swap was opened anew
    // by name, without initialTokenAmount.
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/swap"));
    EXPECT_EQ(router->depth(), 2);
}

TEST_F(LoadFixture, FailingStepsAreReportedAndStillRoute)
{
    struct Case
    {
        bool chains, wallets, prices;
        int errors;
    };
    // Chains and prices fail independently, so the third case expects one alert for each, 2 in
    // all. No case fails the wallets, because that failure stops the sequence instead of letting
    // it route.
    for (const Case c : {Case{true, false, false, 1}, Case{false, false, true, 1}, Case{true, false, true, 2}}) {
        // Clears the alerts of the case before; without this the second case would count 2 instead
        // of 1.
        UiHarness::resetGlobals();
        steps.clear();
        hasWallet = true;
        chainsFail = c.chains;
        walletsFail = c.wallets;
        pricesFail = c.prices;
        width = 1024;
        run();
        int errors = 0;
        // The stored wallet also brings up a loading toast, so the kind is checked and only alerts
        // are counted.
        for (int i = 0; i < ToastOverlayModel::instance()->count(); ++i)
            if (const AlertToast *t = ToastOverlayModel::instance()->alertAt(i); t && ToastOverlayModel::instance()->kindAt(i) == ToastOverlayModel::Alert) {
                ++errors;
                EXPECT_TRUE(t->showErrorIcon);
                // The description is optional; a missing one is read as empty text and passes.
                EXPECT_FALSE(t->description.value_or(QString()).contains(QLatin1String("backend down")))
                    << "the user sees a plain sentence, not the internal error";
            }
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(steps.contains(QStringLiteral("isMac"))) << "later steps still run";
        EXPECT_EQ(router->currentAddress(), QStringLiteral("/homeDesktop"));
    }
}

TEST_F(LoadFixture, TheSequenceRunsOncePerPage)
{
    LoadModel model;
    int runs = 0;
    services->initChainsAndProvidersFn = [&] { ++runs; return ok(); };
    // This first call runs to its end before returning, so the second one meets a finished
    // sequence, not a busy one. The guard must hold after completion as well.
    model.start();
    model.start();
    EXPECT_EQ(runs, 1);
}

TEST_F(LoadFixture, UnreadableWalletsStopTheSequenceWithARetryAndChooseNoPage)
{
    hasWallet = true;
    walletsFail = true;
    width = 1024;
    LoadModel model;
    model.start();
    EXPECT_EQ(model.errorText(), LoadModel::walletsErrorText);
    // Not finished and not busy together is the state in which a retry is accepted.
    EXPECT_FALSE(model.finished());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("chains"), QStringLiteral("wallets")})) << "nothing after the wallets";
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/")) << "no Home without the wallets";
    EXPECT_EQ(toastsOf(ToastOverlayModel::Alert), 0) << "the page shows the error itself";

    // Still unreadable: the error stays.
    steps.clear();
    model.retry();
    EXPECT_EQ(model.errorText(), LoadModel::walletsErrorText);
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/"));

    // The keyring is back: the sequence completes and the page is chosen.
    walletsFail = false;
    steps.clear();
    // A retry starts again from the chains step instead of resuming at the wallets, as the full
    // step list below shows.
    model.retry();
    EXPECT_TRUE(model.errorText().isEmpty());
    EXPECT_TRUE(model.finished());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("chains"), QStringLiteral("wallets"), QStringLiteral("prices"), QStringLiteral("isMac")}));
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/homeDesktop"));
    model.retry(); // nothing to retry any more
    // The list was not cleared after the successful retry, so a count of 1 means that the last
    // call started nothing.
    EXPECT_EQ(steps.count(QStringLiteral("chains")), 1);
}

// The store answered but a wallet's record does not read: the page names the record, not the
// keyring, and still offers the retry.
TEST_F(LoadFixture, ARecordThatDoesNotReadIsNamedNotBlamedOnTheKeyring)
{
    hasWallet = true;
    services->loadWalletsFn = [this]() -> QCoro::Task<void> {
        steps << QStringLiteral("wallets");
        // The exception's type picks the message, and its text is set into the sentence the user
        // reads. A plain runtime_error gives the keyring text instead.
        throw pelko::StoredWalletsUnreadable("the accounts of the wallet \"Main\" cannot be read");
        co_return;
    };
    LoadModel model;
    model.start();
    EXPECT_EQ(model.errorText(), QStringLiteral("Your wallets could not be opened: the accounts of the wallet \"Main\" "
                                                "cannot be read. Nothing has been changed; the record is kept as it is stored."));
    EXPECT_FALSE(model.errorText().contains(QStringLiteral("keyring")));
    EXPECT_FALSE(model.finished());

    // The store itself failing next is the keyring's again.
    walletsFail = true;
    // The callback that throws the record error has to be replaced, since it does not look at the
    // fixture's flags.
    services->loadWalletsFn = [this] { steps << QStringLiteral("wallets"); return fail("bad wallet list"); };
    model.retry();
    EXPECT_EQ(model.errorText(), LoadModel::walletsErrorText);
}

TEST_F(LoadFixture, ClosingThePageWhileAFailingStepIsPendingIsSafe)
{
    // Each step in turn fails after the page is gone; nothing may touch the deleted model.
    for (int failing = 0; failing < 3; ++failing) {
        UiHarness::resetGlobals();
        steps.clear();
        hasWallet = true;
        // Each pass has its own gate, and the callbacks below refer to it. They are therefore set
        // again in each pass before a model is created.
        corvane::async::AsyncResult<bool> gate;
        services->initChainsAndProvidersFn = [&, failing] { steps << QStringLiteral("chains"); return failing == 0 ? failWhenOpened(&gate) : ok(); };
        services->loadWalletsFn = [&, failing] { steps << QStringLiteral("wallets"); return failing == 1 ? failWhenOpened(&gate) : ok(); };
        services->getFiatPriceFn = [&, failing] { steps << QStringLiteral("prices"); return failing == 2 ? failWhenOpened(&gate) : ok(); };
        // The QPointer turns null when the model is deleted, which lets the test confirm that the
        // page is gone before it opens the gate.
        QPointer<LoadModel> model = new LoadModel;
        // Returns as soon as the chosen step waits on the gate. With failing at 1, chains has
        // completed and wallets is pending.
        model->start();
        delete model.data();
        ASSERT_TRUE(model.isNull());
        gate.setValue(true);
        // The waiting step may resume through the event loop, so a few rounds give it the chance
        // to fail and the sequence the chance to go wrongly on.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The steps up to and including the failing one were recorded: 1, 2 or 3 names. A longer
        // list would mean that the sequence ran on without its model.
        EXPECT_EQ(steps.size(), failing + 1) << "the sequence ends with its page";
        EXPECT_EQ(router->currentAddress(), QStringLiteral("/")) << failing;
    }
}

// The page outlives the services it started with (a harness or a start being torn down takes them
// away, another one sets its own): the sequence ends at its next step, asks neither set for more,
// and routes nowhere. It used to ask the slot again for each step and called through an empty one.
TEST_F(LoadFixture, ServicesTakenAwayOrReplacedWhileAStepWaitsEndTheSequence)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "taken away");
        UiHarness::resetGlobals();
        steps.clear();
        hasWallet = true;
        corvane::async::AsyncResult<bool> gate;
        // The gate opens normally here, so the step succeeds. Only the change of services can be
        // what ends the sequence.
        services->initChainsAndProvidersFn = [&]() -> QCoro::Task<void> {
            steps << QStringLiteral("chains");
            co_await gate;
        };
        auto other = std::make_shared<FunctionLoadServices>();
        QStringList otherSteps;
        // The second set records the steps that would come next, so a model that switched over to
        // it would leave a name in otherSteps.
        other->loadWalletsFn = [&] { otherSteps << QStringLiteral("wallets"); return ok(); };
        other->getFiatPriceFn = [&] { otherSteps << QStringLiteral("prices"); return ok(); };
        LoadModel model;
        model.start();
        // The model is suspended in its first step at this moment; it finds the slot empty or
        // changed only when it resumes.
        LoadModel::setServices(replaced ? other : nullptr);
        gate.setValue(true);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(steps, QStringList{QStringLiteral("chains")});
        EXPECT_TRUE(otherSteps.isEmpty());
        EXPECT_FALSE(model.finished());
        EXPECT_EQ(router->currentAddress(), QStringLiteral("/"));
        // The next pass sets its callbacks on the fixture's own services, so these must be in the
        // slot again before its model starts.
        LoadModel::setServices(services);
    }
}

// A market host that takes the connection and never answers, as a proxy or a firewall does, holds
// the first page only for the price step's own deadline, which runs on the application's clock:
// the start routes once that passes, whatever the request does, and logs the failure.
TEST(LoadPage, AMarketHostThatNeverAnswersHoldsTheFirstPageOnlyForThePriceDeadline)
{
    pelko::test::HostileHost market(pelko::test::HostileHost::Mode::Silent);
    pelko::services::installMarketData(market.url());
    // Runs on every way out, including a failed assertion. It is declared after the host and
    // before the harness, so the harness goes first and the requests are aborted while the host
    // still exists.
    const auto restore = qScopeGuard([] {
        ApiManager::instance().abortAll();
        pelko::WalletServiceHooks::current().getFiatPrice = nullptr;
        CoinDataGroup::setHost(pelko::Deployment().marketDataUrl());
    });
    // The price callback holds this list by reference, so it is declared before the harness in
    // order to outlive it.
    const QList<ChainDataStructPtr> coins = offeredCoins();
    LogCapture log;
    UiHarness h;
    h.services->windowWidthFn = [] { return 1280.0; };
    h.services->getFiatPriceFn = [&coins] { return pelko::getFiatPrice(coins); };
    ASSERT_TRUE(h.mountApp(1280, 800));
    AppStateNotifier::instance()->stopShowingSplashImage();
    CVRouter *router = CVRouter::instance();

    // The price request reaches the host, which keeps it.
    ASSERT_TRUE(h.waitUntil([&] { return market.requestsHeard() > 0; }));
    // Until the deadline the Load page stays, however long the request takes in real time.
    h.advance(LoadModel::kPriceDeadlineMs - 100);
    // Lets 300 ms of real time pass while only 100 ms remain on the application's clock. If real
    // time counted towards the deadline, the page would already have changed.
    h.rest(300);
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/"));
    // One request means that the price step waits for its answer and does not ask again.
    EXPECT_EQ(market.requestsHeard(), 1);

    // The deadline passes: the first page comes, and the log says why prices are missing.
    h.advance(200);
    // The application's clock is now 100 ms past the deadline: 100 short, then 200 further. The
    // 2000 limits how long the test waits for the route to appear.
    ASSERT_TRUE(h.waitUntil([&] { return router->currentAddress() == QLatin1String("/homeDesktop"); }, 2000))
        << router->currentAddress().toStdString();
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Load: prices failed")).isEmpty()) << log.lines().join('\n').toStdString();
}
