#pragma once
// Address texts compared as their chains compare them.

#include <QString>

// An address text in the form two spellings of one address share: EVM hex and Bech32 (Bech32m)
// in lower case, since their letters' case carries no meaning (an EIP-55 checksum, or one case
// throughout); any other text (Base58, unknown forms) exactly as written.
QString comparableAddress(const QString &text);
