#include "send_transaction.h"

#include "app_state.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/secret_text.h"
#include "payments/held_store.h"
#include "payments/signing_records.h"

#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/errors.h>
#include <chainlib/held_payments.h>
#include <chainlib/http_client.h>
#include <chainlib/rpc_service.h>

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <cctype>
#include <cstdlib>
#include <string_view>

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

// The decimals of a power-of-ten factor; none for any other.
std::optional<unsigned> decimalsOf(double factor)
{
    const QString whole = multiplyToWholeUnits(1, factor);
    static const QRegularExpression power(QStringLiteral("^10*$"));
    if (!power.match(whole).hasMatch())
        return std::nullopt;
    return static_cast<unsigned>(whole.size() - 1);
}

// What a failure the library let through is, for the user's words.
enum class Raw {
    none,      // the library's own text, in the user's words
    rpc,       // a node's JSON-RPC error
    unreached, // no connection was made: nothing left this machine
    transport, // no answer, a dropped connection, an HTTP status
    refusedStatus, // an HTTP 4xx other than 408 and 429: not taken
    indexer,   // the Cardano indexer's own message
    other,     // anything else raw: "Exception: ...", a body, a text of no known form
};

bool startsWith(const std::string &text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool refusedStatus(long status)
{
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// The text forms the library's transport and nodes give their failures.
Raw rawKindOf(const std::string &text)
{
    if (text.empty() || text.size() > 400)
        return Raw::other;
    if (startsWith(text, "rpcerror"))
        return Raw::rpc;
    if (startsWith(text, "http status ")) {
        const long status = std::strtol(text.c_str() + 12, nullptr, 10);
        return refusedStatus(status) ? Raw::refusedStatus : Raw::transport;
    }
    for (const std::string_view prefix :
         {"connection error", "connection timeout", "response too large", "request cancelled"})
        if (startsWith(text, prefix))
            return Raw::transport;
    for (const std::string_view prefix : {"exception", "formatexception", "[json.exception", "invalid request header"})
        if (startsWith(text, prefix))
            return Raw::other;
    const char first = text.front();
    if (first == '{' || first == '[' || first == '<')
        return Raw::other;
    return Raw::none;
}

Raw rawKindOf(const std::exception &e)
{
    if (dynamic_cast<const HelperError *>(&e))
        return Raw::none;
    if (dynamic_cast<const chainlib::RPCError *>(&e))
        return Raw::rpc;
    if (const auto *http = dynamic_cast<const chainlib::HttpError *>(&e)) {
        switch (http->kind()) {
        case chainlib::HttpError::Kind::unreached:
            return Raw::unreached;
        case chainlib::HttpError::Kind::invalidRequest:
            return Raw::other;
        case chainlib::HttpError::Kind::status:
            if (http->response() && refusedStatus(http->response()->status))
                return Raw::refusedStatus;
            return Raw::transport;
        case chainlib::HttpError::Kind::timeout:
        case chainlib::HttpError::Kind::connection:
        case chainlib::HttpError::Kind::cancelled:
        case chainlib::HttpError::Kind::tooLarge:
            break;
        }
        return Raw::transport;
    }
    if (dynamic_cast<const chainlib::IndexerError *>(&e))
        return Raw::indexer;
    if (dynamic_cast<const chainlib::ChainException *>(&e))
        return Raw::other;
    if (dynamic_cast<const chainlib::Failure *>(&e))
        return rawKindOf(std::string(e.what()));
    return Raw::other;
}

QString plainText(Raw kind, const std::string &text, ErrorRoad road)
{
    if (kind == Raw::none)
        return QString::fromUtf8(text);
    // The raw text is for the log only.
    qWarning().noquote() << "The network's answer:" << QString::fromUtf8(text);
    const bool payment = road == ErrorRoad::payment;
    switch (kind) {
    case Raw::rpc:
        return payment ? QStringLiteral("The network answered with an error. Check the history before you send again.")
                       : QStringLiteral("The network answered with an error. Try again later.");
    case Raw::unreached:
        return payment ? QStringLiteral("The network could not be reached; nothing was sent. Try again later.")
                       : QStringLiteral("The network could not be reached. Try again later.");
    case Raw::transport:
        return payment ? QStringLiteral("The network did not answer. Check the history before you send again.")
                       : QStringLiteral("The network did not answer. Try again later.");
    case Raw::refusedStatus:
        return payment ? QStringLiteral("The network refused the request; nothing was sent. Try again later.")
                       : QStringLiteral("The network refused the request. Try again later.");
    case Raw::indexer:
        return payment ? QStringLiteral("The Cardano indexer answered with an error. Check the history before you send "
                                        "again.")
                       : QStringLiteral("The Cardano indexer answered with an error. Try again later.");
    case Raw::none:
    case Raw::other:
        break;
    }
    return payment ? QStringLiteral("The transaction could not be sent.")
                   : QStringLiteral("The network's answer could not be read. Try again later.");
}

} // namespace

QString plainError(const std::exception &e, ErrorRoad road)
{
    return plainText(rawKindOf(e), e.what(), road);
}

QString plainErrorText(const std::string &text, ErrorRoad road)
{
    return plainText(rawKindOf(text), text, road);
}

bool leavesPaymentOpen(const std::exception &e)
{
    if (const auto *indexer = dynamic_cast<const chainlib::IndexerError *>(&e)) {
        const long status = indexer->statusCode();
        return status >= 500 || status == 408 || status == 429;
    }
    const Raw kind = rawKindOf(e);
    return kind == Raw::rpc || kind == Raw::transport;
}

bool leavesPaymentOpen(const std::string &text)
{
    const Raw kind = rawKindOf(text);
    return kind == Raw::rpc || kind == Raw::transport;
}

QString approvalMinedText(const QString &refusal, const QString &approvalHash)
{
    QString text = refusal.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')))
        text += QLatin1Char('.');
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    return text + QStringLiteral("The token approval (") + shortHash(approvalHash)
           + QStringLiteral(") was mined and its fee paid; the allowance stays for your next try.");
}

QString feeAmountText(const chainlib::BigInt &baseUnits, double factor, int significant, bool roundUp)
{
    const auto decimals = decimalsOf(factor);
    if (!decimals || baseUnits < 0)
        throw HelperError(QStringLiteral("Unknown chain"));
    const std::string digits = chainlib::toDecimalString(baseUnits);
    chainlib::BigInt kept = baseUnits;
    if (static_cast<int>(digits.size()) > significant) {
        chainlib::BigInt unit = 1;
        for (std::size_t i = static_cast<std::size_t>(significant); i < digits.size(); ++i)
            unit *= 10;
        chainlib::BigInt q = baseUnits / unit;
        if (roundUp && q * unit != baseUnits)
            ++q;
        kept = q * unit;
    }
    return QString::fromStdString(chainlib::fromBaseUnits(kept, *decimals));
}

QString feeRefusalText(const chainlib::BigInt &fee, const chainlib::BigInt &shown, double factor,
                       const QString &abbreviation)
{
    // Up and down: a fee above the shown one never reads the same as it.
    const QString now = feeAmountText(fee, factor, 3, true);
    const QString before = feeAmountText(shown, factor, 3, false);
    return QStringLiteral("The fee is now up to ") + now + QLatin1Char(' ') + abbreviation + QStringLiteral(", above the ")
           + before + QLatin1Char(' ') + abbreviation + QStringLiteral(" shown; nothing was sent");
}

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
    QPointer<CVAppState> guard(state);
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
    // The fee is the one of the payment the send will sign: beside the account's held payments,
    // with the options the send's own check gives it. Which account is known once the key is.
    const std::optional<Chains> network = paymentNetwork(chain);
    std::vector<chainlib::PaymentRecord> held;
    if (network) {
        QStringList addresses;
        for (const auto &p : PendingPayments::of(*state).list())
            if (p.network == *network && !addresses.contains(p.address))
                addresses << p.address;
        for (const QString &address : std::as_const(addresses)) {
            auto records = heldRecords(*state, *network, address);
            held.insert(held.end(), records.begin(), records.end());
        }
    }
    const HeldWords words = network ? heldWordsOf(*state, *network) : HeldWords{};
    struct Quote
    {
        std::string fee;
        std::optional<QString> refusal;
        PaymentCheck check;
        QString from;
    };
    auto task = ChainGateway::withChain(
        std::move(prep),
        [phrase = secret.str(), to = recipient.toStdString(), memo = memo.value_or(QString()).toStdString(), base,
         conversionError, held, words](chainlib::Chain &c) mutable {
            chainlib::ScopedWipe wipePhrase(phrase);
            std::string key = privateKeyFromPhrase(c, phrase);
            chainlib::ScopedWipe wipeKey(key);
            if (conversionError)
                std::rethrow_exception(conversionError);
            Quote quote;
            chainlib::TransactionOptions options;
            options.memo = memo;
            if (!held.empty()) {
                quote.from = QString::fromStdString(c.getKeysFromPrivateHex(key).address);
                std::vector<chainlib::PaymentRecord> mine;
                for (const auto &record : held)
                    if (sameSendingAddress(QString::fromStdString(record.from), quote.from))
                        mine.push_back(record);
                // A look-up only: posting again is the send's.
                quote.check = checkPayments(c, mine, false);
                if (quote.check.pendingHash) {
                    quote.refusal = heldRefusalText(quote.check);
                    return quote;
                }
                options.avoidOutputs = quote.check.avoid;
                options.spendOneOf = quote.check.spendOneOf;
            }
            try {
                quote.fee = c.getFeeEstimate(key, to, base, options);
            } catch (const chainlib::SpendsNoHeldOutput &e) {
                quote.refusal = cannotReplaceText(quote.check, words, e.held());
            } catch (const std::exception &e) {
                quote.refusal = plainError(e, ErrorRoad::quote);
            }
            return quote;
        });
    const Quote quote = co_await std::move(task);
    if (guard && network && !quote.from.isEmpty())
        applyCheck(guard, *network, quote.from, quote.check);
    if (quote.refusal)
        throw chainlib::ChainError(quote.refusal->toStdString());
    co_return normalizeAmount(feeAssetOf(chain), NormalizeAction::toToken, guard ? guard->supportedChains()
                                                                                : QList<ChainDataStructPtr>{},
                              feeFromNode(quote.fee));
}

