/*
 * Prints a place for diagnostics and hashes it by position, which agrees with operator== because
 * equal places have equal positions.
 */
#include "corvane/values/place.h"

QString CVPlace::toString() const
{
    const QString indent = QStringLiteral("\n        ");
    QString out = QStringLiteral("CVPlace(");
    // Sets the output order. Texts go in unescaped, so line breaks inside them show.
    const std::pair<const char *, QString> fields[] = {
        {"latLng", latLng.toString()}, {"name", name},       {"address", address}, {"city", city},
        {"state", state},              {"country", country}, {"zipCode", zipCode},
    };
    for (const auto &[key, value] : fields)
        out += indent + QLatin1String(key) + QStringLiteral(": ") + value + u',';
    out += QStringLiteral("\n      )");
    return out;
}

size_t qHash(const CVPlace &value, size_t seed) noexcept
{
    return qHash(value.latLng, seed);
}
