/*
 * Keeps the payments held before posting, and the list of those told as not sent, as JSON text in
 * the secure store with a copy in memory. Loading sorts what it reads three ways: an entry that
 * reads, an entry with a damaged field whose own text is kept, and an entry that does not read and
 * holds its account. A worker about to post hands its record to the owning thread and blocks until
 * the write has ended, so a refusal or a failed write comes back before anything goes out. Later
 * changes edit the lists in memory first and start a write without waiting for it. A payment is
 * known by its network, its sending address and its hash together.
 */
#include "payments/held_store.h"

#include "app_state.h"
#include "app_state_store.h"
#include "corvane/async/detached.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QThread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>
#include <vector>

namespace {

// Far above what one wallet ever holds pending; a larger entry is damaged.
constexpr qsizetype kMaxStoredText = 32 * 1024 * 1024;
// Checked on both sides: decodeStoredPayments refuses a whole text with more entries, so
// unstorableReason turns a payment away before the list, unreadable entries included, could grow
// past what can be read back.
constexpr qsizetype kMaxPayments = 1024;
constexpr qsizetype kMaxOutputs = 4096;
constexpr qsizetype kMaxTextField = 512;
// Signed bytes in hex: the largest standard transaction of every family, Bitcoin's 400,000 bytes
// (its weight limit, all witness), above EVM's 128 kB, Cardano's 16 kB and Solana's packet.
constexpr qsizetype kMaxSignedHex = 800000;
// An amount in token units, as the send or swap was given it.
constexpr int kMaxAmountDigits = 80;
// A proof's cursor, opaque: far above what a family keeps in it.
constexpr qsizetype kMaxProofProgress = 4096;
// Ms since the epoch: 2000 to 2200.
constexpr qint64 kEarliestMs = 946684800000;
// JSON numbers are doubles, exact for whole numbers up to 2^53 (about 9.0e15). This bound, about
// 7.3e12, lies far below that, so a time within it survives the conversion to double and back
// unchanged.
constexpr qint64 kLatestMs = 7258118400000;

// A plain scan: a regular expression over hundreds of kilobytes runs out of its match stack and
// answers "no match".
bool isSignedBytes(const QString &text)
{
    // Two hex digits make a byte, so an odd count cannot be whole bytes; 800000 digits are the
    // 400,000 bytes named above.
    if (text.isEmpty() || text.size() > kMaxSignedHex || text.size() % 2 != 0)
        return false;
    // Upper-case digits are refused too, so whoever fills in signedBytes has to write lower-case
    // hex without a 0x prefix.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// "0", "12" and "1.50" pass; "", ".5", "1.", "-1" and "1e5" do not. As the empty text fails,
// storedObject can use this one test both to leave out an unset amount and to keep out one that
// would not read back.
bool isAmountText(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(?:\\.[0-9]+)?$"));
    return text.size() <= kMaxAmountDigits && decimal.match(text).hasMatch();
}

bool isEvmAddress(const QString &address)
{
    // The shape alone is tested, not the checksum that mixed case can carry, so the same address
    // passes in several spellings; sameSendingAddress and accountKey allow for that.
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9a-fA-F]{40}$"));
    return hex.match(address).hasMatch();
}

// The number of bytes a Base58 text stands for; none when it is not Base58.
std::optional<qsizetype> base58Length(const QString &text)
{
    static const QString alphabet = QStringLiteral("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
    // The value read so far in base 256. For each digit it is multiplied by 58 and the digit
    // added: "5R" has the digits 4 and 24, so after "5" the bytes are {4}, then 4 * 58 + 24 = 256
    // gives {1, 0}, a length of 2.
    std::vector<unsigned char> bytes; // big-endian, without the leading zeros
    qsizetype zeros = 0;
    bool leading = true;
    for (const QChar c : text) {
        const qsizetype digit = alphabet.indexOf(c);
        if (digit < 0)
            return std::nullopt;
        // Base58 writes each leading zero byte as a "1", which would vanish from the number
        // itself, so these are counted apart: "115R" is 2 zeros plus 2 bytes, 4 in all. A "1"
        // after another digit is an ordinary zero digit and takes part in the sum.
        if (leading && digit == 0) {
            ++zeros;
            continue;
        }
        leading = false;
        unsigned carry = static_cast<unsigned>(digit);
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
            carry += 58u * *it;
            *it = static_cast<unsigned char>(carry & 0xff);
            carry >>= 8;
        }
        // The carry left over becomes a new leading byte. It is at most 57, since (57 + 58 * 255)
        // >> 8 is 57, so one digit lengthens the number by no more than one byte.
        for (; carry > 0; carry >>= 8)
            bytes.insert(bytes.begin(), static_cast<unsigned char>(carry & 0xff));
    }
    return zeros + static_cast<qsizetype>(bytes.size());
}

std::optional<QString> boundedText(const QJsonValue &value)
{
    // A missing key gives an undefined value, which is not a string, so absent and wrongly typed
    // look the same here. Callers for which a field is optional test isUndefined() before they
    // ask.
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > kMaxTextField)
        return std::nullopt;
    return text;
}

// A nonce or sequence: decimal digits only.
std::optional<QString> counter(const QJsonValue &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,78}$"));
    const auto text = boundedText(value);
    // The digits are kept as text, because a number of up to 78 of them can be far beyond a 64-bit
    // integer. Leading zeros stay as they were stored.
    if (!text || !digits.match(*text).hasMatch())
        return std::nullopt;
    return text;
}

// A block height or slot: decimal digits within 64 bits.
std::optional<QString> height(const QJsonValue &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    const auto text = boundedText(value);
    if (!text || !digits.match(*text).hasMatch())
        return std::nullopt;
    // Twenty digits can still pass 64 bits: 18446744073709551615 fits, while 18446744073709551616
    // matches the pattern and is refused by the conversion.
    bool fits = false;
    text->toULongLong(&fits);
    return fits ? text : std::nullopt;
}

