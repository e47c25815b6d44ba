#pragma once
// A chain network for the payment tests: chain objects that sign as each family records a payment
// (Bitcoin and Cardano outputs, an EVM nonce, a Cosmos sequence, a Solana blockhash, the signed
// bytes), hand the record to onSigned and only then post; a store that notes when the held
// payments land in it. Both write into one log, so that a test can tell what reached the store
// before which bytes were posted. The chain objects run on the chain workers: everything shared
// is guarded by the mutex.

#include "../test_support.h"

#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/async/async_result.h"
#include "custom_code/actions/chain_gateway.h"
#include "payments/held_checks.h"
#include "payments/held_store.h"
#include "platform/fakes/memory_secure_store.h"

#include <chainlib/chain_factory.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/held_payments.h>

#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelko::test {

inline const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon "
                                              "abandon abandon abandon about");

// An offered coin whose chain objects the network's registry builds, in units of 10^8 base units.
inline ChainDataStructPtr paymentCoin(Chains id, const char *factory, std::optional<Chains> feeToken = {})
{
    auto r = std::make_shared<ChainDataStruct>();
    r->setId(id).setFactoryName(QString::fromLatin1(factory)).setConversion(1e8).setFeeToken(feeToken);
    return r;
}

enum class Family { bitcoin, cardano, evm, cosmos, solana };

inline const char *familyName(Family f)
{
    switch (f) {
    case Family::bitcoin:
        return "Bitcoin outputs";
    case Family::cardano:
        return "Cardano outputs";
    case Family::evm:
        return "EVM nonce";
    case Family::cosmos:
        return "Cosmos sequence";
    case Family::solana:
        return "Solana blockhash";
    }
    return "";
}

inline bool spendsOutputs(Family f)
{
    return f == Family::bitcoin || f == Family::cardano;
}

struct PaymentNetwork
{
    std::mutex mutex;
    Family family = Family::evm;
    std::string sender = "sender";
    // How a post ends: mined (the hash returned), pending (NotYetConfirmed), refused (a known
    // refusal), or whatever `failure` throws after the bytes went out.
    enum class Answer { mined, pending, refused, fails } answer = Answer::pending;
    std::function<void()> failure;
    // Set: the chain waits after posting until it is cleared (a wait the application never sees end).
    std::atomic<bool> holdAfterPost{false};
    std::atomic<bool> waitingAfterPost{false};
    // The outputs the next Bitcoin or Cardano payment spends; two outputs of its own when empty.
    std::vector<chainlib::OutPoint> spend;
    // How the chain meets the held outputs it must spend one of (spendOneOf), in the fee estimate as
    // in the send: it names one of each list as an input by itself (as the library does), it finds
    // none it can name and refuses before signing (SpendsNoHeldOutput), or it signs what `spend`
    // names whatever the lists say (a fault the application's own check must catch).
    enum class HeldInputs { named, refused, ignored } heldInputs = HeldInputs::ignored;
    // The signed bytes of the next payments; bytesOf(n) when empty.
    std::string signedBytes;

    int signedCount = 0;
    std::vector<std::string> log;                     // "stored <hash>...", "posted <hash>", in order
    std::vector<chainlib::PaymentRecord> posted;      // what left for the network
    std::vector<chainlib::TransactionOptions> sends;  // each makeTransation's options
    std::vector<chainlib::TransactionOptions> fees;   // each fee estimate's options
    std::map<std::string, chainlib::PaymentState> states;        // paymentState by hash (pending)
    std::map<std::string, chainlib::PaymentState> repostAnswers; // repost by hash (pending)
    std::vector<chainlib::PaymentRecord> asked, reposted;
    bool lookupsFail = false;
    // The cursor each look-up of a payment leaves in its record (as a family's proof moves it).
    std::map<std::string, std::string> progressTo;
    // A cancel that finds the held payment mined at its nonce: before signing, or once posted.
    enum class HeldMined { no, beforeSigning, afterPosting } heldMined = HeldMined::no;
    // Payments a node shows once their bytes were posted again (a re-post the node took); the
    // others stay as they were (an indexer's refusal that proves nothing).
    std::set<std::string> shownAfterRepost;
    // The chain's head (headHeight; none: the family keeps no heights, or `headFails`), how many
    // times it was read, and the family's depth (goneDepth). New payments are signed at the head.
    std::optional<std::uint64_t> head;
    bool headFails = false;
    int headReads = 0;
    std::uint64_t depth = 0;
    // The cancels asked for (EVM): what each cancels and the fee it was shown, in base units.
    std::string cancelFee = "21000";
    std::vector<std::pair<chainlib::PaymentRecord, std::optional<std::string>>> cancels;

