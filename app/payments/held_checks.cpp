#include "payments/held_checks.h"

#include "app_state.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "custom_code/actions/swap_service.h"
#include "payments/held_store.h"
#include "payments/proof_search.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <chainlib/chains/bitcoin/bitcoin.h>
#include <chainlib/chains/cardano/cardano.h>
#include <chainlib/encoding.h>
#include <chainlib/held_payments.h>
#include <chainlib/swaps/maya/maya_swaps.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace pelko::services {

std::vector<chainlib::PaymentRecord> heldRecords(CVAppState &state, Chains network, const QString &address)
{
    std::vector<chainlib::PaymentRecord> records;
    for (const auto &p : PendingPayments::of(state).list()) {
        if (!p.isFrom(network, address))
            continue;
        chainlib::PaymentRecord r;
        r.hash = p.hash.toStdString();
        r.from = p.address.toStdString();
        for (const auto &out : p.outputs)
            r.outputs.push_back({out.txid.toStdString(), out.index});
        if (p.nonce)
            r.nonce = p.nonce->toStdString();
        if (p.sequence)
            r.sequence = p.sequence->toStdString();
        if (p.blockhash)
            r.blockhash = p.blockhash->toStdString();
        if (p.lastValidBlockHeight)
            r.lastValidBlockHeight = p.lastValidBlockHeight->toStdString();
        if (p.signedAtHeight)
            r.signedAtHeight = p.signedAtHeight->toStdString();
        r.signedBytes = p.signedBytes.toStdString();
        if (p.proofProgress)
            r.proofProgress = p.proofProgress->toStdString();
        records.push_back(std::move(r));
    }
    return records;
}

HeldSwapTerms heldSwapTerms(CVAppState &state, Chains network, const QString &address)
{
    HeldSwapTerms terms;
    for (const auto &p : PendingPayments::of(state).list()) {
        if (!p.isFrom(network, address) || !p.swap || p.swap->provider == SwapProviders::Uniswap)
            continue;
        RepostTerms t;
        t.provider = p.swap->provider;
        t.sold = p.chain;
        t.vault = p.swap->vault.toStdString();
        t.expiresAt = p.swap->expiresAt;
        t.already = p.notResent;
        terms.emplace(p.hash.toStdString(), std::move(t));
    }
    return terms;
}

std::optional<NotResent> judgeRepost(const RepostTerms &terms, qint64 nowMs, bool *readFailed)
{
    if (terms.already != NotResent::none)
        return terms.already;
    if (terms.expiresAt && nowMs >= *terms.expiresAt)
        return NotResent::expired;
    chainlib::SupportedChains sold;
    try {
        sold = getSupportedChain(terms.sold);
    } catch (const std::exception &) {
        // Not an asset the networks swap: nothing to check it against, so it is not posted.
        return NotResent::vaultChanged;
    }
    std::unique_ptr<chainlib::MayaSwaps> network;
    if (terms.provider == SwapProviders::Maya)
        network = std::make_unique<chainlib::MayaSwaps>();
    else
        network = std::make_unique<chainlib::ThorSwaps>();
    // A native deposit (RUNE, CACAO) pays no vault: only its quote's time bounds it.
    if (network->getTxType(sold) == std::vector<chainlib::TransactionTypes>{chainlib::TransactionTypes::deposit})
        return std::nullopt;
    if (terms.vault.empty())
        return NotResent::vaultChanged;
    try {
        const chainlib::ListedVault listed = network->listedVault(sold);
        chainlib::MayaSwaps::verifyVault(listed, terms.vault, std::string());
    } catch (const chainlib::ChainError &e) {
        const std::string what = e.what();
        if (what == chainlib::chainHaltedText(chainlib::swapAssetChain(sold)))
            return NotResent::halted;
        if (what == chainlib::kVaultNotListed)
            return NotResent::vaultChanged;
        qWarning().noquote() << "Could not read the network's vaults before posting a swap again:"
                             << QString::fromStdString(what);
        *readFailed = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Could not read the network's vaults before posting a swap again:" << e.what();
        *readFailed = true;
    }
    return std::nullopt;
}

