#pragma once
// Builds a chain object by its factory name.
//
// Registration: each chain family has a function `void registerXxxChains(ChainRegistry&)` that
// adds its classes by factory name, and names it in its own CMake file
// (src/chains/<family>/sources.cmake: chainlib_add_family(... REGISTER registerXxxChains)).
// The build generates the one table that calls every named function, so a family joins the
// factory without editing a shared source file, and the linker keeps its objects. A factory name
// whose class is not registered yet fails like an unknown name.
//
// Only the chain asked for is constructed, so an unusable credential or setting of one chain
// never breaks another. `ChainFactory::create` (and the instance's three-argument `build`) takes
// everything in one call and is safe from any thread; the instance form below keeps the
// initialize / set token and key / build sequence, each step under the instance's lock.

#include <chainlib/chain.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace chainlib {

// The twenty factory names, in table order.
const std::vector<std::string>& chainFactoryNames();

class ChainRegistry {
public:
    using Constructor = std::function<std::unique_ptr<Chain>(const ChainContext&)>;

    // Throws std::logic_error for a name outside chainFactoryNames() or one already added.
    void add(const std::string& factoryName, Constructor constructor);
    const Constructor* find(const std::string& factoryName) const;
    std::vector<std::string> names() const;

    // Every family linked into the library; built once, never changed afterwards.
    static const ChainRegistry& builtIn();

private:
    std::map<std::string, Constructor> constructors_;
};

class ChainFactory {
public:
    // One call, no shared state: builds the named chain with that token and credential.
    // Throws ChainError("Unknown chain name") for a name without a registered class.
    static std::unique_ptr<Chain> create(const std::string& factoryName,
                                         const std::string& apiToken,
                                         const std::string& providerKey,
                                         const ChainSettings& settings,
                                         const ChainRegistry& registry = ChainRegistry::builtIn());

    // The single instance: created by the first initialize, which later calls only rename.
    static ChainFactory& initialize(const std::string& factoryName);
    static ChainFactory* instance();

    std::string factoryName() const;
    std::optional<std::string> apiToken() const;
    void setApiToken(std::optional<std::string> token);
    std::optional<std::string> providerKey() const;
    void setProviderKey(std::optional<std::string> key);
    // Deployment settings used by every build of the instance.
    void setSettings(ChainSettings settings);
    ChainSettings settings() const;
    // Tests swap the registry; nullptr restores the built-in one.
    void setRegistry(std::shared_ptr<const ChainRegistry> registry);

    // Builds `factoryName` with the token and key last written (empty when unset), read together.
    template <typename T = Chain>
    std::unique_ptr<T> build() const {
        return cast<T>(buildChain(std::nullopt));
    }
    // Safe across threads: name, token and key given in the call.
    template <typename T = Chain>
    std::unique_ptr<T> build(const std::string& factoryName, const std::string& apiToken,
                             const std::string& providerKey) const {
        return cast<T>(buildChain(Request{factoryName, apiToken, providerKey}));
    }

private:
    struct Request {
        std::string name, token, key;
    };
    explicit ChainFactory(std::string name) : factoryName_(std::move(name)) {}
    std::unique_ptr<Chain> buildChain(const std::optional<Request>& request) const;

    template <typename T>
    static std::unique_ptr<T> cast(std::unique_ptr<Chain> chain) {
        if constexpr (std::is_same_v<T, Chain>) {
            return chain;
        } else {
            T* typed = dynamic_cast<T*>(chain.get());
            if (!typed) throw ChainTypeError("Chain object is not of the requested type");
            chain.release();
            return std::unique_ptr<T>(typed);
        }
    }

    mutable std::mutex mutex_;
    std::string factoryName_;
    std::optional<std::string> apiToken_;
    std::optional<std::string> providerKey_;
    ChainSettings settings_;
    std::shared_ptr<const ChainRegistry> registry_;
};

}  // namespace chainlib
