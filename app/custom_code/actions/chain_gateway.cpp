/*
 * Gathers what a chain object is built from and provides the thread pool it is used on. The
 * current settings and registry are shared pointers that configure and setRegistry swap under a
 * mutex. prepare copies both, together with the factory name and tokens, into a ChainPrep, and
 * build later makes the chain from that alone. A prep therefore keeps the settings it was made
 * with, even if others are installed before its worker runs.
 */
#include "chain_gateway.h"

#include "app_state.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "custom_code/actions/recovery_phrase.h"
#include "platform/deployment.h"

#include <chainlib/bytes.h>

#include <QDebug>

#include <mutex>

namespace pelko::services {

namespace {

// Guards the two pointers below, not what they point to. The objects are const and replaced whole,
// so a reader needs the lock only while copying a pointer.
std::mutex g_mutex;
std::shared_ptr<const chainlib::ChainSettings> g_settings = std::make_shared<chainlib::ChainSettings>();
// Null until setRegistry installs one; build then falls back to the library's built-in registry.
std::shared_ptr<const chainlib::ChainRegistry> g_registry;

} // namespace

// Each copy of a prep has strings of its own, so each wipes its own when it goes.
ChainPrep::~ChainPrep()
{
    chainlib::secureWipe(apiToken);
    chainlib::secureWipe(providerKey);
}

std::unique_ptr<chainlib::Chain> ChainPrep::build() const
{
    // Static, so that the fallback outlives this call and the chain built from it.
    static const chainlib::ChainSettings noSettings;
    return chainlib::ChainFactory::create(factoryName, apiToken, providerKey, settings ? *settings : noSettings,
                                          registry ? *registry : chainlib::ChainRegistry::builtIn());
}

// Hands the values to the factory object that initialize returns, one setter at a time, where
// build passes them in a single call. A null registry is passed on as null here, while build puts
// the built-in one in its place.
void ChainPrep::applyToFactoryInstance() const
{
    static const chainlib::ChainSettings noSettings;
    chainlib::ChainFactory &factory = chainlib::ChainFactory::initialize(factoryName);
    factory.setSettings(settings ? *settings : noSettings);
    factory.setRegistry(registry);
    factory.setApiToken(apiToken);
    factory.setProviderKey(providerKey);
}

chainlib::ChainSettings ChainGateway::settingsFromDeployment(const Deployment &deployment)
{
    chainlib::ChainSettings s;
    // A field of its own, not an entry in values, so it is set even when the deployment's text is
    // empty.
    s.makerApiHost = deployment.pelkoApiUrl().toStdString();
    // Library key <- deployment setting. Unset settings stay out, so the library's own defaults hold.
    static const std::pair<const char *, const char *> keys[] = {
        {"evm.ethereumRpcUrl", "ethereumRpcUrl"},
        {"evm.arbitrumRpcUrl", "arbitrumRpcUrl"},
        {"evm.bscRpcUrl", "bscRpcUrl"},
        {"evm.pelkoArbitrumContract", "pelkoArbitrumContract"},
        {"evm.pelkoBscContract", "pelkoBscContract"},
        {"solana.rpcUrl", "solanaRpcUrl"},
        {"solana.pelkoMint", "pelkoSolanaMint"},
        {"bitcoin.indexerUrl", "bitcoinIndexerUrl"},
        {"bitcoin.broadcastToken", "bitcoinIndexerToken"},
        {"bitcoin.dashBroadcastToken", "bitcoinIndexerSecondToken"},
        {"cosmos.thorNodeUrl", "thorchainNodeUrl"},
        {"cosmos.thorRpcUrl", "thorchainRpcUrl"},
        {"cosmos.mayaNodeUrl", "mayaNodeUrl"},
        {"cosmos.mayaRpcUrl", "mayaRpcUrl"},
        {"cosmos.mayaMidgardUrl", "mayaMidgardUrl"},
        {"cosmos.kujiraNodeUrl", "kujiraNodeUrl"},
        {"cosmos.kujiraRpcUrl", "kujiraRpcUrl"},
        {"cardano.indexerUrl", "cardanoIndexerUrl"},
        {"radix.nodeUrl", "radixNodeUrl"},
        {"radix.apiKey", "radixApiKey"},
        {"swaps.mayaQuoteUrl", "mayaQuoteUrl"},
        {"swaps.mayaNodeUrl", "mayaNodeUrl"},
        {"swaps.thorNodeUrl", "thorchainNodeUrl"},
        {"swaps.arbitrumExplorerTxUrl", "arbitrumExplorerTxPrefix"},
        {"swaps.ethereumExplorerTxUrl", "ethereumExplorerTxPrefix"},
    };
    // One deployment setting may feed several library keys: mayaNodeUrl fills both
    // cosmos.mayaNodeUrl and swaps.mayaNodeUrl.
    for (const auto &[libraryKey, settingName] : keys) {
        const QString value = deployment.value(QLatin1String(settingName));
        if (!value.isEmpty())
            s.values[libraryKey] = value.toStdString();
    }
    // The library never hands this a secret.
    s.log = [](const std::string &line) { qDebug().noquote() << QString::fromStdString(line); };
    return s;
}

void ChainGateway::configure(chainlib::ChainSettings settings)
{
    // Allocated before the lock is taken, which keeps the locked part down to a pointer swap.
    // Earlier settings live on for as long as a prep still holds them.
    auto shared = std::make_shared<const chainlib::ChainSettings>(std::move(settings));
    std::lock_guard lock(g_mutex);
    g_settings = std::move(shared);
}

std::shared_ptr<const chainlib::ChainSettings> ChainGateway::settings()
{
    std::lock_guard lock(g_mutex);
    return g_settings;
}

void ChainGateway::setRegistry(std::shared_ptr<const chainlib::ChainRegistry> registry)
{
    std::lock_guard lock(g_mutex);
    g_registry = std::move(registry);
}

ChainPrep ChainGateway::prepare(const CVAppState &state, const ChainDataStruct &chain)
{
    ChainPrep prep;
    prep.factoryName = chain.factoryName().toStdString();
    prep.apiToken = state.pelkoApiToken().toStdString();
    // A record without an id does not equal Cardano, so it gets the node key.
    prep.providerKey = (chain.id() == Chains::Cardano ? state.cardanoProjectId() : state.quickNodePrivate()).toStdString();
    // Taken after the state has been read; from here on neither pointer can be swapped while it is
    // being copied.
    std::lock_guard lock(g_mutex);
    prep.settings = g_settings;
    prep.registry = g_registry;
    return prep;
}

QThreadPool *ChainGateway::pool()
{
    static QThreadPool *pool = [] {
        // Never deleted: a QThreadPool's destructor waits for running jobs, and these may be
        // blocked on the network. The thread limit has a floor of 48: an ideal count of 8 gives
        // 48, one of 32 gives 64.
        auto *p = new QThreadPool();
        // Most chain work waits on the network. A refresh asks every account of a wallet at once
        // (balances and history together, up to twenty chains each), so the pool holds them all
        // rather than letting one slow node hold up the rest.
        p->setMaxThreadCount(qMax(48, QThread::idealThreadCount() * 2));
        p->setObjectName(QStringLiteral("chain-workers"));
        return p;
    }();
    return pool;
}

} // namespace pelko::services

namespace pelko::services {

// Works out the phrase's keys anew on each call; derivate shares one PhraseKeys across its chains
// instead. The returned string is an unprotected copy of the key, so the caller has to wipe it, as
// derivate does with ScopedWipe.
std::string privateKeyFromPhrase(chainlib::Chain &chain, const std::string &phrase)
{
    chainlib::PhraseKeys keys = phraseKeys(phrase);
    return chain.getPrivateKeyFromPhraseKeys(keys);
}

} // namespace pelko::services
