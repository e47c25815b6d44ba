// One payment from the recipient page through the real password dialog, keystore, fee quote,
// confirmation sheet and send services to a local Ethereum node (anvil behind the token proxy).

#include "send_fixture.h"

#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "pages/send/select_destination_model.h"
#include "pages/send/entry/enter_amount_model.h"
#include "payments/held_words.h"
#include "platform/deployment.h"

#include "evm_test_support.h"

#include <chainlib/chains/evm/evm_types.h>

namespace {

using chainlib::test::EvmNetwork;

// The balance in wei at the latest block, so a payment still waiting to be mined does not count.
// U256 is needed because 64 bits end at about 18.4 ether. Tests take the difference of two
// readings, so the starting balance does not matter.
chainlib::evm::U256 etherOf(const chainlib::test::AnvilNode &node, const std::string &address)
{
    return chainlib::evm::fromQuantity(node.rpc("eth_getBalance", {address, "latest"}).get<std::string>());
}

// Inherits the recording fakes, but useNode() throws them out, so `sendCalls` and `feeCalls` stay
// empty here and the checks ask the node instead.
class SendOnNodeTest : public SendTest
{
protected:
    void TearDown() override
    {
        // The network is a local of the test body and already gone at this point. Gateway and
        // deployment outlive the test, so they are emptied before the next one could ask a stopped
        // node.
        pelko::services::ChainGateway::configure({});
        state->applyDeployment(pelko::Deployment{});
        SendTest::TearDown();
    }

    // The real services over the node (receipts awaited for `receiptWaitMs`); a stored wallet
    // holding the node's funded account, unlocked, with Ethereum selected.
    void useNode(EvmNetwork &net, int receiptWaitMs = 20000)
    {
        pelko::services::ChainGateway::configure(
            chainlib::test::evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url(), 20, receiptWaitMs));
        pelko::Deployment deployment;
        deployment.set(QStringLiteral("quickNodePrivate"), QString::fromStdString(chainlib::test::testKeys().privateKeyPem));
        state->applyDeployment(deployment);

        // The real services answer: no fakes.
        SendServices::current() = SendServices{};
        // The line above dropped the fixture's clipboard together with the fakes, so it is put
        // back.
        SendServices::current().clipboard = &clipboard;

        const auto eth = chain(Chains::Ethereum);
        // 1e18 base units make one ether, so 0.25 ETH must reach the node as 250000000000000000
        // wei.
        eth->setFactoryName(QStringLiteral("ethereum")).setConversion(1e18);
        auto wallet = walletFixture({eth}, {10000.0});
        wallet->setAlias(QStringLiteral("Dev"));
        wallet->accounts().first()->setAddress(QString::fromStdString(chainlib::test::kWallet));
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        // Stores the phrase under kPassword for the real keystore, which replaces the fake; typing
        // the same password in the dialog then finds it. The wait makes sure the wallet is in the
        // state before the lines below read it back.
        QCoro::waitFor(pelko::services::addWallet(state, wallet, kPassword, QString::fromStdString(chainlib::test::kPhrase)));
        state->update([&] {
            state->setCurrentWalletIndex(0);
            state->setCurrentWallet(state->wallets().first());
            state->setHasSetupWallet(true);
            state->setIsUnlocked(true);
            state->setSelectedChain(eth);
        });
    }

    // The send action of the recipient page started for 0.25 ETH to the recipient; it goes as
    // far as the confirmation sheet's enabled Confirm.
    void startSend(EvmNetwork &net, int receiptWaitMs)
    {
        // An ASSERT in a helper leaves the helper, not the test, so callers must look at
        // HasFatalFailure() after this returns.
        useNode(net, receiptWaitMs);
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
        auto *m = new SelectDestinationModel(ui().window());
        m->init(nullptr);
        m->setRouteParams({{QStringLiteral("amount"), 0.25}});
        // The lambda captures nothing and takes what it needs as parameters: those are copied into
        // the coroutine, while captures would die with the temporary lambda at the first
        // suspension. `done` is a member, so the pointer also holds if the test body leaves early.
        [](SelectDestinationModel *m, QString to, bool *done) -> QCoro::Task<> {
            co_await m->send(to, nullptr, std::nullopt);
            *done = true;
        }(m, QString::fromStdString(chainlib::test::kRecipient), &done);
        typePassword();
        // The send is suspended until the sheet is answered. The long limit leaves time for the
        // keystore and for a quote from a real node.
        ASSERT_TRUE(ui().settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }, 60000));
        EXPECT_TRUE(ui().text(QStringLiteral("transactionFee")).endsWith(" ETH"));
    }

    void typePassword()
    {
        ASSERT_TRUE(ui().settleFor(QStringLiteral("confirmPasswordFieldInput")));
        ASSERT_TRUE(ui().type(QStringLiteral("confirmPasswordFieldInput"), kPassword));
        // Passes the field's wait after the last key, so that the button becomes enabled.
        ui().advance(600);
        ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("confirmButton")); }));
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    }

    AccountStructPtr sender() const { return getAccountFromCurrentWallet(Chains::Ethereum, state->currentWallet()); }

    bool done = false;
};