    // Each family's form of a hash (64 hex digits, EVM with "0x", Cosmos in upper case; Solana a
    // Base58 signature), one for each n below 9000.
    std::string hashOf(int n) const
    {
        switch (family) {
        case Family::evm:
            return "0x" + std::string(60, 'a') + std::to_string(1000 + n);
        case Family::cosmos:
            return std::string(60, 'C') + std::to_string(1000 + n);
        case Family::solana: {
            // A signature: 64 bytes in Base58.
            chainlib::Bytes signature(64, 0x5a);
            signature.back() = static_cast<std::uint8_t>(n);
            return chainlib::base58Encode(signature);
        }
        case Family::bitcoin:
        case Family::cardano:
            break;
        }
        return std::string(60, 'b') + std::to_string(1000 + n);
    }
    static std::string bytesOf(int n) { return "02f8" + std::string(40, 'c') + std::to_string(1000 + n); }

    // The record the family fills when it signs payment `n`.
    chainlib::PaymentRecord recordOf(int n) const
    {
        chainlib::PaymentRecord r;
        r.hash = hashOf(n);
        r.from = sender;
        r.signedBytes = signedBytes.empty() ? bytesOf(n) : signedBytes;
        switch (family) {
        case Family::bitcoin:
        case Family::cardano:
            r.outputs = spend.empty() ? std::vector<chainlib::OutPoint>{{std::string(64, 'f'), static_cast<std::uint32_t>(n)},
                                                                        {std::string(64, 'e'), 1}}
                                      : spend;
            break;
        case Family::evm:
            r.nonce = std::to_string(40 + n);
            break;
        case Family::cosmos:
            r.sequence = std::to_string(7 + n);
            break;
        case Family::solana:
            r.blockhash = "EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N";
            r.lastValidBlockHeight = "280000150";
            break;
        }
        if (head)
            r.signedAtHeight = std::to_string(*head);
        return r;
    }

    void note(std::string line)
    {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
    }
    // Whether `hash` was in the store before its bytes were posted.
    bool storedBeforePosted(const std::string &hash)
    {
        std::lock_guard lock(mutex);
        bool stored = false;
        for (const auto &line : log) {
            if (line.rfind("stored", 0) == 0 && line.find(hash) != std::string::npos)
                stored = true;
            if (line == "posted " + hash)
                return stored;
        }
        return false;
    }
};

inline PaymentNetwork *&paymentNetwork()
{
    static PaymentNetwork *net = nullptr;
    return net;
}