// The account a stored entry names, when its network and address read.
std::optional<std::pair<Chains, QString>> accountOf(const QJsonValue &value)
{
    // A value that is no object turns into an empty one here, so its fields are missing and the
    // answer is none.
    const QJsonObject o = value.toObject();
    const auto networkName = boundedText(o.value(QLatin1String("network")));
    const auto network = networkName ? deserializeEnum<Chains>(*networkName) : std::nullopt;
    const auto address = boundedText(o.value(QLatin1String("address")));
    // A blank address counts as not read. Taken as an address, it would tie the record to an
    // account nobody has; without one, UnreadablePayment::holds counts it against every account.
    if (!network || !address || address->trimmed().isEmpty())
        return std::nullopt;
    return std::pair{*network, *address};
}

// The texts of the elements of a JSON array, as they stand in `text`, which parsed as one.
QStringList elementTexts(const QString &text)
{
    // Walks the text once, tracking nesting and strings, so that entries can be written back in
    // their own words instead of being rebuilt from parsed values. For [{"a":"x,]"},7] the result
    // is {"a":"x,]"} and 7: the comma and the bracket inside the string split nothing.
    QStringList elements;
    qsizetype start = -1;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // indexOf answers -1 when there is no bracket, which makes i start at 0; the test i > 0 then
    // skips the loop and leaves the result empty.
    for (qsizetype i = text.indexOf(QLatin1Char('[')) + 1; i > 0 && i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        const bool closes = c == QLatin1Char('}') || c == QLatin1Char(']');
        // Tested before the depth changes: at depth 0 a comma parts two elements and a closing
        // bracket is the array's own. Closing brackets that get past this test belong to a nested
        // value, so the count below does not fall under zero.
        if ((closes && depth == 0) || (c == QLatin1Char(',') && depth == 0)) {
            // No start means nothing but space was seen, as in [], which yields no element rather
            // than an empty one.
            if (start >= 0)
                elements << text.mid(start, i - start).trimmed();
            if (closes)
                break;
            start = -1;
            continue;
        }
        if (start < 0 && !c.isSpace())
            start = i;
        if (c == QLatin1Char('"'))
            inString = true;
        else if (c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (closes)
            --depth;
    }
    return elements;
}

// These names are what the store holds, so changing one makes entries already stored read as an
// unknown reason. NotResent::none has no name here: it is stored by leaving the field out.
const std::pair<NotResent, const char *> kNotResentNames[] = {
    {NotResent::vaultChanged, "vaultChanged"}, {NotResent::halted, "halted"}, {NotResent::expired, "expired"}};

std::optional<NotResent> notResentOf(const QString &text)
{
    for (const auto &[why, name] : kNotResentNames)
        if (text == QLatin1String(name))
            return why;
    return std::nullopt;
}

QString notResentName(NotResent why)
{
    for (const auto &[w, name] : kNotResentNames)
        if (w == why)
            return QString::fromLatin1(name);
    return QString();
}

std::optional<HeldSwap> swapOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    HeldSwap swap;
    // The provider is the one field a swap cannot do without. The others may be absent, but one
    // that is present and does not read refuses the whole swap, so that decodeOne marks the sale
    // instead of keeping half of its terms.
    const auto provider = deserializeEnum<SwapProviders>(boundedText(o.value(QLatin1String("provider"))));
    if (!provider)
        return std::nullopt;
    swap.provider = *provider;
    if (const QJsonValue v = o.value(QLatin1String("vault")); !v.isUndefined()) {
        const auto vault = boundedText(v);
        if (!vault)
            return std::nullopt;
        swap.vault = *vault;
    }
    if (const QJsonValue v = o.value(QLatin1String("expiresAt")); !v.isUndefined()) {
        // The default of -1 lies below kEarliestMs, so one range test turns away a value that is
        // no number as well as one out of range; the floor test refuses fractions.
        const double ms = v.toDouble(-1);
        if (ms < double(kEarliestMs) || ms > double(kLatestMs) || ms != std::floor(ms))
            return std::nullopt;
        swap.expiresAt = static_cast<qint64>(ms);
    }
    if (const QJsonValue v = o.value(QLatin1String("buys")); !v.isUndefined()) {
        swap.buys = deserializeEnum<Chains>(boundedText(v));
        if (!swap.buys)
            return std::nullopt;
    }
    return swap;
}

QJsonObject swapObject(const HeldSwap &swap)
{
    QJsonObject o;
    o.insert(QLatin1String("provider"), enumName(swap.provider));
    if (!swap.vault.isEmpty() && swap.vault.size() <= kMaxTextField)
        o.insert(QLatin1String("vault"), swap.vault);
    // Written only within the range swapOf accepts. One time outside it would make the whole swap
    // unreadable at the next load, and the sale would be marked as not to be posted again.
    if (swap.expiresAt && *swap.expiresAt >= kEarliestMs && *swap.expiresAt <= kLatestMs)
        o.insert(QLatin1String("expiresAt"), static_cast<double>(*swap.expiresAt));
    if (swap.buys)
        o.insert(QLatin1String("buys"), enumName(*swap.buys));
    return o;
}

