// The contact merge of the cloud synchronisation, as a table of cases, and the contact ids the
// synchronisation repairs before merging.

#include "custom_code/actions/contact_merge.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace pelko::services;

namespace {

// Compact notation: "id:alias[:x]" with addresses "text@chain[:x]" (x = deleted, chain B/E or -).
struct A
{
    QString text;
    // A case that names just the text, such as {QStringLiteral("1")}, gets a Bitcoin address.
    // Passing std::nullopt instead builds an address with no chain, which describe prints as "-".
    std::optional<Chains> chain = Chains::Bitcoin;
    bool deleted = false;
};
// Builds one input contact for the table. The id is optional so that a case can tell a missing id
// (std::nullopt) from an empty one (QString()).
ContactStructPtr contact(std::optional<QString> id, QString alias, QList<A> addresses, bool deleted = false,
                         QString photo = {})
{
    QList<ContactAddressStructPtr> list;
    for (const A &a : addresses) {
        auto address = std::make_shared<ContactAddressStruct>();
        address->setChain(a.chain).setAddress(a.text);
        // The setter runs just for true, so an address that is not deleted leaves the field unset
        // rather than set to false. The contact's own flag and photo below are treated the same
        // way.
        if (a.deleted)
            address->setDeleted(true);
        list.append(address);
    }
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(list);
    if (deleted)
        c->setDeleted(true);
    if (!photo.isEmpty())
        c->setPhotoUrl(photo);
    return c;
}

// "id/alias[x]{text chain[x], ...}" for comparison.
QString describe(const QList<ContactStructPtr> &contacts)
{
    // An empty list gives an empty string, which is what the "both empty" case compares with.
    QStringList out;
    for (const auto &c : contacts) {
        QStringList addresses;
        for (const auto &a : c->addresses())
            addresses.append(a->address() + u' ' + (a->chain() ? enumName(*a->chain()) : QStringLiteral("-"))
                             + (a->deleted() ? QStringLiteral("x") : QString()));
        // A deleted contact with a photo and one deleted address reads "a/Annx+photo{1 Bitcoinx}".
        // The photo shows by its presence and not by its text, and an absent id or alias reads the
        // same as an empty one.
        out.append(c->internalId() + u'/' + c->alias() + (c->deleted() ? QStringLiteral("x") : QString())
                   + (c->hasPhotoUrl() ? QStringLiteral("+photo") : QString()) + u'{' + addresses.join(u',') + u'}');
    }
    return out.join(QStringLiteral(" | "));
}

// One row of the table: the two input lists, the merged list in the notation of describe, and
// whether the merge asks for an upload. The name is printed when a check of that row fails.
struct Case
{
    const char *name;
    QList<ContactStructPtr> cloud, local;
    const char *merged;
    bool update;
};

} // namespace