class FamilyChain : public chainlib::BaseChain
{
public:
    explicit FamilyChain(chainlib::ChainContext c) : BaseChain(std::move(c)) {}
    std::string getPrivateKeyFromMnemonic(const std::vector<std::string> &) override { return "11"; }
    std::string getPrivateKeyFromPhraseKeys(chainlib::PhraseKeys &) override { return "a1b2c3"; }
    chainlib::ChainKeys getKeysFromPrivateHex(const std::string &hex) override
    {
        std::lock_guard lock(net().mutex);
        return {net().sender, hex, ""};
    }
    bool validateAddress(const std::string &) noexcept override { return true; }
    std::string getBalance(const std::string &) override { return "0"; }
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &,
                               const std::string &) override
    {
        return "10";
    }
    // The fee of the payment the options describe: 25 beside held outputs it names, else 10.
    std::string getFeeEstimate(const std::string &, const std::string &, const std::string &,
                               const chainlib::TransactionOptions &options) override
    {
        std::lock_guard lock(net().mutex);
        net().fees.push_back(options);
        const auto named = heldInputs(options);
        return named.empty() ? "10" : "25";
    }
    // Signs, hands the record over, and only then posts: an exception of onSigned posts nothing.
    std::string makeTransation(const std::string &, const std::string &, const std::string &,
                               const chainlib::TransactionOptions &options) override
    {
        chainlib::PaymentRecord r;
        {
            std::lock_guard lock(net().mutex);
            net().sends.push_back(options);
            const auto named = heldInputs(options);
            r = net().recordOf(net().signedCount++);
            r.outputs.insert(r.outputs.end(), named.begin(), named.end());
        }
        if (options.record)
            *options.record = r;
        if (options.onSigned)
            options.onSigned(r);
        return post(r);
    }
    chainlib::PaymentState paymentState(const chainlib::PaymentRecord &record) override
    {
        std::lock_guard lock(net().mutex);
        net().asked.push_back(record);
        if (net().lookupsFail)
            throw chainlib::HttpError(chainlib::HttpError::Kind::timeout, "Timed out");
        if (const auto moved = net().progressTo.find(record.hash); moved != net().progressTo.end())
            record.proofProgress = moved->second;
        const auto it = net().states.find(record.hash);
        return it == net().states.end() ? chainlib::PaymentState::pending : it->second;
    }
    chainlib::PaymentState repost(const chainlib::PaymentRecord &record) override
    {
        std::lock_guard lock(net().mutex);
        if (record.signedBytes.empty())
            throw chainlib::ChainError("No signed bytes to post");
        net().reposted.push_back(record);
        const auto it = net().repostAnswers.find(record.hash);
        const auto answer = it == net().repostAnswers.end() ? chainlib::PaymentState::pending : it->second;
        if (answer == chainlib::PaymentState::pending && net().shownAfterRepost.count(record.hash))
            net().states[record.hash] = chainlib::PaymentState::pending;
        return answer;
    }
    std::optional<std::uint64_t> headHeight() override
    {
        std::lock_guard lock(net().mutex);
        ++net().headReads;
        if (net().headFails)
            throw chainlib::HttpError(chainlib::HttpError::Kind::timeout, "Timed out");
        return net().head;
    }
    std::uint64_t goneDepth() const override
    {
        std::lock_guard lock(net().mutex);
        return net().depth;
    }
    bool canCancel() const override
    {
        std::lock_guard lock(net().mutex);
        return net().family == Family::evm;
    }
    std::string getCancelFeeEstimate(const std::string &, const chainlib::PaymentRecord &held) override
    {
        std::lock_guard lock(net().mutex);
        if (!held.nonce)
            throw chainlib::ChainError("No nonce to cancel");
        return net().cancelFee;
    }
    // A payment of 0 to the account itself at the held payment's nonce, signed, handed over, posted.
    std::string cancelPayment(const std::string &, const chainlib::PaymentRecord &held,
                              const chainlib::TransactionOptions &options) override
    {
        chainlib::PaymentRecord r;
        PaymentNetwork::HeldMined mined;
        {
            std::lock_guard lock(net().mutex);
            net().cancels.push_back({held, options.shownFee});
            mined = net().heldMined;
            if (mined == PaymentNetwork::HeldMined::beforeSigning)
                throw chainlib::HeldPaymentMined("The payment went through before the cancel");
            r = net().recordOf(net().signedCount++);
            r.nonce = held.nonce;
        }
        if (options.record)
            *options.record = r;
        if (options.onSigned)
            options.onSigned(r);
        if (mined != PaymentNetwork::HeldMined::afterPosting)
            return post(r);
        {
            std::lock_guard lock(net().mutex);
            net().posted.push_back(r);
            net().log.push_back("posted " + r.hash);
        }
        throw chainlib::HeldPaymentMined("The payment went through before the cancel");
    }

    // The bytes leave for the network; what the node answers.
    static std::string post(const chainlib::PaymentRecord &r)
    {
        PaymentNetwork &n = net();
        Answer answer;
        std::function<void()> failure;
        {
            std::lock_guard lock(n.mutex);
            n.posted.push_back(r);
            n.log.push_back("posted " + r.hash);
            answer = n.answer;
            failure = n.failure;
        }
        n.waitingAfterPost = true;
        while (n.holdAfterPost)
            QThread::msleep(2);
        n.waitingAfterPost = false;
        switch (answer) {
        case Answer::refused:
            throw chainlib::ChainError("The network refused the payment: the fee is too low");
        case Answer::pending:
            throw chainlib::NotYetConfirmed(r.hash, "Transaction " + r.hash + " was sent but not confirmed within 60 seconds; "
                                                                             "it may still be confirmed later.");
        case Answer::fails:
            failure();
            break;
        case Answer::mined:
            break;
        }
        return r.hash;
    }

