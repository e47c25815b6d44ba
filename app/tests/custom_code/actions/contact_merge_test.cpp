// The contact merge of the cloud synchronisation, as a table of cases: contacts by id and name
// (repairing missing and repeated ids, telling apart two people under one id), addresses by text
// as their chain compares it and by chain.

#include "custom_code/actions/contact_merge.h"
#include "corvane/custom_functions/addresses.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace pelko::services;

// gtest looks up PrintTo through the argument's own namespace, so the overload has to sit where
// QString lives. The two macros put it there even when Qt is built inside a namespace, and expand
// to nothing otherwise. Without the overload a failed EXPECT_EQ would not show the two strings as
// readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Compact notation: "id:alias[:x]" with addresses "text@chain[:x]" (x = deleted, chain B/E or -).
struct A
{
    // The tables fill this aggregate by position, so the order of the fields is part of the
    // notation: {one, btc, true, false} is the text "1" on Bitcoin, deleted, never held by the
    // copy. A field put in between would shift the meaning of the longer entries without a compile
    // error in some of them.
    QString text;
    // A bare {"1"} therefore means "1" on Bitcoin. An address without a chain has to be asked for
    // with std::nullopt, and describe() prints it with "-".
    std::optional<Chains> chain = Chains::Bitcoin;
    bool deleted = false;
    // Whether the copy has held it; unset as older versions kept it.
    std::optional<bool> inCopy = std::nullopt;
};
// Builds new objects on each call, so two cases, or the two sides of one case, never share a
// contact through its pointer. The id is optional because a missing id comes in two forms,
// std::nullopt and an empty string, and the tables pair one with the other on purpose.
ContactStructPtr contact(std::optional<QString> id, QString alias, QList<A> addresses, bool deleted = false,
                         QString photo = {})
{
    // Filled in the order of the table entry; the expected strings spell out the order of
    // addresses, so it must not be sorted or collected in a set.
    QList<ContactAddressStructPtr> list;
    for (const A &a : addresses) {
        auto address = std::make_shared<ContactAddressStruct>();
        // Chain and inCopy are passed on as optionals: nullopt stays "unknown" and is not turned
        // into a default chain or into false. The merge treats an inCopy of false differently from
        // one that is unset.
        address->setChain(a.chain).setAddress(a.text).setInCopy(a.inCopy);
        // Set only when true, so a live address is built like a record that carries no such field
        // at all.
        if (a.deleted)
            address->setDeleted(true);
        list.append(address);
    }
    // The same rule holds for the contact: deleted and photo are written only where the case asks
    // for them.
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(list);
    if (deleted)
        c->setDeleted(true);
    // describe() prints "+photo" from hasPhotoUrl(), so setting an empty photo here could make a
    // contact without one look as if it had one.
    if (!photo.isEmpty())
        c->setPhotoUrl(photo);
    return c;
}

// "id/alias[x]{text chain[x], ...}" for comparison; an id none of `known` holds (a fresh one) as "#".
QString describe(const QList<ContactStructPtr> &contacts, const QSet<QString> &known = {})
{
    // The text keeps the order of contacts and of addresses, so comparing two of these strings
    // checks the order of the merge as well as its content.
    QStringList out;
    for (const auto &c : contacts) {
        // With no known ids the id is printed as it is, which lets a later comparison notice a
        // changed fresh id. With them, an id from neither input becomes "#", since its random
        // value can't be written in a table. An input contact with an empty id puts the empty
        // string among the known ones, so a contact that left the merge without an id would print
        // nothing before the slash and miss the expected "#".
        const QString id = known.isEmpty() || known.contains(c->internalId()) ? c->internalId() : QStringLiteral("#");
        // Collected per contact and joined with commas, so a contact without addresses ends in
        // "{}".
        QStringList addresses;
        for (const auto &a : c->addresses())
            addresses.append(a->address() + u' ' + (a->chain() ? enumName(*a->chain()) : QStringLiteral("-"))
                             + (a->deleted() ? QStringLiteral("x") : QString()));
        // The deletion mark follows the name or the chain directly: a deleted Ann with a live
        // address reads "a/Annx{1 Bitcoin}", a live Ann with a deleted one "a/Ann{1 Bitcoinx}".
        out.append(id + u'/' + c->alias() + (c->deleted() ? QStringLiteral("x") : QString())
                   + (c->hasPhotoUrl() ? QStringLiteral("+photo") : QString()) + u'{' + addresses.join(u',') + u'}');
    }
    // An empty list gives an empty string, which is what the case with both sides empty expects.
    return out.join(QStringLiteral(" | "));
}

// The ids of both inputs together, the set describe() needs to tell a fresh id from one that was
// handed in. Repeated ids fall together here, which does no harm because only membership is asked.
QSet<QString> idsOf(const QList<ContactStructPtr> &a, const QList<ContactStructPtr> &b)
{
    QSet<QString> ids;
    for (const auto &c : a + b)
        ids.insert(c->internalId());
    return ids;
}

// One row of the table: the two inputs, the merged list in the notation of describe(), and whether
// the merge has to ask for an upload.
struct Case
{
    const char *name;
    // The cloud's list comes first, as in the call of mergeContacts(). Swapping the two changes
    // the outcome: contacts in common follow the cloud's order, addresses in common the device's.
    QList<ContactStructPtr> cloud, local;
    const char *merged;
    // True where the result holds something the cloud lacks: a contact, an address, a deletion, a
    // chain or an id. What merely arrives from the cloud gives false, and so does a photo address
    // that was dropped.
    bool update;
};

} // namespace