TEST(ContactMerge, FollowsTheMergeRules)
{
    const auto btc = Chains::Bitcoin, eth = Chains::Ethereum;
    // Contacts and addresses order their common entries from opposite sides. Cloud contacts c2, k,
    // c1 and local c1, l, c2 give l, k, c2, c1, so the common pair follows the cloud. Cloud
    // addresses 3, c, 2 and local 2, l, 3 give l, c, 2, 3, so the common pair follows the local
    // list. The upload flag comes from local news in contacts or addresses: an entry the cloud
    // lacks, an address deleted here, or another chain.
    const QList<Case> cases{
        {"both empty", {}, {}, "", false},
        {"local only", {}, {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1")}})},
         "a/Ann{1 Bitcoin}", true},
        {"cloud only", {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1")}})}, {},
         "a/Ann{1 Bitcoin}", false},
        {"order: local-only, cloud-only, then common in cloud order",
         {contact(QStringLiteral("c2"), QStringLiteral("C2"), {}), contact(QStringLiteral("k"), QStringLiteral("K"), {}),
          contact(QStringLiteral("c1"), QStringLiteral("C1"), {})},
         {contact(QStringLiteral("c1"), QStringLiteral("C1"), {}), contact(QStringLiteral("l"), QStringLiteral("L"), {}),
          contact(QStringLiteral("c2"), QStringLiteral("C2"), {})},
         "l/L{} | k/K{} | c2/C2{} | c1/C1{}", true},
        {"deleted in the cloud stays deleted, no upload",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1")}}, true)},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1")}})}, "a/Annx{1 Bitcoin}", false},
        {"deleted locally stays deleted, no upload (a contact's flag never asks for one)",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {})},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {}, true)}, "a/Annx{}", false},
        {"address deleted locally is deleted and uploaded",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1")}})},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1"), btc, true}})}, "a/Ann{1 Bitcoinx}", true},
        {"address deleted in the cloud stays deleted, no upload",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1"), btc, true}})},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1")}})}, "a/Ann{1 Bitcoinx}", false},
        {"photo addresses are dropped from common contacts",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {}, false, QStringLiteral("p1"))},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {}, false, QStringLiteral("p2"))}, "a/Ann{}", false},
        {"a different chain takes the local one and uploads",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1"), eth}})},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("1"), btc}})}, "a/Ann{1 Bitcoin}", true},
        {"addresses: local-only, cloud-only, then common in local order",
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("3")}, {QStringLiteral("c")}, {QStringLiteral("2")}})},
         {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{QStringLiteral("2")}, {QStringLiteral("l")}, {QStringLiteral("3")}})},
         "a/Ann{l Bitcoin,c Bitcoin,2 Bitcoin,3 Bitcoin}", true},
        {"cloud-only addresses and a different alias do not upload; the local alias wins",
         {contact(QStringLiteral("a"), QStringLiteral("Cloud"), {{QStringLiteral("1")}, {QStringLiteral("2")}})},
         {contact(QStringLiteral("a"), QStringLiteral("Local"), {{QStringLiteral("1")}})}, "a/Local{2 Bitcoin,1 Bitcoin}", false},
        {"absent fields count as empty and false",
         {contact(std::nullopt, QString(), {{QString(), std::nullopt}})},
         {contact(QString(), QString(), {{QString(), std::nullopt}})}, "/{ -}", false},
        {"contacts without id: each cloud one merges with the first local one, later local ones drop out",
         {contact(std::nullopt, QStringLiteral("C1"), {{QStringLiteral("1")}}), contact(std::nullopt, QStringLiteral("C2"), {{QStringLiteral("1")}})},
         {contact(std::nullopt, QStringLiteral("L1"), {{QStringLiteral("1")}}), contact(std::nullopt, QStringLiteral("L2"), {{QStringLiteral("9")}})},
         "/L1{1 Bitcoin} | /L1{1 Bitcoin}", false},
    };
    // The checks in the loop are EXPECT and not ASSERT, so one failing row does not hide the rows
    // after it.
    for (const Case &c : cases) {
        // The lists hold shared pointers, so a merge that wrote through them would change these
        // very contacts. The text taken before the call is what reveals that; in the photo row the
        // inputs must still show "+photo" although the merged contact does not.
        const QString cloudBefore = describe(c.cloud), localBefore = describe(c.local);
        const MergeContactResultStruct result = mergeContacts(c.cloud, c.local);
        EXPECT_EQ(describe(result.mergedContacts()), QString::fromUtf8(c.merged)) << c.name;
        EXPECT_EQ(result.updateSupabase(), c.update) << c.name;
        // No side effects on either input.
        EXPECT_EQ(describe(c.cloud), cloudBefore) << c.name;
        EXPECT_EQ(describe(c.local), localBefore) << c.name;
    }
}

// Shows why ids are repaired first: in the last row of the table above, two cloud contacts without
// an id both merge with L1, and L2 is lost.
TEST(ContactMerge, MissingAndRepeatedIdsAreReplacedByUniqueRandomOnes)
{
    // Entries 0 and 4 have usable ids. Entry 1 has none, entry 2 repeats "a" and entry 3 has an
    // empty one, so these three need new ids.
    QList<ContactStructPtr> contacts{contact(QStringLiteral("a"), QStringLiteral("A"), {}),
                                     contact(std::nullopt, QStringLiteral("B"), {}),
                                     contact(QStringLiteral("a"), QStringLiteral("C"), {}),
                                     contact(QString(), QStringLiteral("D"), {}),
                                     contact(QStringLiteral("e"), QStringLiteral("E"), {})};
    // A second pointer to the object of entry 2, taken before the call, so that its old id can
    // still be checked once the list entry has been replaced.
    const ContactStructPtr repeated = contacts[2];
    EXPECT_TRUE(assignUniqueContactIds(contacts));
    // The checks below index up to 4, so a wrong size has to end the test here.
    ASSERT_EQ(contacts.size(), 5);
    QSet<QString> ids;
    for (const auto &c : contacts)
        ids.insert(c->internalId());
    // A set drops duplicates, so five ids left from five contacts means that no two are equal.
    EXPECT_EQ(ids.size(), 5);
    // The first holder of a repeated id keeps it; the later one gives way.
    EXPECT_EQ(contacts[0]->internalId(), QStringLiteral("a"));
    EXPECT_EQ(contacts[4]->internalId(), QStringLiteral("e"));
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(contacts[i]->internalId().size(), 20);
        // The pattern matches a single character outside letters and digits, so finding no match
        // means the whole id is alphanumeric.
        EXPECT_FALSE(contacts[i]->internalId().contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))));
    }
    // The replacement takes over the other data of the contact, here its alias, and differs in the
    // id.
    EXPECT_EQ(contacts[2]->alias(), QStringLiteral("C"));
    EXPECT_EQ(repeated->internalId(), QStringLiteral("a"));  // the caller's object is not changed

    // A second pass finds nothing to repair and returns false, so the result tells a caller
    // whether the list was changed.
    EXPECT_FALSE(assignUniqueContactIds(contacts));
}
