// The platform facilities the harness replaces with fakes, used for real by the real binary on a
// virtual X display and driven from outside: the receive screen's Copy reaches the X clipboard (read
// back by a separate X client), and a history row's explorer link reaches the desktop's link opener
// (a stand-in xdg-open first on the binary's PATH that writes down what it was given). The binary
// and the harness beside it load the same chains from the local backend and the same history from
// the loopback maker API.
//
// The keystore export and import through the real file dialogs run in the binary journey beside
// this file (binary_journey_test.cpp). The camera scanner is not offered on this platform (its
// platform switch is off), so no screen of the binary reaches it; its "no camera" path runs in the
// application's engine in the components tests.

#include "binary_driver.h"

#include "acceptance_fixture.h"

namespace {

using namespace binaryjourney;

class PlatformJourney : public BinaryJourney
{
protected:
    void SetUp() override
    {
        backend = std::make_unique<acceptance::LocalBackend>();
        BinaryJourney::SetUp();
        if (IsSkipped())
            return;
        openerNote = dir.filePath(QStringLiteral("opened.txt"));
        const QString bin = dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(openerNote).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        extraEnv.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        extraEnv.insert(QStringLiteral("PELKO_SUPABASE_URL"), backend->url());
        // A plain X session: links go to xdg-open, not to a desktop's own service.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            extraEnv.insert(QString::fromLatin1(name), QString());

        // The harness beside the binary: the same backend, market data and history service; its
        // links go to a recorder instead of the desktop.
        beforeMount = [this] {
            pelko::Deployment d;
            const QJsonObject settings = extraDeployment();
            for (auto it = settings.begin(); it != settings.end(); ++it)
                d.set(it.key(), it.value().toString());
            state.applyDeployment(d);
            acceptance::configureChains(d);
            installHostedBackend(QUrl(backend->url()), backend->anonKey);
            pelko::services::installMarketData(services.url());
            harness->services->initChainsAndProvidersFn = []() -> QCoro::Task<> { co_await pelko::initChainsAndProviders(); };
            harness->services->getFiatPriceFn = [this]() -> QCoro::Task<> { co_await StateLoadServices(&state).getFiatPrice(); };
            ReceiveServices::current() = ReceiveServices{};
            ReceiveServices::current().clipboard = &clipboard;
            HistoryServices::current() = HistoryServices{};
            corvane::setUrlOpener([this](const QUrl &url) {
                harnessOpened << url.toString(QUrl::FullyEncoded);
                return true;
            });
        };
    }
    void TearDown() override
    {
        // Screens still open end while their views exist (a flow started from a view resumes into it).
        if (harness) {
            CVRouter::instance()->reset();
            harness->advance(500);
        }
        BinaryJourney::TearDown();
        corvane::setUrlOpener({});
        ReceiveServices::current() = ReceiveServices{};
        HistoryServices::current() = HistoryServices{};
    }

    QJsonObject extraDeployment() const override
    {
        // Nodes nobody answers: the locked home needs none, and the unlock's refresh fails at once.
        const QString nowhere = QStringLiteral("http://127.0.0.1:9");
        return {{QStringLiteral("supabaseUrl"), backend->url()},
                {QStringLiteral("supabaseAnonKey"), backend->anonKey},
                {QStringLiteral("marketDataUrl"), services.url()},
                {QStringLiteral("pelkoApiUrl"), services.url()},
                {QStringLiteral("pelkoApiToken"), QString::fromLatin1(LoopbackServices::kMakerToken)},
                {QStringLiteral("bitcoinIndexerUrl"), services.bitcoinIndexerUrl()},
                {QStringLiteral("ethereumRpcUrl"), nowhere},
                {QStringLiteral("arbitrumRpcUrl"), nowhere},
                {QStringLiteral("bscRpcUrl"), nowhere}};
    }

