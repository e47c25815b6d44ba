/*
 * Converts between numbers and their locale-independent text, and hashes doubles. Writing takes
 * the shortest digits from to_chars and lays them out anew; reading checks the syntax itself
 * before from_chars converts, and reports bad text as an empty optional rather than an exception.
 */
#include "corvane/values/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace cv {

QString standardNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits come from to_chars; the layout follows the JavaScript
    // number-to-text rules with a ".0" after whole numbers.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto ePos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::stoi(sci.substr(ePos + 1));
    const int k = int(digits.size());
    // n is where the decimal point falls, counted from the first digit, and k is the number of
    // digits. 1234.5 gives digits 12345, exponent 3, n = 4 and k = 5, so the point goes after the
    // fourth digit. 100 gives digit 1 and n = 3, so two zeros and ".0" follow. 0.00012 gives n =
    // -3, hence "0.", three zeros and 12.
    const int n = exponent + 1;

    std::string out = std::signbit(value) ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits + std::string(size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1)
            out += "." + digits.substr(1);
        out += (n - 1 < 0) ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.c_str());
}

std::optional<double> parseNumberText(const QString &text)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || t.size() > 1000 || text.trimmed().size() != t.size())
        return std::nullopt;
    const char *p = t.constData();
    const char *end = p + t.size();
    bool negative = false;
    // from_chars accepts no plus sign, so the sign is taken off here and applied again at the end.
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const std::string rest(p, end);
    if (rest == "NaN")
        return std::nan("");
    if (rest == "Infinity")
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.'))
        return std::nullopt;
    // Only plain decimal syntax: digits, one point, one exponent.
    for (const char *q = p; q < end; ++q) {
        const char c = *q;
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return std::nullopt;
    }
    double v = 0;
    const auto res = std::from_chars(p, end, v, std::chars_format::general);
    // The end check refuses text that is only partly a number, such as "1.2.3" or "1e". It comes
    // before the range check because an out-of-range number is still consumed whole.
    if (res.ec == std::errc::invalid_argument || res.ptr != end)
        return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars refuses overflow and underflow; the usual reading gives infinity or zero.
        v = std::strtod(std::string(p, end).c_str(), nullptr);
    }
    return negative ? -v : v;
}

std::optional<qint64> parseIntegerText(const QString &text)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || text.trimmed().size() != t.size())
        return std::nullopt;
    const char *p = t.constData();
    const char *end = p + t.size();
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    if (p == end)
        return std::nullopt;
    for (const char *q = p; q < end; ++q)
        if (!std::isdigit(static_cast<unsigned char>(*q)))
            return std::nullopt;
    // Only a minus is put back, as from_chars refuses a plus. Converting with the sign attached
    // lets -9223372036854775808 through, while the same digits without it give no value.
    std::string digits = negative ? "-" : "";
    digits.append(p, end);
    qint64 v = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

size_t hashDouble(double value, size_t seed) noexcept
{
    if (value == 0)
        value = 0.0; // -0.0 equals 0.0, so it must hash alike
    else if (std::isnan(value))
        value = std::nan("");
    return hashCombine(seed, std::hash<double>{}(value));
}

} // namespace cv
