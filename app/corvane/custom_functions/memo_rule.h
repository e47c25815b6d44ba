#pragma once
// The one memo rule of the send and receive screens: at most 64 characters. A longer memo is
// refused with a warning, never cut: a shortened exchange memo can lose the funds it routes.

#include <QString>

namespace memorule {

constexpr int kMaxLength = 64;

inline bool tooLong(const QString &memo)
{
    return memo.size() > kMaxLength;
}

inline QString tooLongWarning()
{
    return QStringLiteral("The memo can't be longer than %1 characters").arg(kMaxLength);
}

// The warning for this memo; "" when it is allowed.
inline QString warning(const QString &memo)
{
    return tooLong(memo) ? tooLongWarning() : QString();
}

} // namespace memorule
