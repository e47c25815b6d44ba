// Provider halt status against a loopback status service: flags into the chain entries, the
// "Unavailable Chains" notice, what an unreadable or missing answer does.

#include "../../test_support.h"
#include "swap_ui_recorder.h"

#include "app_state.h"
#include "custom_code/actions/swap_status.h"
#include "managers/toast_service.h"

#include "doubles/http_double.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;
using chainlib::test::HttpDouble;
using chainlib::test::Reply;

namespace {

SwapProviderDataStructPtr entry(SwapProviders p, const QString &key)
{
    auto e = std::make_shared<SwapProviderDataStruct>();
    e->setSwapProvider(p);
    e->setIsAvailable(true);
    if (!key.isEmpty())
        e->setStatusCheckKey(key);
    return e;
}

ChainDataStructPtr chain(Chains id, const QString &name, const QString &thorKey)
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id);
    r->setName(name);
    r->setSwapProviders(QList<SwapProviderDataStructPtr>{entry(SwapProviders::Thor, thorKey),
                                                         entry(SwapProviders::Maya, QStringLiteral("M") + thorKey)});
    return r;
}

SupportedSwapProviderDataStructPtr provider(SwapProviders p, const QString &url)
{
    auto s = std::make_shared<SupportedSwapProviderDataStruct>();
    s->setSwapProvider(p);
    s->setStatusCheckUrl(url);
    return s;
}

class SwapStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelko::ToastService::install(&toasts);
        state.setSupportedChains({chain(Chains::Bitcoin, "Bitcoin", "BTC"), chain(Chains::Ethereum, "Ethereum", "ETH"),
                                  chain(Chains::Dash, "Dash", "DASH"), chain(Chains::Litecoin, "Litecoin", "LTC"),
                                  chain(Chains::Cacao, "Cacao", "")});
        setProviders(status.url() + "/thor");
    }
    void TearDown() override { pelko::ToastService::install(nullptr); }
    void setProviders(const std::string &thorUrl, const std::string &mayaUrl = {})
    {
        state.setSupportedSwapProviders({provider(SwapProviders::Uniswap, QString()),
                                         provider(SwapProviders::Thor, QString::fromStdString(thorUrl)),
                                         provider(SwapProviders::Maya, QString::fromStdString(mayaUrl))});
    }
    bool available(int chainIndex, int entryIndex = 0) const
    {
        return state.supportedChains()[chainIndex]->swapProviders()[entryIndex]->isAvailable();
    }
    QStringList notices() const
    {
        QStringList out;
        for (const auto &s : toasts.shown)
            out.append(s.toast.description);
        return out;
    }

    HttpDouble status;
    pelko::RecordingToastService toasts;
    pelko::test::RecordingSwapUi ui;
    CVAppState state;
};

TEST_F(SwapStatusTest, FlagsBecomeAvailabilityAndChainsFlaggedOneAreNamed)
{
    struct Case
    {
        const char *answer;
        const char *notice; // "" for none
    } cases[] = {
        {R"({"BTC":1,"ETH":0,"DASH":0,"LTC":0})", "Trading is currently unavailable for Bitcoin for Thor"},
        {R"({"BTC":1,"ETH":1,"DASH":0,"LTC":0})", "Trading is currently unavailable for Bitcoin and Ethereum for Thor"},
        {R"({"BTC":1,"ETH":1,"DASH":1,"LTC":2})",
         "Trading is currently unavailable for Bitcoin, Ethereum and Dash for Thor"},
        {R"({"BTC":0,"ETH":0,"DASH":0,"LTC":2})", ""}, // flag 2 halts without a notice
    };
    for (const auto &c : cases) {
        toasts.shown.clear();
        status.reply("GET", "/thor", Reply{200, c.answer});
        await(updateSwapProvidersStatuses(&state, &ui));
        const QString want = QString::fromLatin1(c.notice);
        if (want.isEmpty()) {
            EXPECT_TRUE(toasts.shown.isEmpty()) << c.answer;
        } else {
            ASSERT_EQ(toasts.shown.size(), 1) << c.answer;
            const auto &t = toasts.shown[0].toast;
            EXPECT_EQ(t.description, want);
            EXPECT_EQ(t.title, "Unavailable Chains");
            EXPECT_EQ(t.durationSeconds, 12);
            EXPECT_TRUE(t.showErrorIcon);
            EXPECT_FALSE(t.showCopy);
            EXPECT_FALSE(t.showViewDetails);
            EXPECT_EQ(t.color, ui.errorColor());
        }
    }
    // After the last answer: BTC, ETH, DASH open; LTC (2) halted; Maya entries untouched.
    EXPECT_TRUE(available(0));
    EXPECT_FALSE(available(3));
    EXPECT_TRUE(available(3, 1));
    // The provider without a URL was never asked.
    EXPECT_EQ(status.requestCount(), 4u);
}