// Each row is checked twice over: against its own expected string and flag, then against rules
// that hold for the whole table, namely unique ids, nobody lost, no address under another name,
// and a second merge that changes nothing. A new row gets the second group for free, so it needs
// no more than its inputs and its result.
TEST(ContactMerge, FollowsTheMergeRules)
{
    // Two EVM chains are needed because the same address text is valid on both, which is how the
    // twin cases get two entries out of one text.
    const auto btc = Chains::Bitcoin, eth = Chains::Ethereum, arb = Chains::Arbitrum;
    const QString x = QStringLiteral("0xab"), a = QStringLiteral("a"), ann = QStringLiteral("Ann");
    // The lower spelling is derived from the other one, so the two can differ in nothing but the
    // case of their hex letters.
    const QString evmMixed = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), evmLower = evmMixed.toLower();
    // To work out an expected string, take contacts the device alone holds, then those the cloud
    // alone holds, then the common ones in cloud order. Cloud C2, K, C1 against device C1, L, C2
    // gives L, K, C2, C1. Inside a common contact the groups are the same but the common addresses
    // follow the device: cloud 3, c, 2 against device 2, l, 3 gives l, c, 2, 3. A changed order in
    // the merge breaks these rows even if the content is right.
    const QList<Case> cases{
        {"both empty", {}, {}, "", false},
        {"local only", {}, {contact(a, ann, {{QStringLiteral("1")}})}, "a/Ann{1 Bitcoin}", true},
        {"cloud only", {contact(a, ann, {{QStringLiteral("1")}})}, {}, "a/Ann{1 Bitcoin}", false},
        {"order: local-only, cloud-only, then common in cloud order",
         {contact(QStringLiteral("c2"), QStringLiteral("C2"), {}), contact(QStringLiteral("k"), QStringLiteral("K"), {}),
          contact(QStringLiteral("c1"), QStringLiteral("C1"), {})},
         {contact(QStringLiteral("c1"), QStringLiteral("C1"), {}), contact(QStringLiteral("l"), QStringLiteral("L"), {}),
          contact(QStringLiteral("c2"), QStringLiteral("C2"), {})},
         "l/L{} | k/K{} | c2/C2{} | c1/C1{}", true},
        {"deleted in the cloud stays deleted, no upload", {contact(a, ann, {{QStringLiteral("1")}}, true)},
         {contact(a, ann, {{QStringLiteral("1")}})}, "a/Annx{1 Bitcoin}", false},
        {"deleted locally stays deleted and is uploaded", {contact(a, ann, {})}, {contact(a, ann, {}, true)},
         "a/Annx{}", true},
        {"address deleted locally is deleted and uploaded", {contact(a, ann, {{QStringLiteral("1")}})},
         {contact(a, ann, {{QStringLiteral("1"), btc, true}})}, "a/Ann{1 Bitcoinx}", true},
        {"address deleted in the cloud stays deleted, no upload", {contact(a, ann, {{QStringLiteral("1"), btc, true}})},
         {contact(a, ann, {{QStringLiteral("1")}})}, "a/Ann{1 Bitcoinx}", false},
        {"photo addresses are dropped from common contacts", {contact(a, ann, {}, false, QStringLiteral("p1"))},
         {contact(a, ann, {}, false, QStringLiteral("p2"))}, "a/Ann{}", false},
        {"addresses: local-only, cloud-only, then common in local order",
         {contact(a, ann, {{QStringLiteral("3")}, {QStringLiteral("c")}, {QStringLiteral("2")}})},
         {contact(a, ann, {{QStringLiteral("2")}, {QStringLiteral("l")}, {QStringLiteral("3")}})},
         "a/Ann{l Bitcoin,c Bitcoin,2 Bitcoin,3 Bitcoin}", true},
        {"cloud-only addresses do not upload", {contact(a, ann, {{QStringLiteral("1")}, {QStringLiteral("2")}})},
         {contact(a, ann, {{QStringLiteral("1")}})}, "a/Ann{2 Bitcoin,1 Bitcoin}", false},
        // One id under two names is two people: an address in common never makes them one, and
        // the copy's contact keeps the id.
        {"one id under two names is two contacts", {contact(a, QStringLiteral("Cloud"), {{QStringLiteral("1")}, {QStringLiteral("2")}})},
         {contact(a, QStringLiteral("Local"), {{QStringLiteral("1")}})}, "#/Local{1 Bitcoin} | a/Cloud{1 Bitcoin,2 Bitcoin}", true},
        {"one id on two people with an address in common", {contact(a, ann, {{QStringLiteral("a1")}, {QStringLiteral("s1")}})},
         {contact(a, QStringLiteral("Bob"), {{QStringLiteral("b1")}, {QStringLiteral("s1")}})},
         "#/Bob{b1 Bitcoin,s1 Bitcoin} | a/Ann{a1 Bitcoin,s1 Bitcoin}", true},
        {"... the other way round", {contact(a, QStringLiteral("Bob"), {{QStringLiteral("b1")}, {QStringLiteral("s1")}})},
         {contact(a, ann, {{QStringLiteral("a1")}, {QStringLiteral("s1")}})},
         "#/Ann{a1 Bitcoin,s1 Bitcoin} | a/Bob{b1 Bitcoin,s1 Bitcoin}", true},
        {"... the copy's contact already holding the device's as well",
         {contact(QStringLiteral("f"), QStringLiteral("Bob"), {{QStringLiteral("b1")}, {QStringLiteral("s1")}}),
          contact(a, ann, {{QStringLiteral("a1")}, {QStringLiteral("s1")}})},
         {contact(a, ann, {{QStringLiteral("a1")}, {QStringLiteral("s1")}})},
         "f/Bob{b1 Bitcoin,s1 Bitcoin} | a/Ann{a1 Bitcoin,s1 Bitcoin}", false},
        {"swapped ids with an address in common: each person pairs with their own",
         {contact(a, ann, {{QStringLiteral("a1")}, {QStringLiteral("s1")}}),
          contact(QStringLiteral("b"), QStringLiteral("Bob"), {{QStringLiteral("b1")}, {QStringLiteral("s1")}})},
         {contact(QStringLiteral("b"), ann, {{QStringLiteral("a1")}, {QStringLiteral("s1")}}),
          contact(a, QStringLiteral("Bob"), {{QStringLiteral("b1")}, {QStringLiteral("s1"), btc, true}})},
         "a/Ann{a1 Bitcoin,s1 Bitcoin} | b/Bob{b1 Bitcoin,s1 Bitcoinx}", true},

        // One text on two chains is two addresses.
        {"the same text on another chain is another address", {contact(a, ann, {{x, eth}})}, {contact(a, ann, {{x, arb}})},
         "a/Ann{0xab Arbitrum,0xab Ethereum}", true},
        {"one twin deleted locally: only it is deleted, and uploaded", {contact(a, ann, {{x, eth}, {x, arb}})},
         {contact(a, ann, {{x, eth}, {x, arb, true}})}, "a/Ann{0xab Ethereum,0xab Arbitrumx}", true},
        {"the other twin deleted locally: only it is deleted", {contact(a, ann, {{x, eth}, {x, arb}})},
         {contact(a, ann, {{x, eth, true}, {x, arb}})}, "a/Ann{0xab Ethereumx,0xab Arbitrum}", true},
        {"one twin deleted in the cloud: only it is deleted, no upload", {contact(a, ann, {{x, eth}, {x, arb, true}})},
         {contact(a, ann, {{x, eth}, {x, arb}})}, "a/Ann{0xab Ethereum,0xab Arbitrumx}", false},
        {"a twin added locally is uploaded", {contact(a, ann, {{x, eth}})}, {contact(a, ann, {{x, eth}, {x, arb}})},
         "a/Ann{0xab Arbitrum,0xab Ethereum}", true},
        {"a twin added in the cloud arrives, no upload", {contact(a, ann, {{x, eth}, {x, arb}})}, {contact(a, ann, {{x, eth}})},
         "a/Ann{0xab Arbitrum,0xab Ethereum}", false},
        {"a deleted address added again locally keeps both records and is uploaded", {contact(a, ann, {{x, arb, true}})},
         {contact(a, ann, {{x, arb, true}, {x, arb}})}, "a/Ann{0xab Arbitrum,0xab Arbitrumx}", true},
        {"... and arrives on the other device", {contact(a, ann, {{x, arb}, {x, arb, true}})},
         {contact(a, ann, {{x, arb, true}})}, "a/Ann{0xab Arbitrum,0xab Arbitrumx}", false},

        // An address is compared as its chain compares it: EVM hex and Bech32 whatever the letters'
        // case, Base58 exactly; one address is one entry, spelt as the device spells it.
        {"one EVM address in two spellings is one entry, spelt as on the device", {contact(a, ann, {{evmMixed, eth}})},
         {contact(a, ann, {{evmLower, eth}})}, "a/Ann{0x52908400098527886e0f7030069857d2e4169ee7 Ethereum}", false},
        {"... deleted in the device's spelling", {contact(a, ann, {{evmMixed, eth}})}, {contact(a, ann, {{evmLower, eth, true}})},
         "a/Ann{0x52908400098527886e0f7030069857d2e4169ee7 Ethereumx}", true},
        {"... deleted in the copy's spelling", {contact(a, ann, {{evmLower, eth, true}})}, {contact(a, ann, {{evmMixed, eth}})},
         "a/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereumx}", false},
        {"... without ids, one spelling deleted", {contact(std::nullopt, ann, {{evmMixed, eth}})},
         {contact(QString(), ann, {{evmLower, eth, true}})}, "#/Ann{0x52908400098527886e0f7030069857d2e4169ee7 Ethereumx}", true},
        {"... added on two devices as two contacts: one contact", {contact(QStringLiteral("r1"), ann, {{evmMixed, eth}})},
         {contact(QStringLiteral("r2"), ann, {{evmLower, eth}})}, "r1/Ann{0x52908400098527886e0f7030069857d2e4169ee7 Ethereum}", false},
        {"a Bech32 address in upper case is the same address",
         {contact(a, ann, {{QStringLiteral("BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ"), btc, true}})},
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), btc}})},
         "a/Ann{bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq Bitcoinx}", false},
        {"Base58 addresses that differ in case are two addresses",
         {contact(a, ann, {{QStringLiteral("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"), btc}})},
         {contact(a, ann, {{QStringLiteral("1bvbmseystwetqtfn5au4m4gfg7xjanvn2"), btc}})},
         "a/Ann{1bvbmseystwetqtfn5au4m4gfg7xjanvn2 Bitcoin,1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2 Bitcoin}", true},

        // Missing and repeated ids ("#" is a fresh id): repaired once, never dropped, never doubled.
        {"a cloud contact without id gets one, uploaded", {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}})},
         {}, "#/Bob{1 Bitcoin}", true},
        {"a local contact without id gets one", {}, {contact(QString(), QStringLiteral("Bob"), {{QStringLiteral("1")}})},
         "#/Bob{1 Bitcoin}", true},
        {"one contact without id on both sides stays one",
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}, {QStringLiteral("2"), btc, true}})},
         {contact(QString(), QStringLiteral("Bob"), {{QStringLiteral("2")}, {QStringLiteral("1")}})},
         "#/Bob{2 Bitcoinx,1 Bitcoin}", true},
        {"a copy another device repaired is the same contact", {contact(QStringLiteral("r"), QStringLiteral("Bob"), {{QStringLiteral("1")}})},
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}})}, "r/Bob{1 Bitcoin}", false},
        {"a copy still without the id this device gave is the same contact, uploaded",
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}})},
         {contact(QStringLiteral("r"), QStringLiteral("Bob"), {{QStringLiteral("1")}})}, "r/Bob{1 Bitcoin}", true},
        {"contacts without id that differ are all kept",
         {contact(std::nullopt, QStringLiteral("C1"), {{QStringLiteral("1")}}), contact(std::nullopt, QStringLiteral("C2"), {{QStringLiteral("1")}})},
         {contact(std::nullopt, QStringLiteral("L1"), {{QStringLiteral("1")}}), contact(std::nullopt, QStringLiteral("L2"), {{QStringLiteral("9")}})},
         "#/L1{1 Bitcoin} | #/L2{9 Bitcoin} | #/C1{1 Bitcoin} | #/C2{1 Bitcoin}", true},
        {"an id used twice in the cloud: the second contact gets a new one",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})}, {},
         "a/Ann{1 Bitcoin} | #/Bob{2 Bitcoin}", true},
        {"an id used twice on both sides: each contact pairs with its own",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2"), btc, true}})},
         "a/Ann{1 Bitcoin} | #/Bob{2 Bitcoinx}", true},
        // Repeated ids pair by content: no address moves under another name, nothing is lost.
        {"an id used twice, the device holding the two in the other order",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}}), contact(a, ann, {{QStringLiteral("1")}})},
         "a/Ann{1 Bitcoin} | #/Bob{2 Bitcoin}", true},
        {"an id used twice, the device holding only the second",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})}, "#/Ann{1 Bitcoin} | a/Bob{2 Bitcoin}", true},
        {"an id used twice, the device holding only the first",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, ann, {{QStringLiteral("1")}})}, "#/Bob{2 Bitcoin} | a/Ann{1 Bitcoin}", true},
        {"an id used twice, the device's second one gained an address",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}, {QStringLiteral("3")}})},
         "a/Ann{1 Bitcoin} | #/Bob{3 Bitcoin,2 Bitcoin}", true},
        {"an id used twice, the device repaired the second one earlier",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, ann, {{QStringLiteral("1")}}), contact(QStringLiteral("r"), QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         "a/Ann{1 Bitcoin} | r/Bob{2 Bitcoin}", true},
        {"an id that names another contact in a repaired copy: each keeps its own",
         {contact(a, ann, {{QStringLiteral("1")}}), contact(QStringLiteral("x"), QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(a, QStringLiteral("Bob"), {{QStringLiteral("2")}})}, "a/Ann{1 Bitcoin} | x/Bob{2 Bitcoin}", false},
        {"a contact without id whose local copy gained an address stays one",
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}})},
         {contact(QString(), QStringLiteral("Bob"), {{QStringLiteral("1")}, {QStringLiteral("2")}})}, "#/Bob{2 Bitcoin,1 Bitcoin}", true},
        {"a contact without id whose cloud copy gained an address stays one",
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}, {QStringLiteral("2")}})},
         {contact(QString(), QStringLiteral("Bob"), {{QStringLiteral("1")}})}, "#/Bob{2 Bitcoin,1 Bitcoin}", true},
        {"a repaired copy that lost an address on one side is the same contact",
         {contact(QStringLiteral("r"), QStringLiteral("Bob"), {{QStringLiteral("1")}, {QStringLiteral("2")}})},
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("2")}})}, "r/Bob{1 Bitcoin,2 Bitcoin}", false},
        {"two contacts without id of one name: each pairs with its own copy",
         {contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("1")}}), contact(std::nullopt, QStringLiteral("Bob"), {{QStringLiteral("2")}})},
         {contact(QString(), QStringLiteral("Bob"), {{QStringLiteral("2")}, {QStringLiteral("3")}}),
          contact(QString(), QStringLiteral("Bob"), {{QStringLiteral("1")}})},
         "#/Bob{1 Bitcoin} | #/Bob{3 Bitcoin,2 Bitcoin}", true},

        // An address from an older copy carries no chain: it joins the entry of its chain.
        {"a chain-less Bitcoin address joins its Bitcoin entry",
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), std::nullopt}})},
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), btc}})},
         "a/Ann{bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq Bitcoin}", true},
        {"a chain-less address on the device joins the cloud's entry, its deletion too",
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), btc}})},
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), std::nullopt, true}})},
         "a/Ann{bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq Bitcoinx}", true},
        {"a chain-less address never joins an entry of a chain its form rules out",
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), std::nullopt}})},
         {contact(a, ann, {{QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), eth}})},
         "a/Ann{bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq Ethereum,bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq -}", true},
        {"a chain-less EVM address kept on two chains joins neither",
         {contact(a, ann, {{QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), std::nullopt}})},
         {contact(a, ann, {{QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), eth},
                           {QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), arb}})},
         "a/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereum,0x52908400098527886E0F7030069857D2E4169EE7 Arbitrum,"
         "0x52908400098527886E0F7030069857D2E4169EE7 -}", true},
        {"absent fields count as empty and false", {contact(std::nullopt, QString(), {{QString(), std::nullopt}})},
         {contact(QString(), QString(), {{QString(), std::nullopt}})}, "#/{ -}", true},
    };
    // Anchored at both ends, so an id that is longer or shorter than twenty letters and digits
    // does not match.
    const QRegularExpression freshId(QStringLiteral("^[A-Za-z0-9]{20}$"));
    // The checks in the loop are EXPECT, not ASSERT, so one failing row does not hide the results
    // of the rows after it.
    for (const Case &c : cases) {
        // Adds the row's name to the failures reported in this pass; the line number alone is the
        // same for the whole table.
        SCOPED_TRACE(c.name);
        // The lists hold shared pointers, so a merge that wrote into a contact would change its
        // caller's data even though the list itself is untouched. The text is taken before the
        // call and without known ids, so an id repaired in place would show up too.
        const QString cloudBefore = describe(c.cloud), localBefore = describe(c.local);
        // Called without a set of repaired ids: the rows here may pair contacts by what the lists
        // themselves say and nothing else.
        const MergeContactResultStruct result = mergeContacts(c.cloud, c.local);
        // Taken from the inputs, not from the result, or a fresh id would count as known and never
        // print as "#".
        const QSet<QString> known = idsOf(c.cloud, c.local);
        // The expected text is plain char data and is turned into a QString, so that both sides
        // have one type and a failure goes through PrintTo above.
        EXPECT_EQ(describe(result.mergedContacts(), known), QString::fromUtf8(c.merged));
        EXPECT_EQ(result.updateSupabase(), c.update);
        // No side effects on either input.
        EXPECT_EQ(describe(c.cloud), cloudBefore);
        EXPECT_EQ(describe(c.local), localBefore);

        // Every contact leaves with an id of its own; a fresh one comes from the secure generator.
        QSet<QString> ids;
        // The set gathers the ids for the two checks after the loop, while the loop looks at the
        // form of the fresh ones.
        for (const auto &m : result.mergedContacts()) {
            ids.insert(m->internalId());
            // Ids that came in are left out of the form check: the tables use short ones such as
            // "a" or "c2", which the merge has to keep as they are.
            if (!known.contains(m->internalId())) {
                EXPECT_TRUE(freshId.match(m->internalId()).hasMatch()) << m->internalId().toStdString();
            }
        }
        // A set holds a repeated id once, so two contacts sharing one make it smaller than the
        // list: "a" twice gives 1 against 2.
        EXPECT_EQ(ids.size(), result.mergedContacts().size());
        // Needed next to the size check, because a single contact with an empty id is still one
        // distinct value and would pass it.
        EXPECT_FALSE(ids.contains(QString()));

        // Nobody is dropped and no address moves under another name: each contact's addresses
        // are all under a merged contact of its name, and each merged address comes from a
        // contact of that name.
        auto texts = [](const ContactStructPtr &contact) {
            // A set of comparable texts, without chains or deletion marks. Two spellings of one
            // EVM address count as the same text, so an address that leaves in the device's
            // spelling still covers the one the cloud sent. One text on two chains is a single
            // member; the expected strings look after the chains.
            QSet<QString> out;
            for (const auto &address : contact->addresses())
                out.insert(comparableAddress(address->address()));
            return out;
        };
        // The first direction, from the inputs to the result: it finds a contact that vanished or
        // lost an address on the way.
        for (const auto &in : c.cloud + c.local) {
            // Any merged contact of the name will do, because namesakes may rightly stay apart, as
            // the two Bobs without id do. One of them has to hold the whole set, though: addresses
            // of one contact split over two namesakes would fail. A contact without addresses
            // needs no more than its name, since an empty set is contained in any other.
            EXPECT_TRUE(std::any_of(result.mergedContacts().begin(), result.mergedContacts().end(), [&](const auto &m) {
                return m->alias() == in->alias() && texts(m).contains(texts(in));
            })) << in->alias().toStdString();
        }
        // The other direction, from the result back to the inputs: it finds an address that was
        // added to the wrong person.
        for (const auto &m : result.mergedContacts()) {
            // United over both sides, as a merged contact may take addresses from each: Bob with
            // "1" in the cloud and "1", "2" on the device leaves with both.
            QSet<QString> fromItsName;
            for (const auto &in : c.cloud + c.local)
                if (in->alias() == m->alias())
                    fromItsName.unite(texts(in));
            // With Ann holding "1" and Bob "2" under one id, a merge by id alone would give Ann
            // "2" as well, a text no Ann brought in.
            EXPECT_TRUE(fromItsName.contains(texts(m))) << m->alias().toStdString();
        }

        // Uploaded, the result is what both devices hold: merging it again changes nothing, so
        // no synchronisation adds a copy or asks for another upload.
        const MergeContactResultStruct again = mergeContacts(result.mergedContacts(), result.mergedContacts());
        // Both sides are described without known ids, so fresh ids are compared letter by letter.
        // If the second merge gave out new ones again, "#" would hide it and this does not.
        EXPECT_EQ(describe(again.mergedContacts()), describe(result.mergedContacts()));
        EXPECT_FALSE(again.updateSupabase());
    }
}

