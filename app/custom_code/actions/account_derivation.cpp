/*
 * Derives accounts from a recovery phrase and checks addresses against a chain. Both import
 * functions wrap their phrase and chains in a DerivateParams and pass it to derivate, which copies
 * what each chain needs, runs the derivation as a single worker job and builds the account objects
 * after the await. Chain ids stay behind in the coroutine and are matched to the worker's results
 * by position, so both lists must keep the same order.
 */
#include "account_derivation.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/secret_text.h"

#include <vector>

namespace pelko::services {

namespace {

struct Derived
{
    std::string address;
    std::string publicKey;
};

} // namespace

QCoro::Task<QList<AccountStructPtr>> derivate(CVAppState *state, DerivateParams params)
{
    // Everything the worker needs, copied now: it never reads the state or the records.
    std::vector<ChainPrep> preps;
    std::vector<std::optional<Chains>> ids;
    for (const auto &chain : params.chains) {
        // A null entry is replaced by an empty record and still takes its slot, which keeps preps
        // and ids aligned.
        const ChainDataStruct empty;
        const ChainDataStruct &record = chain ? *chain : empty;
        preps.push_back(ChainGateway::prepare(*state, record));
        ids.push_back(record.id());
    }
    // Named first: see ChainGateway on temporaries in co_await.
    auto task = ChainGateway::onWorker(
        [preps = std::move(preps), phrase = std::string(params.mnemonic)]() mutable {
            // Wipes the job's own copy on every way out, a throw included. The lambda is mutable
            // because this writes to a captured string.
            chainlib::ScopedWipe wipePhrase(phrase);
            std::vector<Derived> out;
            // Without chains the phrase is never parsed, so even an invalid one gives an empty
            // list, not an error.
            if (preps.empty())
                return out;
            chainlib::PhraseKeys keys = phraseKeys(phrase);
            for (const auto &prep : preps) {
                auto chain = prep.build();
                std::string privateKey = chain->getPrivateKeyFromPhraseKeys(keys);
                // Scoped to the loop body: each key is gone before the next chain's is derived,
                // and also when the line below throws.
                chainlib::ScopedWipe wipeKey(privateKey);
                const chainlib::ChainKeys chainKeys = chain->getKeysFromPrivateHex(privateKey);
                out.push_back({chainKeys.address, chainKeys.publicKey});
            }
            return out;
        });
    // An exception from the job is rethrown here, so past this point there is one result for each
    // id.
    const std::vector<Derived> derived = co_await std::move(task);
    QList<AccountStructPtr> accounts;
    for (size_t i = 0; i < derived.size(); ++i) {
        auto account = std::make_shared<AccountStruct>();
        account->setChain(ids[i]);
        account->setAddress(QString::fromStdString(derived[i].address));
        // No balance is looked up during derivation; the account starts at zero.
        account->setBalance(0.0);
        account->setPublicKey(QString::fromStdString(derived[i].publicKey));
        accounts.append(account);
    }
    co_return accounts;
}

QCoro::Task<QList<AccountStructPtr>> importWalletFromMnemonic(CVAppState *state, QString phrase)
{
    // The bytes are taken first, because the next line wipes the text they come from.
    SecretUtf8 bytes(phrase);
    wipeText(phrase);
    const QList<ChainDataStructPtr> &offered = state->supportedChains();
    std::vector<ChainDataStructPtr> chains(offered.begin(), offered.end());
    DerivateParams params(std::move(chains), bytes.str());
    co_return co_await derivate(state, std::move(params));
}

QCoro::Task<AccountStructPtr> importSingleDataFromMnemonic(CVAppState *state, QString phrase, ChainDataStructPtr chain)
{
    SecretUtf8 bytes(phrase);
    wipeText(phrase);
    std::vector<ChainDataStructPtr> chains;
    chains.push_back(std::move(chain));
    DerivateParams params(std::move(chains), bytes.str());
    const auto accounts = co_await derivate(state, std::move(params));
    // One chain went in, so the list has exactly one account here; a failure would already have
    // thrown at the co_await.
    co_return accounts.first();
}

QCoro::Task<bool> validateAddress(CVAppState *state, QString address, ChainDataStructPtr chain)
{
    // A null chain goes on as an empty record, so it is judged when the worker builds the chain,
    // not here.
    const ChainDataStruct empty;
    ChainPrep prep = ChainGateway::prepare(*state, chain ? *chain : empty);
    // Named first: see ChainGateway on temporaries in co_await.
    auto task = ChainGateway::withChain(std::move(prep), [a = address.toStdString()](chainlib::Chain &c) {
        return c.validateAddress(a);
    });
    co_return co_await std::move(task);
}

} // namespace pelko::services