namespace {

// Whether the family's depth has passed since a payment was signed at `signedAt`, read against the
// head now. Without both heights nothing is counted, so nothing is offered.
bool pastDepth(std::uint64_t depth, std::optional<std::uint64_t> head, const std::optional<std::string> &signedAt)
{
    if (!head || !signedAt)
        return false;
    std::uint64_t at = 0;
    const char *end = signedAt->data() + signedAt->size();
    const auto [ptr, ec] = std::from_chars(signedAt->data(), end, at);
    if (ec != std::errc() || ptr != end)
        return false;
    return *head >= at && *head - at >= depth;
}

} // namespace

PaymentCheck checkPayments(chainlib::Chain &chain, const std::vector<chainlib::PaymentRecord> &held, bool repost,
                           const HeldSwapTerms &swaps)
{
    using chainlib::PaymentState;
    PaymentCheck check;
    check.canCancel = chain.canCancel();
    // The head, read once and only when needed; a failed read gives no height.
    std::optional<std::optional<std::uint64_t>> head;
    const auto headNow = [&]() -> std::optional<std::uint64_t> {
        if (!head) {
            try {
                head = chain.headHeight();
            } catch (const std::exception &e) {
                qWarning().noquote() << "Could not read the chain's head height:" << e.what();
                head = std::optional<std::uint64_t>();
            }
        }
        return *head;
    };
    // A look-up that fails proves nothing: the payment stays held, and it is not shown pending
    // either, so that past its depth it gets the way forward as an unseen one does.
    const auto lookUp = [&](const chainlib::PaymentRecord &record, bool *failed) {
        try {
            return chain.paymentState(record);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Could not ask the network about a pending payment:" << e.what();
            *failed = true;
        }
        return PaymentState::pending;
    };
    // The nonces of the payments found mined: a later one at the same nonce (a cancel signed after
    // the payment it cancels) can never be mined.
    std::vector<std::string> minedNonces;
    for (const auto &record : held) {
        const QString hash = QString::fromStdString(record.hash);
        if (record.nonce && std::find(minedNonces.begin(), minedNonces.end(), *record.nonce) != minedNonces.end()) {
            check.settled.append(hash);
            continue;
        }
        const std::optional<std::string> progressBefore = record.proofProgress;
        bool failed = false;
        auto state = lookUp(record, &failed);
        bool cannotRepost = state == PaymentState::unseen && record.signedBytes.empty();
        // A swap sale goes out again only while the network would still credit it: its vault
        // listed, trading open, its quote in time. Judged before every post, and at start.
        bool judgedOut = false;
        if (state == PaymentState::unseen && !cannotRepost) {
            if (const auto terms = swaps.find(record.hash); terms != swaps.end()) {
                bool readFailed = false;
                const auto why = judgeRepost(terms->second, QDateTime::currentMSecsSinceEpoch(), &readFailed);
                judgedOut = why.has_value() || readFailed;
                if (why && terms->second.already == NotResent::none)
                    check.notResent.insert(hash, *why);
                else if (why)
                    check.refusedBefore.append(hash);
            }
        }
        // Nothing shows it: a node may never have been given it, so it goes out again, with the
        // very bytes that were signed. That settles it only when the network proves it mined or
        // gone; a node that shows it since has taken it, and it is pending; otherwise it stays as
        // unseen as it was (an indexer's refusal that proves nothing is no taking).
        if (repost && state == PaymentState::unseen && !cannotRepost && !judgedOut) {
            qInfo().noquote() << QStringLiteral("No node shows payment %1: posting it again").arg(hash);
            try {
                const PaymentState reposted = chain.repost(record);
                if (reposted == PaymentState::mined || reposted == PaymentState::gone
                    || reposted == PaymentState::failed) {
                    state = reposted;
                } else {
                    try {
                        state = chain.paymentState(record);
                    } catch (const std::exception &e) {
                        qWarning().noquote() << "Could not ask the network about a payment posted again:" << e.what();
                    }
                    if (state == PaymentState::pending)
                        check.reposted.append(hash);
                }
            } catch (const std::exception &e) {
                // Only bytes that are missing or not the payment's own make the family refuse.
                qWarning().noquote() << "Could not post a pending payment again:" << e.what();
                cannotRepost = true;
            }
        }
        // What the family's proof read is kept with the payment, for its next check.
        if (record.proofProgress && record.proofProgress != progressBefore)
            check.progress.insert(hash, QString::fromStdString(*record.proofProgress));
        if (state == PaymentState::mined || state == PaymentState::gone || state == PaymentState::unproven
            || state == PaymentState::failed) {
            // Its counter or an output is used for good: the account is free again.
            check.settled.append(hash);
            if (state == PaymentState::gone)
                check.gone.append(hash);
            else if (state == PaymentState::unproven)
                check.unproven.append(hash);
            else if (state == PaymentState::failed)
                check.failed.append(hash);
            else
                check.mined.append(hash);
            // A failed one took its nonce and spent its outputs as a mined one does.
            const bool taken = state == PaymentState::mined || state == PaymentState::failed;
            if (taken && record.nonce)
                minedNonces.push_back(*record.nonce);
            // What a mined one spent is spent for good, though a lagging indexer may still offer it.
            if (taken)
                check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
            continue;
        }
        // Held: an entry stored before its height was kept counts its depth from now.
        std::optional<std::string> signedAt = record.signedAtHeight;
        if (!signedAt) {
            if (const auto now = headNow()) {
                signedAt = std::to_string(*now);
                check.firstHeights.insert(hash, QString::fromStdString(*signedAt));
            }
        }
        if (state == PaymentState::unseen || failed) {
            if (!failed) {
                check.unseen.append(hash);
                if (cannotRepost)
                    check.cannotRepost.append(hash);
            }
            if (pastDepth(chain.goneDepth(), headNow(), signedAt))
                check.stuck.append(hash);
            // A UTXO payment no node shows: a new one may go if it spends one of its outputs, so
            // that the two conflict. Without outputs nothing could make them conflict, and one
            // whose look-up failed may be shown pending: it holds the account.
            if (!failed && !record.outputs.empty()) {
                check.spendOneOf.push_back(record.outputs);
                check.spendOneOfHashes.push_back(record.hash);
                continue;
            }
        } else {
            check.shownPending = true;
        }
        check.pendingHash = record.hash;
        check.avoid.insert(check.avoid.end(), record.outputs.begin(), record.outputs.end());
    }
    return check;
}

