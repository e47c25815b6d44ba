#pragma once
// The Solana values the chain classes take and return: public keys and transfer messages.
// Compiling, signing and the program instructions stay inside the library.
#include <chainlib/bytes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib::sol {

struct PublicKey {
    std::array<std::uint8_t, 32> bytes{};

    // Throws ChainError("Invalid public key input") unless the text is Base58 of 32 bytes.
    static PublicKey fromBase58(std::string_view text);
    static PublicKey fromBytes(ByteView data);  // exactly 32 bytes
    std::string toBase58() const;
    bool operator==(const PublicKey&) const = default;
};

struct MessageHeader {
    std::uint8_t numRequiredSignatures = 0;
    std::uint8_t numReadonlySignedAccounts = 0;
    std::uint8_t numReadonlyUnsignedAccounts = 0;
};

struct CompiledInstruction {
    std::uint8_t programIdIndex = 0;
    std::vector<std::uint8_t> accounts;
    Bytes data;
};

struct Message {
    bool versioned = false;  // true: version 0 (no address-table lookups)
    MessageHeader header;
    std::vector<PublicKey> accountKeys;
    std::array<std::uint8_t, 32> recentBlockhash{};
    std::vector<CompiledInstruction> instructions;

    Bytes serialize() const;
    // Reads either form; throws ChainError on malformed or trailing bytes. Lookup tables are
    // refused: the wallet never builds them.
    static Message deserialize(ByteView data, std::size_t* consumed = nullptr);
    // The account's position is one the message needs a signature for / may write.
    bool isSigner(std::size_t index) const { return index < header.numRequiredSignatures; }
    bool isWritable(std::size_t index) const;
};

}  // namespace chainlib::sol
