#include "contact_merge.h"

#include <QRandomGenerator>

#include <memory>

namespace pelko::services {

namespace {

QSet<QString> idsOf(const QList<ContactStructPtr> &contacts)
{
    QSet<QString> ids;
    for (const auto &c : contacts)
        ids.insert(c->internalId());
    return ids;
}

QSet<QString> addressTexts(const ContactStruct &contact)
{
    QSet<QString> texts;
    for (const auto &a : contact.addresses())
        texts.insert(a->address());
    return texts;
}

ContactAddressStructPtr firstWithText(const ContactStruct &contact, const QString &text)
{
    for (const auto &a : contact.addresses())
        if (a->address() == text)
            return a;
    return nullptr;
}

} // namespace

MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloudIn, const QList<ContactStructPtr> &localIn)
{
    auto present = [](const QList<ContactStructPtr> &in) {
        QList<ContactStructPtr> out;
        for (const auto &c : in)
            if (c)
                out.append(c);
        return out;
    };
    const QList<ContactStructPtr> cloud = present(cloudIn), local = present(localIn);
    const QSet<QString> localIds = idsOf(local);
    const QSet<QString> cloudIds = idsOf(cloud);

    QList<ContactStructPtr> merged;
    bool update = false;
    for (const auto &l : local) {
        if (!cloudIds.contains(l->internalId())) {
            merged.append(l);
            update = true;
        }
    }
    for (const auto &c : cloud)
        if (!localIds.contains(c->internalId()))
            merged.append(c);

    for (const auto &c : cloud) {
        if (!localIds.contains(c->internalId()))
            continue;
        ContactStructPtr l;
        for (const auto &candidate : local) {
            if (candidate->internalId() == c->internalId()) {
                l = candidate;
                break;
            }
        }
        const QSet<QString> cloudTexts = addressTexts(*c);
        const QSet<QString> localTexts = addressTexts(*l);

        QList<ContactAddressStructPtr> addresses;
        for (const auto &a : l->addresses()) {
            if (!cloudTexts.contains(a->address())) {
                addresses.append(a);
                update = true;
            }
        }
        for (const auto &a : c->addresses())
            if (!localTexts.contains(a->address()))
                addresses.append(a);
        for (const auto &a : l->addresses()) {
            if (!cloudTexts.contains(a->address()))
                continue;
            const auto l1 = firstWithText(*l, a->address());
            const auto c1 = firstWithText(*c, a->address());
            auto next = std::make_shared<ContactAddressStruct>();
            next->setChain(a->chain()).setAddress(a->address()).setDeleted(l1->deleted() || c1->deleted());
            if (c1->chain() != next->chain() || c1->address() != next->address() || c1->deleted() != next->deleted())
                update = true;
            addresses.append(next);
        }

        auto contact = std::make_shared<ContactStruct>();
        contact->setAddresses(addresses)
            .setInternalId(l->internalId())
            .setAlias(l->alias())
            .setDeleted(c->deleted() || l->deleted());
        merged.append(contact);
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

bool assignUniqueContactIds(QList<ContactStructPtr> &contacts)
{
    QSet<QString> taken = idsOf(contacts);
    QSet<QString> seen;
    bool changed = false;
    for (auto &contact : contacts) {
        if (!contact)
            contact = std::make_shared<ContactStruct>();
        const QString id = contact->internalId();
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            continue;
        }
        const QString fresh = newContactId(taken);
        taken.insert(fresh);
        seen.insert(fresh);
        auto copy = std::make_shared<ContactStruct>(*contact);
        copy->setInternalId(fresh);
        contact = copy;
        changed = true;
    }
    return changed;
}

} // namespace pelko::services
