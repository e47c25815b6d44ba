#pragma once
// The outcome of a contact merge: the merged list and whether the cloud copy must be written.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/structs/contact_struct.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class MergeContactResultStruct;
using MergeContactResultStructPtr = std::shared_ptr<MergeContactResultStruct>;

class MergeContactResultStruct final : public BaseStruct
{
public:
    explicit MergeContactResultStruct(QList<ContactStructPtr> mergedContacts, bool updateSupabase)
        : m_mergedContacts(std::move(mergedContacts)), m_updateSupabase(std::move(updateSupabase))
    {
    }

    const QList<ContactStructPtr> &mergedContacts() const { return *m_mergedContacts; }
    MergeContactResultStruct &setMergedContacts(QList<ContactStructPtr> value)
    {
        m_mergedContacts = std::move(value);
        return *this;
    }

    bool updateSupabase() const { return *m_updateSupabase; }
    MergeContactResultStruct &setUpdateSupabase(bool value)
    {
        m_updateSupabase = std::move(value);
        return *this;
    }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("MergeContactResultStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const MergeContactResultStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QList<ContactStructPtr>> m_mergedContacts;
    std::optional<bool> m_updateSupabase;
};

inline size_t qHash(const MergeContactResultStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