    QString noted() const
    {
        QFile f(openerNote);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Presses the round button of a captioned circle (its centre is the button's, not the caption's).
    void tapCircle(const QString &objectName)
    {
        ASSERT_TRUE(harness->settleFor(objectName)) << objectName.toStdString();
        QQuickItem *button = UiHarness::findIn(harness->find(objectName), QStringLiteral("pinkButton"));
        ASSERT_NO_FATAL_FAILURE(tapItem(button, objectName));
    }

    std::unique_ptr<acceptance::LocalBackend> backend;
    LoopbackServices services;
    QString openerNote;
    QStringList harnessOpened;
};

TEST_F(PlatformJourney, CopyReachesTheXClipboardAndAHistoryLinkReachesTheDesktopOpener)
{
    ASSERT_TRUE(startDisplay()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(startHarness());
    ASSERT_NO_FATAL_FAILURE(startApp());
    restPointers();

    // Copy: Ethereum's details on the locked home, its Receive, the payment code's Copy.
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("homeRow_Ethereum")));
    ASSERT_NO_FATAL_FAILURE(tapCircle(QStringLiteral("coinReceive")));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("receiveQr")));
    const QString address = harness->text(QStringLiteral("receiveAddress"));
    ASSERT_FALSE(address.isEmpty());
    ASSERT_NO_FATAL_FAILURE(tapCircle(QStringLiteral("receiveCopy")));
    EXPECT_EQ(clipboard.content, address);
    QString copied;
    pelko::test::waitUntil([&] { return (copied = xSelection()) == address; }, 20000, 100);
    EXPECT_EQ(copied, address) << "the binary's copy on the X clipboard";
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("topBarLeft")));
    ASSERT_TRUE(harness->settleGone(QStringLiteral("receiveQr")));

    // A link: unlock, the history from the side menu, a row's explorer link.
    const QString hash = QStringLiteral("0xfeedbeef00000000000000000000000000000000000000000000000000000001");
    QString ethAddress;
    for (const auto &a : state.currentWallet()->accounts())
        if (a->chain() == Chains::Ethereum)
            ethAddress = a->address();
    ASSERT_FALSE(ethAddress.isEmpty());
    services.addHistory("ethereum", ethAddress, QStringLiteral(R"({"hash":"%1","amount":-100000000000000000,"to_address":"0x90F79bf6EB2c4f870365E785982E1f101E93b906","from_address":"%2","date":1700000000000})")
                                        .arg(hash, ethAddress)
                                        .toStdString());
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("connectPill")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("unlockPasswordFieldInput"), kPassword));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("unlockButton")));
    ASSERT_TRUE(harness->settleUntil([&] { return state.isUnlocked() && CVRouter::instance()->topKind() == CVRouter::Page; }, 60000));
    ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("sideMenu_TransactionsDesktop")));
    const QString row = QStringLiteral("historyRow_") + hash;
    // The history loaded on both sides before a row is pressed: its rows are rebuilt while it
    // loads, so the row the harness found could be gone by the time the binary showed it. The
    // loading mark beside the title goes when it ends.
    ASSERT_TRUE(harness->settleUntil([&] { return harness->find(row) && !state.isLoadingTransactions(); }, 60000));
    restPointers();
    QQuickItem *title = harness->find(QStringLiteral("historyTitle"));
    ASSERT_TRUE(title);
    const QRect loadingMark = title->mapRectToScene(QRectF(0, 0, title->width() + 60, title->height())).toAlignedRect();
    ASSERT_TRUE(waitForLook(loadingMark.intersected(QRect(0, 0, width, height)), QStringLiteral("history-loaded")));
    ASSERT_NO_FATAL_FAILURE(tapItem(UiHarness::findIn(harness->find(row), QStringLiteral("rowDetails")), QStringLiteral("rowDetails")));
    EXPECT_EQ(harnessOpened, QStringList{QStringLiteral("https://etherscan.io/tx/") + hash});
    pelko::test::waitUntil([&] { return noted().contains(QLatin1Char('\n')); }, 20000, 100);
    EXPECT_EQ(noted(), QStringLiteral("https://etherscan.io/tx/") + hash + QLatin1Char('\n')) << "the link the opener got, once";
    EXPECT_EQ(app.state(), QProcess::Running) << "the application ended";
}

} // namespace