namespace {

// How a payment handed to the library ended, on its worker.
struct Outcome
{
    std::optional<std::string> hash, error;
    bool pending = false;
    std::optional<chainlib::BigInt> fee, shown; // a refused fee and the fee shown, base units
    bool heldMined = false; // a cancel found the payment it cancels mined: nothing was cancelled
    PaymentCheck check;
    chainlib::PaymentRecord record;
};

// Signs and posts through `send` (the library's call, given the options with the record and
// onSigned set) and reads how it ended. On the chain worker.
void handOver(Outcome &out, const SigningRecords &records, chainlib::TransactionOptions options,
              const std::function<std::string(const chainlib::TransactionOptions &)> &send)
{
    try {
        options.record = &out.record;
        options.onSigned = records.onSigned(out.check);
        out.hash = send(options);
    } catch (const chainlib::NotYetConfirmed &e) {
        // Broadcast: the funds are on their way, so this is no failure to retry.
        out.hash = e.hash();
        out.pending = true;
    } catch (const chainlib::SpendsNoHeldOutput &e) {
        // Refused before signing: named in the user's words, never the library's own text.
        out.error = records.cannotReplace(out.check, e.held()).toStdString();
    } catch (const chainlib::FeeRefused &e) {
        out.error = e.what();
        out.fee = e.fee();
        out.shown = e.shown();
    } catch (const chainlib::HeldPaymentMined &e) {
        // A cancel posted before this was found can never be mined: nothing of it is kept.
        out.error = e.what();
        out.heldMined = true;
    } catch (const std::exception &e) {
        const QStringList stored = records.stored();
        if (!stored.isEmpty() && leavesPaymentOpen(e)) {
            // Posted, and the answer proves nothing: the payment may be on its way.
            qWarning().noquote() << "A posted payment's answer proves nothing:" << e.what();
            out.hash = stored.last().toStdString();
            out.pending = true;
        } else {
            out.error = plainError(e).toStdString();
        }
    }
}

// What the UI thread keeps of an outcome, and the result the user reads. `feeAsset` names a
// refused fee.
SendResultStruct settle(CVAppState *state, const ChainDataStruct &chain, const QString &from, Chains feeAsset,
                        const Outcome &outcome, const SigningRecords &records, const PaymentWords &words)
{
    const std::optional<Chains> network = paymentNetwork(chain);
    if (network && state) {
        applyCheck(state, *network, from, outcome.check);
        if (outcome.hash) {
            // Whatever reported a hash was handed to the network: held until it is settled.
            rememberPayment(state, chain, from, outcome.record, *outcome.hash, words);
        } else if (const QStringList stored = records.stored(); !stored.isEmpty()) {
            // The library reports it refused: nothing of it was taken.
            PendingPayments::of(*state).forget(*network, from, stored);
        }
    }
    SendResultStruct result;
    if (outcome.hash) {
        result.setHash(QString::fromStdString(*outcome.hash));
        if (outcome.pending)
            result.setPending(true);
        return result;
    }
    QString error = QString::fromStdString(outcome.error.value_or(std::string()));
    if (outcome.fee && outcome.shown && state) {
        try {
            const auto record = getSupportedChainfromId(feeAsset, state->supportedChains());
            if (record)
                error = feeRefusalText(*outcome.fee, *outcome.shown, record->conversion(), record->abbreviation());
        } catch (const std::exception &e) {
            qWarning().noquote() << "The refused fee could not be written in the asset:" << e.what();
        }
    }
    result.setError(error);
    return result;
}

} // namespace

