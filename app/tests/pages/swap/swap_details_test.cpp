// The swap details: the memo split into its cards, as the phone sheet and inside the desktop
// dialog, over a page of its own with the offered coins.

#include "ui_harness.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "pages/swap/swap_details_model.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QString kHostRoute = QStringLiteral("displayPage");

struct Line
{
    QString name, label, value;
    bool operator==(const Line &) const = default;
};

void PrintTo(const Line &l, std::ostream *os)
{
    *os << l.name.toStdString() << "|" << l.label.toStdString() << "|" << l.value.toStdString();
}

std::vector<Line> linesOf(const QVariantList &list)
{
    std::vector<Line> out;
    for (const auto &v : list) {
        const QVariantMap m = v.toMap();
        out.push_back({m.value("name").toString(), m.value("label").toString(), m.value("value").toString()});
    }
    return out;
}

class SwapDetailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = CVAppState::instance();
        QCoro::waitFor(state->initializePersistedState(&store));
        state->setSupportedChains(offeredCoins());
    }
    void TearDown() override
    {
        harness.reset();
        QCoro::waitFor(state->flushWrites());
    }

    // The details of `memo` over a plain page; the view's model.
    SwapDetailsModel *open(bool desktop, const QString &memo, double amount)
    {
        harness = std::make_unique<UiHarness>();
        const QSize size = desktop ? QSize(1280, 800) : QSize(390, 844);
        if (!harness->mountRoute(kHostRoute, size.width(), size.height()))
            return nullptr;
        corvane::async::runDetached(swapdetails::open(desktop, memo, amount, SwapProviders::Thor), {});
        if (!harness->waitFor(QStringLiteral("swapDetailsHeader")))
            return nullptr;
        auto *view = harness->find(QStringLiteral("swapDetails"));
        auto *model = view ? qobject_cast<SwapDetailsModel *>(view->property("model").value<QObject *>()) : nullptr;
        harness->waitUntil([&] { return model && model->property("revision").toInt() > 0; });
        harness->processEvents(100);
        return model;
    }

    pelko::platform::MemorySecureStore store;
    CVAppState *state = nullptr;
    std::unique_ptr<UiHarness> harness;
};

TEST_F(SwapDetailsTest, MemoPartsBecomeTheMemoAndOutboundLines)
{
    struct Case
    {
        const char *memo;
        std::vector<Line> memoLines;
        std::vector<Line> outbound;
        Chains assetChain;
    };
    const Case cases[] = {
        {"=:MAYA.CACAO:maya1qv7dest0000xyz:100/1/0:pelko:30",
         {{"Chain", "Chain", "MAYA"},
          {"Asset", "Asset", "MAYA.CACAO"},
          {"Destination", "Destination", "maya1qv7dest0000xyz"},
          {"MaxSlip", "Max slip", "100/1/0"},
          {"Affiliate", "Affiliate", "pelko"},
          {"AffiliateFee", "Affiliate fee", "30"},
          {"Raw", "Raw", "=:MAYA.CACAO:maya1qv7dest0000xyz:100/1/0:pelko:30"}},
         {{"From", "From", "Pool Module"}, {"To", "To", "maya1qv...xyz"}},
         Chains::Cacao},
        // Only operation, asset and destination: no limit or affiliate lines; a short destination whole.
        {"SWAP: THOR.RUNE : thor1short",
         {{"Chain", "Chain", "THOR"},
          {"Asset", "Asset", "THOR.RUNE"},
          {"Destination", "Destination", "thor1short"},
          {"Raw", "Raw", "SWAP: THOR.RUNE : thor1short"}},
         {{"From", "From", "Pool Module"}, {"To", "To", "thor1short"}},
         Chains::Rune},
        // An empty destination: no destination and no "To" line; empty later parts are left out.
        {"=:ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7::::",
         {{"Chain", "Chain", "ETH"},
          {"Asset", "Asset", "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7"},
          {"Raw", "Raw", "=:ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7::::"}},
         {{"From", "From", "Pool Module"}},
         Chains::USDT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.memo);
        SwapDetailsModel model;
        model.init(nullptr);
        model.digestMemo(QString::fromUtf8(c.memo), 1.5);
        ASSERT_TRUE(model.hasDigest());
        EXPECT_EQ(linesOf(model.memoLines()), c.memoLines);
        EXPECT_EQ(linesOf(model.outboundLines()), c.outbound);
        EXPECT_EQ(model.assetChain(), c.assetChain);
        EXPECT_TRUE(model.showAmount());
        model.disposeModel();
    }
}

