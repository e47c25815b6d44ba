#pragma once
// One address of a contact, on one chain.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>

class ContactAddressStruct;
using ContactAddressStructPtr = std::shared_ptr<ContactAddressStruct>;

class ContactAddressStruct final : public BaseStruct
{
public:
    ContactAddressStruct() = default;

    std::optional<Chains> chain() const { return m_chain; }
    ContactAddressStruct &setChain(std::optional<Chains> value)
    {
        m_chain = std::move(value);
        return *this;
    }
    bool hasChain() const { return m_chain.has_value(); }

    QString address() const { return m_address.value_or(QString()); }
    ContactAddressStruct &setAddress(std::optional<QString> value)
    {
        m_address = std::move(value);
        return *this;
    }
    bool hasAddress() const { return m_address.has_value(); }

    bool deleted() const { return m_deleted.value_or(false); }
    ContactAddressStruct &setDeleted(std::optional<bool> value)
    {
        m_deleted = std::move(value);
        return *this;
    }
    bool hasDeleted() const { return m_deleted.has_value(); }

    // The cloud copy has held this address: this device received it from the copy, or an upload
    // that carried it was answered. A deletion in the copy reaches the address only then; one
    // added here and not yet sent stays. Kept on the device only, never sent. Unset (an older
    // version's record) reads as held; loading gives such records a value (readStoredContacts).
    // A stored value that does not read counts as typed here (false), the safer side.
    bool inCopy() const { return m_inCopy.value_or(true); }
    ContactAddressStruct &setInCopy(std::optional<bool> value)
    {
        m_kept.remove(QStringLiteral("inCopy"));
        m_inCopy = std::move(value);
        return *this;
    }
    bool hasInCopy() const { return m_inCopy.has_value(); }

    // The id this address carries in the cloud copy: drawn by the device that first sends it, and
    // kept by every device after. A device that finds its own id in the copy knows its upload
    // landed, even when the answer never came. Unset on records from older versions, and on one
    // whose stored value does not read.
    QString syncId() const { return m_syncId.value_or(QString()); }
    ContactAddressStruct &setSyncId(std::optional<QString> value)
    {
        m_kept.remove(QStringLiteral("syncId"));
        m_syncId = std::move(value);
        return *this;
    }
    bool hasSyncId() const { return m_syncId.has_value(); }

    // The record held inCopy or syncId in a form that does not read, and neither has been set
    // since: its stored text is kept and written back as it was (the wallet's reader reports it).
    bool marksUnreadable() const { return !m_kept.isEmpty(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    // The stored text, with a mark that did not read written back as it was stored.
    QString serialize() const override;
    QString className() const override { return QStringLiteral("ContactAddressStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type, but for inCopy
    // and syncId, which are kept as stored (marksUnreadable).
    static ContactAddressStructPtr fromSerializableMap(const QJsonObject &map);

    // Chain, address and deletion, defaults applied (inCopy and syncId aside); hashCode agrees.
    bool operator==(const ContactAddressStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<Chains> m_chain;
    std::optional<QString> m_address;
    std::optional<bool> m_deleted;
    std::optional<bool> m_inCopy;
    std::optional<QString> m_syncId;
    // The marks that did not read, as stored, by stored name.
    QHash<QString, QJsonValue> m_kept;
};

inline size_t qHash(const ContactAddressStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