TEST_F(SwapStatusTest, ErrorStatusesAreReadAndUnreadableFlagsHaltOnlyTheirChain)
{
    QSignalSpy changed(&state, &CVAppState::changed);
    // A 500 with flags is an answer like any other; LTC is missing and "ETH" is not an integer.
    status.reply("GET", "/thor", Reply{500, R"({"BTC":1,"ETH":"0","DASH":0})"});
    await(updateSwapProvidersStatuses(&state, &ui));
    EXPECT_FALSE(available(0));
    EXPECT_FALSE(available(1));
    EXPECT_TRUE(available(2));
    EXPECT_FALSE(available(3));
    EXPECT_TRUE(available(4)); // no status key: kept
    EXPECT_EQ(notices(), QStringList{"Trading is currently unavailable for Bitcoin for Thor"});
    EXPECT_EQ(changed.count(), 1);

    // A body that is not an object halts every keyed chain and still notifies.
    status.reply("GET", "/thor", Reply{200, "<html>maintenance</html>", "text/html"});
    await(updateSwapProvidersStatuses(&state, &ui));
    EXPECT_FALSE(available(2));
    EXPECT_TRUE(available(4));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SwapStatusTest, AnUnreachableUrlEndsTheCheckAndSkipsTheCallback)
{
    HttpDouble closed;
    const std::string gone = closed.url();
    closed.stop();
    // Thor cannot be reached: Maya, after it, is not asked either.
    setProviders(gone + "/thor", status.url() + "/maya");
    status.reply("GET", "/maya", Reply{200, R"({"MBTC":1})"});
    QSignalSpy changed(&state, &CVAppState::changed);
    await(updateSwapProvidersStatuses(&state, &ui), 15000);
    EXPECT_EQ(status.requestCount(), 0u);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(changed.count(), 0);

    int calls = 0;
    auto callback = [&calls]() -> QCoro::Task<> {
        ++calls;
        co_return;
    };
    await(updateSwapStatuses(&state, SwapProviders::Thor, callback), 15000);
    await(updateSwapStatuses(&state, SwapProviders::Uniswap, callback)); // no URL
    EXPECT_EQ(calls, 0);
    // Maya answers: its flags are set silently, then the callback runs.
    await(updateSwapStatuses(&state, SwapProviders::Maya, callback));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(available(0, 1));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(SwapStatusTest, OnlyHttpsOrLoopbackStatusUrlsAreAsked)
{
    struct Case
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://status.example.com/v1", true},  {"http://127.0.0.1:8080/s", true}, {"http://localhost:1/s", true},
        {"http://[::1]:9/s", true},               {"http://status.example.com", false}, {"ftp://127.0.0.1/s", false},
        {"file:///etc/passwd", false},            {"not a url", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAllowedStatusUrl(QString::fromLatin1(c.url)), c.allowed) << c.url;

    int calls = 0;
    setProviders("http://status.example.com/thor");
    await(updateSwapStatuses(&state, SwapProviders::Thor, [&calls]() -> QCoro::Task<> {
        ++calls;
        co_return;
    }));
    EXPECT_EQ(calls, 0);
}

} // namespace