QString cannotReplaceText(const PaymentCheck &check, const HeldWords &words, std::optional<std::size_t> index,
                          bool wayForward)
{
    QStringList named;
    const std::size_t count = check.spendOneOfHashes.size();
    for (std::size_t i = 0; i < count; ++i)
        if (!index || *index >= count || *index == i)
            named << wordsOf(words, check.spendOneOfHashes[i]);
    return cannotReplaceText(named, wayForward);
}

std::optional<std::string> stuckHolding(const PaymentCheck &check)
{
    if (check.shownPending)
        return std::nullopt;
    for (const QString &hash : check.stuck) {
        const std::string h = hash.toStdString();
        if (std::find(check.spendOneOfHashes.begin(), check.spendOneOfHashes.end(), h) == check.spendOneOfHashes.end())
            return h;
    }
    return std::nullopt;
}

QString heldRefusalText(const PaymentCheck &check)
{
    if (const auto stuck = stuckHolding(check))
        return stuckText(QString::fromStdString(*stuck));
    return pendingPaymentText(QString::fromStdString(check.pendingHash.value_or(std::string())));
}

void applyCheck(CVAppState *state, Chains network, const QString &address, const PaymentCheck &check)
{
    auto &payments = PendingPayments::of(*state);
    if (!check.firstHeights.isEmpty())
        payments.setSignedAtHeights(network, address, check.firstHeights);
    if (!check.progress.isEmpty())
        payments.setProofProgress(network, address, check.progress);
    // Posted again and shown by a node since: said once, before what settles is let go.
    for (const QString &hash : check.reposted) {
        if (check.settled.contains(hash))
            continue;
        if (const PendingPayment *p = payments.find(network, address, hash); p && payments.firstRepostOf(hash))
            showPaymentNotice(kPostedAgainTitle, postedAgainText(heldPaymentWords(*state, *p)));
    }
    // A cancel is told through the payment it cancels, never as a payment of its own: once that
    // one is mined, the cancel can never be, and is let go with it.
    QStringList cancels;
    for (const auto &p : payments.list()) {
        if (!p.isFrom(network, address) || !p.cancels)
            continue;
        if (check.mined.contains(*p.cancels)) {
            if (const PendingPayment *held = payments.find(network, address, *p.cancels))
                showPaymentNotice(kNothingCancelledTitle, wentThroughText(heldPaymentWords(*state, *held)));
            cancels << p.hash;
        } else if (check.settled.contains(p.hash)) {
            cancels << p.hash;
        }
    }
    const auto told = [&cancels](const QStringList &hashes) {
        QStringList out = hashes;
        out.removeIf([&cancels](const QString &h) { return cancels.contains(h); });
        return out;
    };
    // Proven gone, or no longer held with their outcome unproven: the user believed them on their
    // way. Told as they leave the held list, so only once.
    for (const PendingPayment &gone : payments.moveToNotSent(network, address, told(check.gone)))
        showPaymentNotice(kNotSentTitle, notSentText(heldPaymentWords(*state, gone)), true);
    for (const PendingPayment &open : payments.moveToNotSent(network, address, told(check.unproven), true))
        showPaymentNotice(kUnprovenTitle, unprovenText(heldPaymentWords(*state, open)), true);
    // Taken by the network and failed there: the user was told it was on its way, and only its fee
    // moved.
    for (const PendingPayment &failed : payments.moveToNotSent(network, address, told(check.failed), false, true))
        showPaymentNotice(kFailedTitle, failedText(heldPaymentWords(*state, failed)), true);
    // A swap sale the network would no longer credit: never posted again, told once.
    QHash<QString, NotResent> notResent = check.notResent;
    for (const QString &hash : check.settled)
        notResent.remove(hash);
    for (const PendingPayment &kept : payments.markNotResent(network, address, notResent))
        showPaymentNotice(kNotResentTitle, notResentText(heldPaymentWords(*state, kept), kept.notResent), true);
    if (!check.settled.isEmpty() || !cancels.isEmpty())
        payments.forget(network, address, check.settled + cancels);
    const auto stuck = stuckHolding(check);
    payments.setStuck(network, address, stuck ? QString::fromStdString(*stuck) : QString(), check.canCancel);
    // Past its depth with its proof still moving: the search goes on by itself, so that the next
    // attempt meets its outcome.
    const bool moving = std::any_of(check.stuck.begin(), check.stuck.end(), [&](const QString &hash) {
        return check.progress.contains(hash) && !check.settled.contains(hash);
    });
    if (moving)
        ProofSearch::of(*state).continueFor(network, address);
}

