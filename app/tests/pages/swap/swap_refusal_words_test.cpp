// A swap refused after its token approval was mined, on the phone page and on the desktop page,
// through the real swap service: the toast and the reason under the output name the approval by
// its short hash and say that its allowance stays for the next try. A raw node text the provider
// let through reads in plain words.

#include "swap_fakes.h"

#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_service.h"
#include "pages/swap/desktop/swap_desktop_services.h"

#include <chainlib/chain_factory.h>

#include <mutex>

namespace {

using namespace swaptest;

const QString kOwnRune = QStringLiteral("thor1ownrune0000000000000000000000000own");
const std::string kApproval = "0x5e1f0000000000000000000000000000000000000000000000000000000a9c07";

// The swap page of each layout at its size, and the card its quote's words show in.
const struct SwapLayout
{
    const char *name;
    QString address;
    int width, height;
    const char *card;
} kLayouts[] = {
    {"phone", QStringLiteral("/swap?initialFromToken=USDT&initialToToken=Rune"), 390, 844, "swapToCard"},
    {"desktop", QStringLiteral("/swapDesktop?initialAsset=USDT"), 1280, 800, "swapToPanel"},
};

// Derives keys; the service asks it nothing else while no payment of the account is held.
class KeyChain : public chainlib::BaseChain
{
public:
    explicit KeyChain(chainlib::ChainContext c) : BaseChain(std::move(c)) {}
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "11"; }
    std::string getPrivateKeyFromPhraseKeys(chainlib::PhraseKeys &) override { return "a1b2c3"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override { return {"0xowner", hex, ""}; }
    bool validateAddress(const std::string &) noexcept override { return true; }
    std::string getBalance(const std::string &) override { return "0"; }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &, const std::string &) override
    {
        return "0";
    }
    std::string makeTransation(const std::string &, const std::string &, const std::string &,
                               const chainlib::TransactionOptions &) override
    {
        throw chainlib::ChainError("no sends here");
    }
};

class SwapRefusalWordsTest : public SwapFakesTest
{
protected:
    void SetUp() override
    {
        initState([](QList<ChainDataStructPtr> &offered) {
            for (Chains id : {Chains::USDT, Chains::Rune, Chains::Cacao, Chains::Bitcoin}) {
                QList<SwapProviderDataStructPtr> entries;
                for (SwapProviders p : {SwapProviders::Maya, SwapProviders::Thor}) {
                    auto entry = std::make_shared<SwapProviderDataStruct>();
                    entry->setSwapProvider(p).setIsAvailable(true).setConversion(100000000);
                    entries << entry;
                }
                getSupportedChainfromId(id, offered)->setSwapProviders(entries);
            }
            getSupportedChainfromId(Chains::USDT, offered)->setFactoryName(QStringLiteral("usdt")).setConversion(1e6);
        });
        installFakes(Prompts::Fake);
        // The swap itself goes through the application's service, over the provider below.
        SwapServices::current().makeSwap = nullptr;
        SwapServices::current().validateAddress = [](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
            co_return address.startsWith(QStringLiteral("thor1"));
        };
        auto &d = SwapDesktopServices::current();
        d = SwapDesktopServices{};
        d.updateAllBalances = []() -> QCoro::Task<> { co_return; };
        auto registry = std::make_shared<chainlib::ChainRegistry>();
        registry->add("usdt", [](const chainlib::ChainContext &c) { return std::make_unique<KeyChain>(c); });
        pelko::services::ChainGateway::setRegistry(registry);
        pelko::services::setSwapMaker([this](chainlib::SwapperType, const chainlib::MakeSwapParams &) {
            std::lock_guard lock(mutex);
            return answer;
        });
        SwapFeesStruct fees;
        fees.setSlippageBps(QStringLiteral("30"));
        answers = {swapQuote(SwapProviders::Maya, 10.2, QStringLiteral("=:THOR.RUNE:") + kOwnRune + QStringLiteral(":0/1/0:pk:30"),
                             fees)};
        addFundedWallet(true, [](const WalletStructPtr &wallet) {
            getAccountFromCurrentWallet(Chains::USDT, wallet)->setAddress(QStringLiteral("0xowner")).setBalance(500);
            getAccountFromCurrentWallet(Chains::Rune, wallet)->setAddress(kOwnRune);
        });
    }
    void TearDown() override
    {
        harness.reset();
        pelko::services::setSwapMaker(nullptr);
        pelko::services::ChainGateway::setRegistry(nullptr);
        SwapDesktopServices::current() = SwapDesktopServices{};
        removeFakes();
        QCoro::waitFor(state->flushWrites());
    }

    // Mounts the layout's page over USDT, quotes 100 and swaps; the reason shown under the output.
    QString swapOn(const QString &address, int width, int height)
    {
        harness = std::make_unique<UiHarness>();
        ToastOverlayModel::instance()->clear();
        EXPECT_TRUE(harness->mountRoute(address, width, height));
        EXPECT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
        EXPECT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("100")));
        harness->advance(1500);
        EXPECT_TRUE(harness->settleUntil([&] { return harness->actionEnabled(QStringLiteral("swapButton")); }));
        typedPasswords = {kPassword};
        EXPECT_TRUE(harness->press(QStringLiteral("swapButton")));
        EXPECT_TRUE(harness->settleFor(QStringLiteral("swapQuoteProblem")));
        return harness->text(QStringLiteral("swapQuoteProblem"));
    }

    std::unique_ptr<UiHarness> harness;
    std::mutex mutex;
    chainlib::SwapResponse answer;
};