QCoro::Task<SendResultStruct> makeTransaction(CVAppState *state, QString amount, ChainDataStruct chain, QString recipient,
                                              QString phrase, std::optional<QString> memo, std::optional<QString> shownFee)
{
    SecretUtf8 secret(phrase);
    wipeText(phrase);
    QPointer<CVAppState> guard(state);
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

    // The sending account, so that it is claimed and its earlier payments are looked at before
    // anything is signed.
    auto sender = ChainGateway::withChain(prep, [phrase = secret.str()](chainlib::Chain &c) mutable {
        chainlib::ScopedWipe wipePhrase(phrase);
        std::string key = privateKeyFromPhrase(c, phrase);
        chainlib::ScopedWipe wipeKey(key);
        return QString::fromStdString(c.getKeysFromPrivateHex(key).address);
    });
    const QString from = co_await std::move(sender);
    SendResultStruct result;
    const std::optional<Chains> network = paymentNetwork(chain);
    std::shared_ptr<PaymentClaim> claim;
    std::vector<chainlib::PaymentRecord> held;
    HeldSwapTerms swaps;
    if (!refused && network) {
        claim = PaymentClaims::broadcasts().claim(*network, from, PaymentKind::send);
        if (!claim) {
            result.setError(paymentInProgressText(*PaymentClaims::broadcasts().holder(*network, from)));
            co_return result;
        }
        // Nothing is posted again before the start's listing has shown it.
        co_await PendingPayments::of(*state).startListingDone();
        if (!guard) {
            result.setError(PendingPayments::closingText);
            co_return result;
        }
        if (PendingPayments::of(*state).unreadableHolds(*network, from)) {
            result.setError(unreadableHoldText());
            co_return result;
        }
        held = heldRecords(*state, *network, from);
        swaps = heldSwapTerms(*state, *network, from);
    }

    // Each signed record is stored, with its bytes and what the user confirmed, before the library
    // posts it.
    PaymentWords words{amount, recipient};
    if (shownFee)
        words.fee = *shownFee;
    const SigningRecords records(state, chain, from, words);
    auto task = ChainGateway::withChain(
        std::move(prep),
        [phrase = secret.str(), to = recipient.toStdString(), memo = memo.value_or(QString()).toStdString(), base,
         refused, shownFeeBase, held, swaps, records](chainlib::Chain &c) mutable -> Outcome {
            chainlib::ScopedWipe wipePhrase(phrase);
            std::string key = privateKeyFromPhrase(c, phrase);
            chainlib::ScopedWipe wipeKey(key);
            Outcome out;
            if (refused) {
                out.error = refused->toStdString();
                return out;
            }
            if (!c.validateAddress(to)) {
                out.error = "Invalid address";
                return out;
            }
            // Nothing is signed while an earlier payment from the account may still be mined.
            out.check = checkPayments(c, held, true, swaps);
            if (out.check.pendingHash) {
                out.error = heldRefusalText(out.check).toStdString();
                return out;
            }
            chainlib::TransactionOptions options;
            options.memo = memo;
            options.shownFee = shownFeeBase;
            options.avoidOutputs = out.check.avoid;
            options.spendOneOf = out.check.spendOneOf;
            handOver(out, records, options, [&](const chainlib::TransactionOptions &o) {
                return c.makeTransation(key, to, base, o);
            });
            return out;
        });
    const Outcome outcome = co_await std::move(task);
    std::optional<Chains> feeAsset;
    try {
        feeAsset = feeAssetOf(chain);
    } catch (const std::exception &) {
    }
    co_return settle(guard, chain, from, feeAsset.value_or(Chains::Ethereum), outcome, records, words);
}

