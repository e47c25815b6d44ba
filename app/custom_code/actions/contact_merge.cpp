#include "contact_merge.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <vector>

namespace pelko::services {

namespace {

// An address within a contact is its text on its chain: one EVM address kept for two chains is
// two entries, and each is deleted or kept on its own.
QString addressKey(const ContactAddressStruct &a)
{
    return a.address() + QChar(0) + (a.chain() ? QString::number(int(*a.chain())) : QStringLiteral("-"));
}

// What two copies of one contact that lost (or never had) its id still share: alias and
// addresses, deletions aside.
QString contentKey(const ContactStruct &c)
{
    QStringList keys;
    for (const auto &a : c.addresses())
        if (a)
            keys.append(addressKey(*a));
    keys.sort();
    return c.alias() + QChar(1) + keys.join(QChar(2));
}

QList<ContactAddressStructPtr> presentAddresses(const ContactStruct &c)
{
    QList<ContactAddressStructPtr> out;
    for (const auto &a : c.addresses())
        if (a)
            out.append(a);
    return out;
}

// One contact on one side: whether its id can identify it (not empty, and not repeating an
// earlier contact's id on the same side).
struct Entry
{
    ContactStructPtr contact;
    bool idUsable = false;
    int partner = -1;  // index on the other side
};

QList<Entry> entries(const QList<ContactStructPtr> &in)
{
    QList<Entry> out;
    QSet<QString> seen;
    for (const auto &c : in) {
        if (!c)
            continue;
        const QString id = c->internalId();
        out.append({c, !id.isEmpty() && !seen.contains(id)});
        seen.insert(id);
    }
    return out;
}

// The addresses of one contact known on both sides. Like entries pair in like states first
// (deleted with deleted, live with live), so that an entry deleted and then added again keeps
// both its deleted and its live record on either device; whatever stays unpaired is new to its
// side. A deletion on either side wins.
QList<ContactAddressStructPtr> mergeAddresses(const ContactStruct &local, const ContactStruct &cloud, bool &update)
{
    const QList<ContactAddressStructPtr> l = presentAddresses(local), c = presentAddresses(cloud);
    QHash<QString, QList<int>> cloudByKey;
    for (int j = 0; j < c.size(); ++j)
        cloudByKey[addressKey(*c[j])].append(j);
    std::vector<int> partner(size_t(l.size()), -1);
    std::vector<bool> taken(size_t(c.size()), false);
    for (const bool sameState : {true, false}) {
        for (int i = 0; i < l.size(); ++i) {
            if (partner[size_t(i)] >= 0)
                continue;
            for (const int j : cloudByKey.value(addressKey(*l[i]))) {
                if (taken[size_t(j)] || (sameState && c[j]->deleted() != l[i]->deleted()))
                    continue;
                partner[size_t(i)] = j;
                taken[size_t(j)] = true;
                break;
            }
        }
    }

    QList<ContactAddressStructPtr> out;
    for (int i = 0; i < l.size(); ++i) {
        if (partner[size_t(i)] < 0) {
            out.append(l[i]);
            update = true;
        }
    }
    for (int j = 0; j < c.size(); ++j)
        if (!taken[size_t(j)])
            out.append(c[j]);
    for (int i = 0; i < l.size(); ++i) {
        const int j = partner[size_t(i)];
        if (j < 0)
            continue;
        auto next = std::make_shared<ContactAddressStruct>();
        next->setChain(l[i]->chain()).setAddress(l[i]->address()).setDeleted(l[i]->deleted() || c[j]->deleted());
        if (c[j]->deleted() != next->deleted())
            update = true;
        out.append(next);
    }
    return out;
}

} // namespace

MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloudIn, const QList<ContactStructPtr> &localIn)
{
    QList<Entry> local = entries(localIn), cloud = entries(cloudIn);

    // By id first.
    QHash<QString, int> cloudById;
    for (int j = 0; j < cloud.size(); ++j)
        if (cloud[j].idUsable)
            cloudById.insert(cloud[j].contact->internalId(), j);
    for (int i = 0; i < local.size(); ++i) {
        if (!local[i].idUsable)
            continue;
        const int j = cloudById.value(local[i].contact->internalId(), -1);
        if (j >= 0) {
            local[i].partner = j;
            cloud[j].partner = i;
        }
    }
    // A contact whose id is missing or repeated on one side is found on the other by its content,
    // so that a copy repaired on another device is not taken for a new contact.
    QHash<QString, QList<int>> unpairedCloud;
    for (int j = 0; j < cloud.size(); ++j)
        if (cloud[j].partner < 0)
            unpairedCloud[contentKey(*cloud[j].contact)].append(j);
    for (int i = 0; i < local.size(); ++i) {
        if (local[i].partner >= 0)
            continue;
        for (const int j : unpairedCloud.value(contentKey(*local[i].contact))) {
            if (cloud[j].partner >= 0 || (local[i].idUsable && cloud[j].idUsable))
                continue;
            local[i].partner = j;
            cloud[j].partner = i;
            break;
        }
    }

    QList<ContactStructPtr> merged;
    QList<int> needsId;  // positions in `merged` whose id cannot stay
    bool update = false;
    for (const Entry &l : local) {
        if (l.partner < 0) {
            if (!l.idUsable)
                needsId.append(int(merged.size()));
            merged.append(l.contact);
            update = true;
        }
    }
    for (const Entry &c : cloud) {
        if (c.partner < 0) {
            if (!c.idUsable)
                needsId.append(int(merged.size()));
            merged.append(c.contact);
        }
    }
    for (const Entry &c : cloud) {
        if (c.partner < 0)
            continue;
        const Entry &l = local[c.partner];
        auto contact = std::make_shared<ContactStruct>();
        contact->setAddresses(mergeAddresses(*l.contact, *c.contact, update))
            .setInternalId(l.contact->internalId())
            .setAlias(l.contact->alias())
            .setDeleted(c.contact->deleted() || l.contact->deleted());
        if (!l.idUsable) {
            if (c.idUsable)
                contact->setInternalId(c.contact->internalId());
            else
                needsId.append(int(merged.size()));
        }
        if (contact->internalId() != c.contact->internalId())
            update = true;
        merged.append(contact);
    }

    // Every contact leaves with an id of its own, and the cloud copy learns it, so no later
    // synchronisation takes it for a new contact.
    if (!needsId.isEmpty()) {
        QSet<QString> taken;
        for (const auto &c : merged)
            taken.insert(c->internalId());
        for (const int at : needsId) {
            auto copy = std::make_shared<ContactStruct>(*merged[at]);
            copy->setInternalId(newContactId(taken));
            taken.insert(copy->internalId());
            merged[at] = copy;
        }
        update = true;
    }
    return MergeContactResultStruct(merged, update);
}

QString newContactId(const QSet<QString> &taken)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // 20 characters of 62 carry about 119 bits, so a repeat is practically impossible; the loop
    // only makes uniqueness certain.
    for (;;) {
        QString id;
        id.reserve(20);
        for (int i = 0; i < 20; ++i)
            id.append(alphabet[int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))]);
        if (!taken.contains(id))
            return id;
    }
}

} // namespace pelko::services
