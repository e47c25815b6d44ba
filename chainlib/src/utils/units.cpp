#include <chainlib/errors.h>
#include <chainlib/units.h>

#include <algorithm>

namespace chainlib {

namespace {

// Digits and exponent are bounded so hostile text cannot make huge numbers.
constexpr std::size_t kMaxDigits = 400;
constexpr long kMaxExponent = 400;

struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros removed; may be empty
    long exponent = 0;   // value = digits × 10^exponent
};

Decimal parseDecimal(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    bool any = false, dot = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            d.digits += c;
            any = true;
            if (dot) --d.exponent;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (!any) throw ChainError("Invalid amount");
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) expNeg = text[i++] == '-';
        long e = 0;
        bool expDigits = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            e = e * 10 + (text[i] - '0');
            expDigits = true;
            if (e > kMaxExponent * 4) throw ChainError("Invalid amount");
        }
        if (!expDigits) throw ChainError("Invalid amount");
        d.exponent += expNeg ? -e : e;
    }
    if (i != text.size()) throw ChainError("Invalid amount");
    if (d.digits.size() > kMaxDigits) throw ChainError("Invalid amount");
    return d;
}

// Boost reads a leading 0 as octal: hand it digits without leading zeros.
BigInt digitsToInt(std::string_view digits) {
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    return BigInt(std::string(digits.substr(first)));
}

BigInt pow10(long n) {
    BigInt r = 1;
    for (long i = 0; i < n; ++i) r *= 10;
    return r;
}

BigInt truncateScaled(const Decimal& d, long shift) {
    long exponent = d.exponent + shift;
    BigInt magnitude;
    if (exponent >= 0) {
        if (exponent > kMaxExponent) throw ChainError("Invalid amount");
        magnitude = digitsToInt(d.digits) * pow10(exponent);
    } else {
        std::size_t drop = static_cast<std::size_t>(-exponent);
        if (drop >= d.digits.size()) return 0;
        magnitude = digitsToInt(std::string_view(d.digits).substr(0, d.digits.size() - drop));
    }
    return d.negative ? BigInt(-magnitude) : magnitude;
}

}  // namespace

BigInt parseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size() || text.size() - i > kMaxDigits) throw ChainError("Invalid integer");
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') throw ChainError("Invalid integer");
    BigInt v = digitsToInt(text.substr(i));
    return negative ? BigInt(-v) : v;
}

BigInt truncateDecimal(std::string_view text) { return truncateScaled(parseDecimal(text), 0); }

BigInt paymentAmount(std::string_view text) {
    const char* refusal = "The amount must be a whole number of base units above zero";
    Decimal d;
    try {
        d = parseDecimal(text);
    } catch (const ChainError&) {
        throw ChainError(refusal);
    }
    // Whole only when every digit below the point is zero.
    if (d.exponent < 0) {
        const std::size_t fraction = static_cast<std::size_t>(-d.exponent);
        const std::size_t from = d.digits.size() > fraction ? d.digits.size() - fraction : 0;
        if (d.digits.find_first_not_of('0', from) != std::string::npos) throw ChainError(refusal);
    }
    BigInt value;
    try {
        value = truncateScaled(d, 0);
    } catch (const ChainError&) {
        throw ChainError(refusal);
    }
    if (value <= 0) throw ChainError(refusal);
    return value;
}

BigInt toBaseUnits(std::string_view amount, unsigned decimals) {
    if (decimals > 100) throw ChainError("Invalid decimals");
    return truncateScaled(parseDecimal(amount), static_cast<long>(decimals));
}

std::string fromBaseUnits(const BigInt& baseUnits, unsigned decimals) {
    bool negative = baseUnits < 0;
    std::string digits = (negative ? BigInt(-baseUnits) : baseUnits).str();
    if (decimals) {
        if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
        digits.insert(digits.size() - decimals, ".");
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return negative ? "-" + digits : digits;
}

std::string toDecimalString(const BigInt& value) { return value.str(); }

Uint256 toUint256(const BigInt& value) {
    if (value < 0 || boost::multiprecision::msb(value == 0 ? BigInt(1) : value) >= 256)
        throw ChainError("Value out of range for uint256");
    return Uint256(value);
}

BigInt parseHexQuantity(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 256) throw ChainError("Invalid hex quantity");
    BigInt v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else throw ChainError("Invalid hex quantity");
        v = v * 16 + d;
    }
    return v;
}

std::string toHexQuantity(const BigInt& value) {
    if (value < 0) throw ChainError("Negative quantity");
    if (value == 0) return "0x0";
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    BigInt v = value;
    while (v > 0) {
        out += digits[static_cast<int>(v & 15)];
        v >>= 4;
    }
    std::reverse(out.begin(), out.end());
    return "0x" + out;
}

Bytes toBigEndian(const BigInt& value, std::size_t width) {
    if (value < 0) throw ChainError("Negative value");
    Bytes out;
    BigInt v = value;
    while (v > 0) {
        out.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v & 0xff)));
        v >>= 8;
    }
    if (width) {
        if (out.size() > width) throw ChainError("Value too large for width");
        out.resize(width, 0);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

BigInt fromBigEndian(ByteView bytes) {
    BigInt v = 0;
    for (auto b : bytes) v = (v << 8) | b;
    return v;
}

}  // namespace chainlib
