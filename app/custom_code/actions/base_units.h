#pragma once
// Token units of an amount the chain library gives in base units, converted exactly from its
// digits (no binary floating point before the final rounding to a double).

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <chainlib/units.h>

#include <QList>
#include <QString>

namespace pelko::services {

// baseUnits / factor. A power-of-ten factor divides the exact decimal digits, so the result is the
// double nearest the true amount. Throws HelperError for a factor that is not a positive number
// and for a result no double can hold.
double tokenAmount(const chainlib::BigInt &baseUnits, double factor);
// With the factor of the chain's first record; HelperError("Unknown chain") when it has none.
double tokenAmount(const chainlib::BigInt &baseUnits, Chains chain, const QList<ChainDataStructPtr> &chains);

// A balance as the chain library answers it: a whole, non-negative number of at most 100 digits,
// written as digits or in the standard number text ("1999999999.0", "0.0", "1e+21"). Throws
// HelperError for any other text: a sign, a fraction that is not zero, an exponent form that is
// no whole number.
chainlib::BigInt parseBaseUnits(const QString &text);

} // namespace pelko::services
