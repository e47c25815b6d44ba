/*
 * Maps route names to the entry lit in each navigation and manages the page's three child models.
 * The two lookups have separate numberings and both fall back between phone and desktop names,
 * giving -1 when neither form is listed. The child models are created in initState and disposed
 * together with the page.
 */
#include "placeholder_model.h"

#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"

#include <QHash>

int PlaceholderModel::bottomNavIndex(const QString &routeName)
{
    static const QHash<QString, int> indexes{
        {QStringLiteral("Home"), 0},         {QStringLiteral("CoinDetails"), 0},
        {QStringLiteral("ShareAddress"), 1}, {QStringLiteral("Swap"), 2},
        {QStringLiteral("Network"), 2},      {QStringLiteral("Transactions"), 3},
        {QStringLiteral("Contacts"), 4},     {QStringLiteral("ContactDetails"), 4},
        {QStringLiteral("Settings"), 5},     {QStringLiteral("DeleteData"), 5},
    };
    // A desktop route shown in a narrow window lights its phone counterpart.
    QString name = routeName;
    // The exact name wins; only an unlisted one loses its seven-letter suffix.
    // "ContactDetailsDesktop" becomes "ContactDetails" and gives 4, while "BusinessPageDesktop"
    // becomes "BusinessPage", which is not listed, and gives -1.
    if (!indexes.contains(name) && name.endsWith(QLatin1String("Desktop")))
        name.chop(7);
    return indexes.value(name, -1);
}

// "DeleteData" is listed without the suffix because it matches as it stands. "Home" is retried as
// "HomeDesktop" and gives 0; "ShareAddress" has no desktop entry and gives -1.
int PlaceholderModel::sideMenuIndex(const QString &routeName)
{
    static const QHash<QString, int> indexes{
        {QStringLiteral("HomeDesktop"), 0},         {QStringLiteral("CoinDetailsDesktop"), 0},
        {QStringLiteral("TransactionsDesktop"), 1}, {QStringLiteral("SwapDesktop"), 2},
        {QStringLiteral("ContactsDesktop"), 3},     {QStringLiteral("ContactDetailsDesktop"), 3},
        {QStringLiteral("SettingsDesktop"), 4},     {QStringLiteral("DeleteData"), 4},
        {QStringLiteral("BusinessPageDesktop"), 4},
    };
    // A phone route shown in a wide window lights its desktop counterpart.
    if (!indexes.contains(routeName))
        return indexes.value(routeName + QLatin1String("Desktop"), -1);
    return indexes.value(routeName);
}

void PlaceholderModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    m_bottomNav = createModel<BottomNavModel>(context, this);
    m_sideMenu = createModel<SideMenuModel>(context, this);
}

void PlaceholderModel::dispose()
{
    // The pointers are null until initState has run, so a page disposed before that skips them.
    for (CorvaneModel *m : {static_cast<CorvaneModel *>(m_topBar), static_cast<CorvaneModel *>(m_bottomNav),
                            static_cast<CorvaneModel *>(m_sideMenu)})
        if (m)
            m->disposeModel();
}
