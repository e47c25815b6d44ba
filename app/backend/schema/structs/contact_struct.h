/*
 * Carries a contact's fields as optionals, so that unset stays distinct from empty or false.
 * Getters fold unset into a plain value, the has methods tell the two apart, and setters accept
 * std::nullopt to clear a field and return the record for chaining. The addresses are shared
 * pointers: copying a contact copies the list but not the address records behind it, so a change
 * made through one copy shows in the other.
 */
#pragma once
// An address-book entry. Deleting only sets `deleted`, which the contact merge relies on.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/structs/contact_address_struct.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ContactStruct;
using ContactStructPtr = std::shared_ptr<ContactStruct>;

class ContactStruct final : public BaseStruct
{
public:
    ContactStruct() = default;

    // Returns a reference, not a copy. When the list is set it points into this record, so don't
    // hold it across setAddresses or beyond the record's life.
    const QList<ContactAddressStructPtr> &addresses() const { return m_addresses ? *m_addresses : cvstruct::emptyList<ContactAddressStructPtr>(); }
    ContactStruct &setAddresses(std::optional<QList<ContactAddressStructPtr>> value)
    {
        m_addresses = std::move(value);
        return *this;
    }
    // Also true for a list that is set but empty, which addresses() alone can't tell from unset.
    bool hasAddresses() const { return m_addresses.has_value(); }

    QString photoUrl() const { return m_photoUrl.value_or(QString()); }
    ContactStruct &setPhotoUrl(std::optional<QString> value)
    {
        m_photoUrl = std::move(value);
        return *this;
    }
    bool hasPhotoUrl() const { return m_photoUrl.has_value(); }

    QString internalId() const { return m_internalId.value_or(QString()); }
    ContactStruct &setInternalId(std::optional<QString> value)
    {
        m_internalId = std::move(value);
        return *this;
    }
    bool hasInternalId() const { return m_internalId.has_value(); }

    QString alias() const { return m_alias.value_or(QString()); }
    ContactStruct &setAlias(std::optional<QString> value)
    {
        m_alias = std::move(value);
        return *this;
    }
    bool hasAlias() const { return m_alias.has_value(); }

    // A record with no deletion flag counts as live.
    bool deleted() const { return m_deleted.value_or(false); }
    ContactStruct &setDeleted(std::optional<bool> value)
    {
        m_deleted = std::move(value);
        return *this;
    }
    bool hasDeleted() const { return m_deleted.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("ContactStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static ContactStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const ContactStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QList<ContactAddressStructPtr>> m_addresses;
    std::optional<QString> m_photoUrl;
    std::optional<QString> m_internalId;
    std::optional<QString> m_alias;
    std::optional<bool> m_deleted;
};

// Lets a contact serve as a QHash or QSet key; with seed 0 the result is hashCode() itself.
inline size_t qHash(const ContactStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
