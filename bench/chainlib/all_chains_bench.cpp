// Accounts of all twenty chain objects from one phrase, as the wallet derives them: each chain
// object built through the factory, its private key from the phrase, then its keys and address.
// A mix of 12- and 24-word phrases (Cardano's key scheme differs between them).
//   BM_AllChainsSeedPerChain: every chain computes the BIP-39 seed itself (initMnemonic).
//   BM_AllChainsSeedOnce:     the seed once per phrase, each distinct path once (PhraseKeys).
// bench/run-chainlib compares these with the Node peer libraries.
#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>
#include <chainlib/phrase_keys.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kPhrases = {
    "legal winner thank year wave sausage worth useful legal winner thank yellow",
    "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth "
    "useful legal winner thank year wave sausage worth title",
};

chainlib::ChainSettings settings() {
    chainlib::ChainSettings s;
    // Any valid Solana key: the token's chain object refuses to be built without a mint.
    s.values["solana.pelkoMint"] = "GjJyeC1r2RgkuoCWMyPYkCWSGSGLcz266EaAkLA27AhL";
    return s;
}

template <bool SeedOnce>
void deriveAll(benchmark::State& state) {
    const auto s = settings();
    const auto& names = chainlib::chainFactoryNames();
    std::size_t p = 0;
    for (auto _ : state) {
        const std::string& phrase = kPhrases[p++ % kPhrases.size()];
        if constexpr (SeedOnce) {
            auto keys = chainlib::PhraseKeys::fromWords(chainlib::bip39::splitWords(phrase));
            for (const auto& name : names) {
                auto chain = chainlib::ChainFactory::create(name, "", "", s);
                auto k = chain->getKeysFromPrivateHex(chain->getPrivateKeyFromPhraseKeys(keys));
                benchmark::DoNotOptimize(k.address.data());
            }
        } else {
            for (const auto& name : names) {
                auto chain = chainlib::ChainFactory::create(name, "", "", s);
                auto k = chain->getKeysFromPrivateHex(chain->initMnemonic(phrase));
                benchmark::DoNotOptimize(k.address.data());
            }
        }
    }
}

void BM_AllChainsSeedPerChain(benchmark::State& state) { deriveAll<false>(state); }
void BM_AllChainsSeedOnce(benchmark::State& state) { deriveAll<true>(state); }
BENCHMARK(BM_AllChainsSeedPerChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllChainsSeedOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