namespace {

// The chain record a cancel is made with: the account's own network asset (the cancel pays it),
// else the held payment's.
ChainDataStruct cancelChain(const CVAppState &state, const WayForward &way)
{
    auto record = getSupportedChainfromId(way.network, state.supportedChains());
    if (!record)
        record = getSupportedChainfromId(way.chain, state.supportedChains());
    if (!record)
        throw HelperError(QStringLiteral("Unknown chain"));
    return *record;
}

// The held payment a way forward names, as the library takes it; ChainError when it is held no more.
chainlib::PaymentRecord heldRecordOf(CVAppState &state, const WayForward &way)
{
    for (auto &record : heldRecords(state, way.network, way.address))
        if (record.hash == way.hash.toStdString())
            return record;
    throw chainlib::ChainError("That payment is no longer held: nothing to cancel.");
}

// The key of `phrase` when it is the key of the held payment's account.
std::string accountKey(chainlib::Chain &c, const std::string &phrase, const chainlib::PaymentRecord &held)
{
    std::string key = privateKeyFromPhrase(c, phrase);
    const QString address = QString::fromStdString(c.getKeysFromPrivateHex(key).address);
    if (!sameSendingAddress(address, QString::fromStdString(held.from))) {
        chainlib::secureWipe(key);
        throw chainlib::ChainError("This wallet does not hold the account of that payment.");
    }
    return key;
}

} // namespace