namespace {

std::mutex g_namerMutex;
HeldOutputNamer g_namer;

bool listedIn(const std::vector<chainlib::OutPoint> &outputs, const chainlib::OutPoint &point)
{
    const QString txid = QString::fromStdString(point.txid);
    return std::any_of(outputs.begin(), outputs.end(), [&](const chainlib::OutPoint &o) {
        return o.index == point.index && QString::fromStdString(o.txid).compare(txid, Qt::CaseInsensitive) == 0;
    });
}

HeldOutputNamer heldOutputNamer()
{
    std::lock_guard lock(g_namerMutex);
    return g_namer ? g_namer : HeldOutputNamer(familiesHeldOutputNamer);
}

} // namespace

std::optional<std::size_t> familiesHeldOutputNamer(chainlib::Chain &chain, const std::string &from,
                                                   const std::optional<PlannedPayment> &planned,
                                                   const std::vector<std::vector<chainlib::OutPoint>> &spendOneOf)
{
    try {
        if (auto *cardano = dynamic_cast<chainlib::Cardano *>(&chain)) {
            std::vector<chainlib::OutPoint> unspent;
            for (const auto &utxo : cardano->unspentOutputs(from))
                unspent.push_back({chainlib::toHex(utxo.txHash), static_cast<std::uint32_t>(utxo.index)});
            for (std::size_t i = 0; i < spendOneOf.size(); ++i)
                if (std::none_of(spendOneOf[i].begin(), spendOneOf[i].end(),
                                 [&](const chainlib::OutPoint &o) { return listedIn(unspent, o); }))
                    return i;
            return std::nullopt;
        }
        if (auto *utxo = dynamic_cast<chainlib::Bitcoin *>(&chain); utxo && planned) {
            chainlib::TransactionOptions options;
            options.memo = planned->memo.toStdString();
            options.spendOneOf = spendOneOf;
            utxo->skeletonFor(from, planned->recipient.toStdString(), planned->amount.toStdString(), options);
        }
    } catch (const chainlib::SpendsNoHeldOutput &e) {
        return e.held();
    } catch (const std::exception &e) {
        // The send itself will ask again, and refuse before signing.
        qWarning().noquote() << "Could not tell whether a held payment's outputs can be spent:" << e.what();
    }
    return std::nullopt;
}

