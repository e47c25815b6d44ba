/*
 * Gives one contact address its stored form, its reader and its equality. The fields inCopy and
 * syncId are marks with their own handling: the reader sets an ill-typed one aside instead of
 * failing the whole record, and serialize hands it on to be written back. Comparison and hashing
 * leave both marks out.
 */
#include "backend/schema/structs/contact_address_struct.h"

#include "backend/schema/util/schema_util.h"

template <class V>
void ContactAddressStruct::visitFields(V &v)
{
    v("chain", &ContactAddressStruct::m_chain);
    v("address", &ContactAddressStruct::m_address);
    v("deleted", &ContactAddressStruct::m_deleted);
    v("inCopy", &ContactAddressStruct::m_inCopy, true);
    v("syncId", &ContactAddressStruct::m_syncId);
}

StoredMap ContactAddressStruct::toSerializableMap() const
{
    return cvstruct::storedMap(*this);
}

MapForm ContactAddressStruct::toMap() const
{
    return cvstruct::mapForm(*this);
}

QString ContactAddressStruct::serialize() const
{
    // m_kept is not in the field table, so it has to be passed here; toSerializableMap and toMap
    // hand over the record alone.
    return cvstruct::serializeKeeping(*this, m_kept);
}

ContactAddressStructPtr ContactAddressStruct::fromSerializableMap(const QJsonObject &map)
{
    QJsonObject readable = map;
    QHash<QString, QJsonValue> kept;
    const QJsonValue inCopy = map.value(QLatin1String("inCopy")), syncId = map.value(QLatin1String("syncId"));
    // Of the values present, just the strings "true" and "false" pass. A JSON boolean true is set
    // aside as well, and inCopy() then answers false.
    if (!inCopy.isUndefined() && !inCopy.isNull()
        && !(inCopy.isString() && (inCopy.toString() == u"true" || inCopy.toString() == u"false"))) {
        readable.remove(QLatin1String("inCopy"));
        kept.insert(QStringLiteral("inCopy"), inCopy);
    }
    if (!syncId.isUndefined() && !syncId.isNull() && !syncId.isString()) {
        readable.remove(QLatin1String("syncId"));
        kept.insert(QStringLiteral("syncId"), syncId);
    }
    // Runs on the stripped copy, so a bad mark can't make it throw; a wrong type in another field
    // still does.
    ContactAddressStructPtr out = cvstruct::read<ContactAddressStruct>(readable);
    // Without this the removed mark would be unset, and inCopy() would answer true.
    if (kept.contains(QStringLiteral("inCopy")))
        out->m_inCopy = false;
    out->m_kept = std::move(kept);
    return out;
}

// Two records are one address when chain, text and deletion agree: where the device got it from
// is its own bookkeeping.
bool ContactAddressStruct::operator==(const ContactAddressStruct &other) const
{
    // Resetting the marks on copies makes them equal on both sides and leaves the compared records
    // untouched.
    ContactAddressStruct a(*this), b(other);
    a.m_inCopy.reset();
    b.m_inCopy.reset();
    a.m_syncId.reset();
    b.m_syncId.reset();
    return cvstruct::equal(a, b);
}

size_t ContactAddressStruct::hashCode() const
{
    // Must drop the same fields as operator==, or equal addresses could hash differently.
    ContactAddressStruct a(*this);
    a.m_inCopy.reset();
    a.m_syncId.reset();
    return cvstruct::hash(a);
}