private:
    using Answer = PaymentNetwork::Answer;
    static PaymentNetwork &net() { return *paymentNetwork(); }
    // The held outputs the chain adds to what `spend` names, one of each list it leaves out; or
    // SpendsNoHeldOutput, before anything is signed. Called under the mutex.
    static std::vector<chainlib::OutPoint> heldInputs(const chainlib::TransactionOptions &options)
    {
        PaymentNetwork &n = net();
        std::vector<chainlib::OutPoint> named;
        if (n.heldInputs == PaymentNetwork::HeldInputs::ignored)
            return named;
        for (std::size_t i = 0; i < options.spendOneOf.size(); ++i) {
            const auto &list = options.spendOneOf[i];
            const bool spent = std::any_of(list.begin(), list.end(), [&](const chainlib::OutPoint &o) {
                return std::find(n.spend.begin(), n.spend.end(), o) != n.spend.end();
            });
            if (spent || list.empty())
                continue;
            if (n.heldInputs == PaymentNetwork::HeldInputs::refused)
                throw chainlib::SpendsNoHeldOutput(i);
            named.push_back(list.front());
        }
        return named;
    }
};

// Notes in the network's log what the held payments' entry holds each time it lands; writes of
// it fail while `failHeld` is above 0 (one each), and wait while `gate` is set and not done.
class NotingStore : public platform::MemorySecureStore
{
public:
    int failHeld = 0;
    std::optional<corvane::async::AsyncResult<bool>> gate;

    QCoro::Task<> write(QString key, QString value) override
    {
        if (key == PendingPayments::storeKey) {
            if (gate) {
                auto open = *gate;
                co_await open;
            }
            if (failHeld > 0) {
                --failHeld;
                throw platform::SecureStoreError(QStringLiteral("Secure store write of \"%1\" failed").arg(key));
            }
        }
        co_await MemorySecureStore::write(key, value);
        if (key == PendingPayments::storeKey && paymentNetwork())
            paymentNetwork()->note("stored " + value.toStdString());
    }
};

// Whether a payment could name an output of each held list, as the chain's send does: with
// HeldInputs::refused, the first list none of whose outputs `spend` names cannot be.
inline std::optional<std::size_t> unnamableOf(const std::vector<std::vector<chainlib::OutPoint>> &lists)
{
    PaymentNetwork &n = *paymentNetwork();
    std::lock_guard lock(n.mutex);
    if (n.heldInputs != PaymentNetwork::HeldInputs::refused)
        return std::nullopt;
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (std::none_of(lists[i].begin(), lists[i].end(), [&](const chainlib::OutPoint &o) {
                return std::find(n.spend.begin(), n.spend.end(), o) != n.spend.end();
            }))
            return i;
    return std::nullopt;
}

// Installs chain objects of the network under the factory names, and its answer to whether a
// held payment's outputs can be named.
inline void installFamilyChains(PaymentNetwork &net, std::initializer_list<const char *> names)
{
    paymentNetwork() = &net;
    services::setHeldOutputNamer([](chainlib::Chain &, const std::string &, const std::optional<services::PlannedPayment> &,
                                    const std::vector<std::vector<chainlib::OutPoint>> &lists) { return unnamableOf(lists); });
    auto registry = std::make_shared<chainlib::ChainRegistry>();
    for (const char *name : names)
        registry->add(name, [](const chainlib::ChainContext &c) { return std::make_unique<FamilyChain>(c); });
    services::ChainGateway::setRegistry(registry);
}

inline void removeFamilyChains()
{
    services::setHeldOutputNamer(nullptr);
    services::ChainGateway::setRegistry(nullptr);
    paymentNetwork() = nullptr;
}

} // namespace pelko::test
