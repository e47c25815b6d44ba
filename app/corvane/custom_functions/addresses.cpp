/*
 * Brings an address into a form that can be compared as plain text. Forms in which case carries no
 * meaning, 0x with forty hex digits and Bech32 or Bech32m with a valid checksum, are lowered.
 * Other text is returned unchanged, since in encodings such as Base58 case is part of the value.
 */
#include "corvane/custom_functions/addresses.h"

#include <QRegularExpression>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// BIP-173's checksum over the expanded prefix and the data; 1 for Bech32, 0x2bc830a3 for Bech32m.
std::uint32_t bech32Polymod(const std::vector<std::uint8_t> &values)
{
    static constexpr std::array<std::uint32_t, 5> generator{0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    std::uint32_t checksum = 1;
    for (const std::uint8_t value : values) {
        // The checksum is 30 bits wide: the top five are taken out to select generators, and the
        // other 25 move up to make room for the next 5-bit value.
        const std::uint32_t top = checksum >> 25;
        checksum = ((checksum & 0x1ffffff) << 5) ^ value;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1)
                checksum ^= generator[size_t(i)];
    }
    return checksum;
}

// A Bech32 or Bech32m text with a valid checksum, in one case throughout.
bool isBech32(const QString &text)
{
    static const QString charset = QStringLiteral("qpzry9x8gf2tvdw0s3jn54khce6mua7l");
    if (text.size() < 8 || text.size() > 1023 || (text != text.toLower() && text != text.toUpper()))
        return false;
    const QString lower = text.toLower();
    // The data alphabet has no "1", so the last one is the separator and earlier ones belong to
    // the prefix.
    const qsizetype separator = lower.lastIndexOf(QLatin1Char('1'));
    // The prefix needs one character and the checksum six: with the separator at 1, the shortest
    // text has 1 + 7 = 8 characters.
    if (separator < 1 || separator + 7 > lower.size())
        return false;
    // The prefix goes in as its high bits, a zero, then its low five bits: "bc" (98, 99) becomes 3
    // 3 0 2 3.
    std::vector<std::uint8_t> values;
    for (qsizetype i = 0; i < separator; ++i) {
        const char16_t c = lower.at(i).unicode();
        if (c < 33 || c > 126)
            return false;
        values.push_back(std::uint8_t(c >> 5));
    }
    values.push_back(0);
    for (qsizetype i = 0; i < separator; ++i)
        values.push_back(std::uint8_t(lower.at(i).unicode() & 31));
    for (qsizetype i = separator + 1; i < lower.size(); ++i) {
        const qsizetype digit = charset.indexOf(lower.at(i));
        if (digit < 0)
            return false;
        values.push_back(std::uint8_t(digit));
    }
    const std::uint32_t checksum = bech32Polymod(values);
    return checksum == 1 || checksum == 0x2bc830a3;
}

} // namespace

QString comparableAddress(const QString &text)
{
    static const QRegularExpression evmHex(QStringLiteral("^0[xX][0-9a-fA-F]{40}$"));
    if (evmHex.match(text).hasMatch() || isBech32(text))
        return text.toLower();
    return text;
}