// Fields fall into two grades. The chain, network, address, hash, outputs, counters, blockhash and
// heights decide what the payment is and how it can be settled: damage there answers none, and the
// caller keeps the entry as unreadable. For the rest, down to the fee, damage sets `bytesDamaged`,
// whichever field it was, and the payment stays held with that field left off or replaced by a
// cautious value.
std::optional<PendingPayment> decodeOne(const QJsonValue &value, bool *bytesDamaged)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    PendingPayment p;
    const auto chainName = boundedText(o.value(QLatin1String("chain")));
    const auto networkName = boundedText(o.value(QLatin1String("network")));
    const auto chain = chainName ? deserializeEnum<Chains>(*chainName) : std::nullopt;
    const auto network = networkName ? deserializeEnum<Chains>(*networkName) : std::nullopt;
    const auto address = boundedText(o.value(QLatin1String("address")));
    const auto hash = boundedText(o.value(QLatin1String("hash")));
    // The form of the hash follows the network that carries the payment, not the chain of the
    // asset, because a token's transaction has the hash of the network it moves on.
    if (!chain || !network || !address || !hash || address->isEmpty() || !isFamilyHash(*network, *hash))
        return std::nullopt;
    p.chain = *chain;
    p.network = *network;
    p.address = *address;
    p.hash = *hash;
    const QJsonValue outputs = o.value(QLatin1String("outputs"));
    if (!outputs.isUndefined()) {
        if (!outputs.isArray() || outputs.toArray().size() > kMaxOutputs)
            return std::nullopt;
        for (const QJsonValue &item : outputs.toArray()) {
            const QJsonObject out = item.toObject();
            const auto txid = boundedText(out.value(QLatin1String("txid")));
            // Anything that is not a number becomes -1 and is refused below with the negative
            // ones. 4294967295 is the largest quint32, so the cast keeps the value; 1.5 fails the
            // floor test and 4294967296 the upper bound.
            const double index = out.value(QLatin1String("index")).toDouble(-1);
            if (!txid || txid->isEmpty() || index < 0 || index > 4294967295.0 || index != std::floor(index))
                return std::nullopt;
            p.outputs.append({*txid, static_cast<quint32>(index)});
        }
    }
    // Each pair joins a key with a pointer to the member it fills, so one body serves both. An
    // absent key leaves the member unset; a present one that does not read refuses the entry.
    for (const auto &[key, field] : {std::pair{"nonce", &p.nonce}, std::pair{"sequence", &p.sequence}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        *field = counter(v);
        if (!*field)
            return std::nullopt;
    }
    if (const QJsonValue v = o.value(QLatin1String("blockhash")); !v.isUndefined()) {
        static const QRegularExpression base58(QStringLiteral("^[1-9A-HJ-NP-Za-km-z]{32,44}$"));
        p.blockhash = boundedText(v);
        if (!p.blockhash || !base58.match(*p.blockhash).hasMatch())
            return std::nullopt;
    }
    for (const auto &[key, field] :
         {std::pair{"lastValidBlockHeight", &p.lastValidBlockHeight}, std::pair{"signedAtHeight", &p.signedAtHeight}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        *field = height(v);
        if (!*field)
            return std::nullopt;
    }
    // Entries stored before the bytes were kept have none. Damaged bytes are left off: the payment
    // is still held, only never posted again.
    if (const QJsonValue v = o.value(QLatin1String("signedBytes")); !v.isUndefined()) {
        if (v.isString() && isSignedBytes(v.toString()))
            p.signedBytes = v.toString();
        else
            *bytesDamaged = true;
    }
    // The user's words for it, kept since a later version: a damaged one is left off, and the
    // payment is named by its hash alone.
    if (const QJsonValue v = o.value(QLatin1String("amount")); !v.isUndefined()) {
        if (v.isString() && isAmountText(v.toString()))
            p.amount = v.toString();
        else
            *bytesDamaged = true;
    }
    if (const QJsonValue v = o.value(QLatin1String("recipient")); !v.isUndefined()) {
        const auto recipient = boundedText(v);
        if (recipient && !recipient->trimmed().isEmpty())
            p.recipient = *recipient;
        else
            *bytesDamaged = true;
    }
    if (const QJsonValue v = o.value(QLatin1String("since")); !v.isUndefined()) {
        const double ms = v.toDouble(-1);
        if (ms >= double(kEarliestMs) && ms <= double(kLatestMs) && ms == std::floor(ms))
            p.since = static_cast<qint64>(ms);
        else
            *bytesDamaged = true;
    }
    // A damaged cursor is left off: the proof reads again from its start.
    if (const QJsonValue v = o.value(QLatin1String("proofProgress")); !v.isUndefined()) {
        if (v.isString() && v.toString().size() <= kMaxProofProgress)
            p.proofProgress = v.toString();
        else
            *bytesDamaged = true;
    }
    // A cancel whose held payment is not named is held as a payment of its own.
    if (const QJsonValue v = o.value(QLatin1String("cancels")); !v.isUndefined()) {
        if (const auto held = boundedText(v); held && isFamilyHash(p.network, *held))
            p.cancels = *held;
        else
            *bytesDamaged = true;
    }
    // One key carries two flags that exclude each other, so at most one of them is set by reading.
    // A value that is not a string reads as empty text here and counts as damage.
    if (const QJsonValue v = o.value(QLatin1String("outcome")); !v.isUndefined()) {
        if (v.toString() == QLatin1String("unproven"))
            p.unproven = true;
        else if (v.toString() == QLatin1String("failed"))
            p.failed = true;
        else
            *bytesDamaged = true;
    }
    // A swap's terms that do not read leave a sale whose vault cannot be checked: it is marked
    // never to be posted again, rather than posted as a send.
    if (const QJsonValue v = o.value(QLatin1String("swap")); !v.isUndefined()) {
        const auto swap = swapOf(v);
        if (swap) {
            p.swap = *swap;
        } else {
            // The terms are set though empty, so the payment still counts as a swap.
            p.swap = HeldSwap{};
            p.notResent = NotResent::vaultChanged;
            *bytesDamaged = true;
        }
    }
    // Read after the swap, so a stored reason takes the place of the vaultChanged that unreadable
    // terms have just set.
    if (const QJsonValue v = o.value(QLatin1String("notResent")); !v.isUndefined()) {
        const auto why = notResentOf(v.toString());
        // Unknown reasons still keep it from being posted again.
        p.notResent = why && *why != NotResent::none ? *why : NotResent::vaultChanged;
        if (!why || *why == NotResent::none)
            *bytesDamaged = true;
    }
    if (const QJsonValue v = o.value(QLatin1String("fee")); !v.isUndefined()) {
        if (v.isString() && isAmountText(v.toString()))
            p.fee = v.toString();
        else
            *bytesDamaged = true;
    }
    return p;
}

} // namespace

