// The chain gateway: what a chain object is built with, where it runs, and how failures arrive.

#include "../../test_support.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "platform/deployment.h"

#include <chainlib/errors.h>

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace pelko::services;
using pelko::test::await;

namespace {

// Records what the factory handed over and on which thread.
class ProbeChain : public chainlib::BaseChain
{
public:
    // The thread is noted in the constructor, so it is the one on which the registry's factory
    // ran.
    explicit ProbeChain(chainlib::ChainContext c) : BaseChain(std::move(c)) { builtOn = QThread::currentThread(); }
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "00"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override { return {"probe", hex, ""}; }
    bool validateAddress(const std::string &a) noexcept override { return a == "probe"; }
    // Throws on each call, which gives the failure test an error that starts inside a chain's own
    // method.
    std::string getBalance(const std::string &) override { throw chainlib::ChainError("node said no"); }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &, const std::string &) override
    {
        return "0";
    }
    std::string makeTransation(const std::string &, const std::string &, const std::string &,
                               const chainlib::TransactionOptions & = {}) override
    {
        return "";
    }
    // The context and settings are not reachable from outside the base class, so these two
    // accessors hand the test the values it compares.
    std::string credential() const { return context().credential; }
    std::string indexer() const { return settings().value("bitcoin.indexerUrl"); }
    QThread *builtOn = nullptr;
};

struct Seen
{
    // Copies of the values, so they can be returned from the worker and compared after the chain
    // object is gone. The thread pointer is only compared.
    std::string token, key, indexer;
    QThread *thread = nullptr;
};

class ChainGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only two names are registered, so any other name, or none, takes the unknown-chain path.
        auto registry = std::make_shared<chainlib::ChainRegistry>();
        for (const char *name : {"bitcoin", "cardano"})
            registry->add(name, [](const chainlib::ChainContext &c) { return std::make_unique<ProbeChain>(c); });
        // Registry and settings are static to the gateway and would leak into later tests, so
        // TearDown resets both.
        ChainGateway::setRegistry(registry);
        pelko::Deployment deployment;
        deployment.set(QStringLiteral("pelkoApiToken"), QStringLiteral("maker-token"));
        deployment.set(QStringLiteral("quickNodePrivate"), QStringLiteral("node-signing-key"));
        deployment.set(QStringLiteral("cardanoProjectId"), QStringLiteral("cardano-project"));
        deployment.set(QStringLiteral("bitcoinIndexerUrl"), QStringLiteral("http://127.0.0.1:9/btc"));
        // The same deployment goes to two places: the state, from which prepare builds a record's
        // context, and the gateway's own library settings.
        state.applyDeployment(deployment);
        ChainGateway::configure(ChainGateway::settingsFromDeployment(deployment));
    }
    void TearDown() override
    {
        ChainGateway::setRegistry(nullptr);
        ChainGateway::configure({});
    }

    // The factory name is optional so that a record without one can be tried as well.
    static ChainDataStruct record(std::optional<QString> factory, Chains id)
    {
        ChainDataStruct r;
        r.setFactoryName(std::move(factory));
        r.setId(id);
        return r;
    }

    Seen probe(const ChainDataStruct &r)
    {
        // The record is prepared on the calling thread and the lambda then gets the built chain.
        // Casting to a reference throws if the registry built some other class, so a wrong chain
        // cannot pass unnoticed.
        return await(ChainGateway::withChain(ChainGateway::prepare(state, r), [](chainlib::Chain &c) {
            auto &p = dynamic_cast<ProbeChain &>(c);
            return Seen{p.pelkoApiToken(), p.credential(), p.indexer(), p.builtOn};
        }));
    }

    CVAppState state;
};

TEST_F(ChainGatewayTest, BuildsOnAWorkerWithTheRecordsCredentials)
{
    const Seen btc = probe(record(QStringLiteral("bitcoin"), Chains::Bitcoin));
    EXPECT_EQ(btc.token, "maker-token");
    EXPECT_EQ(btc.key, "node-signing-key");
    EXPECT_EQ(btc.indexer, "http://127.0.0.1:9/btc");
    // Building a chain must not occupy the thread that awaits it, here the test's own.
    EXPECT_NE(btc.thread, QThread::currentThread());

    // Cardano takes the indexer's project id as its provider key.
    const Seen ada = probe(record(QStringLiteral("cardano"), Chains::Cardano));
    // Both keys are set in the deployment, so this shows that the choice depends on the chain:
    // bitcoin received the other one above.
    EXPECT_EQ(ada.key, "cardano-project");
    EXPECT_EQ(ada.token, "maker-token");
}

TEST_F(ChainGatewayTest, FailuresReachTheAwaitingCoroutineUnchanged)
{
    // Unknown and absent factory names fail with the library's text.
    for (auto factory : {std::optional<QString>(QStringLiteral("dogecoin")), std::optional<QString>()}) {
        // The same message is expected for a name that is not registered and for a missing one, so
        // an unset name must not be treated as some default chain.
        try {
            probe(record(factory, Chains::Bitcoin));
            FAIL() << "built a chain for an unknown name";
        } catch (const chainlib::ChainError &e) {
            EXPECT_STREQ(e.what(), "Unknown chain name");
        }
    }
    // A chain call's own failure keeps its type and text.
    auto prep = ChainGateway::prepare(state, record(QStringLiteral("bitcoin"), Chains::Bitcoin));
    try {
        // The exception is thrown on the worker and rethrown at the await. Catching it as
        // ChainError shows it was not wrapped or flattened on the way.
        await(ChainGateway::withChain(std::move(prep), [](chainlib::Chain &c) { return c.getBalance("x"); }));
        FAIL() << "no failure";
    } catch (const chainlib::ChainError &e) {
        EXPECT_STREQ(e.what(), "node said no");
    }
    // Void work works too, and the UI thread keeps running while the worker is busy.
    std::atomic<bool> ran = false;
    await(ChainGateway::onWorker([&ran] {
        // The pause makes the work outlast its start, so the flag is true below only if await
        // really waited for the end.
        QThread::msleep(20);
        ran = true;
    }));
    EXPECT_TRUE(ran);
}

TEST_F(ChainGatewayTest, DeploymentSettingsMapToTheLibrarysKeys)
{
    pelko::Deployment d;
    d.set(QStringLiteral("ethereumRpcUrl"), QStringLiteral("https://eth.example"));
    d.set(QStringLiteral("thorchainNodeUrl"), QStringLiteral("https://thor.example"));
    d.set(QStringLiteral("pelkoApiUrl"), QStringLiteral("https://api.example"));
    const auto s = ChainGateway::settingsFromDeployment(d);
    EXPECT_EQ(s.makerApiHost, "https://api.example");
    EXPECT_EQ(s.value("evm.ethereumRpcUrl"), "https://eth.example");
    // One deployment setting feeds two library keys, so the cosmos chain and the swaps use the
    // same node.
    EXPECT_EQ(s.value("cosmos.thorNodeUrl"), "https://thor.example");
    EXPECT_EQ(s.value("swaps.thorNodeUrl"), "https://thor.example");
    // Unset settings stay out, so the library's defaults apply.
    EXPECT_EQ(s.values.count("solana.rpcUrl"), 0u);
}

} // namespace
