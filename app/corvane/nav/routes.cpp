/*
 * Holds the one table that ties each named page to its address path, its QML file and the
 * parameters it accepts. The table is built on first use and lives until the program ends, and
 * lookups by name or path hand out pointers into it instead of copies. A replaced page is written
 * into the same table, so whoever reads a route afterwards gets the new page without being told of
 * the change. Names and paths are separate keys, both compared exactly and case-sensitively.
 */
#include "corvane/nav/router.h"

#include <QHash>

// Plain concatenation after a prefix that already ends in a slash, so pass a path without a
// leading one: "pages/home/HomeWidget.qml" is right, while "/pages/home/HomeWidget.qml" would put
// a double slash in the URL. Whether the resource exists is not checked here, so a mistyped path
// still yields a URL.
QUrl cvQmlUrl(const QString &relativePath)
{
    return QUrl(QStringLiteral("qrc:/Pelko/") + relativePath);
}

namespace {
using K = RouteParamKind;

// Builds the table by value; routes() calls it once and keeps the result. Adding a page means
// adding one row here, with a name and a path that no other row uses, because the lookups stop at
// the first match.
QList<CVRoute> buildRoutes()
{
    // Shared by the EnterTokenAmount and SelectDestination rows, so both send pages declare the
    // contact under the same name and type; a change here reaches both.
    const CVRouteParam contact{QStringLiteral("initialContact"), K::DataStruct, QStringLiteral("ContactStruct")};
    // Amounts travel as decimal text.
    const CVRouteParam tokenAmount{QStringLiteral("initialTokenAmount"), K::String, QStringLiteral("Amount")};
    // Rows are filled by position: name, path, page, parameters. Fields left off a parameter keep
    // their defaults, so {"contactId", K::String} has no type name and may appear in the address.
    // The password of ImportFromMnemonic sets the fourth field to true, which keeps it out of the
    // address; dropping that value would let the password be written there. A path is usually the
    // name with a small first letter, but the last row breaks that pattern, so look a path up
    // instead of deriving it from the name.
    return {
        {QStringLiteral("Home"), QStringLiteral("home"), cvQmlUrl(QStringLiteral("pages/home/HomeWidget.qml")), {}},
        {QStringLiteral("Transactions"), QStringLiteral("transactions"),
         cvQmlUrl(QStringLiteral("pages/history/TransactionsWidget.qml")), {}},
        {QStringLiteral("Contacts"), QStringLiteral("contacts"),
         cvQmlUrl(QStringLiteral("pages/contacts/ContactsWidget.qml")), {}},
        {QStringLiteral("ContactDetails"), QStringLiteral("contactDetails"),
         cvQmlUrl(QStringLiteral("pages/contacts/ContactDetailsWidget.qml")),
         {{QStringLiteral("contactId"), K::String}}},
        {QStringLiteral("ShareAddress"), QStringLiteral("shareAddress"),
         cvQmlUrl(QStringLiteral("pages/receive/ShareAddressWidget.qml")), {}},
        {QStringLiteral("Network"), QStringLiteral("network"),
         cvQmlUrl(QStringLiteral("pages/pos/NetworkWidget.qml")), {}},
        {QStringLiteral("CoinDetails"), QStringLiteral("coinDetails"),
         cvQmlUrl(QStringLiteral("pages/home/CoinDetailsWidget.qml")), {}},
        {QStringLiteral("Load"), QStringLiteral("load"), cvQmlUrl(QStringLiteral("pages/load/LoadWidget.qml")), {}},
        {QStringLiteral("SetupPassword"), QStringLiteral("setupPassword"),
         cvQmlUrl(QStringLiteral("pages/onboarding/SetupPasswordWidget.qml")),
         {{QStringLiteral("setupNewWallet"), K::Bool}}},
        {QStringLiteral("NewMnemonic"), QStringLiteral("newMnemonic"),
         cvQmlUrl(QStringLiteral("pages/onboarding/NewMnemonicWidget.qml")), {}},
        {QStringLiteral("ImportFromMnemonic"), QStringLiteral("importFromMnemonic"),
         cvQmlUrl(QStringLiteral("pages/onboarding/ImportFromMnemonicWidget.qml")),
         {{QStringLiteral("password"), K::String, {}, true}}},
        {QStringLiteral("EnterTokenAmount"), QStringLiteral("enterTokenAmount"),
         cvQmlUrl(QStringLiteral("pages/send/EnterTokenAmountWidget.qml")),
         {{QStringLiteral("initialAddress"), K::String}, contact, {QStringLiteral("initialMemo"), K::String}}},
        {QStringLiteral("SelectDestination"), QStringLiteral("selectDestination"),
         cvQmlUrl(QStringLiteral("pages/send/SelectDestinationWidget.qml")),
         {{QStringLiteral("amount"), K::String, QStringLiteral("Amount")},
          {QStringLiteral("address"), K::String},
          contact,
          {QStringLiteral("initialMemo"), K::String}}},
        {QStringLiteral("Swap"), QStringLiteral("swap"), cvQmlUrl(QStringLiteral("pages/swap/SwapWidget.qml")),
         {{QStringLiteral("initialOtherAddress"), K::String},
          tokenAmount,
          {QStringLiteral("initialFromToken"), K::Enum, QStringLiteral("Chains")},
          {QStringLiteral("initialToToken"), K::Enum, QStringLiteral("Chains")}}},
        {QStringLiteral("HomeDesktop"), QStringLiteral("homeDesktop"),
         cvQmlUrl(QStringLiteral("pages/home/HomeDesktopWidget.qml")), {}},
        {QStringLiteral("TransactionsDesktop"), QStringLiteral("transactionsDesktop"),
         cvQmlUrl(QStringLiteral("pages/history/TransactionsDesktopWidget.qml")), {}},
        {QStringLiteral("SwapDesktop"), QStringLiteral("swapDesktop"),
         cvQmlUrl(QStringLiteral("pages/swap/desktop/SwapDesktopWidget.qml")),
         {{QStringLiteral("initialAsset"), K::Enum, QStringLiteral("Chains")},
          {QStringLiteral("initialToAsset"), K::Enum, QStringLiteral("Chains")},
          tokenAmount,
          {QStringLiteral("initialOtherAddress"), K::String}}},
        {QStringLiteral("SetupKeystore"), QStringLiteral("setupKeystore"),
         cvQmlUrl(QStringLiteral("pages/onboarding/SetupKeystoreWidget.qml")), {}},
        {QStringLiteral("CoinDetailsDesktop"), QStringLiteral("coinDetailsDesktop"),
         cvQmlUrl(QStringLiteral("pages/home/CoinDetailsDesktopWidget.qml")), {}},
        {QStringLiteral("ContactsDesktop"), QStringLiteral("contactsDesktop"),
         cvQmlUrl(QStringLiteral("pages/contacts/ContactsDesktopWidget.qml")), {}},
        {QStringLiteral("ContactDetailsDesktop"), QStringLiteral("contactDetailsDesktop"),
         cvQmlUrl(QStringLiteral("pages/contacts/ContactDetailsDesktopWidget.qml")),
         {{QStringLiteral("contactId"), K::String}}},
        {QStringLiteral("Settings"), QStringLiteral("settings"),
         cvQmlUrl(QStringLiteral("pages/settings/SettingsWidget.qml")), {}},
        {QStringLiteral("SettingsDesktop"), QStringLiteral("settingsDesktop"),
         cvQmlUrl(QStringLiteral("pages/settings/SettingsDesktopWidget.qml")), {}},
        {QStringLiteral("SetCurrencyFiatMobile"), QStringLiteral("setCurrencyFiatMobile"),
         cvQmlUrl(QStringLiteral("pages/settings/choosers/SetCurrencyFiatMobileWidget.qml")), {}},
        {QStringLiteral("ManageCrypto"), QStringLiteral("manageCrypto"),
         cvQmlUrl(QStringLiteral("pages/settings/choosers/ManageCryptoWidget.qml")), {}},
        {QStringLiteral("Wallets"), QStringLiteral("wallets"), cvQmlUrl(QStringLiteral("pages/wallets/entry/WalletsWidget.qml")), {}},
        {QStringLiteral("displayPage"), QStringLiteral("displayPage"),
         cvQmlUrl(QStringLiteral("pages/settings/choosers/DisplayPageWidget.qml")), {}},
        {QStringLiteral("ConnectWalletsPage"), QStringLiteral("connectWalletsPage"),
         cvQmlUrl(QStringLiteral("pages/wallets/entry/ConnectWalletsPageWidget.qml")), {}},
        {QStringLiteral("defaultCryptoPage"), QStringLiteral("defaultCryptoPage"),
         cvQmlUrl(QStringLiteral("pages/settings/choosers/DefaultCryptoPageWidget.qml")),
         {{QStringLiteral("isInput"), K::Bool}}},
        {QStringLiteral("setCurrencyFiatPage"), QStringLiteral("setCurrencyFiatPage"),
         cvQmlUrl(QStringLiteral("pages/settings/choosers/SetCurrencyFiatPageWidget.qml")), {}},
        {QStringLiteral("DeleteData"), QStringLiteral("deleteData"),
         cvQmlUrl(QStringLiteral("pages/settings/DeleteDataWidget.qml")), {}},
        {QStringLiteral("BusinessPage"), QStringLiteral("businessPage"),
         cvQmlUrl(QStringLiteral("pages/pos/BusinessPageWidget.qml")), {}},
        {QStringLiteral("BusinessPageDesktop"), QStringLiteral("PelkoPaySettingsBusiness"),
         cvQmlUrl(QStringLiteral("pages/pos/BusinessPageDesktopWidget.qml")), {}},
    };
}

// The modifiable table, reachable only inside this source file; others get it through cvRoutes()
// as const. Being a local static, it is built by whichever call comes first, so it is ready even
// for code that runs during static initialisation.
QList<CVRoute> &routes()
{
    static QList<CVRoute> r = buildRoutes();
    return r;
}
} // namespace

