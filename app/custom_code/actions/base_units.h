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

// A balance as the chain library answers it: a whole, non-negative decimal of at most 100 digits.
// Throws HelperError for any other text.
chainlib::BigInt parseBaseUnits(const QString &text);

} // namespace pelko::services