bool isFamilyHash(Chains network, const QString &hash)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    static const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]{64}$"));
    static const QRegularExpression evm(QStringLiteral("^0[xX][0-9a-fA-F]{64}$"));
    // There is no default case: a network not named here falls to the plain test after the switch,
    // 64 hex digits in either case without a 0x prefix. One with another form of hash needs its
    // own case, or its payments are refused by decodeOne.
    switch (network) {
    case Chains::Ethereum:
    case Chains::Binance:
    case Chains::Arbitrum:
    case Chains::ArbitrumEth:
    case Chains::USDC:
    case Chains::USDT:
        return evm.match(hash).hasMatch();
    case Chains::Cacao:
    case Chains::Rune:
    case Chains::Kuji:
    case Chains::USK:
    case Chains::Maya:
        // The same 32 bytes in lower case are refused. Hashes are compared as exact text
        // throughout, so two spellings of one hash would count as two payments.
        return upperHex.match(hash).hasMatch();
    case Chains::Solana:
        // 64 bytes are 87 or 88 Base58 digits (fewer only with leading zero bytes).
        return hash.size() <= 88 && base58Length(hash) == 64;
    case Chains::Bitcoin:
    case Chains::Litecoin:
    case Chains::Dash:
    case Chains::Cardano:
        break;
    }
    return hex.match(hash).hasMatch();
}

// Upper and lower case in an EVM address carry only a checksum, so two spellings name one account.
// Elsewhere, as in Base58, case is part of the value, so other addresses must match exactly once
// the space around them is gone.
bool sameSendingAddress(const QString &a, const QString &b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (isEvmAddress(x) && isEvmAddress(y))
        return x.compare(y, Qt::CaseInsensitive) == 0;
    return x == y;
}

bool PendingPayment::isFrom(Chains n, const QString &a) const
{
    // The network is compared, not the chain, so payments of different assets sent from one
    // address on one network belong to the same account.
    return network == n && sameSendingAddress(address, a);
}