// Bind the result to a reference to follow later page changes. A copied list is a snapshot: it
// keeps the pages it had when it was taken.
const QList<CVRoute> &cvRoutes()
{
    return routes();
}

// Case counts: "displayPage" is found, "DisplayPage" is not. An unknown name gives null, so check
// before dereferencing. The pointer refers to the table's own row, and the caller must not delete
// it.
const CVRoute *findRouteByName(const QString &name)
{
    for (const CVRoute &r : routes())
        if (r.name == name)
            return &r;
    return nullptr;
}

// Expects the bare path: "contactDetails" matches, but "/contactDetails" or
// "contactDetails?contactId=7" gives null, so strip the slash and the query first. Text from
// CVRouter::currentPath() is in lower case and would miss paths with capitals. No row has an empty
// path, so the root address "/" finds nothing here.
const CVRoute *findRouteByPath(const QString &path)
{
    for (const CVRoute &r : routes())
        if (r.path == path)
            return &r;
    return nullptr;
}

// Changes only the page; name, path and parameters stay. An unknown name changes nothing and
// reports nothing. No signal is sent, so set the page before the route is looked up for display.
void setRoutePage(const QString &routeName, const QUrl &page)
{
    // The loop variable must be a non-const reference; with a copy the assignment would be lost.
    for (CVRoute &r : routes())
        if (r.name == routeName)
            r.page = page;
}
