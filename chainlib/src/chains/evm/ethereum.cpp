/*
 * Gives the wallet's common chain interface to Ethereum, Arbitrum and BSC, with one object bound
 * to one network. The constructor turns settings into network specs and an RPC client, and later
 * calls read from these. A payment goes from a hex key to a checked key, then to a call request,
 * then to a sender made afresh for that operation with the current client, timings and fee
 * ceilings. A cancel takes the same road with a zero payment to the account itself, after checks
 * that the held payment's nonce is still free. Amounts and fees leave as decimal text in the
 * smallest unit.
 */
#include <chainlib/chains/evm/ethereum.h>

#include "chains/evm/eth_rpc.h"
#include "chains/evm/evm_sender.h"
#include "chains/evm/utils/evm_address.h"
#include "chains/evm/utils/evm_transaction.h"
#include "utils/answer_text.h"

#include <chainlib/bip39.h>
#include <chainlib/encoding.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <algorithm>

namespace chainlib {
namespace {

// Empty text means unset and gives the fallback. Text that does not start as a number and a number
// too large for long long both make std::stoll throw, and both become an error that names the key.
std::chrono::milliseconds durationSetting(const ChainSettings& s, const std::string& key,
                                          std::chrono::milliseconds fallback) {
  std::string text = s.value(key);
  if (text.empty()) return fallback;
  try {
    return std::chrono::milliseconds(std::stoll(text));
  } catch (const std::exception&) {
    throw ChainError("Invalid setting " + key);
  }
}

std::uint64_t countSetting(const ChainSettings& s, const std::string& key, std::uint64_t fallback) {
  const std::string text = s.value(key);
  if (text.empty()) return fallback;
  // Nine digits at most, so the largest value is 999999999 and std::stoull cannot overflow. The
  // digit test also keeps out a minus sign, which std::stoull would accept and wrap to a huge
  // count. Zero is allowed here.
  if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw ChainError("Invalid setting " + key);
  return std::stoull(text);
}

}  // namespace

EvmSettings evmSettingsFrom(const ChainSettings& s) {
  // The struct's own initial values serve as the fallbacks below, so a default is changed there.
  // The URLs and contract addresses are copied without a check.
  EvmSettings e;
  e.ethereumRpcUrl = s.value("evm.ethereumRpcUrl");
  e.arbitrumRpcUrl = s.value("evm.arbitrumRpcUrl");
  e.bscRpcUrl = s.value("evm.bscRpcUrl");
  e.pelkoArbitrumContract = s.value("evm.pelkoArbitrumContract");
  e.pelkoBscContract = s.value("evm.pelkoBscContract");
  e.receiptPollInterval = durationSetting(s, "evm.receiptPollIntervalMs", e.receiptPollInterval);
  e.receiptPollLimit = durationSetting(s, "evm.receiptPollLimitMs", e.receiptPollLimit);
  e.goneDepth = countSetting(s, "evm.goneDepth", e.goneDepth);
  e.proofBlocks = countSetting(s, "evm.proofBlocks", e.proofBlocks);
  // A check that may read no block would never end its proof.
  e.proofBlocksPerCheck = std::max<std::uint64_t>(1, countSetting(s, "evm.proofBlocksPerCheck", e.proofBlocksPerCheck));
  return e;
}

// The base is built first, which is what lets settings() be used in the initialiser list. In the
// body, specs_ must be set before its historyPath and rpcUrl are read.
Ethereum::Ethereum(ChainContext context, EvmChains chain)
    : BaseChain(std::move(context)), evmSettings_(evmSettingsFrom(settings())), chain_(chain) {
  specs_ = chainSpec(chain, evmSettings_);
  apiParams = APIParams{specs_.historyPath};
  useRpcEndpoint(specs_.rpcUrl);
}

// Defined where EthRpc is a complete type, because a unique_ptr to it cannot be destroyed where
// the class is only declared.
Ethereum::~Ethereum() = default;

// The assignment drops the former client, so no reference to it may be kept across this call.
void Ethereum::useRpcEndpoint(const std::string& rpcUrl) {
  rpc_ = std::make_unique<evm::EthRpc>(rpcUrl, context().credential);
}

// The result becomes part of setting keys, as in "evm.bscMaxFeePerGas", so changing a name here
// would disconnect existing settings. Any chain id other than the two tested reads the "ethereum"
// keys.
std::string Ethereum::networkSettingName() const {
  const auto id = networkSpecs().chainId;
  if (id == evm::U256(42161)) return "arbitrum";
  if (id == evm::U256(56)) return "bsc";
  return "ethereum";
}

evm::FeeCeilings Ethereum::feeCeilings() const {
  // Defaults far above what each network has charged; the settings move them.
  const std::string net = networkSettingName();
  // In wei: 10 gwei on Arbitrum, 100 gwei on BSC, 1000 gwei otherwise. Multiplied by the gas
  // defaults below, the most a transaction could cost is 0.1 ETH, 0.1 BNB and 1 ETH.
  const BigInt perGas = net == "arbitrum" ? BigInt(10'000'000'000) : net == "bsc" ? BigInt(100'000'000'000)
                                                                                : BigInt(1'000'000'000'000);
  const BigInt gas = net == "arbitrum" ? BigInt(10'000'000) : BigInt(1'000'000);
  evm::FeeCeilings c;
  c.maxFeePerGas = toUint256(feeCeiling("evm." + net + "MaxFeePerGas", perGas));
  c.maxGas = toUint256(feeCeiling("evm." + net + "MaxGas", gas));
  return c;
}

evm::EvmSender Ethereum::sender() {
  const auto& net = networkSpecs();
  // The braced timings and depths are matched by position, not by name, and several share a type,
  // so a swapped pair would still compile.
  evm::EvmSender s(*rpc_, net.chainId, net.transactionType,
                   {evmSettings_.receiptPollInterval, evmSettings_.receiptPollLimit, evmSettings_.goneDepth,
                    evmSettings_.proofBlocks, evmSettings_.proofBlocksPerCheck},
                   feeCeilings());
  // The settings live in this object, which outlives every sender it makes.
  s.withLog([&settings = settings()](const std::string& line) { settings.debugLog(line); });
  return s;
}

// None means that the options set no limit, which is not the same as a limit of zero.
std::optional<evm::U256> Ethereum::maxSendFee(const TransactionOptions& options) const {
  const auto shown = shownFeeLimit(options);
  if (!shown) return std::nullopt;
  return toUint256(*shown);
}

std::string Ethereum::getPrivateKeyFromMnemonic(const std::vector<std::string>& words) {
  PhraseKeys keys = PhraseKeys::fromWords(words);
  return getPrivateKeyFromPhraseKeys(keys);
}

std::string Ethereum::getPrivateKeyFromPhraseKeys(PhraseKeys& keys) {
  // The path is fixed, with coin type 60 for each network this class serves, so one phrase yields
  // the same key and address on all of them. The hex has no "0x" prefix.
  return toHex(keys.bip32Key("m/44'/60'/0'/0/0"));
}

SecretBytes Ethereum::getPrivateKeyFromHex(const std::string& privateKeyHex) const {
  SecretBytes key;
  // A decoding failure is replaced by a fixed text, so nothing about the key's content reaches the
  // message. The length is tested next, before the curve check: 32 bytes are 64 hex digits.
  try {
    key = SecretBytes(fromHex(privateKeyHex));
  } catch (const std::exception&) {
    throw ChainError("Invalid private key");
  }
  if (key.size() != 32 || !secp256k1::isValidPrivateKey(key)) throw ChainError("Invalid private key");
  return key;
}

evm::Address Ethereum::addressOfKey(const SecretBytes& privateKey) {
  // An Ethereum address is a hash over both coordinates of the public key, so the uncompressed
  // form is needed here. getKeysFromPrivateHex asks for the other form for the key it hands out.
  return evm::addressFromPublicKey(secp256k1::publicKey(privateKey, false));
}

ChainKeys Ethereum::getKeysFromPrivateHex(const std::string& privateKeyHex) {
  SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
  return ChainKeys(evm::checksumAddress(addressOfKey(key)), toHex(key), toHex(secp256k1::publicKey(key, true)));
}

bool Ethereum::validateAddress(const std::string& address) noexcept {
  // The function is noexcept, so an exception leaving it would end the program; whatever is thrown
  // counts as an invalid address.
  try {
    return evm::parseAddress(address).has_value();
  } catch (...) {
    return false;
  }
}

std::string Ethereum::getBalance(const std::string& address) {
  evm::Address a = evm::requireAddress(address);
  // Read at "latest", so payments still waiting in the pool are not yet taken off.
  return toDecimalString(BigInt(rpc().getBalance(a, "latest")));
}

// Makes no network call, so a bad address or amount fails before anything is asked or sent. The
// transaction type is accepted but not used.
evm::CallRequest Ethereum::buildTransactionParameters(const SecretBytes& privateKey, const std::string& to,
                                                      const std::string& amount, TransactionTypes,
                                                      const TransactionOptions& options) {
  evm::CallRequest call;
  call.from = addressOfKey(privateKey);
  call.to = evm::requireAddress(to);
  call.value = evm::parsePaymentAmount(amount);
  // The conditional yields a temporary string in either case, and binding it to a const reference
  // keeps it alive to the end of the function. An empty memo gets the default text, so the data is
  // not empty, and the estimate and the payment count the same bytes.
  const std::string& memo = options.memo.empty() ? std::string("PELKOPAY") : options.memo;
  call.data = toBytes(memo);
  return call;
}

std::string Ethereum::getFeeEstimate(const std::string& privateKeyHex, const std::string& to,
                                     const std::string& amount, const std::string& memo) {
  SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
  // The memo is part of the data, and every byte of data costs gas.
  TransactionOptions options;
  options.memo = memo;
  evm::CallRequest call = buildTransactionParameters(key, to, amount, TransactionTypes::regular, options);
  return toDecimalString(BigInt(sender().estimateFee(call)));
}

std::string Ethereum::makeTransation(const std::string& privateKeyHex, const std::string& to,
                                     const std::string& amount, const TransactionOptions& options) {
  SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
  evm::CallRequest call = buildTransactionParameters(key, to, amount, options.type, options);
  // withRecord has to come before sendAndWait, which does the sending. The limit and the fee shown
  // to the user are two separate values, and either may be absent.
  return sender().withRecord(options.record, options.onSigned).sendAndWait(call, key, maxSendFee(options),
                                                                         shownSendFee(options));
}

// The sender is new and remembers nothing of the first send; the record is its only knowledge of
// the payment.
PaymentState Ethereum::repost(const PaymentRecord& record) { return sender().repost(record); }

PaymentState Ethereum::paymentState(const PaymentRecord& record) { return sender().paymentState(record); }

// Despite the optional, this never returns none: a node that fails to answer raises an exception.
std::optional<std::uint64_t> Ethereum::headHeight() { return rpc().blockNumber(); }

// What a cancel needs: the empty payment to oneself, the nonce it must share with the held
// payment, and the bid it has to beat. outbid stays empty when neither the signed bytes nor the
// node's pool reveals one.
struct Ethereum::Cancel {
  evm::CallRequest call;
  evm::U256 nonce;
  std::optional<evm::FeeBid> outbid;
};

Ethereum::Cancel Ethereum::cancelOf(const SecretBytes& key, const PaymentRecord& held) {
  const evm::Address self = addressOfKey(key);
  if (!held.nonce) throw ChainError("The held payment names no nonce, so it cannot be cancelled.");
  const evm::U256 nonce = evm::parseWholeAmount(*held.nonce);
  const auto from = evm::parseAddress(held.from);
  if (!from || *from != self) throw ChainError("The held payment is not from this account.");
  // The count is the next free nonce. For a held nonce of 5, a count of 5 means it is still free
  // and 6 that it is used. Every path through this block throws, so no cancel is built for a used
  // nonce.
  if (rpc().getTransactionCount(self, "latest") > nonce) {
    // Used by the held payment itself (it went through), or by another transaction.
    PaymentState heldState = PaymentState::pending;
    // A failed look-up leaves the state at pending, which ends in the general refusal below. The
    // error is only logged, because the used nonce alone already rules the cancel out.
    try {
      heldState = sender().paymentState(held);
    } catch (const std::exception& e) {
      settings().debugLog(std::string("The look-up of the held payment before its cancel failed: ") + e.what());
    }
    if (heldState == PaymentState::mined) throw HeldPaymentMined(evm::kHeldPaymentMinedText);
    // It took its nonce and failed: it stays held until its own check reads it failed.
    if (heldState == PaymentState::failed) throw ChainError(evm::kHeldPaymentFailedText);
    throw ChainError("The held payment's nonce is already used by a mined transaction: the payment is settled and "
                     "cannot be cancelled.");
  }
  // Filled in directly and not through buildTransactionParameters, which would add the default
  // memo to the data.
  Cancel cancel{{.from = self, .to = self, .value = 0, .data = {}}, nonce, std::nullopt};
  // A node that still holds the held payment takes the cancel only in its place: it must bid
  // more. Its signed bytes say what it bids; without them, the node's pool does.
  std::optional<evm::UnsignedTransaction> signedOne;
  try {
    const Bytes raw = fromHex(held.signedBytes);
    // The bytes count only if they hash to the recorded transaction; otherwise signedOne stays
    // empty and the pool is asked for the bid.
    if (evm::transactionHash(raw) == lowered(held.hash)) signedOne = evm::decodeSigned(raw);
  } catch (const std::exception& e) {
    if (!held.signedBytes.empty()) settings().debugLog(std::string("The held payment's bytes are not readable: ") + e.what());
  }
  if (signedOne) {
    // Every network counts the account's nonces apart: a cancel here would take another one.
    if (signedOne->chainId != networkSpecs().chainId)
      throw ChainError("The held payment was signed for another network; it is not cancelled here.");
    // Bytes signed for another nonce say nothing about the bid to beat, so they are ignored here.
    if (signedOne->nonce == nonce) {
      // For types other than eip1559 the gas price stands for both cap and tip, the same reading
      // as in pooledBid.
      const bool market = signedOne->type == evm::TxType::eip1559;
      cancel.outbid = evm::FeeBid{market ? signedOne->maxFeePerGas : signedOne->gasPrice,
                                  market ? signedOne->maxPriorityFeePerGas : signedOne->gasPrice};
    }
  }
  if (!cancel.outbid) cancel.outbid = rpc().pooledBid(held.hash);
  return cancel;
}

// Runs the same checks as the cancel itself, so a payment that is already mined is reported here,
// before a fee is shown.
std::string Ethereum::getCancelFeeEstimate(const std::string& privateKeyHex, const PaymentRecord& held) {
  SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
  const Cancel cancel = cancelOf(key, held);
  return toDecimalString(BigInt(sender().replacing(held, cancel.nonce, cancel.outbid).estimateFee(cancel.call)));
}

std::string Ethereum::cancelPayment(const std::string& privateKeyHex, const PaymentRecord& held,
                                    const TransactionOptions& options) {
  SecretBytes key = getPrivateKeyFromHex(privateKeyHex);
  // Worked out anew and not carried over from the estimate, since the held payment may have been
  // mined in the meantime.
  const Cancel cancel = cancelOf(key, held);
  return sender()
      .replacing(held, cancel.nonce, cancel.outbid)
      .withRecord(options.record, options.onSigned)
      .sendAndWait(cancel.call, key, maxSendFee(options), shownSendFee(options));
}

std::optional<evm::U256> Ethereum::shownSendFee(const TransactionOptions& options) const {
  const auto shown = shownFee(options);
  if (!shown) return std::nullopt;
  return toUint256(*shown);
}

std::optional<PendingTransaction> Ethereum::pendingTransaction(const std::string& address) {
  const evm::Address a = evm::requireAddress(address);
  // The mined count is read before the pending one. A transaction mined between the two calls can
  // then still be reported as waiting, rather than a waiting one being missed.
  const evm::U256 mined = rpc().getTransactionCount(a, "latest");
  const evm::U256 held = rpc().getTransactionCount(a, "pending");
  // With counts of 5 mined and 7 pending, nonces 5 and 6 are waiting and the hash sought is that
  // of nonce 5. Equal counts mean nothing waits.
  if (held <= mined) return std::nullopt;
  PendingTransaction pending;
  try {
    pending.hash = rpc().pendingTransactionHash(a, mined);
  } catch (const std::exception& e) {
    // The count alone is enough to refuse; the hash only names it.
    settings().debugLog(std::string("The pending block could not be read: ") + e.what());
  }
  // The hash may be empty, either because the block could not be read or because it does not list
  // the transaction; the returned value itself is what says that something is waiting.
  return pending;
}

}  // namespace chainlib
