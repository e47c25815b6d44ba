// Key derivation from a recovery phrase: the secp256k1 key at m/44'/60'/0'/0/0 and the Ed25519
// key at m/44'/501'/0', seed included. bench/run-chainlib compares BM_DerivePhraseKeys with the
// same work done by the Node peer libraries.
#include <chainlib/bip39.h>
#include <chainlib/ed25519.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <benchmark/benchmark.h>

namespace {

// Times derivation from phrase to keys, whole and in its two stages. One benchmark runs phrase,
// seed and both paths, one stops at the seed, and one derives the paths from a seed made before
// its loop. They share this constant phrase, so the three figures can be set against each other.
const std::string kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth "
    "useful legal winner thank year wave sausage worth title";

void BM_DerivePhraseKeys(benchmark::State& state) {
    for (auto _ : state) {
        auto seed = chainlib::bip39::mnemonicToSeed(kPhrase);
        auto evm = chainlib::bip32::fromSeed(seed).derivePath("m/44'/60'/0'/0/0");
        auto sol = chainlib::slip10::fromSeed(seed).derivePath("m/44'/501'/0'");
        // The Ed25519 public key comes from a call of its own, so that work is timed too; the
        // secp256k1 one is read as a field of the derived key.
        auto pub = sol.publicKey();
        benchmark::DoNotOptimize(evm.publicKey.data());
        benchmark::DoNotOptimize(pub.data());
    }
}
BENCHMARK(BM_DerivePhraseKeys)->Unit(benchmark::kMicrosecond);

void BM_SeedOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto seed = chainlib::bip39::mnemonicToSeed(kPhrase);
        benchmark::DoNotOptimize(seed.data());
    }
}
BENCHMARK(BM_SeedOnly)->Unit(benchmark::kMicrosecond);

void BM_PathsFromSeed(benchmark::State& state) {
    // Made once, outside the loop, so the slow PBKDF2 stretching of BIP-39 stays out of the
    // measured time.
    auto seed = chainlib::bip39::mnemonicToSeed(kPhrase);
    for (auto _ : state) {
        auto evm = chainlib::bip32::fromSeed(seed).derivePath("m/44'/60'/0'/0/0");
        auto sol = chainlib::slip10::fromSeed(seed).derivePath("m/44'/501'/0'");
        auto pub = sol.publicKey();
        benchmark::DoNotOptimize(evm.publicKey.data());
        benchmark::DoNotOptimize(pub.data());
    }
}
BENCHMARK(BM_PathsFromSeed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
