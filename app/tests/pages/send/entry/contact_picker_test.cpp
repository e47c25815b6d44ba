// The contact picker on its own, opened from QML as the desktop send dialog embeds it: listing,
// search, unfolding, deleted addresses and what a choice hands back.

#include "send_entry_test_base.h"

#include "pages/send/entry/select_contact_model.h"

#include <QJSValue>

namespace {

// Mounts the contact picker alone in a QML host page over a one-coin wallet and drives it by
// clicks and by direct calls on its model. mount() gives the picker its contacts and chain and
// must run first, because every other helper reads the entry, harness or model that it sets up.
// Results are read on two sides: the listed rows from the model, and the choices and close
// requests from properties of the host page. Searches take effect only once the search bar's
// debounce time has been advanced.
class ContactPickerTest : public SendEntryTestBase
{
protected:
    // Contacts and chain are set as properties on the QML item after the page is shown, as an
    // opener would do it. The model comes from that same item, so a null cast means that the page
    // did not build the picker.
    void mount(QList<ContactStructPtr> contacts)
    {
        useWallet(sendWallet(coins, 1));
        showHost(QStringLiteral("PickerHost.qml"), QStringLiteral("contactPicker"), {390, 844});
        entry->setProperty("contacts", QVariant::fromValue(contacts));
        entry->setProperty("chain", cvhandle::wrap(coin(Chains::Bitcoin)));
        model = qobject_cast<SelectContactModel *>(entry->property("model").value<QObject *>());
        ASSERT_TRUE(model);
        harness->processEvents();
    }
    // Reads the rows after filtering and with their display text, so a contact without a name
    // appears here as "-".
    QStringList aliases() const
    {
        QStringList out;
        for (const QVariant &row : model->rows())
            out << row.toMap().value(QStringLiteral("alias")).toString();
        return out;
    }
    // The edit alone starts the debounce; advancing the harness clock by that time lets the filter
    // run, so rows() answers for the new text.
    void search(const QString &text)
    {
        model->searchBarModel()->textEdited(text);
        harness->advance(SearchBarModel::kDebounceMs);
    }
    // The host page keeps the choices in a JavaScript array, which arrives as a QJSValue and has
    // to be turned into a variant before it converts to strings. Choices add up in order over a
    // test.
    QStringList chosen() const
    {
        QQuickItem *page = entry->parentItem();
        return page->property("chosen").value<QJSValue>().toVariant().toStringList();
    }
    bool click(const QString &name)
    {
        const bool ok = harness->click(name);
        harness->processEvents(30);
        return ok;
    }

