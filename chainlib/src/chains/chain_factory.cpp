#include <chainlib/chain_factory.h>

#include <algorithm>
#include <stdexcept>

namespace chainlib {

// Generated from the families' sources.cmake files (see chainlib/CMakeLists.txt).
void registerChainFamilies(ChainRegistry& registry);

const std::vector<std::string>& chainFactoryNames() {
    static const std::vector<std::string> names = {
        "ethereum", "arbitrum_eth", "bitcoin",  "litecoin", "dash",   "solana", "binance",
        "maya",     "maya_token",   "thor",     "kujira",   "usk",    "arbitrum", "usdc",
        "pelko",    "pelko_bsc",    "pelko_spl", "usdt",    "radix",  "cardano"};
    return names;
}

void ChainRegistry::add(const std::string& factoryName, Constructor constructor) {
    const auto& known = chainFactoryNames();
    if (std::find(known.begin(), known.end(), factoryName) == known.end())
        throw std::logic_error("Not a chain factory name: " + factoryName);
    if (!constructor) throw std::logic_error("Empty chain constructor for " + factoryName);
    if (!constructors_.emplace(factoryName, std::move(constructor)).second)
        throw std::logic_error("Chain registered twice: " + factoryName);
}

const ChainRegistry::Constructor* ChainRegistry::find(const std::string& factoryName) const {
    auto it = constructors_.find(factoryName);
    return it == constructors_.end() ? nullptr : &it->second;
}

std::vector<std::string> ChainRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, ctor] : constructors_) out.push_back(name);
    return out;
}

const ChainRegistry& ChainRegistry::builtIn() {
    static const ChainRegistry registry = [] {
        ChainRegistry r;
        registerChainFamilies(r);
        return r;
    }();
    return registry;
}

std::unique_ptr<Chain> ChainFactory::create(const std::string& factoryName, const std::string& apiToken,
                                            const std::string& providerKey, const ChainSettings& settings,
                                            const ChainRegistry& registry) {
    const auto* constructor = registry.find(factoryName);
    if (!constructor) throw ChainError("Unknown chain name");
    // The constructor keeps its own copy; this one, holding the provider key, is wiped here.
    ChainContext context{providerKey, settings};
    ScopedWipe wipeCredential(context.credential);
    std::unique_ptr<Chain> chain = (*constructor)(context);
    if (!chain) throw ChainError("Unknown chain name");
    chain->setPelkoApiToken(apiToken);
    return chain;
}

namespace {
std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<ChainFactory>& instanceSlot() {
    static std::unique_ptr<ChainFactory> slot;
    return slot;
}
}  // namespace

ChainFactory& ChainFactory::initialize(const std::string& factoryName) {
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new ChainFactory(factoryName));
    } else {
        std::lock_guard inner(slot->mutex_);
        slot->factoryName_ = factoryName;
    }
    return *slot;
}

ChainFactory* ChainFactory::instance() {
    std::lock_guard lock(instanceMutex());
    return instanceSlot().get();
}

std::string ChainFactory::factoryName() const {
    std::lock_guard lock(mutex_);
    return factoryName_;
}
std::optional<std::string> ChainFactory::apiToken() const {
    std::lock_guard lock(mutex_);
    return apiToken_;
}
void ChainFactory::setApiToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    apiToken_ = std::move(token);
}
std::optional<std::string> ChainFactory::providerKey() const {
    std::lock_guard lock(mutex_);
    return providerKey_;
}
void ChainFactory::setProviderKey(std::optional<std::string> key) {
    std::lock_guard lock(mutex_);
    providerKey_ = std::move(key);
}
void ChainFactory::setSettings(ChainSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}
ChainSettings ChainFactory::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}
void ChainFactory::setRegistry(std::shared_ptr<const ChainRegistry> registry) {
    std::lock_guard lock(mutex_);
    registry_ = std::move(registry);
}

std::unique_ptr<Chain> ChainFactory::buildChain(const std::optional<Request>& request) const {
    Request r;
    ChainSettings settings;
    std::shared_ptr<const ChainRegistry> registry;
    {
        // Name, token, key and settings are read together, so a build never mixes two callers'.
        std::lock_guard lock(mutex_);
        r = request ? *request : Request{factoryName_, apiToken_.value_or(""), providerKey_.value_or("")};
        settings = settings_;
        registry = registry_;
    }
    auto chain = create(r.name, r.token, r.key, settings, registry ? *registry : ChainRegistry::builtIn());
    secureWipe(r.key);
    return chain;
}

}  // namespace chainlib
