/*
 * Checks how a chain name becomes a chain object: the lookup in a registry, the token and key
 * handed to the new object, and the check of its type. The Factory tests share the one object that
 * ChainFactory::initialize returns, so the fixture swaps in a registry of fakes and clears token
 * and key before each test. In a test, initialize picks the name and build then makes the object.
 * The remaining tests call create or a registry directly and leave that shared state alone.
 */
#include <chainlib/chain_factory.h>

#include <gtest/gtest.h>

#include <thread>

#include "fake_chain.h"

using namespace chainlib;
using chainlib::test::FakeChain;
using chainlib::test::PickyChain;

namespace {

// Behaves like FakeChain but has its own dynamic type, so a cast can show which registry entry
// built an object.
class OtherChain : public FakeChain {
public:
    using FakeChain::FakeChain;
};

// Every factory name registered with a fake; "ethereum" refuses a bad credential.
std::shared_ptr<ChainRegistry> fullRegistry(int* constructed = nullptr) {
    // The makers below keep the pointer itself, so the counter must outlive each build through
    // this registry; null turns counting off.
    auto r = std::make_shared<ChainRegistry>();
    for (const auto& name : chainFactoryNames()) {
        if (name == "ethereum") {
            r->add(name, [constructed](const ChainContext& c) {
                // Counted before construction, so an attempt whose constructor throws counts too.
                if (constructed) ++*constructed;
                return std::make_unique<PickyChain>(c);
            });
        } else if (name == "bitcoin") {
            r->add(name, [constructed](const ChainContext& c) {
                if (constructed) ++*constructed;
                return std::make_unique<OtherChain>(c);
            });
        } else {
            r->add(name, [constructed](const ChainContext& c) {
                if (constructed) ++*constructed;
                return std::make_unique<FakeChain>(c);
            });
        }
    }
    return r;
}

struct Factory : ::testing::Test {
    // Runs anew for each test, as gtest constructs a fresh fixture, so a name chosen by an earlier
    // test is back to empty here.
    ChainFactory& factory = ChainFactory::initialize("");
    void SetUp() override {
        factory.setRegistry(fullRegistry());
        factory.setApiToken(std::nullopt);
        factory.setProviderKey(std::nullopt);
    }
    // The factory outlives the fixture, so without this the fakes would stay in it for whatever
    // runs next.
    void TearDown() override { factory.setRegistry(nullptr); }
};

// Only a ChainError is turned into its text; another exception escapes and fails the test, and "no
// error" can't match an expected message.
std::string unknownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const ChainError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ChainFactoryNames, TheTwentyNamesInOrder) {
    const auto& names = chainFactoryNames();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "ethereum");
    EXPECT_EQ(names.back(), "cardano");
    ChainRegistry r;
    // Names are matched exactly, capitals included, and a bad one is refused when it is added, not
    // when it is first built.
    EXPECT_THROW(r.add("Bitcoin", [](const ChainContext& c) { return std::make_unique<FakeChain>(c); }), std::logic_error);
    r.add("bitcoin", [](const ChainContext& c) { return std::make_unique<FakeChain>(c); });
    // A second maker under a taken name is an error; it doesn't replace the first.
    EXPECT_THROW(r.add("bitcoin", [](const ChainContext& c) { return std::make_unique<FakeChain>(c); }), std::logic_error);
}

TEST_F(Factory, UnknownNamesFail) {
    // The name is still the empty one set by the fixture.
    EXPECT_EQ(unknownText([&] { factory.build(); }), "Unknown chain name");
    ChainFactory::initialize("Bitcoin");
    EXPECT_EQ(unknownText([&] { factory.build(); }), "Unknown chain name");
    ChainFactory::initialize("nonsense");
    EXPECT_EQ(unknownText([&] { factory.build(); }), "Unknown chain name");
}

TEST_F(Factory, NameWithoutARegisteredClassFailsLikeAnUnknownOne) {
    // "solana" is a valid factory name, but this registry has no maker for it, and the caller sees
    // the same text as for nonsense.
    auto partial = std::make_shared<ChainRegistry>();
    partial->add("bitcoin", [](const ChainContext& c) { return std::make_unique<FakeChain>(c); });
    factory.setRegistry(partial);
    ChainFactory::initialize("solana");
    EXPECT_EQ(unknownText([&] { factory.build(); }), "Unknown chain name");
    ChainFactory::initialize("bitcoin");
    EXPECT_NE(factory.build(), nullptr);
}

