#pragma once
// Block-explorer links of the history rows and the send result.

#include <QString>

// The explorer address of a transaction: the chain's prefix followed by the hash, percent-encoded
// so that it stays one path segment ("/", "?" and "#" cannot reach another page). Empty, so that
// nothing is opened, when the prefix or the hash is empty or the prefix is no http(s) address.
QString explorerUrl(const QString &prefix, const QString &hash);
