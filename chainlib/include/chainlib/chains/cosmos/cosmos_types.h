#pragma once
// The transaction values the Cosmos chain classes take and return; the encoders stay inside
// the library.

#include <chainlib/bytes.h>

#include <string>

namespace chainlib::cosmos {

struct Coin {
    std::string denom;
    std::string amount;  // whole number of base units, decimal digits
};

// A message ready for a transaction body (the parts of a google.protobuf.Any).
struct Message {
    std::string typeUrl;
    Bytes value;
};

// The raw transaction: the signed halves exactly as signed, and the one signature.
struct SignedTx {
    Bytes bodyBytes;
    Bytes authInfoBytes;
    Bytes signature;  // 64 bytes, r || s, low S
    Bytes serialize() const;  // TxRaw
    std::string hash() const;  // SHA-256 of serialize() in upper-case hex, as the network names it
};

}  // namespace chainlib::cosmos
