/*
 * Packs record pointers into QVariant for QML and unpacks them again. A null pointer becomes an
 * empty QVariant, and a QVariant that cannot convert to the requested type comes back as null, so
 * null survives the round trip and a caller has one failure value to test.
 */
#pragma once
// Records travel through QML as opaque handles: a view receives one and hands it back to C++
// (its model, AssetImg), never reading fields itself.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/transaction_struct.h"

#include <QMetaType>
#include <QVariant>

Q_DECLARE_METATYPE(ChainDataStructPtr)
Q_DECLARE_METATYPE(AccountStructPtr)
Q_DECLARE_METATYPE(TransactionStructPtr)
Q_DECLARE_METATYPE(ContactStructPtr)
Q_DECLARE_METATYPE(QList<ContactStructPtr>)

namespace cvhandle {
// The result is the wrapped pointer itself, not a copy of the record: a change made through it is
// seen by the other holders.
inline ChainDataStructPtr chain(const QVariant &v)
{
    return v.canConvert<ChainDataStructPtr>() ? v.value<ChainDataStructPtr>() : nullptr;
}
inline AccountStructPtr account(const QVariant &v)
{
    return v.canConvert<AccountStructPtr>() ? v.value<AccountStructPtr>() : nullptr;
}
inline TransactionStructPtr transaction(const QVariant &v)
{
    return v.canConvert<TransactionStructPtr>() ? v.value<TransactionStructPtr>() : nullptr;
}
inline ContactStructPtr contact(const QVariant &v)
{
    return v.canConvert<ContactStructPtr>() ? v.value<ContactStructPtr>() : nullptr;
}
// A null pointer wrapped as it is would still make a valid QVariant; the empty one reaches QML as
// undefined.
inline QVariant wrap(const ContactStructPtr &p) { return p ? QVariant::fromValue(p) : QVariant(); }
inline QVariant wrap(const TransactionStructPtr &p) { return p ? QVariant::fromValue(p) : QVariant(); }
inline QVariant wrap(const ChainDataStructPtr &p) { return p ? QVariant::fromValue(p) : QVariant(); }
inline QVariant wrap(const AccountStructPtr &p) { return p ? QVariant::fromValue(p) : QVariant(); }
} // namespace cvhandle
