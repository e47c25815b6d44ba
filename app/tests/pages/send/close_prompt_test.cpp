// Closing the window while a payment is being sent asks first, through the application's own
// confirmation dialog; the send's Confirm holds the application-wide flag until the send answers.

#include "send_fixture.h"

#include "managers/payment_in_flight.h"
#include "pages/send/close_prompt.h"
#include "pages/send/transaction_info_model.h"

#include <QWindow>

namespace {

class ClosePromptTest : public SendTest
{
protected:
    QString dialogMessage() { return ui().text(QStringLiteral("dialogMessage")); }
};

TEST_F(ClosePromptTest, ACloseWhileASendRunsAsksAndCancelKeepsTheWindow)
{
    addWallet();
    ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), 390, 844));
    QQuickWindow *window = ui().window();
    ClosePrompt::install(window);
    // A second window of this application, to see what a confirmed close does.
    QWindow spare;
    spare.resize(200, 200);
    spare.show();
    ClosePrompt::install(&spare);

    // Nothing is being sent: it closes without a question.
    EXPECT_FALSE(pelko::PaymentsInFlight::instance()->active());
    EXPECT_TRUE(spare.close());
    EXPECT_FALSE(spare.isVisible());
    spare.show();

    // The send is held on its way: the flag stands while it runs.
    corvane::async::AsyncResult<SendResultStruct> held;
    heldSends.push_back(held);
    QStringList outcome;
    TransactionInfoRequest r;
    r.onBack = []() -> QCoro::Task<> { co_return; };
    r.account = getAccountFromCurrentWallet(Chains::Bitcoin, state->currentWallet());
    r.address = kAliceBtc;
    r.chain = chain(Chains::Bitcoin);
    r.amount = QStringLiteral("0.1");
    r.onSuccess = [&outcome](QString hash, bool) -> QCoro::Task<> {
        outcome << hash;
        co_return;
    };
    r.onError = [&outcome](QString error) -> QCoro::Task<> {
        outcome << error;
        co_return;
    };
    r.mnemonic = kPhrase;
    TransactionInfoModel::showSheet(std::move(r));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().actionEnabled(QStringLiteral("transactionConfirm")); }));
    ASSERT_TRUE(ui().click(QStringLiteral("transactionConfirm")));
    ASSERT_TRUE(ui().waitUntil([&] { return ui().find(QStringLiteral("transactionProcessing")) != nullptr; }));
    EXPECT_TRUE(pelko::PaymentsInFlight::instance()->active());

    // The close asks and does not close; asked again meanwhile, it still asks once.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(ui().settleFor(QStringLiteral("secondaryButton")));
    EXPECT_EQ(ui().text(QStringLiteral("dialogTitle")), ClosePrompt::kTitle);
    EXPECT_EQ(dialogMessage(), QStringLiteral("A payment is being sent. Close anyway?"));
    EXPECT_EQ(ui().text(QStringLiteral("primaryButton")), QStringLiteral("Close"));
    EXPECT_EQ(ui().text(QStringLiteral("secondaryButton")), QStringLiteral("Cancel"));
    EXPECT_FALSE(window->close());
    settle();
    EXPECT_EQ(CVRouter::instance()->kinds().count(CVRouter::Dialog), 1);
    EXPECT_TRUE(window->isVisible());
    ui().shots("PELKO_SEND_SHOTS", QStringLiteral("close-prompt"));

    // Cancel keeps the window and the send.
    ASSERT_TRUE(ui().click(QStringLiteral("secondaryButton")));
    ASSERT_TRUE(ui().settleGone(QStringLiteral("secondaryButton")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(ui().find(QStringLiteral("transactionProcessing")), nullptr);
    EXPECT_TRUE(outcome.isEmpty());

    // "Close" closes.
    EXPECT_FALSE(spare.close());
    ASSERT_TRUE(ui().settleFor(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().waitUntil([&] { return !spare.isVisible(); }));
    EXPECT_TRUE(window->isVisible());

    // Once the send has answered, the flag is down.
    SendResultStruct result;
    result.setHash(QStringLiteral("0xsent"));
    held.setValue(result);
    ASSERT_TRUE(ui().waitUntil([&] { return outcome.size() == 1; }));
    EXPECT_EQ(outcome, QStringList{QStringLiteral("0xsent")});
    EXPECT_FALSE(pelko::PaymentsInFlight::instance()->active());
}

} // namespace
