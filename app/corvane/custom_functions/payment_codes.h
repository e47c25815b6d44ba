#pragma once
// Payment codes ("<prefix>:<address>?amount=<n>&memo=<m>"), the payment-request share text,
// swap memos and the short display form of addresses.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/memo_digest_struct.h"
#include "backend/schema/structs/qr_struct.h"
#include "corvane/custom_functions/helper_error.h"

#include <QList>
#include <QString>

#include <optional>

// The payment code the receive screens show: prefix, ":", address, then "?amount=…&memo=…"
// when an amount is set or the memo is not empty. The amount (decimal text) is written in the
// standard number form from its own digits. Nothing is escaped.
QString encodePaymentCode(const QString &prefix, const QString &address, const std::optional<QString> &amount,
                          const QString &memo);
// Reads a scanned text: shorter than 5 gives an empty code, no ":" a bare address, an unknown
// prefix an empty code. Never throws.
QrStruct decodeQr(const QString &text, const QList<ChainDataStructPtr> &chains);
ChainDataStructPtr getSupportedChainfromShareId(const QString &prefix, const QList<ChainDataStructPtr> &chains);
// The address alone without an amount; else "Send: <amount> <abbr>\nTo my address: \n<address> "
// plus "With this memo: <memo>" when a memo is given. The amount (decimal text) is written in the
// standard number form from its own digits, as the payment code carries it.
QString getRequestShareString(const std::optional<QString> &amount, const std::optional<QString> &memo,
                              const AccountStructPtr &account, const QString &abbreviation);
// Splits a THORChain/Maya swap memo; throws HelperError for fewer than three parts.
MemoDigestStruct memoToDigest(const QString &memo);
// The application asset of a swap asset name; Cacao for names it does not know.
Chains swapAssetToChainId(const QString &asset);
// "abcdefg...xyz" for texts of 11 or more UTF-16 units; shorter texts unchanged.
QString shortFormatAddress(const QString &address);
