// The network and point-of-sale pages open only when the application starts at their address;
// each shows its own form at any width until the Load page's routing takes its place.

#include "pos_test_support.h"

#include "app_state.h"
#include "corvane/async/async_result.h"
#include "corvane/nav/router.h"
#include "pages/load/load_services.h"

#include <QCoro/QCoroTask>

namespace {

// Starts the application at a given address while loading is held back, and checks that the page
// of that address stays until loading ends and the router moves on. The coroutine below stands in
// for the loading work: it suspends on a gate owned by the test, and setting the gate lets it
// finish.
QCoro::Task<void> waitFor(corvane::async::AsyncResult<bool> *gate)
{
    co_await *gate;
}

struct StartCase
{
    const char *address;
    int width;
    int height;
    const char *page; // the page shown while loading
    const char *next; // the address once loading ends
};

class StartAddressTest : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(StartAddressTest, ThePageShowsUntilLoadingEnds)
{
    const StartCase c = GetParam();
    UiHarness ui;
    corvane::async::AsyncResult<bool> gate;
    ui.services->windowWidthFn = [&] { return qreal(c.width); };
    ui.services->initChainsAndProvidersFn = [&] { return waitFor(&gate); };
    ASSERT_TRUE(ui.mountApp(c.width, c.height));
    CVRouter::instance()->go(QString::fromLatin1(c.address));
    AppStateNotifier::instance()->stopShowingSplashImage();

    const QString page = QString::fromLatin1(c.page);
    ASSERT_TRUE(ui.waitFor(page, 10000)) << "the page of the address, whatever the width";
    // Gives a redirect time to happen, so the checks below show that the page stays and not merely
    // that it appeared.
    ui.processEvents(200);
    EXPECT_EQ(CVRouter::instance()->currentAddress(), QString::fromLatin1(c.address));
    EXPECT_TRUE(ui.find(page));

    gate.setValue(true);
    const QString next = QString::fromLatin1(c.next);
    ASSERT_TRUE(ui.waitUntil([&] { return CVRouter::instance()->currentAddress() == next; }, 20000))
        << CVRouter::instance()->currentAddress().toStdString();
    ASSERT_TRUE(ui.waitUntil([&] { return !ui.find(page); }, 10000)) << "the page and its choices are gone";
}

// The width decides where loading leads, not which page shows first: "/network" shows networkPage
// at both widths, then goes to "/home" at 390 and to "/homeDesktop" at 1280.
INSTANTIATE_TEST_SUITE_P(
    Addresses, StartAddressTest,
    ::testing::Values(StartCase{"/network", 390, 844, "networkPage", "/home"},
                      StartCase{"/network", 1280, 800, "networkPage", "/homeDesktop"},
                      StartCase{"/businessPage", 1280, 800, "businessPage", "/homeDesktop"},
                      StartCase{"/PelkoPaySettingsBusiness", 390, 844, "businessPageDesktop", "/settings"},
                      StartCase{"/PelkoPaySettingsBusiness", 1280, 800, "businessPageDesktop", "/settingsDesktop"}),
    [](const auto &info) { return std::to_string(info.index); });

} // namespace