// A deletion in the copy reaches only what the device received from it (an id the copy holds,
// or one the device repaired), and the device's own deletions only what it holds from the copy:
// content pairs a contact added on either side with a live namesake only, and the addresses added
// with it carry no deletion across.
TEST(ContactMerge, ADeletionReachesOnlyWhatTheDeviceReceivedFromTheCopy)
{
    // The rows use Bitcoin for the plain texts and Ethereum for the two spellings.
    const auto btc = Chains::Bitcoin, eth = Chains::Ethereum;
    const QString ann = QStringLiteral("Ann"), bob = QStringLiteral("Bob"), one = QStringLiteral("1"), two = QStringLiteral("2");
    // The copy's contact is c1 and the device's own is n1, so these two can meet by content only;
    // "a" is held by both sides and pairs by id.
    const QString c1 = QStringLiteral("c1"), n1 = QStringLiteral("n1"), a = QStringLiteral("a");
    const QString mixed = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), lower = mixed.toLower();
    // As the table above, with the ids the device gave in a repair as a further input.
    struct Row
    {
        const char *name;
        QList<ContactStructPtr> cloud, local;
        // Ids the device handed out itself while repairing. The copy can't know them, so without
        // this set such a contact looks like one newly added on the device, and a deletion in the
        // copy would not reach it.
        QSet<QString> repaired;
        const char *merged;
        bool update;
    };
    // Two live namesakes become one contact under the copy's id, but their addresses join only
    // where no deletion would cross. With "1" deleted and "2" live in the copy and a "1" typed
    // here, the result is {1, 1 deleted, 2}: the typed one first as the device's own, then the
    // copy's two entries, and an upload because the copy lacks the live "1". Were the contact
    // itself deleted on one side, the two would stay two contacts.
    const QList<Row> rows{
        {"a contact added here beside a namesake the copy deleted under another id",
         {contact(c1, ann, {{one}}, true)}, {contact(n1, ann, {{one}})}, {}, "n1/Ann{1 Bitcoin} | c1/Annx{1 Bitcoin}", true},
        {"... the other way round: added on another device, a namesake deleted here",
         {contact(c1, ann, {{one}})}, {contact(n1, ann, {{one}}, true)}, {}, "n1/Annx{1 Bitcoin} | c1/Ann{1 Bitcoin}", true},
        {"a contact added here beside a live namesake whose copy has that address deleted",
         {contact(c1, ann, {{one, btc, true}, {two}})}, {contact(n1, ann, {{one, btc, false, false}})}, {},
         "c1/Ann{1 Bitcoin,1 Bitcoinx,2 Bitcoin}", true},
        {"... the other way round: the address deleted on a namesake here",
         {contact(c1, ann, {{one}})}, {contact(n1, ann, {{one, btc, true, false}, {two, btc, false, false}})}, {},
         "c1/Ann{1 Bitcoinx,2 Bitcoin,1 Bitcoin}", true},
        {"EVM letter cases: added here in one spelling, deleted in the copy in the other",
         {contact(c1, ann, {{lower, eth}}, true)}, {contact(n1, ann, {{mixed, eth}})}, {},
         "n1/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereum} | c1/Annx{0x52908400098527886e0f7030069857d2e4169ee7 Ethereum}",
         true},
        {"... added in the copy, deleted here in the other spelling",
         {contact(c1, ann, {{mixed, eth}})}, {contact(n1, ann, {{lower, eth}}, true)}, {},
         "n1/Annx{0x52908400098527886e0f7030069857d2e4169ee7 Ethereum} | c1/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereum}",
         true},
        {"... an address of a live namesake deleted in the copy in the other spelling",
         {contact(c1, ann, {{lower, eth, true}})}, {contact(n1, ann, {{mixed, eth, false, false}})}, {},
         "c1/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereum,0x52908400098527886e0f7030069857d2e4169ee7 Ethereumx}",
         true},
        {"... and deleted here in the other spelling",
         {contact(c1, ann, {{lower, eth}})}, {contact(n1, ann, {{mixed, eth, true, false}})}, {},
         "c1/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereumx,0x52908400098527886e0f7030069857d2e4169ee7 Ethereum}",
         true},
        // Two devices repaired one older copy each with an id of its own; the other deleted Bob.
        {"a device whose ids were repaired still takes the copy's deletion",
         {contact(a, ann, {{one}}), contact(QStringLiteral("r1"), bob, {{two}}, true)},
         {contact(a, ann, {{one}}), contact(QStringLiteral("r2"), bob, {{two}})}, {QStringLiteral("r2")},
         "a/Ann{1 Bitcoin} | r1/Bobx{2 Bitcoin}", false},
        {"... and an address deletion",
         {contact(QStringLiteral("r1"), bob, {{two}, {one, btc, true}})}, {contact(QStringLiteral("r2"), bob, {{two}, {one}})},
         {QStringLiteral("r2")}, "r1/Bob{2 Bitcoin,1 Bitcoinx}", false},
        {"... which the same lists without the repair keep apart",
         {contact(a, ann, {{one}}), contact(QStringLiteral("r1"), bob, {{two}}, true)},
         {contact(a, ann, {{one}}), contact(QStringLiteral("r2"), bob, {{two}})}, {},
         "r2/Bob{2 Bitcoin} | r1/Bobx{2 Bitcoin} | a/Ann{1 Bitcoin}", true},
    };
    // The rows about Bob belong together: the same two lists give two contacts and no upload with
    // "r2" marked as repaired, three contacts and an upload without it.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The third argument is what sets this call apart from the table above; an empty set means
        // the device repaired nothing.
        const MergeContactResultStruct result = mergeContacts(r.cloud, r.local, r.repaired);
        // These rows expect no "#": each merged contact keeps an id one of the sides brought
        // along.
        EXPECT_EQ(describe(result.mergedContacts(), idsOf(r.cloud, r.local)), QString::fromUtf8(r.merged));
        EXPECT_EQ(result.updateSupabase(), r.update);
        // What both devices then hold is settled: merged again, nothing changes.
        const MergeContactResultStruct again = mergeContacts(result.mergedContacts(), result.mergedContacts());
        // The second merge gets no repaired ids and must not need them, since by now both sides
        // carry the same ones. It also shows that a live contact and its deleted namesake, once
        // kept apart, are not drawn together later.
        EXPECT_EQ(describe(again.mergedContacts()), describe(result.mergedContacts()));
        EXPECT_FALSE(again.updateSupabase());
    }
}