TEST_F(SendOnNodeTest, TheRecipientReceivesTheAmountConfirmedOnTheSheet)
{
    EvmNetwork net(1);
    // Read before the send starts; a later reading could already contain the payment.
    const auto before = etherOf(net.node, chainlib::test::kRecipient);
    startSend(net, 20000);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().settleUntil([&] { return done; }, 90000));

    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Home");
    const QString hash = state->lastTransaction()->id();
    EXPECT_TRUE(hash.startsWith("0x")) << hash.toStdString() << " " << toasts().join(" | ").toStdString();
    EXPECT_EQ(etherOf(net.node, chainlib::test::kRecipient) - before,
              chainlib::evm::U256(250000000000000000ULL));
    EXPECT_TRUE(state->tempPassword().isEmpty());
    // The home shows what the send left: the amount and the gas are gone from the balance.
    ASSERT_TRUE(ui().settleUntil([&] { return sender()->balance() < 9999.75; }, 30000)) << sender()->balance();
    // 10000 less 0.25 is 9999.75, and gas must push the balance below that. The lower bound leaves
    // at most 0.05 ETH for gas, so a payment taken off twice (9999.5) would fail here.
    EXPECT_GT(sender()->balance(), 9999.7);
}

// The node mines only after the wallet stopped waiting for the receipt: the send is reported as
// sent and pending, never as a failure, and a second press sends nothing, so the payment
// arrives once.
TEST_F(SendOnNodeTest, ASendMinedAfterTheWaitIsPendingAndArrivesOnce)
{
    // Without automine a transaction waits until evm_mine is called, so the 1500 ms receipt wait
    // below is bound to run out.
    EvmNetwork net(1, /*automine=*/false);
    const auto before = etherOf(net.node, chainlib::test::kRecipient);
    startSend(net, 1500);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    // The result is left unchecked, since the first press may already have disabled or removed the
    // button. What counts is the transaction count at the end.
    ui().click(QStringLiteral("transactionConfirm"));
    ASSERT_TRUE(ui().settleUntil([&] { return done; }, 90000));

    EXPECT_EQ(CVRouter::instance()->topRouteName(), "Home");
    EXPECT_FALSE(shownToasts.contains(QStringLiteral("Failure!"))) << toasts().join(" | ").toStdString();
    EXPECT_TRUE(shownToasts.contains(QStringLiteral("Transaction pending"))) << shownToasts.join(" | ").toStdString();
    const QString hash = state->lastTransaction()->id();
    ASSERT_TRUE(hash.startsWith("0x")) << hash.toStdString();
    // No receipt yet proves that the report came while the payment was still unmined; otherwise
    // the pending toast would say nothing about a late block.
    EXPECT_TRUE(net.node.rpc("eth_getTransactionReceipt", {hash.toStdString()}).is_null());

    net.node.rpc("evm_mine");
    EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {hash.toStdString()})["status"], "0x1");
    EXPECT_EQ(etherOf(net.node, chainlib::test::kRecipient) - before, chainlib::evm::U256(250000000000000000ULL));
    // The count of transactions sent from the account: 0x1 means the second press produced none.
    EXPECT_EQ(net.node.rpc("eth_getTransactionCount", {chainlib::test::kWallet, "latest"}), "0x1");
}

