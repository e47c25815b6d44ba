#pragma once
// Solana wire formats: public keys, instructions, legacy and version-0 messages, signed
// transactions, program-derived addresses and the instructions the wallet sends.
#include <chainlib/bytes.h>
#include <chainlib/chains/solana/sol_types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib::sol {

inline const PublicKey kSystemProgram{};  // all zero bytes: "11111111111111111111111111111111"
const PublicKey& tokenProgram();                   // TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA
const PublicKey& associatedTokenProgram();         // ATokenGPvbdGVxr1b2hvZbsiqW5xWH25efTNsLJA8knL

struct AccountMeta {
    PublicKey pubkey;
    bool isSigner = false;
    bool isWritable = false;
};

struct Instruction {
    PublicKey programId;
    std::vector<AccountMeta> keys;
    Bytes data;
};

// Account order as the reference client compiles a legacy transaction: signers first, then
// writable ones, otherwise by the collation order of the Base58 texts; the fee payer in front.
Message compileLegacy(const PublicKey& feePayer, const std::vector<Instruction>& instructions,
                      std::string_view recentBlockhash);
// Version 0: fee payer, then accounts in order of first use, grouped by signer/writable.
Message compileV0(const PublicKey& feePayer, const std::vector<Instruction>& instructions,
                  std::string_view recentBlockhash);

struct Transaction {
    std::vector<std::array<std::uint8_t, 64>> signatures;
    Message message;

    Bytes serialize() const;
    static Transaction deserialize(ByteView data);
};

// Signs with one key (the fee payer); throws when the message wants another signer.
Transaction signSingle(const Message& message, ByteView seed32, const PublicKey& signer);

void writeShortVec(Bytes& out, std::size_t value);

// Whether 32 bytes are the compressed form of a point on the Ed25519 curve, by the runtime's
// rule: the y coordinate (sign bit cleared) must give x² = (y² − 1) / (d·y² + 1) a square root.
// Subgroup membership and canonical encoding play no part here.
bool isOnCurve(ByteView point32);

// Throws ChainError("Invalid seeds, address must fall off the curve") when the hash is on the curve.
PublicKey createProgramAddress(const std::vector<Bytes>& seeds, const PublicKey& programId);
// The highest bump (255 down) whose address falls off the curve.
std::pair<PublicKey, std::uint8_t> findProgramAddress(const std::vector<Bytes>& seeds,
                                                      const PublicKey& programId);
PublicKey associatedTokenAddress(const PublicKey& owner, const PublicKey& mint);

// Amount texts as whole numbers fitting 64 bits; throws ChainError otherwise.
std::uint64_t parseU64Amount(std::string_view text);

Instruction systemTransfer(const PublicKey& from, const PublicKey& to, std::uint64_t lamports);
Instruction tokenTransfer(const PublicKey& source, const PublicKey& destination,
                          const PublicKey& owner, std::uint64_t amount);
Instruction createAssociatedTokenAccountIdempotent(const PublicKey& payer,
                                                   const PublicKey& associatedAccount,
                                                   const PublicKey& owner, const PublicKey& mint);

}  // namespace chainlib::sol
