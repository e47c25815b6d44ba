#pragma once
// The standard number text: how a double is written wherever no number format applies
// (stored records, route parameters, payment codes) and how such text is read back.

#include <QString>

#include <cstddef>
#include <optional>

namespace cv {

// Shortest digits that read back to the same double; ".0" after a whole number; exponent form
// below 1e-6 and from 1e21 ("1e-7", "1e+21"); "NaN", "Infinity", "-Infinity"; "-0.0" kept.
QString standardNumberText(double value);

// Reads a decimal number with optional sign and exponent, or "NaN" / "Infinity" (signed).
// Surrounding white space is ignored. Anything else gives no value.
std::optional<double> parseNumberText(const QString &text);

// Reads a whole decimal number (optional sign) that fits 64 bits; anything else gives no value.
std::optional<qint64> parseIntegerText(const QString &text);

// Hash of a double consistent with numeric equality: 0.0 and -0.0 hash alike.
size_t hashDouble(double value, size_t seed = 0) noexcept;

// Order-dependent combination of hash values.
inline size_t hashCombine(size_t seed, size_t value) noexcept
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace cv