namespace {

// Writes the keys decodeOne reads, so a key or format changed in one has to change in the other.
// Unset fields are left out, as are several kinds of value that would not read back, so that one
// bad text does not mark the entry as damaged at the next load.
QJsonObject storedObject(const PendingPayment &p)
{
    QJsonObject o;
    o.insert(QLatin1String("chain"), enumName(p.chain));
    o.insert(QLatin1String("network"), enumName(p.network));
    o.insert(QLatin1String("address"), p.address);
    o.insert(QLatin1String("hash"), p.hash);
    if (!p.outputs.isEmpty()) {
        QJsonArray outputs;
        for (const auto &out : p.outputs)
            outputs.append(QJsonObject{{QLatin1String("txid"), out.txid},
                                       {QLatin1String("index"), static_cast<double>(out.index)}});
        o.insert(QLatin1String("outputs"), outputs);
    }
    // `field` points to an optional: one star reaches the optional to test it, the second its
    // text.
    for (const auto &[key, field] :
         {std::pair{"nonce", &p.nonce}, std::pair{"sequence", &p.sequence}, std::pair{"blockhash", &p.blockhash},
          std::pair{"lastValidBlockHeight", &p.lastValidBlockHeight}, std::pair{"signedAtHeight", &p.signedAtHeight}})
        if (*field)
            o.insert(QLatin1String(key), **field);
    if (isSignedBytes(p.signedBytes))
        o.insert(QLatin1String("signedBytes"), p.signedBytes);
    if (isAmountText(p.amount))
        o.insert(QLatin1String("amount"), p.amount);
    if (!p.recipient.trimmed().isEmpty() && p.recipient.size() <= kMaxTextField)
        o.insert(QLatin1String("recipient"), p.recipient);
    if (p.since && *p.since >= kEarliestMs && *p.since <= kLatestMs)
        o.insert(QLatin1String("since"), static_cast<double>(*p.since));
    if (p.proofProgress && p.proofProgress->size() <= kMaxProofProgress)
        o.insert(QLatin1String("proofProgress"), *p.proofProgress);
    if (p.cancels)
        o.insert(QLatin1String("cancels"), *p.cancels);
    // Unproven wins when both flags are set, as it does in moveToNotSent; the key has room for one
    // of them.
    if (p.unproven)
        o.insert(QLatin1String("outcome"), QStringLiteral("unproven"));
    else if (p.failed)
        o.insert(QLatin1String("outcome"), QStringLiteral("failed"));
    if (p.swap)
        o.insert(QLatin1String("swap"), swapObject(*p.swap));
    if (p.notResent != NotResent::none)
        o.insert(QLatin1String("notResent"), notResentName(p.notResent));
    if (isAmountText(p.fee))
        o.insert(QLatin1String("fee"), p.fee);
    return o;
}

// The entry as it is written: as it was stored when a field of it did not read, with what was
// learnt since (its height, how far its proof has read).
QString storedForm(const PendingPayment &p)
{
    // No stored text means that the payment was made in this run or that its fields all read, so
    // its members are the whole truth. Otherwise they lack the damaged field, and writing them
    // would lose what the store still has of it.
    if (p.storedText.isEmpty())
        return QString::fromUtf8(QJsonDocument(storedObject(p)).toJson(QJsonDocument::Compact));
    const QJsonObject stored =
        QJsonDocument::fromJson((QLatin1Char('[') + p.storedText + QLatin1Char(']')).toUtf8()).array().at(0).toObject();
    // A height already in the text stays as it is, in line with setSignedAtHeights, which fills in
    // a missing one and replaces none.
    const bool addHeight = p.signedAtHeight && !stored.contains(QLatin1String("signedAtHeight"));
    const bool progressed = p.proofProgress && p.proofProgress->size() <= kMaxProofProgress
                            && stored.value(QLatin1String("proofProgress")) != QJsonValue(*p.proofProgress);
    // Never to be posted again: that is kept over whatever the text said.
    const bool refused =
        p.notResent != NotResent::none && stored.value(QLatin1String("notResent")).toString() != notResentName(p.notResent);
    // Nothing learnt since the load, so the entry goes back exactly as it was read.
    if (!addHeight && !progressed && !refused)
        return p.storedText;
    // The key may already be in the text with another value, so it is replaced in the parsed
    // object rather than appended. That rewrites the entry as its parsed values, with the cursor
    // and height added in the same pass when they are new.
    if (refused) {
        QJsonObject updated = stored;
        updated.insert(QLatin1String("notResent"), notResentName(p.notResent));
        if (progressed)
            updated.insert(QLatin1String("proofProgress"), *p.proofProgress);
        if (addHeight)
            updated.insert(QLatin1String("signedAtHeight"), *p.signedAtHeight);
        return QString::fromUtf8(QJsonDocument(updated).toJson(QJsonDocument::Compact));
    }
    if (stored.contains(QLatin1String("proofProgress"))) {
        // A cursor already in the text is replaced: the entry is written as its fields read.
        QJsonObject updated = stored;
        updated.insert(QLatin1String("proofProgress"), *p.proofProgress);
        if (addHeight)
            updated.insert(QLatin1String("signedAtHeight"), *p.signedAtHeight);
        return QString::fromUtf8(QJsonDocument(updated).toJson(QJsonDocument::Compact));
    }
    // What is added here is not yet in the text, so it can be spliced in before the last brace and
    // the rest stays untouched: {"chain":"A"} with the height 120 becomes
    // {"chain":"A","signedAtHeight":"120"}. The comma is right because decodeOne lets no entry
    // through without its required fields, so the object is not empty.
    QString text = p.storedText.left(p.storedText.lastIndexOf(QLatin1Char('}')));
    if (addHeight)
        text += QStringLiteral(",\"signedAtHeight\":\"") + *p.signedAtHeight + QLatin1Char('"');
    // The cursor is opaque and may hold quotes or backslashes. Writing it as a one-element array
    // lets the JSON writer escape it, and the array's two brackets are then cut off.
    if (progressed)
        text += QStringLiteral(",\"proofProgress\":")
                + QString::fromUtf8(QJsonDocument(QJsonArray{*p.proofProgress}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return text + QLatin1Char('}');
}

} // namespace

bool UnreadablePayment::holds(Chains n, const QString &a) const
{
    // accountOf gives the network and the address together or not at all, so without a network the
    // record may be anyone's and holds every account.
    return !network || (*network == n && sameSendingAddress(address, a));
}

QString encodePendingPayments(const QList<PendingPayment> &payments, const QList<UnreadablePayment> &unreadable)
{
    // The entries are joined as texts, since building a JSON array from them would parse and
    // rewrite the ones kept verbatim. Unreadable entries go behind the others, wherever they stood
    // when they were read.
    QStringList entries;
    for (const auto &p : payments)
        entries << storedForm(p);
    for (const auto &u : unreadable)
        entries << u.storedText;
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

// None means that the text as a whole cannot be used, which load answers by keeping all of it and
// holding every account. Damage to a single entry does not go that far: it lands in `unreadable`,
// or stays in `payments` with its own text beside it.
std::optional<StoredPayments> decodeStoredPayments(const QString &text)
{
    if (text.size() > kMaxStoredText)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() > kMaxPayments)
        return std::nullopt;
    const QJsonArray items = doc.array();
    const QStringList texts = elementTexts(text);
    // The texts are matched to the parsed items by position. If the two disagree on the count, an
    // entry could be given another's text, so the whole list is refused instead.
    if (texts.size() != items.size())
        return std::nullopt;
    StoredPayments stored;
    for (qsizetype i = 0; i < items.size(); ++i) {
        bool damaged = false;
        auto p = decodeOne(items[i], &damaged);
        if (!p) {
            // The text is kept even when no account can be read from it, so the next write carries
            // the entry along unchanged.
            UnreadablePayment u;
            u.storedText = texts[i];
            if (const auto account = accountOf(items[i])) {
                u.network = account->first;
                u.address = account->second;
            }
            stored.unreadable.append(std::move(u));
            continue;
        }
        if (damaged) {
            p->storedText = texts[i];
            ++stored.damaged;
        }
        stored.payments.append(std::move(*p));
    }
    return stored;
}

// Empty text means that the payment can be stored. The tests run from the narrow to the general so
// that the reason logged is the exact one: empty bytes would fail the hex test as well.
QString unstorableReason(const PendingPayment &payment, const QList<PendingPayment> &held,
                         const QList<UnreadablePayment> &unreadable)
{
    if (payment.signedBytes.isEmpty())
        return QStringLiteral("it has no signed bytes");
    if (payment.signedBytes.size() > kMaxSignedHex)
        return QStringLiteral("its signed bytes are larger than the largest standard transaction");
    if (!isSignedBytes(payment.signedBytes))
        return QStringLiteral("its signed bytes are not hex");
    // Builds the list as put would leave it and measures its real encoding. The earlier copy of
    // the same payment is taken out first, so storing one again does not count it twice.
    QList<PendingPayment> after = held;
    after.removeIf([&](const PendingPayment &p) {
        return p.isFrom(payment.network, payment.address) && p.hash == payment.hash;
    });
    after.append(payment);
    if (after.size() + unreadable.size() > kMaxPayments || encodePendingPayments(after, unreadable).size() > kMaxStoredText)
        return QStringLiteral("the stored payments would pass their bound");
    return {};
}

// One worker's wait in holdFromWorker: the empty text once stored, else why not. The promise is
// settled once, on the UI thread; dropped unsettled (its event discarded), the worker reads a
// broken promise as the application closing.
struct PendingPayments::Handoff
{
    std::promise<QString> promise;
    bool settled = false;
    void settle(const QString &refusal)
    {
        // shutDown and holdFor can both come to settle one handoff. A second set_value would
        // throw, so the first answer stands and later ones do nothing.
        if (settled)
            return;
        settled = true;
        promise.set_value(refusal);
    }
};

PendingPayments::PendingPayments(CVAppState *state) : QObject(state), m_state(state)
{
    // Workers blocked in holdFromWorker are answered when the application quits, because a write
    // still on its way may not be resumed once the event loop has ended. The destructor calls
    // shutDown again, which then finds nobody waiting.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PendingPayments::shutDown);
}

PendingPayments::~PendingPayments()
{
    shutDown();
}

// There is one object for each state, found as its direct child and made on first use. The state
// is its parent and deletes it. As a child has to be made on its parent's thread, call this there;
// a fresh one holds nothing until load has run.
PendingPayments &PendingPayments::of(CVAppState &state)
{
    if (auto *own = state.findChild<PendingPayments *>(QString(), Qt::FindDirectChildrenOnly))
        return *own;
    return *new PendingPayments(&state);
}

bool PendingPayments::holds(Chains network, const QString &address, const QString &hash) const
{
    return find(network, address, hash) != nullptr;
}

// The pointer leads into m_list, so it is good only until the list next changes; do not keep it
// across a co_await.
const PendingPayment *PendingPayments::find(Chains network, const QString &address, const QString &hash) const
{
    for (const auto &p : m_list)
        if (p.isFrom(network, address) && p.hash == hash)
            return &p;
    return nullptr;
}

void PendingPayments::put(PendingPayment payment)
{
    const auto same = [&payment](const PendingPayment &p) {
        return p.isFrom(payment.network, payment.address) && p.hash == payment.hash;
    };
    const auto it = std::find_if(m_list.begin(), m_list.end(), same);
    if (it != m_list.end())
        *it = std::move(payment);
    else
        m_list.append(std::move(payment));
}

// Unlike hold, this neither checks the bounds nor waits for the write, so its return does not say
// that the record is stored. A payment about to be posted has to go through hold.
void PendingPayments::remember(PendingPayment payment)
{
    put(std::move(payment));
    persist();
}

// Finishing without an exception means the write ended without an error; only then may the caller
// post. Each refusal before that is thrown as a SecureStoreError and leaves the lists as they
// were.
QCoro::Task<> PendingPayments::hold(PendingPayment payment)
{
    auto *store = m_state->secureStorage();
    if (!store)
        throw pelko::platform::SecureStoreError(storeKey + QStringLiteral(" changed before the secure store was opened"));
    // Stored beside what did not read, it could take a payment's place unknown: not posted.
    if (unreadableHolds(payment.network, payment.address)) {
        qWarning().noquote() << QStringLiteral("Payment %1 is from an account a stored record that does not read may "
                                               "hold; not posted")
                                    .arg(payment.hash);
        throw pelko::platform::SecureStoreError(storeKey + QStringLiteral(" holds a record that does not read"));
    }
    // A payment held without its bytes could never be posted again: it is not posted at all.
    if (const QString reason = unstorableReason(payment, m_list, m_unreadable); !reason.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Payment %1 cannot be stored: %2; not posted").arg(payment.hash, reason);
        throw pelko::platform::SecureStoreError(storeKey + QStringLiteral(" cannot hold the payment"));
    }
    // Copied out because the payment is moved into the list below, while a failed write still has
    // to name it to take it back.
    const Chains network = payment.network;
    const QString address = payment.address;
    const QString hash = payment.hash;
    // Goes into memory before the write, so that the encoded text contains it and any other write
    // started while this one is under way carries it too.
    put(std::move(payment));
    // The object may be destroyed while the write is awaited, so it is looked at through this
    // pointer before it is touched again.
    QPointer<PendingPayments> self(this);
    std::exception_ptr failed;
    try {
        co_await SecureStoreExtensions::setString(store, storeKey, encodePendingPayments(m_list, m_unreadable));
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // Never posted: nothing of it may be held, in memory or in the store.
    if (self)
        self->forget(network, address, {hash});
    // Passed on after the payment is taken back, so the caller learns of the failure once nothing
    // of it is held.
    std::rethrow_exception(failed);
}

// Called on a worker, which sleeps here until the record is stored or refused. Empty text means
// stored; any other is the reason not to post.
QString PendingPayments::holdFromWorker(PendingPayment payment)
{
    // Blocking the thread that does the storing would wait for good.
    if (QThread::currentThread() == thread()) {
        qWarning().noquote() << "A payment's record was handed over on the thread that stores it; not posted";
        return notStoredText;
    }
    auto handoff = std::make_shared<Handoff>();
    // The future has to be taken now: the next step moves the handoff into the queued event, and
    // this function has no access to it afterwards.
    std::future<QString> answer = handoff->promise.get_future();
    // Run on this object's thread while it lives. The worker keeps no share of the handoff, so an
    // event that is never delivered breaks the promise rather than leaving the worker waiting.
    QMetaObject::invokeMethod(
        this,
        [this, handoff = std::move(handoff), payment = std::move(payment)]() {
            corvane::async::runDetached(holdFor(QPointer<PendingPayments>(this), handoff, payment),
                                        corvane::async::logErrorSink(QStringLiteral("Could not save %1: ").arg(storeKey)));
        },
        Qt::QueuedConnection);
    try {
        return answer.get();
    } catch (const std::future_error &) {
        return closingText;
    }
}

QCoro::Task<> PendingPayments::holdFor(QPointer<PendingPayments> self, std::shared_ptr<Handoff> handoff,
                                       PendingPayment payment)
{
    // shutDown answers those waiting when it runs. A request that is delivered later would not be
    // among them, so it is answered here.
    if (!self || self->m_shutDown) {
        handoff->settle(closingText);
        co_return;
    }
    // Listed before the wait begins, so that shutDown can answer the worker while the write is
    // still on its way.
    self->m_waiting.append(handoff);
    const Chains network = payment.network;
    const QString address = payment.address;
    const QString hash = payment.hash;
    QString refusal;
    try {
        co_await self->hold(std::move(payment));
    } catch (const std::exception &e) {
        qWarning().noquote() << "Could not save" << storeKey << "before posting a payment:" << e.what();
        refusal = notStoredText;
    }
    // The destructor has run shutDown by then, and that has settled every handoff in the list,
    // this one included.
    if (!self)
        co_return;
    self->m_waiting.removeOne(handoff);
    // The worker was told not to post while the write was on its way: nothing of it may be held.
    if (refusal.isEmpty() && handoff->settled)
        self->forget(network, address, {hash});
    // Does nothing if shutDown has answered meanwhile; the worker keeps the first answer it was
    // given.
    handoff->settle(refusal);
}

void PendingPayments::shutDown()
{
    // Set before the waiting ones are answered, so a request that starts later is refused at once.
    // Taking the list out whole also leaves a second call with nothing to do.
    m_shutDown = true;
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &handoff : waiting)
        handoff->settle(closingText);
}

void PendingPayments::forget(Chains network, const QString &address, const QStringList &hashes)
{
    const auto removed =
        m_list.removeIf([&](const PendingPayment &p) { return p.isFrom(network, address) && hashes.contains(p.hash); });
    // Hashes that are not held are passed over, and when none matches there is no write.
    if (removed > 0)
        persist();
}

// Gives back the payments actually moved, so a hash already gone from the held list is not told
// again. With nothing to move, neither list is written.
QList<PendingPayment> PendingPayments::moveToNotSent(Chains network, const QString &address, const QStringList &hashes,
                                                     bool unproven, bool failed)
{
    QList<PendingPayment> moved;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto &p : std::as_const(m_list)) {
        if (!p.isFrom(network, address) || !hashes.contains(p.hash))
            continue;
        // Only what the history shows of it: nothing it spent is held any more.
        PendingPayment gone;
        gone.chain = p.chain;
        gone.network = p.network;
        gone.address = p.address;
        gone.hash = p.hash;
        gone.amount = p.amount;
        gone.recipient = p.recipient;
        // Entries without a time of their own get the present one, the same for all those moved by
        // this call.
        gone.since = p.since.value_or(now);
        gone.swap = p.swap;
        gone.fee = p.fee;
        gone.unproven = unproven;
        gone.failed = failed && !unproven;
        moved.append(std::move(gone));
    }
    if (moved.isEmpty())
        return moved;
    for (const auto &p : std::as_const(moved)) {
        // An earlier entry of the same payment is dropped first, so it appears once, at the newest
        // end.
        m_notSent.removeIf([&](const PendingPayment &q) { return q.isFrom(p.network, p.address) && q.hash == p.hash; });
        m_notSent.append(p);
    }
    // New entries join at the end, so cutting from the front drops those added longest ago: with
    // two too many, the first two go.
    if (m_notSent.size() > kMaxNotSent)
        m_notSent.remove(0, m_notSent.size() - kMaxNotSent);
    // The write of this list is started before forget starts that of the held one, so the payment
    // is handed to the store in its new place before it is taken from the old.
    persistNotSent();
    forget(network, address, hashes);
    return moved;
}

void PendingPayments::dropWords(Chains network, const QString &address, const QString &hash)
{
    for (auto &p : m_list) {
        // The payment itself stays held with its bytes, counters and outputs; what goes is the
        // text that describes it and its swap terms. If there is nothing to clear, no write is
        // started.
        if (p.isFrom(network, address) && p.hash == hash
            && (!p.amount.isEmpty() || !p.recipient.isEmpty() || p.swap || !p.fee.isEmpty())) {
            p.amount.clear();
            p.recipient.clear();
            p.swap.reset();
            p.fee.clear();
            persist();
        }
    }
}

QList<PendingPayment> PendingPayments::markNotResent(Chains network, const QString &address,
                                                     const QHash<QString, NotResent> &why)
{
    QList<PendingPayment> marked;
    for (auto &p : m_list) {
        const auto reason = why.constFind(p.hash);
        // The first reason found stays. Payments already marked are not returned either, so a
        // caller that tells the user about the returned ones does so once for each.
        if (reason == why.cend() || *reason == NotResent::none || !p.isFrom(network, address)
            || p.notResent != NotResent::none)
            continue;
        p.notResent = *reason;
        marked.append(p);
    }
    if (!marked.isEmpty())
        persist();
    return marked;
}

void PendingPayments::setSignedAtHeights(Chains network, const QString &address, const QHash<QString, QString> &heights)
{
    bool changed = false;
    for (auto &p : m_list) {
        const auto height = heights.constFind(p.hash);
        // A height once known is not replaced: the payment's age is counted from it, and a later
        // head would make it look younger at each check.
        if (p.signedAtHeight || height == heights.cend() || !p.isFrom(network, address))
            continue;
        p.signedAtHeight = *height;
        changed = true;
    }
    if (changed)
        persist();
}

void PendingPayments::setProofProgress(Chains network, const QString &address, const QHash<QString, QString> &progress)
{
    bool changed = false;
    for (auto &p : m_list) {
        const auto read = progress.constFind(p.hash);
        // Unlike the height, the cursor is replaced whenever it moves. An equal one is skipped,
        // which spares a write of the whole list.
        if (read == progress.cend() || !p.isFrom(network, address) || p.proofProgress == *read)
            continue;
        p.proofProgress = *read;
        changed = true;
    }
    if (changed)
        persist();
}

namespace {

QString accountKey(Chains network, const QString &address)
{
    // Has to agree with sameSendingAddress: the space around it is cut and an EVM address lowered,
    // so an account noted under one spelling is found under another. Other addresses keep their
    // case.
    const QString a = address.trimmed();
    return enumName(network) + QLatin1Char('/') + (isEvmAddress(a) ? a.toLower() : a);
}

} // namespace

void PendingPayments::setStuck(Chains network, const QString &address, const QString &hash, bool canCancel)
{
    // An empty hash clears the account's note. There is one for each account, the latest replacing
    // the one before, and it lives in memory alone, so the next run starts without it.
    if (hash.isEmpty())
        m_stuck.remove(accountKey(network, address));
    else
        m_stuck.insert(accountKey(network, address), Stuck{hash, canCancel});
}

std::optional<PendingPayments::Stuck> PendingPayments::stuck(Chains network, const QString &address) const
{
    const auto it = m_stuck.constFind(accountKey(network, address));
    // A note may outlast its payment, since forget does not touch m_stuck. Asking whether the
    // payment is still held keeps such a note from being shown.
    if (it == m_stuck.cend() || !holds(network, address, it->hash))
        return std::nullopt;
    return *it;
}

bool PendingPayments::letGo(Chains network, const QString &address, const QString &hash)
{
    // The payment may have settled between the user's being asked and the answer; false tells the
    // caller that there was nothing left to let go.
    if (!holds(network, address, hash))
        return false;
    qWarning().noquote() << QStringLiteral("Held payment %1 from %2 let go by the user: its outcome was not proven; it "
                                           "may already have been paid, or may still arrive")
                                .arg(hash, address);
    forget(network, address, {hash});
    return true;
}

bool PendingPayments::unreadableHolds(Chains network, const QString &address) const
{
    // With the whole list unread there is no telling whose payments it held, so every account is
    // answered yes; otherwise each record that does not read is asked.
    return m_unreadableList || std::any_of(m_unreadable.begin(), m_unreadable.end(),
                                           [&](const UnreadablePayment &u) { return u.holds(network, address); });
}

void PendingPayments::letGoUnreadable()
{
    if (!hasUnreadable())
        return;
    qWarning().noquote() << QStringLiteral("Stored held payments that do not read let go by the user (%1): whatever "
                                           "they were may already have been paid, or may still arrive")
                                .arg(m_unreadableList ? QStringLiteral("the whole list") : QString::number(m_unreadable.size()));
    // Has to be cleared before persist, which refuses to write while it is set. The write then
    // replaces the stored text with the payments that do read.
    m_unreadableList.reset();
    m_unreadable.clear();
    persist();
}

bool PendingPayments::firstRepostOf(const QString &hash)
{
    // Asking also marks the hash, so the first call for one answers true and later ones false. The
    // set is not stored, so a new run may tell it again.
    if (m_repostsTold.contains(hash))
        return false;
    m_repostsTold.insert(hash);
    return true;
}

void PendingPayments::beginStartListing()
{
    // A listing still open is kept, so those already waiting for it are not left with one that
    // nobody ends. A finished one is replaced, and later callers wait for the new listing.
    if (!m_startListing || m_startListing->isDone())
        m_startListing.emplace();
}

void PendingPayments::endStartListing()
{
    if (m_startListing)
        m_startListing->setValue(true);
}

QCoro::Task<> PendingPayments::startListingDone() const
{
    // If no listing was begun there is nothing to wait for, and callers go on at once.
    if (!m_startListing)
        co_return;
    // Copied into the coroutine, so the wait does not rest on the member, which beginStartListing
    // may replace meanwhile.
    const auto listing = *m_startListing;
    co_await listing;
}

void PendingPayments::persistNotSent()
{
    auto *store = m_state->secureStorage();
    if (!store) {
        qWarning().noquote() << notSentKey << "changed before the secure store was opened; not saved";
        return;
    }
    // The list is encoded at the call, so the write holds it as it stands now, whatever changes
    // before the write ends. A failure is logged and not passed to the caller.
    corvane::async::runDetached(SecureStoreExtensions::setString(store, notSentKey, encodePendingPayments(m_notSent)),
                                corvane::async::logErrorSink(QStringLiteral("Could not save %1: ").arg(notSentKey)));
}

void PendingPayments::persist()
{
    auto *store = m_state->secureStorage();
    // The change stays in memory and reaches the store with the next write that finds it open.
    if (!store) {
        qWarning().noquote() << storeKey << "changed before the secure store was opened; not saved";
        return;
    }
    // A write would put the few payments in memory in place of a text that may hold more. hold
    // needs no such test of its own: unreadableHolds refuses every account in this state.
    if (m_unreadableList) {
        qWarning().noquote() << storeKey << "does not read and is never written over; not saved";
        return;
    }
    // Not awaited: memory holds the payments whatever becomes of the write.
    corvane::async::runDetached(SecureStoreExtensions::setString(store, storeKey, encodePendingPayments(m_list, m_unreadable)),
                                corvane::async::logErrorSink(QStringLiteral("Could not save %1: ").arg(storeKey)));
}

QCoro::Task<> PendingPayments::load()
{
    QPointer<PendingPayments> self(this);
    auto *store = m_state->secureStorage();
    const auto text = co_await SecureStoreExtensions::getString(store, storeKey);
    const auto notSentText = co_await SecureStoreExtensions::getString(store, notSentKey);
    if (!self)
        co_return;
    // No stored text is an empty list, not a damaged one. So `held` is none only where there was a
    // text, which is why that text can be kept below without another test.
    const auto held = text ? decodeStoredPayments(*text) : std::optional<StoredPayments>(StoredPayments{});
    const auto notSent = notSentText ? decodeStoredPayments(*notSentText) : std::optional<StoredPayments>(StoredPayments{});
    if (!held || !notSent || held->damaged > 0 || !held->unreadable.isEmpty() || notSent->damaged > 0
        || !notSent->unreadable.isEmpty())
        qDebug().noquote() << CVAppState::decodeFailureLine;
    // What was in memory is replaced, not merged, so the load has to finish before payments are
    // added. From here to the signal nothing is awaited, so no other code on this thread sees the
    // lists half filled.
    m_list.clear();
    m_unreadable.clear();
    m_unreadableList.reset();
    if (held) {
        m_list = held->payments;
        m_unreadable = held->unreadable;
    } else {
        // Nothing of it reads: kept as it is, never written over, and every account is held.
        m_unreadableList = *text;
        qWarning().noquote() << "The stored held payments do not read; they are kept as stored and every account is held";
    }
    if (!m_unreadable.isEmpty())
        qWarning().noquote() << QStringLiteral("%1 stored held payment(s) do not read; they are kept as stored and their "
                                               "accounts are held")
                                    .arg(m_unreadable.size());
    if (notSent)
        m_notSent = notSent->payments.mid(std::max<qsizetype>(0, notSent->payments.size() - kMaxNotSent));
    // Set before the signal, so that whoever handles it already finds the payments loaded.
    m_loaded = true;
    emit loaded();
}