// Within a contact the device received from the copy, a deletion in the copy reaches an address
// only where the copy has held it: one typed here and not yet sent stays live next to the copy's
// deleted entry of the same text (in either EVM spelling) and is sent; one from the copy is
// deleted. An id the copy gives another person is not the device's contact from the copy, and
// neither is a contact the device repaired from its own record at load.
TEST(ContactMerge, ADeletionInTheCopyReachesOnlyAddressesAndIdsItHeld)
{
    // One chain is enough here: the rows vary the spelling of the address and whether the copy has
    // held it.
    const auto eth = Chains::Ethereum;
    const QString ann = QStringLiteral("Ann"), bob = QStringLiteral("Bob"), a = QStringLiteral("a");
    const QString mixed = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), lower = mixed.toLower();
    // No repaired ids in this table; its contacts are tied to the copy by the id "a" on both
    // sides, except for the last row.
    struct Row
    {
        const char *name;
        QList<ContactStructPtr> cloud, local;
        const char *merged;
        bool update;
    };
    // The fourth field of an address decides these rows. A live address against the copy's deleted
    // one gives two entries and an upload when inCopy is false, but one deleted entry and no
    // upload when it is true. The control rows keep the lists otherwise equal, so a merge that
    // ignored deletions altogether would fail them.
    const QList<Row> rows{
        {"typed here, the copy's deleted entry in the same spelling", {contact(a, ann, {{mixed, eth, true}})},
         {contact(a, ann, {{mixed, eth, false, false}})},
         "a/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereum,0x52908400098527886E0F7030069857D2E4169EE7 Ethereumx}", true},
        {"typed here in lower case, the copy's deleted entry mixed", {contact(a, ann, {{mixed, eth, true}})},
         {contact(a, ann, {{lower, eth, false, false}})},
         "a/Ann{0x52908400098527886e0f7030069857d2e4169ee7 Ethereum,0x52908400098527886E0F7030069857D2E4169EE7 Ethereumx}", true},
        {"typed here mixed, the copy's deleted entry in lower case", {contact(a, ann, {{lower, eth, true}})},
         {contact(a, ann, {{mixed, eth, false, false}})},
         "a/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereum,0x52908400098527886e0f7030069857d2e4169ee7 Ethereumx}", true},
        {"control: from the copy, deleted there in the same spelling", {contact(a, ann, {{mixed, eth, true}})},
         {contact(a, ann, {{mixed, eth, false, true}})}, "a/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereumx}", false},
        {"control: from the copy, deleted there in the other spelling", {contact(a, ann, {{lower, eth, true}})},
         {contact(a, ann, {{mixed, eth, false, true}})}, "a/Ann{0x52908400098527886E0F7030069857D2E4169EE7 Ethereumx}", false},
        {"typed here and deleted here: the copy's live entry stays", {contact(a, ann, {{mixed, eth}})},
         {contact(a, ann, {{lower, eth, true, false}})},
         "a/Ann{0x52908400098527886e0f7030069857d2e4169ee7 Ethereumx,0x52908400098527886E0F7030069857D2E4169EE7 Ethereum}", true},
        // The copy holds the device's id under Ann; its deleted Bob is another device's.
        {"an id the copy gives another person", {contact(a, ann, {{QStringLiteral("1")}}), contact(QStringLiteral("z"), bob, {{QStringLiteral("2")}}, true)},
         {contact(a, bob, {{QStringLiteral("2")}})}, "#/Bob{2 Bitcoin} | a/Ann{1 Bitcoin} | z/Bobx{2 Bitcoin}", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Without repaired ids, Bob in the last row has nothing but the id "a" to tie him to the
        // copy, and there that id belongs to Ann.
        const MergeContactResultStruct result = mergeContacts(r.cloud, r.local);
        // The last row expects "#": "a" goes to Ann as the copy has it and "z" to the deleted Bob,
        // so the device's live Bob needs an id of his own.
        EXPECT_EQ(describe(result.mergedContacts(), idsOf(r.cloud, r.local)), QString::fromUtf8(r.merged));
        EXPECT_EQ(result.updateSupabase(), r.update);
        const MergeContactResultStruct again = mergeContacts(result.mergedContacts(), result.mergedContacts());
        // The results hold a live and a deleted entry of one address side by side. The second
        // merge has to pair live with live and deleted with deleted; pairing by text alone would
        // spread the deletion or drop an entry.
        EXPECT_EQ(describe(again.mergedContacts()), describe(result.mergedContacts()));
        EXPECT_FALSE(again.updateSupabase());
    }

    // Read from the store, a list with one id twice: Ann from the copy, Bob made here under the same
    // id (an older version's repeated id). Another device's Bob is deleted in the copy. Bob's
    // repaired id counts as the copy's only when his record came from the copy; an older record
    // that kept no origin, only when the wallet holds no change the copy lacks.
    struct Load
    {
        // One way in which Bob's record may have been stored, with the outcome for him.
        const char *name;
        // Three states: true and false are a known origin, unset is a record that kept none, where
        // the next field has to decide.
        std::optional<bool> bobInCopy;
        // Whether the wallet is marked as holding contact changes that were not sent.
        bool unsynced;
        // Whether the copy's deletion of the other Bob is expected to reach this one.
        bool bobDeleted;
    };
    // The last two rows differ in the unsent change alone. With one pending, Bob might be that
    // change, so he stays; with none, whatever the wallet holds was in the copy too, and the
    // deletion applies.
    const QList<Load> loads{
        {"made here", false, false, false},
        {"control: a copy record", true, false, true},
        {"an older record, the wallet holding a change the copy lacks", std::nullopt, true, false},
        {"control: an older record, nothing unsent", std::nullopt, false, true},
    };
    // Each pass builds its own wallet, because reading the stored contacts changes the wallet it
    // is given.
    for (const Load &l : loads) {
        SCOPED_TRACE(l.name);
        WalletStruct wallet;
        // Bob comes second on purpose: of two contacts with one id the later one is given a new
        // id, and the lines below look for him at index 1.
        wallet.setContacts(QList<ContactStructPtr>{contact(a, ann, {{QStringLiteral("1"), Chains::Bitcoin, false, true}}),
                                                    contact(a, bob, {{QStringLiteral("2"), Chains::Bitcoin, false, l.bobInCopy}})});
        // Left unset otherwise, like a wallet stored without the mark.
        if (l.unsynced)
            wallet.setUnsyncedContacts(true);
        // Must run before repairedContactIds() is asked below: it is the step that replaces Bob's
        // repeated id, in the wallet itself.
        readStoredContacts(wallet);
        // An ASSERT, as the rest makes sense only if Bob was repaired; still under "a" he would be
        // tested as a contact whose id the copy gives to Ann, which is another case.
        ASSERT_NE(wallet.contacts()[1]->internalId(), a);
        // The copy's deleted Bob has the id "z", so he can meet the device's Bob by content alone,
        // and only if repairedContactIds() names that Bob as the copy's.
        const MergeContactResultStruct result = mergeContacts(
            {contact(a, ann, {{QStringLiteral("1")}}), contact(QStringLiteral("z"), bob, {{QStringLiteral("2")}}, true)},
            wallet.contacts(), repairedContactIds(wallet));
        // Counts the live ones, since the copy's deleted Bob may stand in the result as a contact
        // of his own beside the device's.
        int liveBobs = 0;
        for (const auto &c : result.mergedContacts())
            liveBobs += c->alias() == bob && !c->deleted();
        // None left means the deletion reached him, one that he was kept as a separate contact.
        // Two would be a doubled contact and fails as well.
        EXPECT_EQ(liveBobs, l.bobDeleted ? 0 : 1);
    }
}

