// Ether on Arbitrum and BNB sent through the send screens of each layout to the anvil nodes of those
// chains: the recipient's balance on the node, the fee quoted in the chain's own unit and paid no
// higher than shown (within the margin a changed fee rate may take), and nothing busy and no
// password left afterwards.

#include "acceptance_fixture.h"

#include <chainlib/units.h>

#include <map>

namespace acceptance {
namespace {

using chainlib::evm::U256;

const QString kDevPhrase = QString::fromStdString(chainlib::test::kPhrase);
const QString kRecipient = QString::fromStdString(chainlib::test::kRecipient);
const U256 kHalfCoin(500000000000000000ULL);

class ChainSends : public AcceptanceTest, public ::testing::WithParamInterface<Layout>
{
protected:
    chainlib::test::AnvilNode &nodeOf(Chains chain) { return chain == Chains::Binance ? bsc->node : arb->node; }
    // The EVM chains share the address: a send on the wrong node would pay from there.
    QList<chainlib::test::AnvilNode *> othersOf(const chainlib::test::AnvilNode &node)
    {
        QList<chainlib::test::AnvilNode *> out;
        for (chainlib::test::AnvilNode *n : {&eth->node, &arb->node, &bsc->node})
            if (n != &node)
                out << n;
        return out;
    }
    static U256 quantity(const chainlib::Json &receipt, const char *field)
    {
        return chainlib::evm::fromQuantity(receipt.at(field).get<std::string>());
    }
};

TEST_P(ChainSends, ArbitrumAndBnbReachTheRecipientForTheFeeShownInTheChainsUnit)
{
    ASSERT_NO_FATAL_FAILURE(startWorld());
    secrets << kDevPhrase << QString::fromStdString(chainlib::test::kWalletKey);
    auto &store = newStore();
    ASSERT_NO_FATAL_FAILURE(openStored(&store, {{QStringLiteral("Main"), kDevPhrase}}, GetParam()));
    ASSERT_NO_FATAL_FAILURE(unlock());

    const struct
    {
        Chains chain;
        const char *unit;
    } cases[] = {{Chains::ArbitrumEth, " ETH"}, {Chains::Binance, " BNB"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(enumName(c.chain).toStdString());
        chainlib::test::AnvilNode &node = nodeOf(c.chain);
        const QString from = account(c.chain)->address();
        ASSERT_TRUE(settleUntil([&] { return account(c.chain)->balance() == 10000.0 && !state->isUpdatingBalances(); }));
        const U256 recipientBefore = weiOf(node, kRecipient);
        const U256 senderBefore = weiOf(node, from);
        std::map<chainlib::test::AnvilNode *, U256> othersBefore;
        for (chainlib::test::AnvilNode *other : othersOf(node))
            othersBefore[other] = weiOf(*other, from);

        ASSERT_NO_FATAL_FAILURE(startSend(c.chain, QStringLiteral("0.5"), kRecipient));
        const QString feeText = text(QStringLiteral("transactionFee"));
        ASSERT_TRUE(feeText.endsWith(QLatin1String(c.unit))) << feeText.toStdString();
        const U256 shownFee = chainlib::toUint256(chainlib::toBaseUnits(feeText.section(QLatin1Char(' '), 0, 0).toStdString(), 18));
        ASSERT_GT(shownFee, U256(0));
        const int toastsBefore = toasts.size();
        tap(QStringLiteral("transactionConfirm"));
        ASSERT_TRUE(settleUntil([&] { return toasts.mid(toastsBefore).join(" ").contains(QStringLiteral("Transaction successful!")); }, 90000))
            << toasts.join(" | ").toStdString();
        EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("Transaction successful!: Sent 0.5") + QLatin1String(c.unit) + QStringLiteral(" to ")))
            << toasts.last().toStdString();
        ASSERT_TRUE(ui().settleGone(QStringLiteral("transactionConfirm"))) << "the confirmation closed";

        // On the chain's own node: the amount to the recipient, the fee from the sender.
        const QString hash = state->lastTransaction()->id();
        const chainlib::Json receipt = node.rpc("eth_getTransactionReceipt", {hash.toStdString()});
        ASSERT_TRUE(receipt.is_object()) << hash.toStdString();
        EXPECT_EQ(receipt.value("status", ""), "0x1");
        EXPECT_EQ(QString::fromStdString(receipt.value("to", "")).toLower(), kRecipient.toLower());
        const U256 paidFee = quantity(receipt, "gasUsed") * quantity(receipt, "effectiveGasPrice");
        EXPECT_EQ(weiOf(node, kRecipient) - recipientBefore, kHalfCoin);
        EXPECT_EQ(senderBefore - weiOf(node, from), kHalfCoin + paidFee);
        EXPECT_LE(paidFee * 100, shownFee * 110) << "paid " << paidFee << ", shown " << feeText.toStdString();
        for (chainlib::test::AnvilNode *other : othersOf(node))
            EXPECT_EQ(weiOf(*other, from), othersBefore.at(other)) << "nothing paid on another chain's node";

        // Nothing left busy or secret; the home's refresh shows what the node holds now.
        EXPECT_TRUE(state->tempPassword().isEmpty());
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        EXPECT_FALSE(shown(QStringLiteral("busyIndicator")));
        CVRouter::instance()->goNamed(QString::fromLatin1(GetParam().home));
        ASSERT_TRUE(home());
        tap(QStringLiteral("homeRefresh"));
        EXPECT_TRUE(settleUntil([&] { return account(c.chain)->balance() < 9999.5 && !state->isUpdatingBalances(); }))
            << account(c.chain)->balance();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChainSends, ::testing::Values(kDesktop, kPhone),
                         [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

} // namespace
} // namespace acceptance