void setHeldOutputNamer(HeldOutputNamer namer)
{
    std::lock_guard lock(g_namerMutex);
    g_namer = std::move(namer);
}

QCoro::Task<HeldPaymentsCheck> pendingPaymentRefusal(CVAppState *state, ChainDataStruct chain, QString address,
                                                     std::optional<PlannedPayment> planned)
{
    QPointer<CVAppState> guard(state);
    // Nothing is posted again before the start's listing has shown it.
    co_await PendingPayments::of(*state).startListingDone();
    if (!guard)
        co_return HeldPaymentsCheck{};
    const auto network = paymentNetwork(chain);
    HeldPaymentsCheck result;
    // A record that does not read may be this account's: nothing is signed beside it.
    if (network && PendingPayments::of(*state).unreadableHolds(*network, address)) {
        result.refusal = unreadableHoldText();
        result.wayForward = unreadableWay();
        co_return result;
    }
    const std::vector<chainlib::PaymentRecord> held =
        network ? heldRecords(*state, *network, address) : std::vector<chainlib::PaymentRecord>{};
    const HeldSwapTerms swaps = network ? heldSwapTerms(*state, *network, address) : HeldSwapTerms{};
    // The planned payment's amount in base units, as the family is asked for it.
    if (planned) {
        try {
            if (!chain.id())
                throw std::invalid_argument("no asset");
            planned->amount = toBaseUnits(*chain.id(), state->supportedChains(), planned->amount);
        } catch (const std::exception &) {
            planned.reset();
        }
    }
    struct Answer
    {
        PaymentCheck check;
        std::optional<std::size_t> unnamable;
        std::optional<chainlib::PendingTransaction> onNetwork;
    };
    Answer answer;
    try {
        ChainPrep prep = ChainGateway::prepare(*state, chain);
        auto task = ChainGateway::withChain(std::move(prep), [held, swaps, a = address.toStdString(), planned,
                                                              namer = heldOutputNamer()](chainlib::Chain &c) {
            Answer out;
            out.check = checkPayments(c, held, true, swaps);
            if (out.check.pendingHash)
                return out;
            // Beside a held payment no node shows, the user is asked only about a payment that can
            // take its place.
            if (!out.check.spendOneOf.empty())
                out.unnamable = namer(c, a, planned, out.check.spendOneOf);
            if (out.unnamable)
                return out;
            try {
                out.onNetwork = c.pendingTransaction(a);
            } catch (const std::exception &e) {
                // Only a guard: a send takes its nonce behind anything the node holds.
                qWarning().noquote() << "Could not ask the network for a pending payment:" << e.what();
            }
            return out;
        });
        answer = co_await std::move(task);
    } catch (const std::exception &e) {
        // No chain to ask: what is held still stands.
        qWarning().noquote() << "Could not check the account's pending payments:" << e.what();
        if (!held.empty())
            result.refusal = pendingPaymentText(QString::fromStdString(held.back().hash));
        co_return result;
    }
    if (!guard || !network)
        co_return result;
    const PaymentCheck &check = answer.check;
    // Named, and their ways forward found, before what settled is let go.
    const HeldWords words = heldWordsOf(*state, *network, address);
    if (check.pendingHash) {
        if (const auto stuck = stuckHolding(check))
            result.wayForward = wayForwardFrom(*state, *network, address, check, *stuck);
        result.refusal = result.wayForward ? stuckText(result.wayForward->hash)
                                           : pendingPaymentText(QString::fromStdString(*check.pendingHash));
    } else if (answer.unnamable && *answer.unnamable < check.spendOneOfHashes.size()) {
        result.wayForward =
            wayForwardFrom(*state, *network, address, check, check.spendOneOfHashes[*answer.unnamable]);
        result.refusal = cannotReplaceText(check, words, answer.unnamable, result.wayForward.has_value());
    } else if (answer.onNetwork) {
        result.refusal = pendingPaymentText(QString::fromStdString(answer.onNetwork->hash.value_or(std::string())));
    } else {
        for (const auto &hash : check.spendOneOfHashes)
            result.replaced << wordsOf(words, hash);
    }
    applyCheck(state, *network, address, check);
    co_return result;
}

} // namespace pelko::services