TEST_F(SwapRefusalWordsTest, ARefusalAfterAMinedApprovalNamesItOnBothLayouts)
{
    const QString expected = QStringLiteral("The price moved; ask for a new quote. The token approval (0x5e1f\u20269c07) "
                                            "was mined and its fee paid; the allowance stays for your next try.");
    for (const auto &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        {
            std::lock_guard lock(mutex);
            answer = {.error = "The price moved; ask for a new quote", .approvalHash = kApproval};
        }
        EXPECT_EQ(swapOn(layout.address, layout.width, layout.height), expected);
        EXPECT_TRUE(toasts().contains(QStringLiteral("Failure!: ") + expected)) << toasts().join('\n').toStdString();
        harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-approval-refused-") + QString::fromLatin1(layout.name));

        // A node's own text the provider let through reads in plain words.
        {
            std::lock_guard lock(mutex);
            answer = {.error = "RPCError: got code -32000 with msg \"header not found\"."};
        }
        EXPECT_EQ(swapOn(layout.address, layout.width, layout.height),
                  QStringLiteral("The network answered with an error. Check the history before you send again."));
        for (const QString &toast : toasts())
            EXPECT_FALSE(toast.contains(QStringLiteral("RPCError"))) << toast.toStdString();
    }
}

// The longest refusal the card gives (the longest of the node's refusals in the library's words,
// then the mined approval) shows whole at both sizes, inside its card: the desktop card cut it with
// "…" before its last words.
TEST_F(SwapRefusalWordsTest, TheLongestRefusalShowsWholeInItsCardOnBothLayouts)
{
    const std::string refusal = "The transaction nonce is lower than expected. This can happen if there are pending "
                                "transactions with a lower nonce.";
    const QString expected = QString::fromStdString(refusal)
                             + QStringLiteral(" The token approval (0x5e1f\u20269c07) was mined and its fee paid; the "
                                              "allowance stays for your next try.");
    for (const auto &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        {
            std::lock_guard lock(mutex);
            answer = {.error = refusal, .approvalHash = kApproval};
        }
        EXPECT_EQ(swapOn(layout.address, layout.width, layout.height), expected);
        harness->rest(100);
        QQuickItem *reason = harness->find(QStringLiteral("swapQuoteProblem"));
        QQuickItem *card = harness->find(QString::fromLatin1(layout.card));
        ASSERT_TRUE(reason && card);
        EXPECT_FALSE(reason->property("truncated").toBool()) << "cut after " << reason->property("lineCount").toInt() << " lines";
        const QRectF text = reason->mapRectToScene(QRectF(0, 0, reason->width(), reason->property("contentHeight").toReal()));
        EXPECT_TRUE(card->mapRectToScene(card->boundingRect()).contains(text)) << "the reason runs out of its card";
        harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-longest-refusal-") + QString::fromLatin1(layout.name));
    }
}

// A quote for less than the network's minimum is refused in words under the output, the amount
// field names the minimum in the asset's units, and nothing is offered for signing; an amount
// the network takes clears both.
TEST_F(SwapRefusalWordsTest, AQuoteBelowTheNetworksMinimumIsTooSmallAndTheAmountNamesTheMinimum)
{
    const QString words = QStringLiteral(
        "The amount is too small for the network: a swap below its minimum is likely refunded less the fees");
    auto tooSmall = failedQuote(SwapProviders::Maya, words);
    tooSmall->setMinAmountIn(QStringLiteral("150.5"));
    const SwapQuoteStructPtr good = answers.first();
    for (const auto &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        // Another provider's failure beside it: the minimum is what the user can mend.
        answers = {failedQuote(SwapProviders::Thor, QStringLiteral("Connection timeout")), tooSmall};
        harness = std::make_unique<UiHarness>();
        ToastOverlayModel::instance()->clear();
        ASSERT_TRUE(harness->mountRoute(layout.address, layout.width, layout.height));
        ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
        ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("100")));
        harness->advance(1500);
        ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountMinimum")));
        EXPECT_EQ(harness->text(QStringLiteral("swapAmountMinimum")),
                  QStringLiteral("The amount must be at least 150.5 USDT"));
        EXPECT_EQ(harness->text(QStringLiteral("swapQuoteProblem")), words);
        EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
        // Once the toast has gone, as the page stays.
        harness->advance(4000);
        harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-below-minimum-") + QString::fromLatin1(layout.name));

        answers = {good};
        ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("200")));
        harness->advance(1500);
        EXPECT_TRUE(harness->settleUntil([&] { return harness->actionEnabled(QStringLiteral("swapButton")); }));
        EXPECT_EQ(harness->find(QStringLiteral("swapAmountMinimum")), nullptr);
        EXPECT_EQ(harness->find(QStringLiteral("swapQuoteProblem")), nullptr);
    }
}

} // namespace
