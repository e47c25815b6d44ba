#include "contact_merge.h"

#include "corvane/custom_functions/addresses.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace pelko::services {

namespace {

// An address within a contact is its text, compared as its chain compares it, on its chain: one
// EVM address kept for two chains is two entries, and each is deleted or kept on its own.
QString addressKey(const ContactAddressStruct &a)
{
    return comparableAddress(a.address()) + QChar(0) + (a.chain() ? QString::number(int(*a.chain())) : QStringLiteral("-"));
}

QList<ContactAddressStructPtr> presentAddresses(const ContactStruct &c)
{
    QList<ContactAddressStructPtr> out;
    for (const auto &a : c.addresses())
        if (a)
            out.append(a);
    return out;
}

// The texts of a contact's addresses as their chains compare them, deleted ones too: a deletion
// is a mark, not a removal.
QSet<QString> addressTexts(const ContactStruct &c)
{
    QSet<QString> out;
    for (const auto &a : c.addresses())
        if (a)
            out.insert(comparableAddress(a->address()));
    return out;
}

// One contact on one side. Its id identifies it only when it is set and no other contact of its
// side has it (older copies gave two contacts one id).
struct Entry
{
    ContactStructPtr contact;
    bool idUsable = false;
    QSet<QString> texts;  // addressTexts of the contact
    int partner = -1;     // index on the other side
    // On the device's side: the contact came from the copy (the copy names the same person under
    // its id, or the device repaired a copy record to it), so the copy's deletion of the contact
    // reaches it and its own reaches the copy. Addresses go by their own origin (inCopy).
    bool fromCopy = false;
};

QList<Entry> entries(const QList<ContactStructPtr> &in)
{
    QHash<QString, int> count;
    for (const auto &c : in)
        if (c)
            ++count[c->internalId()];
    QList<Entry> out;
    for (const auto &c : in)
        if (c)
            out.append({c, !c->internalId().isEmpty() && count.value(c->internalId()) == 1, addressTexts(*c)});
    return out;
}

// Whether an address that carries no chain (older copies) may be the entry kept on `chain`.
bool formAllows(const QString &text, Chains chain)
{
    static const QRegularExpression evm(QStringLiteral("^0x[0-9a-fA-F]{40}$"));
    static const QRegularExpression bitcoin(
        QStringLiteral("^(bc1[02-9ac-hj-np-z]{6,87}|BC1[02-9AC-HJ-NP-Z]{6,87}|1[1-9A-HJ-NP-Za-km-z]{25,34})$"));
    static const QRegularExpression p2sh(QStringLiteral("^3[1-9A-HJ-NP-Za-km-z]{25,34}$"));
    static const QRegularExpression litecoin(
        QStringLiteral("^(ltc1[02-9ac-hj-np-z]{6,87}|LTC1[02-9AC-HJ-NP-Z]{6,87}|[LM][1-9A-HJ-NP-Za-km-z]{25,34})$"));
    static const QRegularExpression dash(QStringLiteral("^X[1-9A-HJ-NP-Za-km-z]{33}$"));
    static const QRegularExpression cardano(QStringLiteral("^(addr1[02-9ac-hj-np-z]+|Ae2[1-9A-HJ-NP-Za-km-z]+|DdzFF[1-9A-HJ-NP-Za-km-z]+)$"));
    static const QRegularExpression base58(QStringLiteral("^[1-9A-HJ-NP-Za-km-z]{32,44}$"));
    QList<Chains> allowed;
    if (evm.match(text).hasMatch())
        allowed = {Chains::Ethereum, Chains::Binance, Chains::Arbitrum, Chains::ArbitrumEth, Chains::USDC, Chains::USDT};
    else if (bitcoin.match(text).hasMatch())
        allowed = {Chains::Bitcoin};
    else if (p2sh.match(text).hasMatch())
        allowed = {Chains::Bitcoin, Chains::Litecoin};
    else if (litecoin.match(text).hasMatch())
        allowed = {Chains::Litecoin};
    else if (dash.match(text).hasMatch())
        allowed = {Chains::Dash};
    else if (text.startsWith(QLatin1String("thor1")))
        allowed = {Chains::Rune};
    else if (text.startsWith(QLatin1String("maya1")))
        allowed = {Chains::Cacao, Chains::Maya};
    else if (text.startsWith(QLatin1String("kujira1")))
        allowed = {Chains::Kuji, Chains::USK};
    else if (cardano.match(text).hasMatch())
        allowed = {Chains::Cardano};
    else if (base58.match(text).hasMatch())
        allowed = {Chains::Solana, Chains::USDC, Chains::USDT};
    else
        return true;  // a form this table does not know says nothing against any chain
    return allowed.contains(chain);
}

// The copy's record as this device keeps it: held by the copy.
ContactAddressStructPtr receivedAddress(const ContactAddressStruct &fromCopy)
{
    auto out = std::make_shared<ContactAddressStruct>(fromCopy);
    out->setInCopy(true);
    return out;
}

// The addresses of one contact known on both sides. Like entries pair in like states first
// (deleted with deleted, live with live), so that an entry deleted and then added again keeps
// both its deleted and its live record on either device; an address without a chain then joins
// the one entry of its text whose chain its form allows. Whatever stays unpaired is new to its
// side. A deletion on either side wins only for an address the copy has held (inCopy): any other
// pairs only in like states, so an address typed here next to the copy's deleted entry of the
// same text stays live and is sent, and its deletion here never reaches the copy's entry.
QList<ContactAddressStructPtr> mergeAddresses(const ContactStruct &local, const ContactStruct &cloud, bool &update)
{
    const QList<ContactAddressStructPtr> l = presentAddresses(local), c = presentAddresses(cloud);
    QHash<QString, QList<int>> cloudByKey;
    for (int j = 0; j < c.size(); ++j)
        cloudByKey[addressKey(*c[j])].append(j);
    std::vector<int> partner(size_t(l.size()), -1);
    std::vector<bool> taken(size_t(c.size()), false);
    auto carries = [&](int i) { return l[i]->inCopy(); };
    // One syncId is one entry, whatever state each side holds it in: the copy's deletion of an
    // address that came from it, or went to it from here, reaches it.
    for (int i = 0; i < l.size(); ++i) {
        if (l[i]->syncId().isEmpty() || !carries(i))
            continue;
        for (const int j : cloudByKey.value(addressKey(*l[i]))) {
            if (!taken[size_t(j)] && c[j]->syncId() == l[i]->syncId()) {
                partner[size_t(i)] = j;
                taken[size_t(j)] = true;
                break;
            }
        }
    }
    for (const bool sameState : {true, false}) {
        for (int i = 0; i < l.size(); ++i) {
            if (partner[size_t(i)] >= 0 || (!sameState && !carries(i)))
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
    // An address without a chain on one side joins the same text on the other when exactly one
    // unpaired entry there has it on a chain its form allows.
    auto fitting = [](const ContactAddressStruct &chainless, const ContactAddressStruct &other, bool carry) {
        return !chainless.chain() && other.chain() && (carry || chainless.deleted() == other.deleted())
               && comparableAddress(other.address()) == comparableAddress(chainless.address())
               && formAllows(chainless.address(), *other.chain());
    };
    for (int i = 0; i < l.size(); ++i) {
        if (partner[size_t(i)] >= 0 || l[i]->chain())
            continue;
        QList<int> fits;
        for (int j = 0; j < c.size(); ++j)
            if (!taken[size_t(j)] && fitting(*l[i], *c[j], carries(i)))
                fits.append(j);
        if (fits.size() == 1) {
            partner[size_t(i)] = fits.first();
            taken[size_t(fits.first())] = true;
        }
    }
    for (int j = 0; j < c.size(); ++j) {
        if (taken[size_t(j)] || c[j]->chain())
            continue;
        QList<int> fits;
        for (int i = 0; i < l.size(); ++i)
            if (partner[size_t(i)] < 0 && fitting(*c[j], *l[i], carries(i)))
                fits.append(i);
        if (fits.size() == 1) {
            partner[size_t(fits.first())] = j;
            taken[size_t(j)] = true;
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
            out.append(receivedAddress(*c[j]));
    for (int i = 0; i < l.size(); ++i) {
        const int j = partner[size_t(i)];
        if (j < 0)
            continue;
        auto next = std::make_shared<ContactAddressStruct>();
        next->setChain(l[i]->chain() ? l[i]->chain() : c[j]->chain())
            .setAddress(l[i]->address())
            .setDeleted(l[i]->deleted() || c[j]->deleted())
            .setInCopy(true)
            .setSyncId(c[j]->hasSyncId() ? std::optional(c[j]->syncId())
                       : l[i]->hasSyncId() ? std::optional(l[i]->syncId())
                                           : std::nullopt);
        if (c[j]->deleted() != next->deleted() || c[j]->chain() != next->chain() || c[j]->syncId() != next->syncId())
            update = true;
        out.append(next);
    }
    return out;
}

// Pairs the contacts that ids cannot: same alias, and the address texts of one are all among
// the other's (a copy that only gained or lost addresses is the same contact; two devices that
// repaired one copy each gave it another id). Exact matches go first, then the closest; a contact
// never pairs with one of another name, so no address moves under another contact's name. A live
// contact pairs with a deleted one only where the device holds its contact from the copy.
void pairByContent(QList<Entry> &local, QList<Entry> &cloud)
{
    auto allowed = [&](const Entry &l, const Entry &c) {
        return l.partner < 0 && c.partner < 0 && l.contact->alias() == c.contact->alias()
               && (l.fromCopy || l.contact->deleted() == c.contact->deleted());
    };
    for (const bool exact : {true, false}) {
        for (int i = 0; i < local.size(); ++i) {
            Entry &l = local[i];
            if (l.partner >= 0)
                continue;
            const QSet<QString> &lt = l.texts;
            int best = -1;
            qsizetype bestOverlap = -1;
            bool bestSameId = false;
            for (int j = 0; j < cloud.size(); ++j) {
                if (!allowed(l, cloud[j]))
                    continue;
                const QSet<QString> &ct = cloud[j].texts;
                if (exact ? lt != ct : !(lt.contains(ct) || ct.contains(lt)))
                    continue;
                const qsizetype overlap = std::min(lt.size(), ct.size());
                const bool sameId = l.contact->internalId() == cloud[j].contact->internalId();
                if (overlap > bestOverlap || (overlap == bestOverlap && sameId && !bestSameId)) {
                    best = j;
                    bestOverlap = overlap;
                    bestSameId = sameId;
                }
            }
            if (best >= 0) {
                l.partner = best;
                cloud[best].partner = i;
            }
        }
    }
}

// Gives every contact of the lists an id of its own: the first holder of an id, in the order of
// the lists, keeps it; a repeated or missing id is replaced by a fresh one, on a copy of the
// record, which may be shared with the caller's lists. Answers the fresh ids, list by list.
QList<QSet<QString>> settleIds(std::initializer_list<QList<ContactStructPtr> *> lists)
{
    QSet<QString> taken;
    QList<std::pair<qsizetype, ContactStructPtr *>> fresh;
    qsizetype at = 0;
    for (QList<ContactStructPtr> *list : lists) {
        for (ContactStructPtr &contact : *list) {
            if (!contact)
                continue;
            const QString id = contact->internalId();
            if (!id.isEmpty() && !taken.contains(id)) {
                taken.insert(id);
                continue;
            }
            contact = std::make_shared<ContactStruct>(*contact);
            fresh.append({at, &contact});
        }
        ++at;
    }
    // Drawn once every kept id is known, so no fresh id takes one a later contact holds.
    QList<QSet<QString>> out(at);
    for (const auto &[list, contact] : fresh) {
        (*contact)->setInternalId(newContactId(taken));
        taken.insert((*contact)->internalId());
        out[list].insert((*contact)->internalId());
    }
    return out;
}

} // namespace

MergeContactResultStruct mergeContacts(const QList<ContactStructPtr> &cloudIn, const QList<ContactStructPtr> &localIn,
                                       const QSet<QString> &repairedHere, ContactMergeDetails *details)
{
    QList<Entry> local = entries(localIn), cloud = entries(cloudIn);
    // Ids are drawn at random, so an id the copy gives the same person came from the copy (or
    // went to it from here); under another name it is another person, whom the device never
    // received. A missing id on both sides is the older copies' way.
    QSet<std::pair<QString, QString>> cloudPeople;
    for (const Entry &c : cloud)
        cloudPeople.insert({c.contact->internalId(), c.contact->alias()});
    for (Entry &l : local)
        l.fromCopy = cloudPeople.contains({l.contact->internalId(), l.contact->alias()})
                     || repairedHere.contains(l.contact->internalId());

    // By id where it names one contact on each side and both carry one name: two names under one
    // id are two people (older copies gave one id twice), whatever addresses they share.
    QHash<QString, int> cloudById;
    for (int j = 0; j < cloud.size(); ++j)
        if (cloud[j].idUsable)
            cloudById.insert(cloud[j].contact->internalId(), j);
    for (int i = 0; i < local.size(); ++i) {
        if (!local[i].idUsable)
            continue;
        const int j = cloudById.value(local[i].contact->internalId(), -1);
        if (j >= 0 && local[i].contact->alias() == cloud[j].contact->alias()) {
            local[i].partner = j;
            cloud[j].partner = i;
        }
    }
    // Missing or repeated ids, ids that name two people, and a copy repaired on one device only:
    // by content.
    pairByContent(local, cloud);

    bool update = false;
    QList<ContactStructPtr> localOnly, cloudOnly, common;
    // The device's id of each contact whose id may change below, where that id named it alone.
    QHash<const ContactStruct *, QString> deviceId;
    for (const Entry &l : local) {
        if (l.partner < 0) {
            localOnly.append(l.contact);
            update = true;
            if (l.idUsable)
                deviceId.insert(l.contact.get(), l.contact->internalId());
        }
    }
    for (const Entry &c : cloud) {
        if (c.partner < 0) {
            auto received = std::make_shared<ContactStruct>(*c.contact);
            if (c.contact->hasAddresses()) {
                QList<ContactAddressStructPtr> addresses;
                for (const auto &a : presentAddresses(*c.contact))
                    addresses.append(receivedAddress(*a));
                received->setAddresses(addresses);
            }
            cloudOnly.append(received);
        }
    }
    for (const Entry &c : cloud) {
        if (c.partner < 0)
            continue;
        const Entry &l = local[c.partner];
        auto contact = std::make_shared<ContactStruct>();
        contact->setAddresses(mergeAddresses(*l.contact, *c.contact, update))
            // The copy's id where it names one contact, so every device settles on the same one.
            .setInternalId(c.idUsable || l.contact->internalId().isEmpty() ? c.contact->internalId()
                                                                           : l.contact->internalId())
            .setAlias(l.contact->alias())
            .setDeleted(c.contact->deleted() || l.contact->deleted());
        // What the cloud lacks is sent: a deletion or an id made on this device.
        if (contact->deleted() != c.contact->deleted() || contact->internalId() != c.contact->internalId())
            update = true;
        if (details && c.contact->deleted() && !l.contact->deleted())
            for (const auto &address : l.contact->addresses())
                if (address && !address->deleted() && !address->inCopy())
                    details->notKept.append({l.contact->alias(), address->address()});
        common.append(contact);
        if (l.idUsable)
            deviceId.insert(contact.get(), l.contact->internalId());
    }

    // Every contact leaves with an id of its own, and the cloud copy learns it, so no later
    // synchronisation takes it for a new contact. Ids the copy already holds are kept first, so
    // the other devices see as few ids change as possible: a contact new on this device that
    // shares its id with another person of the copy is the one that takes a fresh id.
    // (settleIds replaces a record it re-ids with a copy: the ids are read before.)
    QList<const ContactStruct *> before;
    for (const auto *list : {&common, &cloudOnly, &localOnly})
        for (const auto &contact : *list)
            before.append(contact.get());
    const QList<QSet<QString>> fresh = settleIds({&common, &cloudOnly, &localOnly});
    if (!fresh[0].isEmpty() || !fresh[1].isEmpty() || !fresh[2].isEmpty())
        update = true;
    const QList<ContactStructPtr> merged = localOnly + cloudOnly + common;
    if (details) {
        details->repaired = fresh[0] + fresh[1];
        qsizetype at = 0;
        for (const auto *list : {&common, &cloudOnly, &localOnly}) {
            for (const auto &contact : *list) {
                const QString was = deviceId.value(before[at++]);
                if (!was.isEmpty() && was != contact->internalId())
                    details->renamed.insert(was, contact->internalId());
            }
        }
    }
    return MergeContactResultStruct(merged, update);
}

bool repairContactIds(QList<ContactStructPtr> &contacts)
{
    return !settleIds({&contacts}).first().isEmpty();
}

bool repairContactIds(WalletStruct &wallet)
{
    QList<ContactStructPtr> contacts = wallet.contacts();
    const QSet<QString> fresh = settleIds({&contacts}).first();
    if (fresh.isEmpty())
        return false;
    wallet.setContacts(contacts);
    // Only a record the copy held is still the copy's contact under its new id; one made here
    // never was, and no deletion in the copy may reach it through the repair.
    QSet<QString> fromCopy;
    for (const auto &contact : contacts) {
        if (!contact || !fresh.contains(contact->internalId()))
            continue;
        const auto &addresses = contact->addresses();
        if (std::any_of(addresses.begin(), addresses.end(), [](const auto &a) { return a && a->inCopy(); }))
            fromCopy.insert(contact->internalId());
    }
    setRepairedContactIds(wallet, repairedContactIds(wallet) + fromCopy);
    return true;
}

void readStoredContacts(WalletStruct &wallet)
{
    // Where an older version kept no origin, the wallet says what it can: with no change the copy
    // lacks, everything it holds has been in the copy; with one, any address may be that change,
    // and none is let go for a deletion in the copy.
    const bool allInCopy = !wallet.unsyncedContacts();
    for (const auto &contact : wallet.contacts())
        if (contact)
            for (const auto &address : contact->addresses())
                if (address && !address->hasInCopy())
                    address->setInCopy(allInCopy);
    repairContactIds(wallet);
}

void settleSentAddresses(WalletStruct &wallet, const QList<ContactStructPtr> &copy)
{
    QSet<QString> held;
    for (const auto &contact : copy)
        if (contact)
            for (const auto &address : contact->addresses())
                if (address && address->hasSyncId())
                    held.insert(address->syncId());
    for (const auto &contact : wallet.contacts())
        if (contact)
            for (const auto &address : contact->addresses())
                if (address && !address->inCopy() && address->hasSyncId() && held.contains(address->syncId()))
                    address->setInCopy(true);
}

bool giveAddressesSyncIds(const QList<ContactStructPtr> &contacts)
{
    bool gave = false;
    for (const auto &contact : contacts)
        if (contact)
            for (const auto &address : contact->addresses())
                if (address && address->syncId().isEmpty()) {
                    address->setSyncId(newContactId({}));
                    gave = true;
                }
    return gave;
}

QSet<QString> repairedContactIds(const WalletStruct &wallet)
{
    return QSet<QString>(wallet.repairedContactIds().begin(), wallet.repairedContactIds().end());
}

void setRepairedContactIds(WalletStruct &wallet, const QSet<QString> &ids)
{
    QStringList kept;
    for (const auto &contact : wallet.contacts())
        if (contact && ids.contains(contact->internalId()))
            kept.append(contact->internalId());
    wallet.setRepairedContactIds(kept.isEmpty() ? std::nullopt : std::optional(kept));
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

namespace {
// One entry per merge: its replacements hold at once (one id may take another's that moved on).
QList<QHash<QString, QString>> &trail()
{
    static QList<QHash<QString, QString>> steps;
    return steps;
}
} // namespace

qsizetype ContactIdTrail::mark()
{
    return trail().size();
}

QString ContactIdTrail::follow(const QString &id, qsizetype since)
{
    QString out = id;
    for (qsizetype i = qMax<qsizetype>(since, 0); i < trail().size(); ++i)
        out = trail()[i].value(out, out);
    return out;
}

void ContactIdTrail::record(const QHash<QString, QString> &renamed)
{
    if (!renamed.isEmpty())
        trail().append(renamed);
}

} // namespace pelko::services