// Mining off: the first payment is reported pending with its short hash; a second send from the
// account is refused before the password, naming the first; once mined, the first recipient
// was paid exactly once.
TEST_F(SendOnNodeTest, ASecondSendWhileTheFirstIsPendingIsRefusedBeforeThePassword)
{
    EvmNetwork net(1, /*automine=*/false);
    const auto before = etherOf(net.node, chainlib::test::kRecipient);
    startSend(net, 1500);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().settleUntil([&] { return done; }, 90000));
    const QString hash = state->lastTransaction()->id();
    ASSERT_TRUE(hash.startsWith("0x")) << hash.toStdString();
    // The first six characters, "0x" included, then an ellipsis and the last four, in the form
    // 0x1234…abcd. Both toasts below must name the payment this way.
    const QString shortHash = hash.left(6) + QChar(0x2026) + hash.right(4);
    EXPECT_TRUE(toasts().join(" | ").contains(QStringLiteral("Not confirmed yet (") + shortHash + QStringLiteral(")")))
        << toasts().join(" | ").toStdString();

    // Cleared so that what follows belongs to the second send; a `done` left true would end the
    // next wait at once.
    shownToasts.clear();
    done = false;
    auto *second = new SelectDestinationModel(ui().window());
    second->init(nullptr);
    second->setRouteParams({{QStringLiteral("amount"), 0.5}});
    [](SelectDestinationModel *m, QString to, bool *done) -> QCoro::Task<> {
        co_await m->send(to, nullptr, std::nullopt);
        *done = true;
    }(second, QString::fromStdString(chainlib::test::kDevAccount1), &done);
    // No password is typed here, so the coroutine can finish only because the send is turned down
    // before it asks for one.
    ASSERT_TRUE(ui().settleUntil([&] { return done; }, 30000));
    EXPECT_EQ(ui().find(QStringLiteral("confirmPasswordFieldInput")), nullptr) << "no password asked";
    EXPECT_TRUE(toasts().contains(QStringLiteral("Payment on hold: A payment from this account is still waiting to be confirmed (")
                                  + shortHash + QStringLiteral("). Send again once it is confirmed.")))
        << toasts().join(" | ").toStdString();
    // "pending" also counts transactions still waiting in the node, so 0x1 shows that the second
    // payment was not even posted.
    EXPECT_EQ(net.node.rpc("eth_getTransactionCount", {chainlib::test::kWallet, "pending"}), "0x1");

    net.node.rpc("evm_mine");
    EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {hash.toStdString()})["status"], "0x1");
    EXPECT_EQ(etherOf(net.node, chainlib::test::kRecipient) - before, chainlib::evm::U256(250000000000000000ULL));
    EXPECT_EQ(net.node.rpc("eth_getTransactionCount", {chainlib::test::kWallet, "latest"}), "0x1");
}

// Eighteen decimals need more digits than a double keeps: 0.123456789012345678 would come out as
// 123456789012345680 wei. The amount has to stay decimal text from the field to the signed
// transaction for the last check to hold.
TEST_F(SendOnNodeTest, EighteenDecimalsTypedOnTheAmountPageArriveToTheWei)
{
    EvmNetwork net(1);
    useNode(net);
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("amountField")));
    ASSERT_TRUE(ui().type(QStringLiteral("amountField"), QStringLiteral("0.123456789012345678")));
    // Moves past the amount field's wait, after which the typed text is checked and Continue can
    // be enabled.
    ui().advance(EnterAmountModel::kDebounceMs);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("amountContinue")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("amountContinue")));
    ASSERT_TRUE(ui().settleFor(QStringLiteral("addressField")));
    const auto before = etherOf(net.node, chainlib::test::kRecipient);
    // The real address check, on the chain object.
    ASSERT_TRUE(ui().type(QStringLiteral("addressField"), QString::fromStdString(chainlib::test::kRecipient)));
    // This check runs for real instead of through a fake, hence the generous limit.
    ASSERT_TRUE(ui().settleUntil([&] { return ui().actionEnabled(QStringLiteral("recipientContinue")); }, 30000));
    ASSERT_TRUE(ui().click(QStringLiteral("recipientContinue")));
    typePassword();
    ASSERT_TRUE(ui().settleUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }, 60000));
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().settleUntil([&] { return CVRouter::instance()->topRouteName() == "Home"; }, 90000))
        << toasts().join(" | ").toStdString();

    EXPECT_EQ(etherOf(net.node, chainlib::test::kRecipient) - before, chainlib::evm::U256(123456789012345678ULL));
}

} // namespace
