#pragma once
// Cosmos SDK transactions in the direct sign mode: message encoding, body, auth info, sign
// document and the raw transaction. The protobuf classes stay behind this header.

#include <chainlib/bytes.h>
#include <chainlib/chains/cosmos/cosmos_types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chainlib::cosmos {

inline constexpr const char* kBankMsgSend = "/cosmos.bank.v1beta1.MsgSend";
inline constexpr const char* kThorMsgSend = "/types.MsgSend";
inline constexpr const char* kThorMsgDeposit = "/types.MsgDeposit";
inline constexpr const char* kSecp256k1PubKey = "/cosmos.crypto.secp256k1.PubKey";

// THORChain / Maya transfer: addresses as raw account bytes.
Message thorMsgSend(ByteView fromAccount, ByteView toAccount, const Coin& amount);
// Cosmos bank transfer: addresses as Bech32 texts.
Message bankMsgSend(const std::string& fromAddress, const std::string& toAddress,
                    const Coin& amount);

struct DepositAsset {
    std::string chain;
    std::string symbol;
    std::string ticker;
    bool synth = false;
};
Message msgDeposit(const DepositAsset& asset, const std::string& amount, const std::string& memo,
                   ByteView signerAccount);

Bytes encodeTxBody(const std::vector<Message>& messages, const std::string& memo);
// One signer in SIGN_MODE_DIRECT with a compressed secp256k1 key, and a one-coin fee.
Bytes encodeAuthInfo(ByteView compressedPublicKey, std::uint64_t sequence, const Coin& fee,
                     std::uint64_t gasLimit);
Bytes encodeSignDoc(ByteView bodyBytes, ByteView authInfoBytes, const std::string& chainId,
                    std::uint64_t accountNumber);

// The account sequence the one signer signed for.
std::uint64_t signerSequence(ByteView authInfoBytes);

// A signer of a transaction as its bytes name it: the account of its key (hash160 of a
// compressed secp256k1 key; none for a key of another type or a signer without its key, whom the
// bytes alone do not name) and the sequence it signed for.
struct TxSigner {
    std::optional<Bytes> account;
    std::uint64_t sequence = 0;
};
// The signers of a TxRaw; none when the bytes are no TxRaw this reader knows (an amino
// transaction of an older chain, or any other bytes).
std::optional<std::vector<TxSigner>> txSigners(ByteView txRaw);

// Signs SHA-256 of the sign document with the private key.
SignedTx signTx(Bytes bodyBytes, Bytes authInfoBytes, const std::string& chainId,
                std::uint64_t accountNumber, ByteView privateKey);

}  // namespace chainlib::cosmos
