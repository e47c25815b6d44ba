// The compute of creating a wallet, as the services do it: a new 24-word phrase, the password
// record (scrypt N 8192), the keystore of the phrase (scrypt N 8192) and the accounts of all twenty
// chain objects (seed once per phrase). bench/run-services compares it with the npm peers.
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/wallet_keystore.h"

#include <chainlib/bip39.h>
#include <chainlib/chain_factory.h>

#include <QString>

#include <benchmark/benchmark.h>

namespace {

void BM_WalletCreation(benchmark::State& state) {
    chainlib::ChainSettings settings;
    settings.values["solana.pelkoMint"] = "GjJyeC1r2RgkuoCWMyPYkCWSGSGLcz266EaAkLA27AhL";
    const QString password = QStringLiteral("correct horse battery staple");
    for (auto _ : state) {
        const std::string phrase = chainlib::bip39::generateMnemonic(256);
        auto record = pelko::services::makeHashRecord(password);
        auto keystore = pelko::services::createKeystoreText(phrase, password);
        auto keys = pelko::services::phraseKeys(phrase);
        for (const auto& name : chainlib::chainFactoryNames()) {
            auto chain = chainlib::ChainFactory::create(name, "", "", settings);
            auto k = chain->getKeysFromPrivateHex(chain->getPrivateKeyFromPhraseKeys(keys));
            benchmark::DoNotOptimize(k.address.data());
        }
        benchmark::DoNotOptimize(record.password.data());
        benchmark::DoNotOptimize(keystore.data());
    }
}
BENCHMARK(BM_WalletCreation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