    SelectContactModel *model = nullptr;
};

TEST_F(ContactPickerTest, ListsContactsWithAUsableAddressInTheirOrderAndFiltersByAlias)
{
    // {0} marks the address at index 0 as deleted, so Gone has nothing usable, and Ether has no
    // Bitcoin address. Four of the six remain, which puts the nameless contact at row 3.
    mount({contact(QStringLiteral("Bonnie"), {{Chains::Bitcoin, QStringLiteral("bc1-bonnie")}}),
           contact(QStringLiteral("Élodie"), {{Chains::Bitcoin, QStringLiteral("bc1-elodie")}}),
           contact(QStringLiteral("Bob"), {{Chains::Bitcoin, QStringLiteral("bc1-bob")}}),
           contact(QStringLiteral("Gone"), {{Chains::Bitcoin, QStringLiteral("bc1-gone")}}, {0}),
           contact(QStringLiteral("Ether"), {{Chains::Ethereum, QStringLiteral("0xether")}}),
           contact(QString(), {{Chains::Bitcoin, QString()}})});
    const QStringList all{QStringLiteral("Bonnie"), QStringLiteral("Élodie"), QStringLiteral("Bob"), QStringLiteral("-")};
    EXPECT_EQ(aliases(), all);
    struct Case
    {
        const char *query;
        QStringList listed;
    };
    // "BOB" shows that case is ignored, and "elo" that accents are. "(" is no valid regular
    // expression, yet it simply lists nothing. "#" and the empty text both bring the full list
    // back.
    const Case cases[] = {
        {"bo", {QStringLiteral("Bonnie"), QStringLiteral("Bob")}},
        {"BOB", {QStringLiteral("Bob")}},
        {"elo", {QStringLiteral("Élodie")}},
        {"(", {}},
        {"#", all},
        {"", all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        search(QString::fromUtf8(c.query));
        EXPECT_EQ(aliases(), c.listed);
    }
    // The empty alias shows "-", its empty address text is handed back as it is.
    ASSERT_TRUE(click(QStringLiteral("contactRow3")));
    // One choice holding an empty string, which differs from an empty list: the tap did hand
    // something back.
    EXPECT_EQ(chosen(), QStringList{QString()});
}

TEST_F(ContactPickerTest, RowsWithSeveralAddressesUnfoldOneAtATime)
{
    mount({contact(QStringLiteral("Ann"), {{Chains::Bitcoin, QStringLiteral("bc1-ann-old")}, {Chains::Bitcoin, QStringLiteral("bc1-ann")}}, {0}),
           contact(QStringLiteral("Tom"), {{Chains::Bitcoin, QStringLiteral("bc1-t1")}, {Chains::Ethereum, QStringLiteral("0xtom")},
                                           {Chains::Bitcoin, QStringLiteral("bc1-t2")}, {Chains::Bitcoin, QString()}}),
           contact(QStringLiteral("Zoe"), {{Chains::Bitcoin, QStringLiteral("bc1-z1")}, {Chains::Bitcoin, QStringLiteral("bc1-z2")}})});
    // Ann has one usable address: a plain row whose tap gives it, not the deleted one.
    ASSERT_TRUE(click(QStringLiteral("contactRow0")));
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("bc1-ann")});
    // A choice leaves the picker open; closing it is up to the opener.
    EXPECT_TRUE(harness->find(QStringLiteral("contactPicker"))) << "the picker closed itself";

    // Tom: three usable Bitcoin addresses.
    model->toggleExpanded(1);
    harness->processEvents();
    EXPECT_EQ(model->rows()[1].toMap().value(QStringLiteral("count")).toInt(), 3);
    // The Ethereum address is left out, and the empty Bitcoin one counts as usable but is shown as
    // "add". So Tom's four entries give a count of 3.
    EXPECT_EQ(model->rows()[1].toMap().value(QStringLiteral("addresses")).toStringList(),
              (QStringList{QStringLiteral("bc1-t1"), QStringLiteral("bc1-t2"), QStringLiteral("add")}));
    // The index runs over the usable addresses, not over the contact's own list: bc1-t2 is entry 2
    // of Tom's list but address 1 of his row.
    ASSERT_TRUE(click(QStringLiteral("contactAddress1")));
    // Index 1, because Ann's address was chosen first. value() gives an empty string if the second
    // choice is missing, so the check fails without reading out of range.
    EXPECT_EQ(chosen().value(1), QStringLiteral("bc1-t2"));

    // Unfolding Zoe folds Tom; pressing it again folds Zoe.
    model->toggleExpanded(2);
    EXPECT_EQ(model->expandedIndex(), 2);
    EXPECT_FALSE(model->rows()[1].toMap().value(QStringLiteral("expanded")).toBool());
    model->toggleExpanded(2);
    EXPECT_EQ(model->expandedIndex(), std::nullopt);
}

TEST_F(ContactPickerTest, TheCloseIconRunsTheOpenersClose)
{
    mount({contact(QStringLiteral("Ann"), {{Chains::Bitcoin, QStringLiteral("bc1-ann")}})});
    EXPECT_EQ(harness->text(QStringLiteral("topBarTitle")), QStringLiteral("Select contact"));
    ASSERT_TRUE(click(QStringLiteral("topBarRight")));
    // The host page counts the close calls, so 1 also rules out a second call from the same tap.
    EXPECT_EQ(entry->parentItem()->property("closes").toInt(), 1);
}

} // namespace
