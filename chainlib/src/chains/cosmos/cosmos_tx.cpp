#include "cosmos_tx.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/secp256k1.h>

#include "cosmos/bank/v1beta1/tx.pb.h"
#include "cosmos/crypto/secp256k1/keys.pb.h"
#include "cosmos/tx/v1beta1/tx.pb.h"
#include "thorchain/types/msg_deposit.pb.h"
#include "thorchain/types/msg_send.pb.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace chainlib::cosmos {

namespace {

// Serialises with the fields in number order, which is what every other encoder signs too.
Bytes serialize(const google::protobuf::MessageLite& message) {
    std::string out;
    if (!message.SerializeToString(&out)) throw ChainError("Could not encode the transaction");
    return Bytes(out.begin(), out.end());
}

std::string asString(ByteView b) { return std::string(b.begin(), b.end()); }

void setCoin(::cosmos::base::v1beta1::Coin* out, const Coin& coin) {
    out->set_denom(coin.denom);
    out->set_amount(coin.amount);
}

void setAny(google::protobuf::Any* any, const Message& m) {
    any->set_type_url(m.typeUrl);
    any->set_value(asString(m.value));
}

}  // namespace

Message thorMsgSend(ByteView fromAccount, ByteView toAccount, const Coin& amount) {
    ::types::MsgSend msg;
    msg.set_from_address(asString(fromAccount));
    msg.set_to_address(asString(toAccount));
    setCoin(msg.add_amount(), amount);
    return {kThorMsgSend, serialize(msg)};
}

Message bankMsgSend(const std::string& fromAddress, const std::string& toAddress,
                    const Coin& amount) {
    ::cosmos::bank::v1beta1::MsgSend msg;
    msg.set_from_address(fromAddress);
    msg.set_to_address(toAddress);
    setCoin(msg.add_amount(), amount);
    return {kBankMsgSend, serialize(msg)};
}

Message msgDeposit(const DepositAsset& asset, const std::string& amount, const std::string& memo,
                   ByteView signerAccount) {
    ::types::MsgDeposit msg;
    auto* coin = msg.add_coins();
    auto* a = coin->mutable_asset();
    a->set_chain(asset.chain);
    a->set_symbol(asset.symbol);
    a->set_ticker(asset.ticker);
    a->set_synth(asset.synth);
    coin->set_amount(amount);
    msg.set_memo(memo);
    msg.set_signer(asString(signerAccount));
    return {kThorMsgDeposit, serialize(msg)};
}

Bytes encodeTxBody(const std::vector<Message>& messages, const std::string& memo) {
    ::cosmos::tx::v1beta1::TxBody body;
    for (const auto& m : messages) setAny(body.add_messages(), m);
    body.set_memo(memo);
    return serialize(body);
}

Bytes encodeAuthInfo(ByteView compressedPublicKey, std::uint64_t sequence, const Coin& fee,
                     std::uint64_t gasLimit) {
    ::cosmos::crypto::secp256k1::PubKey key;
    key.set_key(asString(compressedPublicKey));

    ::cosmos::tx::v1beta1::AuthInfo info;
    auto* signer = info.add_signer_infos();
    setAny(signer->mutable_public_key(), {kSecp256k1PubKey, serialize(key)});
    signer->mutable_mode_info()->mutable_single()->set_mode(
        ::cosmos::tx::signing::v1beta1::SIGN_MODE_DIRECT);
    signer->set_sequence(sequence);
    auto* f = info.mutable_fee();
    setCoin(f->add_amount(), fee);
    f->set_gas_limit(gasLimit);
    return serialize(info);
}

Bytes encodeSignDoc(ByteView bodyBytes, ByteView authInfoBytes, const std::string& chainId,
                    std::uint64_t accountNumber) {
    ::cosmos::tx::v1beta1::SignDoc doc;
    doc.set_body_bytes(asString(bodyBytes));
    doc.set_auth_info_bytes(asString(authInfoBytes));
    doc.set_chain_id(chainId);
    doc.set_account_number(accountNumber);
    return serialize(doc);
}

Bytes SignedTx::serialize() const {
    ::cosmos::tx::v1beta1::TxRaw raw;
    raw.set_body_bytes(asString(bodyBytes));
    raw.set_auth_info_bytes(asString(authInfoBytes));
    raw.add_signatures(asString(signature));
    return cosmos::serialize(raw);
}

std::string SignedTx::hash() const {
    std::string text = toHex(sha256(serialize()));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::uint64_t signerSequence(ByteView authInfoBytes) {
    ::cosmos::tx::v1beta1::AuthInfo info;
    if (!info.ParseFromArray(authInfoBytes.data(), static_cast<int>(authInfoBytes.size())) ||
        info.signer_infos_size() != 1)
        throw ChainError("Could not read the transaction's signer");
    return info.signer_infos(0).sequence();
}

std::optional<std::vector<TxSigner>> txSigners(ByteView txRaw) {
    ::cosmos::tx::v1beta1::TxRaw raw;
    ::cosmos::tx::v1beta1::AuthInfo info;
    if (txRaw.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !raw.ParseFromArray(txRaw.data(), static_cast<int>(txRaw.size())) ||
        !info.ParseFromString(raw.auth_info_bytes()) || info.signer_infos_size() == 0)
        return std::nullopt;
    std::vector<TxSigner> signers;
    for (const auto& signer : info.signer_infos()) {
        TxSigner out{.sequence = signer.sequence()};
        if (signer.has_public_key() && signer.public_key().type_url() == kSecp256k1PubKey) {
            ::cosmos::crypto::secp256k1::PubKey key;
            if (key.ParseFromString(signer.public_key().value()) && key.key().size() == 33) {
                const auto account = hash160(asBytes(key.key()));
                out.account = Bytes(account.begin(), account.end());
            }
        }
        signers.push_back(std::move(out));
    }
    return signers;
}

SignedTx signTx(Bytes bodyBytes, Bytes authInfoBytes, const std::string& chainId,
                std::uint64_t accountNumber, ByteView privateKey) {
    const Bytes doc = encodeSignDoc(bodyBytes, authInfoBytes, chainId, accountNumber);
    const Hash256 digest = sha256(doc);
    const auto sig = secp256k1::signCompact(privateKey, digest);
    return {std::move(bodyBytes), std::move(authInfoBytes), Bytes(sig.begin(), sig.end())};
}

}  // namespace chainlib::cosmos