QCoro::Task<QString> getCancelFee(CVAppState *state, WayForward way, QString phrase)
{
    SecretUtf8 secret(phrase);
    wipeText(phrase);
    QPointer<CVAppState> guard(state);
    const ChainDataStruct chain = cancelChain(*state, way);
    const chainlib::PaymentRecord held = heldRecordOf(*state, way);
    auto estimate = [phrase = secret.str(), held](chainlib::Chain &c) mutable {
        chainlib::ScopedWipe wipePhrase(phrase);
        std::string key = accountKey(c, phrase, held);
        chainlib::ScopedWipe wipeKey(key);
        try {
            return c.getCancelFeeEstimate(key, held);
        } catch (const std::exception &e) {
            throw chainlib::ChainError(plainError(e, ErrorRoad::quote).toStdString());
        }
    };
    auto task = ChainGateway::withChain(ChainGateway::prepare(*state, chain), std::move(estimate));
    const std::string fee = co_await std::move(task);
    co_return normalizeAmount(feeAssetOf(chain), NormalizeAction::toToken,
                              guard ? guard->supportedChains() : QList<ChainDataStructPtr>{}, feeFromNode(fee));
}

QCoro::Task<SendResultStruct> cancelHeldPayment(CVAppState *state, WayForward way, QString phrase, QString shownFee)
{
    SecretUtf8 secret(phrase);
    wipeText(phrase);
    QPointer<CVAppState> guard(state);
    SendResultStruct result;
    const ChainDataStruct chain = cancelChain(*state, way);
    const std::string shownBase = toBaseUnits(feeAssetOf(chain), state->supportedChains(), shownFee).toStdString();
    const std::shared_ptr<PaymentClaim> claim =
        PaymentClaims::broadcasts().claim(way.network, way.address, PaymentKind::send);
    if (!claim) {
        result.setError(paymentInProgressText(*PaymentClaims::broadcasts().holder(way.network, way.address)));
        co_return result;
    }
    co_await PendingPayments::of(*state).startListingDone();
    if (!guard) {
        result.setError(PendingPayments::closingText);
        co_return result;
    }
    chainlib::PaymentRecord held;
    try {
        held = heldRecordOf(*state, way);
    } catch (const std::exception &e) {
        result.setError(errorText(e));
        co_return result;
    }
    // The cancel is a payment like any other: stored with its bytes before it is posted, and held,
    // named as 0 to the account itself.
    const PaymentWords words{QStringLiteral("0"), way.address, way.hash};
    const SigningRecords records(state, chain, way.address, words);
    auto cancel = [phrase = secret.str(), held, shownBase, records](chainlib::Chain &c) mutable {
        chainlib::ScopedWipe wipePhrase(phrase);
        Outcome out;
        std::string key;
        try {
            key = accountKey(c, phrase, held);
        } catch (const std::exception &e) {
            out.error = errorText(e).toStdString();
            return out;
        }
        chainlib::ScopedWipe wipeKey(key);
        chainlib::TransactionOptions options;
        options.shownFee = shownBase;
        handOver(out, records, options,
                 [&](const chainlib::TransactionOptions &o) { return c.cancelPayment(key, held, o); });
        return out;
    };
    auto task = ChainGateway::withChain(ChainGateway::prepare(*state, chain), std::move(cancel));
    const Outcome outcome = co_await std::move(task);
    if (outcome.hash)
        qInfo().noquote()
            << QStringLiteral("Held payment %1 cancelled by %2").arg(way.hash, QString::fromStdString(*outcome.hash));
    result = settle(guard, chain, way.address, feeAssetOf(chain), outcome, records, words);
    if (outcome.heldMined) {
        // The held payment itself took the nonce: it is settled as mined.
        qInfo().noquote() << QStringLiteral("Held payment %1 was mined before its cancel").arg(way.hash);
        if (guard)
            PendingPayments::of(*guard).forget(way.network, way.address, {way.hash});
        result.setError(wentThroughText(way.words));
    }
    co_return result;
}

} // namespace pelko::services
