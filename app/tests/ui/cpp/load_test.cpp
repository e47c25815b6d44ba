/*
 * Tests which page the load step chooses and how its start sequence runs, with fake services in
 * place of the backend. A test sets the fixture's width, wallet and failure flags, calls run(),
 * and then reads the recorded steps, the toasts and the router's address. The router and the
 * toasts are shared by the whole process, so they are reset around each fixture test.
 */
#include "ui_harness.h"

#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/load/load_services.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
using Choice = LoadModel::RouteChoice;

// The co_return is not reached, but it makes this function a coroutine. The exception is therefore
// stored in the task and thrown at the caller's co_await, as in a real failing service; without it
// the throw would leave the call itself.
QCoro::Task<void> fail(const char *why)
{
    throw std::runtime_error(why);
    co_return;
}

QCoro::Task<void> ok()
{
    co_return;
}

struct LoadFixture : ::testing::Test
{
    void SetUp() override
    {
        UiHarness::resetGlobals();
        // The functions read the fixture's members when they are called, so a test can change the
        // width or a flag after SetUp, and even between two runs.
        services = std::make_shared<FunctionLoadServices>();
        services->windowWidthFn = [this] { return width; };
        services->setPageTopMarginFn = [this](int m) { margin = m; };
        services->hasSetupWalletFn = [this] { return hasWallet; };
        services->initChainsAndProvidersFn = [this] { steps << QStringLiteral("chains"); return chainsFail ? fail("backend down") : ok(); };
        services->loadWalletsFn = [this] { steps << QStringLiteral("wallets"); return walletsFail ? fail("bad wallet list") : ok(); };
        services->getFiatPriceFn = [this] { steps << QStringLiteral("prices"); return pricesFail ? fail("Failed to load price data") : ok(); };
        services->setIsMacFn = [this](bool v) { isMac = v; steps << QStringLiteral("isMac"); };
        LoadModel::setServices(services);
    }
    void TearDown() override
    {
        // The functions hold a pointer to this fixture, so the model must let go of them before
        // the fixture is destroyed.
        LoadModel::setServices(nullptr);
        UiHarness::resetGlobals();
    }
    void run()
    {
        LoadModel model;
        bool finished = false;
        // A QCoro task starts when it is called, and the fakes complete at once, so the whole
        // sequence is expected to be over before the next statement. A sequence that suspended
        // would leave `finished` false and fail the check.
        [&]() -> QCoro::Task<void> {
            co_await model.loadSequence();
            finished = true;
        }();
        ASSERT_TRUE(finished);
    }
    int toastsOf(ToastOverlayModel::Kind kind) const
    {
        int n = 0;
        // The comparison adds 1 for a toast of the wanted kind and 0 for another.
        for (int i = 0; i < ToastOverlayModel::instance()->count(); ++i)
            n += ToastOverlayModel::instance()->kindAt(i) == kind;
        return n;
    }
    std::shared_ptr<FunctionLoadServices> services;
    qreal width = 1024;
    // The starting values differ from what the tests expect: no test expects a margin of -1, and
    // isMac starts true, so finding it false proves that the service was called.
    int margin = -1;
    bool hasWallet = false, chainsFail = false, walletsFail = false, pricesFail = false, isMac = true;
    QStringList steps;
    CVRouter *router = CVRouter::instance();
};
} // namespace

TEST(LoadRouting, ChoosesThePageByAddressAndWidth)
{
    struct Case
    {
        const char *address;
        qreal width;
        Choice expected;
    };
    const auto go = [](const char *r) { return Choice{Choice::Go, QString::fromLatin1(r)}; };
    const auto popGo = [](const char *r) { return Choice{Choice::PopThenGo, QString::fromLatin1(r)}; };
    const Choice stay{Choice::Stay, {}};
    // An address that suits the width stays, and one with a counterpart for the other width moves
    // to it. Swap addresses pop the top page first, and addresses without a page of their own in
    // this choice go to the home page. A query can matter: at 767 "/home" stays, while "/home?x=1"
    // goes to Home.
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
    // The choice takes a wide flag, not a width: 767 is still narrow and 768 is the first wide
    // value.
    for (const Case &c : cases)
        EXPECT_EQ(LoadModel::chooseRoute(QString::fromLatin1(c.address), c.width > 767), c.expected)
            << c.address << " at " << c.width;
}

TEST_F(LoadFixture, StartAtRootWithoutWalletLoadsAndGoesHomeWithoutLoadingToast)
{
    width = 1024;
    run();
    // Without a wallet the wallets step is left out; the other steps keep their order.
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
    // The sequence decides from the address the router holds when it runs, so this has to come
    // first.
    router->go(QStringLiteral("/contacts"));
    run();
    EXPECT_EQ(margin, 8);
    EXPECT_EQ(toastsOf(ToastOverlayModel::Loading), 1);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("chains"), QStringLiteral("wallets"), QStringLiteral("prices"), QStringLiteral("isMac")}));
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/contacts")) << "the page stays";

    // One pixel more crosses the border, and the same address now leads to the desktop page. Only
    // the steps are cleared; the toasts of the first run remain.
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
    EXPECT_EQ(router->currentAddress(), QStringLiteral("/swap"));
    // The swap page lies over one other entry, so there is a page to go back to.
    EXPECT_EQ(router->depth(), 2);
}

TEST_F(LoadFixture, FailingStepsAreReportedAndStillRoute)
{
    struct Case
    {
        bool chains, wallets, prices;
        int errors;
    };
    // Each failing step adds its own error, so three failures give three toasts: a failure does
    // not stop the steps after it.
    for (const Case c : {Case{true, false, false, 1}, Case{false, true, false, 1}, Case{false, false, true, 1},
                         Case{true, true, true, 3}}) {
        // Clears the toasts and the address of the previous case, which would otherwise count in
        // this one.
        UiHarness::resetGlobals();
        steps.clear();
        hasWallet = true;
        chainsFail = c.chains;
        walletsFail = c.wallets;
        pricesFail = c.prices;
        width = 1024;
        run();
        int errors = 0;
        // Only toasts of the Alert kind count as errors, since a run with a wallet also brings a
        // loading toast.
        for (int i = 0; i < ToastOverlayModel::instance()->count(); ++i)
            if (const AlertToast *t = ToastOverlayModel::instance()->alertAt(i); t && ToastOverlayModel::instance()->kindAt(i) == ToastOverlayModel::Alert) {
                ++errors;
                EXPECT_TRUE(t->showErrorIcon);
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
    // The model uses the same services object, so this replacement counts its runs. The chains
    // step comes first and runs before start() returns, so the count can be read straight away.
    services->initChainsAndProvidersFn = [&] { ++runs; return ok(); };
    model.start();
    model.start();
    EXPECT_EQ(runs, 1);
}