TEST_F(SwapDetailsTest, AmountToFiveDecimalsAndTheAssetCutAfterTenCharacters)
{
    struct Case
    {
        double amount;
        const char *asset;
        const char *amountText, *assetText;
    };
    const Case cases[] = {
        {12.0045, "MAYA.CACAO", "12.0045", "MAYA.CACAO"},
        {0.123456, "MAYA.CACAO", "0.12346", "MAYA.CACAO"},
        {0.000015, "THOR.RUNE", "0.00002", "THOR.RUNE"},
        {3, "ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7", "3.0", "ETH.USDT-0\u2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        SwapDetailsModel model;
        model.init(nullptr);
        model.digestMemo(QStringLiteral("=:") + QString::fromUtf8(c.asset) + QStringLiteral(":dest"), c.amount);
        EXPECT_EQ(model.amountText(), QString::fromUtf8(c.amountText));
        EXPECT_EQ(model.assetText(), QString::fromUtf8(c.assetText));
        model.disposeModel();
    }
}

TEST_F(SwapDetailsTest, AMemoOfFewerThanThreePartsLeavesNoDigestAndTheFirstDigestStays)
{
    for (const char *memo : {"", "=:MAYA.CACAO", "no separators"}) {
        SCOPED_TRACE(memo);
        SwapDetailsModel model;
        model.init(nullptr);
        model.digestMemo(QString::fromUtf8(memo), 2);
        EXPECT_FALSE(model.hasDigest());
        EXPECT_TRUE(model.memoLines().isEmpty());
        EXPECT_TRUE(model.outboundLines().isEmpty());
        EXPECT_FALSE(model.showAmount());
        model.disposeModel();
    }
    SwapDetailsModel model;
    model.init(nullptr);
    model.digestMemo(QStringLiteral("=:THOR.RUNE:thor1a"), 1);
    model.digestMemo(QStringLiteral(""), 7);
    EXPECT_TRUE(model.hasDigest()) << "the digest is computed once";
    EXPECT_EQ(model.amountText(), QStringLiteral("1.0"));
    model.disposeModel();
}

TEST_F(SwapDetailsTest, AnAssetThatIsNotOfferedShowsItsAmountWithoutALogo)
{
    QList<ChainDataStructPtr> coins;
    for (const auto &c : offeredCoins())
        if (c->id() != Chains::USDT)
            coins << c;
    state->setSupportedChains(coins);
    SwapDetailsModel model;
    model.init(nullptr);
    model.digestMemo(QStringLiteral("=:ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7:0xabc"), 4.5);
    EXPECT_TRUE(model.showAmount());
    EXPECT_FALSE(model.assetChainHandle().isValid());
    EXPECT_EQ(model.amountText(), QStringLiteral("4.5"));
    model.disposeModel();
}

TEST_F(SwapDetailsTest, PhoneSheetShowsBothCardsAndClosesFromItsIcon)
{
    const QString memo = QStringLiteral("=:MAYA.CACAO:maya1qv7dest0000xyz:100/1/0:pelko:30");
    SwapDetailsModel *model = open(false, memo, 12.0045);
    ASSERT_TRUE(model);
    auto *sheet = harness->find(QStringLiteral("swapDetails"));
    EXPECT_EQ(sheet->width(), 390);
    EXPECT_EQ(harness->text(QStringLiteral("topBarTitle")), QStringLiteral("Swap"));
    for (const auto &[name, value] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Chain"), QStringLiteral("MAYA")},
             {QStringLiteral("AffiliateFee"), QStringLiteral("30")},
             {QStringLiteral("Raw"), memo},
             {QStringLiteral("From"), QStringLiteral("Pool Module")},
             {QStringLiteral("To"), QStringLiteral("maya1qv...xyz")}}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(harness->text(QStringLiteral("swapDetailsValue") + name), value);
    }
    EXPECT_EQ(harness->text(QStringLiteral("swapDetailsAmount")), QStringLiteral("12.0045"));
    EXPECT_EQ(harness->text(QStringLiteral("swapDetailsAsset")), QStringLiteral("MAYA.CACAO"));
    auto *logo = harness->find(QStringLiteral("swapDetailsAssetImg"));
    ASSERT_TRUE(logo);
    EXPECT_TRUE(logo->property("hasImage").toBool());
    // The card's lines sit inside the sheet's 16-pixel inset.
    auto *card = harness->find(QStringLiteral("swapDetailsMemoCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->x(), 16);
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-details"));

    ASSERT_TRUE(harness->click(QStringLiteral("topBarRight")));
    EXPECT_TRUE(harness->settleGone(QStringLiteral("swapDetails")));
}

TEST_F(SwapDetailsTest, AnEmptyMemoShowsTheHeaderAlone)
{
    SwapDetailsModel *model = open(false, QString(), 3);
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->hasDigest());
    EXPECT_EQ(harness->text(QStringLiteral("topBarTitle")), QStringLiteral("Swap"));
    for (const char *name : {"swapDetailsMemoTitle", "swapDetailsMemoCard", "swapDetailsOutboundTitle",
                             "swapDetailsOutboundCard", "swapDetailsAmount"})
        EXPECT_EQ(harness->find(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(SwapDetailsTest, DesktopDialogHoldsTheDetailsAtItsWiderInsetAndOwnsTheirModel)
{
    const QString memo = QStringLiteral("=:THOR.RUNE:thor1qv7dest0000abc:0/1/0");
    SwapDetailsModel *model = open(true, memo, 10.2);
    ASSERT_TRUE(model);
    auto *dialog = harness->find(QStringLiteral("swapDetailsDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), 680);
    EXPECT_LE(dialog->height(), 800 * 0.8);
    auto *frame = qobject_cast<SwapDetailsDesktopModel *>(dialog->property("model").value<QObject *>());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->swapDetailsModel(), model) << "the dialog hands its own model down";
    EXPECT_EQ(harness->find(QStringLiteral("swapDetailsMemoCard"))->x(), 24);
    EXPECT_EQ(harness->text(QStringLiteral("swapDetailsValueMaxSlip")), QStringLiteral("0/1/0"));
    EXPECT_EQ(harness->text(QStringLiteral("swapDetailsAmount")), QStringLiteral("10.2"));
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-details-dialog"));

    QPointer<SwapDetailsModel> inner(model);
    ASSERT_TRUE(harness->click(QStringLiteral("topBarRight")));
    EXPECT_TRUE(harness->settleGone(QStringLiteral("swapDetailsDialog")));
    harness->waitUntil([&] { return !inner || inner->isDisposed(); }, 5000);
    EXPECT_TRUE(!inner || inner->isDisposed()) << "the details' model ends with the dialog";
}

} // namespace
