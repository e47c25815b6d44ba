#pragma once
// Reading a Cosmos SDK node's answers: what an answer to a broadcast says of the transaction, and
// what the node shows of a payment, each read with the height its answer states.
//
// A payment is let go only on proof read at one height. It is mined once the chain shows it
// committed. It is gone only when another transaction the chain shows took its sequence (the
// search by the "tx.acc_seq" event names that transaction and its height) at least `depth` blocks
// below a height an answer states; or, where the node gives no such search, when its account had
// used the sequence at a height (an account read pinned to that height, whose answer states it)
// and a look-up by hash whose answer states a height `depth` blocks later does not know it.
// Nothing else proves it: a node whose transaction index trails its state answers 404 for a
// committed transaction while its account already shows the sequence used, and the depth must
// cover how far such an index may trail.

#include <chainlib/chain.h>
#include <chainlib/chain_settings.h>
#include <chainlib/http_client.h>
#include <chainlib/json.h>

#include "utils/known_refusals.h"

#include <cstdint>
#include <optional>
#include <string>

namespace chainlib::cosmos {

// The body as JSON; none when it is not.
std::optional<Json> parseBody(const std::string& body);
// "code" 0 (or absent, as proto3 JSON may leave it out): the node accepted the transaction.
bool accepted(const Json& response);
std::string textMember(const Json& object, const char* key);
// The integer "code"; 0 when absent, -1 when it is no integer in range.
std::int64_t codeMember(const Json& object);
bool sameHash(const std::string& a, const std::string& b);
// A whole number the account object holds as a JSON text under `key`; throws ChainException.
std::uint64_t accountNumberField(const Json& account, const char* key);

// The height a node states for its answer: the SDK's "x-cosmos-block-height" header, or the
// gRPC gateway's "grpc-metadata-x-cosmos-block-height"; none when absent or not a height.
std::optional<std::uint64_t> statedHeight(const HttpResponse& response);

// What an answer to a broadcast says of the transaction. accepted: taken; held: the node holds
// these very bytes already ("tx already in mempool", "tx already exists in cache", the SDK's code
// 19), read before any status; spent: its sequence is used, which a node answers for the payment's
// own bytes posted twice, so it proves nothing by itself; refused: a known refusal (the node's
// check result with another code, or a 4xx other than 408 and 429); uncertain: anything else.
struct BroadcastVerdict {
    enum Kind { accepted, held, spent, refused, uncertain } kind;
    const KnownRefusal* refusal = nullptr;  // of spent and refused
    std::string log;                        // the node's own words, for the log only
    std::string answeredHash;               // the hash an accepting node named
};
BroadcastVerdict judgeBroadcast(const HttpResponse& response);

// The account object of `address`, at the latest height or pinned to `atHeight`, with the height
// its answer states. Throws ChainException when the node does not answer one.
struct AccountRead {
    Json account;
    std::optional<std::uint64_t> height;
};
AccountRead readAccount(const HttpClient& node, const std::string& address,
                        std::optional<std::uint64_t> atHeight = std::nullopt);

// The look-up of a transaction by hash: its committed "tx_response", or none while the node does
// not know it, with the height its answer states. Throws on a failed or unreadable look-up.
struct TxLookUp {
    std::optional<Json> committed;
    std::optional<std::uint64_t> height;
};
TxLookUp lookUpTx(const HttpClient& node, const std::string& hash);

// What the node shows of a held payment (see above), and its own "tx_response" once mined.
struct Settlement {
    PaymentState state = PaymentState::unseen;
    std::optional<Json> committed;
};
Settlement settle(const HttpClient& node, const PaymentRecord& record, std::uint64_t depth,
                  const ChainSettings& settings);

}  // namespace chainlib::cosmos