// The device learns which of its ids the merged list carries under another, and which fresh ids
// went to contacts of the copy; a wallet repairing its stored list keeps the ids it gave.
TEST(ContactMerge, TellsTheIdsItReplacedAndTheRepairsItMade)
{
    // Short texts again; each person has one of their own, so content can pair nobody with the
    // wrong contact.
    const QString one = QStringLiteral("1"), two = QStringLiteral("2");
    // Filled by the merge through the pointer passed as its last argument; the calls in the other
    // tests leave it out.
    ContactMergeDetails details;
    // Three ids move in this one merge. The copy's second "a", Bob, gets a fresh id. The device's
    // Cid matches the copy's by content and goes from "n" to "c". The device's Dan held "c", which
    // now is Cid's, and gets a fresh id.
    const MergeContactResultStruct result = mergeContacts(
        {contact(QStringLiteral("a"), QStringLiteral("Ann"), {{one}}), contact(QStringLiteral("a"), QStringLiteral("Bob"), {{two}}),
         contact(QStringLiteral("c"), QStringLiteral("Cid"), {{QStringLiteral("3")}})},
        {contact(QStringLiteral("n"), QStringLiteral("Cid"), {{QStringLiteral("3")}}), contact(QStringLiteral("c"), QStringLiteral("Dan"), {{QStringLiteral("4")}})},
        {}, &details);
    // Fresh ids differ from run to run, so the checks look them up by name; the four names here
    // are distinct, which makes the name usable as a key.
    QHash<QString, QString> idByName;
    for (const auto &c : result.mergedContacts())
        idByName.insert(c->alias(), c->internalId());
    // Cid took the copy's id; Dan, whose id the copy gives to Cid, a fresh one.
    EXPECT_EQ(details.renamed.value(QStringLiteral("n")), QStringLiteral("c"));
    // Dan's entry starts from the very id that Cid's entry ends in, the chain of names the trail
    // is tested with below.
    EXPECT_EQ(details.renamed.value(QStringLiteral("c")), idByName.value(QStringLiteral("Dan")));
    // Bob is not among them: the device never held him under the old id, so it has nothing to
    // follow.
    EXPECT_EQ(details.renamed.size(), 2);
    // Bob's repeated id in the copy was replaced: still the copy's contact.
    EXPECT_EQ(details.repaired, QSet<QString>{idByName.value(QStringLiteral("Bob"))});

    // One merge's replacements hold at once: "n" became "c" and "c" moved on, in the same step.
    const qsizetype mark = ContactIdTrail::mark();
    // Recorded after the mark was taken, which is what lets follow() see it. The trail is shared
    // by the whole process, and starting from a mark also keeps records of earlier merges out of
    // this test.
    ContactIdTrail::record(details.renamed);
    // Applying the entries one after the other would lead from "n" to "c" and on to Dan's new id,
    // and whoever held Cid's old id would end up at Dan.
    EXPECT_EQ(ContactIdTrail::follow(QStringLiteral("n"), mark), QStringLiteral("c"));
    // The same step asked for "c" gives Dan: someone who held "c" before the merge meant him, not
    // Cid.
    EXPECT_EQ(ContactIdTrail::follow(QStringLiteral("c"), mark), idByName.value(QStringLiteral("Dan")));
    // A mark taken now lies behind the recorded step, so an id read after the merge is returned
    // unchanged.
    EXPECT_EQ(ContactIdTrail::follow(QStringLiteral("n"), ContactIdTrail::mark()), QStringLiteral("n")) << "only what came after";

    // The second half needs no copy: the repeated id is in the wallet's own list.
    WalletStruct wallet;
    // The addresses keep no origin and the wallet is not marked as holding unsent changes, which
    // is the combination where a repaired contact still counts as the copy's.
    wallet.setContacts(QList<ContactStructPtr>{contact(QStringLiteral("a"), QStringLiteral("Ann"), {{one}}),
                                                contact(QStringLiteral("a"), QStringLiteral("Bob"), {{two}})});
    // Returns whether anything was replaced. As an ASSERT it stops the test here, since without a
    // repair the id read next would still be "a".
    ASSERT_TRUE(repairContactIds(wallet));
    // Read after the repair, which is when the second contact has its new id; Ann, who came first,
    // is not expected in the set.
    const QString bob = wallet.contacts()[1]->internalId();
    EXPECT_EQ(repairedContactIds(wallet), QSet<QString>{bob});
    // Goes through text and back as a stored wallet does, so a repair remembered only in memory
    // would be lost on this way. The JSON parser takes bytes, hence the conversion to UTF-8.
    const WalletStructPtr stored = WalletStruct::fromSerializableMap(QJsonDocument::fromJson(wallet.serialize().toUtf8()).object());
    EXPECT_EQ(repairedContactIds(*stored), QSet<QString>{bob}) << "kept with the wallet across a restart";
    // A second repair finds distinct ids and reports no change. Otherwise each start would give
    // Bob another id, and what refers to him by the last one would lose him.
    EXPECT_FALSE(repairContactIds(wallet));
}