TEST_F(Factory, EachBuildGivesANewObjectWithTheToken) {
    ChainFactory::initialize("bitcoin");
    auto a = factory.build();
    auto b = factory.build();
    // Both objects are alive here, so different addresses do prove two objects.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->pelkoApiToken(), "");  // no token set: the empty text
    factory.setApiToken("tok");
    EXPECT_EQ(factory.build()->pelkoApiToken(), "tok");
}

TEST_F(Factory, InitializeKeepsTokenAndKey) {
    factory.setApiToken("tok");
    factory.setProviderKey("good-key");
    auto& again = ChainFactory::initialize("ethereum");
    EXPECT_EQ(&again, &factory);
    EXPECT_EQ(factory.factoryName(), "ethereum");
    EXPECT_EQ(factory.apiToken(), "tok");
    EXPECT_EQ(factory.providerKey(), "good-key");
    auto chain = factory.build<FakeChain>();
    EXPECT_EQ(chain->credential(), "good-key");
    EXPECT_EQ(chain->pelkoApiToken(), "tok");
}

TEST_F(Factory, OnlyTheChainAskedForIsBuilt) {
    int constructed = 0;
    factory.setRegistry(fullRegistry(&constructed));
    // The key is set for the whole factory, yet it matters only to the class that reads it:
    // "bitcoin" builds, "ethereum" throws with the same key.
    factory.setProviderKey("unusable RSA key");
    ChainFactory::initialize("bitcoin");
    EXPECT_NE(factory.build(), nullptr);  // the bad key of the EVM chains does not matter here
    // One build ran one maker, so the other registered classes weren't constructed along the way.
    EXPECT_EQ(constructed, 1);
    ChainFactory::initialize("ethereum");
    EXPECT_THROW(factory.build(), ChainError);
}

TEST_F(Factory, RequestedTypeIsChecked) {
    ChainFactory::initialize("bitcoin");
    EXPECT_NE(factory.build<OtherChain>(), nullptr);
    ChainFactory::initialize("solana");
    // "solana" is registered as a plain FakeChain, so the object is built but isn't the type asked
    // for.
    EXPECT_THROW(factory.build<OtherChain>(), ChainTypeError);
}

TEST_F(Factory, OneCallBuildIsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    // Threads only count here and the main thread asserts once after the joins, which keeps 1600
    // builds from flooding the output.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t) {
        // The loop variable is captured by value because it moves on while the thread runs; the
        // rest is by reference and stays valid until the joins.
        threads.emplace_back([&, t] {
            const std::string name = t % 2 ? "bitcoin" : "solana";
            const std::string token = "token-" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // Name, token and key travel as arguments, so thread 3 must get "bitcoin",
                // "token-3" and "key-3" whatever the other seven ask for.
                auto chain = factory.build<FakeChain>(name, token, "key-" + std::to_string(t));
                if (chain->pelkoApiToken() != token || chain->credential() != "key-" + std::to_string(t) ||
                    (name == "bitcoin") != (dynamic_cast<OtherChain*>(chain.get()) != nullptr))
                    ++mismatches;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ChainFactoryCreate, UsesTheGivenSettingsAndRegistry) {
    auto registry = fullRegistry();
    ChainSettings settings;
    settings.makerApiHost = "http://127.0.0.1:1";
    settings.values["x"] = "y";
    // Settings and registry are passed in, which is why this test needs no Factory fixture.
    auto chain = ChainFactory::create("maya", "tok", "", settings, *registry);
    EXPECT_EQ(chain->settings().value("x"), "y");
    EXPECT_EQ(chain->settings().value("missing", "fallback"), "fallback");
    EXPECT_THROW(ChainFactory::create("", "tok", "", settings, *registry), ChainError);
}

// Holds while the families land one by one: a name without a registered class is unknown.
TEST(ChainRegistryBuiltIn, UnregisteredNamesFailAsUnknown) {
    const auto& registry = ChainRegistry::builtIn();
    for (const auto& name : registry.names()) {
        const auto& known = chainFactoryNames();
        EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
    }
    for (const auto& name : chainFactoryNames()) {
        // Registered names are skipped, so this loop checks less as classes are added, and nothing
        // once each name has one.
        if (registry.find(name)) continue;
        try {
            ChainFactory::create(name, "", "", ChainSettings{});
            ADD_FAILURE() << name;
        } catch (const ChainError& e) {
            EXPECT_STREQ(e.what(), "Unknown chain name");
        }
    }
}
