/*
 * Opens the address book pages on a fixed wallet state. showContactPagesShot sets that state first
 * and navigates afterwards, by route name or by page address, choosing the desktop form when the
 * window is wider than 767. Two shots also need something done on the page itself; as the page is
 * not there yet when the router returns, a 400 ms timer does it and finds its target by object
 * name.
 */
#include "screenshot_contacts_pages.h"

#include "screenshot_components.h"
#include "screenshot_fixtures.h"

#include "corvane/nav/router.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QJSValue>
#include <QTimer>

namespace {

// The addresses keep the order they are given in, which is the order the pages receive them.
ContactStructPtr fixtureContact(const QString &id, const QString &alias, const QList<std::pair<Chains, QString>> &addresses)
{
    QList<ContactAddressStructPtr> list;
    for (const auto &[chain, text] : addresses) {
        auto a = std::make_shared<ContactAddressStruct>();
        a->setChain(chain).setAddress(text);
        list << a;
    }
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(id).setAlias(alias).setAddresses(list);
    return c;
}

// The contacts differ on purpose in what the pages must cope with: one to five addresses, long and
// short ones, and contact "11" with an empty alias. Contact "7" has to stay, since the movements
// and options shots open it by that id.
QList<ContactStructPtr> fixtureContacts()
{
    return {
        fixtureContact("7", QStringLiteral("José Martínez"),
                       {{Chains::Bitcoin, "bc1qcounterpartyaddress0001"},
                        {Chains::Ethereum, "0x71C7656EC7ab88b098defB751B7401B5f6d8976F"},
                        {Chains::Solana, "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV"}}),
        fixtureContact("8", QStringLiteral("Ana"), {{Chains::Ethereum, "0x2a0b5b1f0c6f6ce5d44f7d8b0e2b6d3c1a9f8e7d"}}),
        fixtureContact("9", QStringLiteral("Bruno Costa"),
                       {{Chains::Bitcoin, "bc1qbruno000000000000000"}, {Chains::Litecoin, "ltc1qbruno0000000000"},
                        {Chains::Dash, "XbrunoDash0000000000"}, {Chains::Cardano, "addr1qbruno00000000000"},
                        {Chains::Binance, "0xbruno0000000000000000000000000000000000"}}),
        fixtureContact("10", QStringLiteral("Carla"), {{Chains::Solana, "Carla1111111111111111111111111111"}}),
        fixtureContact("11", QString(), {{Chains::Kuji, "kujira1nameless00000000000"}}),
        fixtureContact("12", QStringLiteral("Diego"),
                       {{Chains::Rune, "thor1diego000000000000"}, {Chains::Cacao, "maya1diego00000000000"},
                        {Chains::Bitcoin, "bc1qdiego0000000000000"}, {Chains::Ethereum, "0xdiego000000000000000000"}}),
    };
}

} // namespace

// Besides the listed names this takes whatever starts with "/contact" in upper or lower case, so a
// page address with its query passes straight through.
bool isContactPagesShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("Contacts"), QStringLiteral("ContactsDesktop"),
                                      QStringLiteral("ContactDetails"), QStringLiteral("ContactDetailsDesktop"),
                                      QStringLiteral("contacts-empty"), QStringLiteral("contacts-nowallet"),
                                      QStringLiteral("contact-movements"), QStringLiteral("contact-options")};
    return shots.contains(what) || what.startsWith(QLatin1String("/contact"), Qt::CaseInsensitive);
}

void showContactPagesShot(const QString &what, QQuickWindow *window)
{
    const bool wide = window->width() > 767;
    // With no wallet the contacts passed here go unused, because fixtureWalletState puts them on
    // the wallet it creates.
    fixtureWalletState(what == QLatin1String("contacts-nowallet") ? FixtureWallet::None : FixtureWallet::Unlocked, true,
                       what == QLatin1String("contacts-empty") ? QList<ContactStructPtr>{} : fixtureContacts());
    auto *router = CVRouter::instance();
    const QString list = wide ? QStringLiteral("ContactsDesktop") : QStringLiteral("Contacts");
    if (what == QLatin1String("contacts-empty") || what == QLatin1String("contacts-nowallet")) {
        router->goNamed(list);
    } else if (what == QLatin1String("contact-movements")) {
        router->go(wide ? QStringLiteral("/contactDetailsDesktop?contactId=7") : QStringLiteral("/contactDetails?contactId=7"));
        // The Movements tab, once the page is up, as a tap on it selects it.
        QTimer::singleShot(400, window, [window] {
            const QString name = window->width() > 767 ? QStringLiteral("contactDetailsDesktopPage") : QStringLiteral("contactDetailsPage");
            if (QQuickItem *page = findItem(window->contentItem(), name))
                if (auto *details = page->property("details").value<QObject *>())
                    QMetaObject::invokeMethod(details, "selectTab", Q_ARG(int, 1));
        });
    } else if (what == QLatin1String("contact-options")) {
        router->go(wide ? QStringLiteral("/contactDetailsDesktop?contactId=7") : QStringLiteral("/contactDetails?contactId=7"));
        // The options button pressed once the page is up.
        QTimer::singleShot(400, window, [window, wide] {
            // The desktop page has a button with an `action`, the phone page a top bar with a
            // `rightAction`. Both properties hold a JavaScript function. If the item is not found,
            // the value is undefined, not callable, and nothing happens.
            QQuickItem *button = findItem(window->contentItem(), wide ? QStringLiteral("contactOptionsButton") : QStringLiteral("contactTopBar"));
            QJSValue action = button ? button->property(wide ? "action" : "rightAction").value<QJSValue>() : QJSValue();
            if (action.isCallable())
                action.call();
        });
    } else if (what.startsWith(QLatin1Char('/'))) {
        QString address = what;
        // A wide window shows the desktop form of a phone page address.
        if (wide && !address.contains(QLatin1String("Desktop"), Qt::CaseInsensitive)) {
            // "Desktop" goes before the query, or at the end when there is none. In
            // "/contactDetails?contactId=7" the question mark is at 15, which gives
            // "/contactDetailsDesktop?contactId=7"; "/contacts" becomes "/contactsDesktop".
            const qsizetype q = address.indexOf(QLatin1Char('?'));
            address.insert(q < 0 ? address.size() : q, QLatin1String("Desktop"));
        }
        router->go(address);
    } else {
        // In a wide window "Contacts" becomes "ContactsDesktop", while a name already ending in
        // "Desktop" is left alone. A narrow window opens the route exactly as named.
        const bool phoneRoute = !what.endsWith(QLatin1String("Desktop"));
        router->goNamed(wide && phoneRoute ? what + QStringLiteral("Desktop") : what);
    }
}
