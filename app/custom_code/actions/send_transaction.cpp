#include "send_transaction.h"

#include "app_state.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/secret_text.h"

#include <chainlib/errors.h>

#include <QRegularExpression>

namespace pelko::services {

namespace {

Chains feeAssetOf(const ChainDataStruct &chain)
{
    if (chain.feeToken())
        return *chain.feeToken();
    if (!chain.id())
        throw HelperError(QStringLiteral("Unknown chain"));
    return *chain.id();
}

// A node's fee answer must be a plain non-negative integer; anything else is refused before it
// is converted or shown.
double feeFromNode(const std::string &text)
{
    static const QRegularExpression integer(QStringLiteral("^[0-9]{1,78}$"));
    const QString fee = QString::fromStdString(text);
    if (!integer.match(fee).hasMatch())
        throw chainlib::ChainError("Invalid fee estimate from the node");
    return fee.toDouble();
}

QString errorText(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

} // namespace

QString toBaseUnits(Chains asset, const QList<ChainDataStructPtr> &chains, const QString &amount)
{
    const auto record = getSupportedChainfromId(asset, chains);
    if (!record)
        throw HelperError(QStringLiteral("Unknown chain"));
    return decimalTextToWholeUnits(amount.trimmed(), record->conversion());
}

QCoro::Task<QString> getTransactionFee(CVAppState *state, QString recipient, QString amount, ChainDataStruct chain,
                                       QString phrase, std::optional<QString> memo)
{
    SecretUtf8 secret(phrase);
    wipeText(phrase);
    ChainPrep prep = ChainGateway::prepare(*state, chain);
    // Converted here, where the records live; a failure is raised after the key derivation, so
    // the chain preparation's own failures come first.
    std::string base;
    std::exception_ptr conversionError;
    try {
        if (!chain.id())
            throw HelperError(QStringLiteral("Unknown chain"));
        base = toBaseUnits(*chain.id(), state->supportedChains(), amount).toStdString();
    } catch (...) {
        conversionError = std::current_exception();
    }
    auto task = ChainGateway::withChain(
        std::move(prep),
        [phrase = secret.str(), to = recipient.toStdString(), memo = memo.value_or(QString()).toStdString(), base,
         conversionError](chainlib::Chain &c) mutable {
            chainlib::ScopedWipe wipePhrase(phrase);
            std::string key = privateKeyFromPhrase(c, phrase);
            chainlib::ScopedWipe wipeKey(key);
            if (conversionError)
                std::rethrow_exception(conversionError);
            return c.getFeeEstimate(key, to, base, memo);
        });
    const std::string feeBase = co_await std::move(task);
    co_return normalizeAmount(feeAssetOf(chain), NormalizeAction::toToken, state->supportedChains(), feeFromNode(feeBase));
}

QCoro::Task<SendResultStruct> makeTransaction(CVAppState *state, QString amount, ChainDataStruct chain, QString recipient,
                                              QString phrase, std::optional<QString> memo, std::optional<QString> shownFee)
{
    SecretUtf8 secret(phrase);
    wipeText(phrase);
    ChainPrep prep = ChainGateway::prepare(*state, chain);

    // Everything after the chain preparation becomes the result's error, never a failure.
    std::optional<QString> refused;
    std::string base;
    std::optional<std::string> shownFeeBase;
    try {
        if (!chain.id())
            throw HelperError(QStringLiteral("Unknown chain"));
        base = toBaseUnits(*chain.id(), state->supportedChains(), amount).toStdString();
        if (base == "0" || base.front() == '-')
            throw HelperError(QStringLiteral("The amount must be greater than 0"));
        if (shownFee)
            shownFeeBase = toBaseUnits(feeAssetOf(chain), state->supportedChains(), *shownFee).toStdString();
    } catch (const std::exception &e) {
        refused = errorText(e);
    }

    struct Outcome
    {
        std::optional<std::string> hash, error;
        bool pending = false;
    };
    auto task = ChainGateway::withChain(
        std::move(prep),
        [phrase = secret.str(), to = recipient.toStdString(), memo = memo.value_or(QString()).toStdString(), base,
         refused, shownFeeBase](chainlib::Chain &c) mutable -> Outcome {
            chainlib::ScopedWipe wipePhrase(phrase);
            std::string key = privateKeyFromPhrase(c, phrase);
            chainlib::ScopedWipe wipeKey(key);
            if (refused)
                return {std::nullopt, refused->toStdString()};
            if (!c.validateAddress(to))
                return {std::nullopt, "Invalid address"};
            try {
                chainlib::TransactionOptions options;
                options.memo = memo;
                options.shownFee = shownFeeBase;
                return {c.makeTransation(key, to, base, options), std::nullopt};
            } catch (const chainlib::NotYetConfirmed &e) {
                // Broadcast: the funds are on their way, so this is no failure to retry.
                return {e.hash(), std::nullopt, true};
            } catch (const std::exception &e) {
                return {std::nullopt, e.what()};
            }
        });
    const Outcome outcome = co_await std::move(task);
    SendResultStruct result;
    if (outcome.hash) {
        result.setHash(QString::fromStdString(*outcome.hash));
        if (outcome.pending)
            result.setPending(true);
    } else
        result.setError(QString::fromStdString(outcome.error.value_or(std::string())));
    co_return result;
}

} // namespace pelko::services
