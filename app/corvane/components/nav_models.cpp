/*
 * Drives the phone's bottom bar and the desktop side menu. Both publish a fixed table to QML as a
 * list of maps and push a given route on the shared router. The side menu also keeps six button
 * models, created in initState(): hover over the menu is passed on to all of them, and each runs
 * its own delay on the shared clock before its caption turns opaque. A theme change refreshes the
 * menu so that its theme caption is read again.
 */
#include "corvane/components/nav_models.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"

const QList<BottomNavModel::Entry> &BottomNavModel::table()
{
    static const QList<Entry> t{
        {0, 0xE901, 20, QStringLiteral("Home")},
        {2, 0xE902, 20, QStringLiteral("Swap")},
        {3, 0xE900, 20, QStringLiteral("Transactions")},
        {4, 0xF233, 25, QStringLiteral("Contacts")},
        {5, 0xE8B8, 20, QStringLiteral("Settings")},
    };
    return t;
}

QVariantList BottomNavModel::entries() const
{
    QVariantList out;
    for (const Entry &e : table())
        out.append(QVariantMap{{QStringLiteral("index"), e.index},
                               {QStringLiteral("glyph"), e.glyph},
                               {QStringLiteral("iconSize"), e.iconSize},
                               {QStringLiteral("route"), e.route}});
    return out;
}

void BottomNavModel::navigate(const QString &route)
{
    CVRouter::instance()->pushNamed(route);
}

GradientIconButtonModel::~GradientIconButtonModel()
{
    // Covers destruction without an earlier dispose(), so that no caption timer is left behind.
    CorvaneClock::instance()->cancel(m_fade);
}

void GradientIconButtonModel::setHovered(bool v)
{
    m_hovered = v;
    refresh();
}

void GradientIconButtonModel::setShowText(bool v)
{
    // A repeated value must stop here: going on would make a caption already visible transparent
    // again and restart its delay.
    if (v == m_showText)
        return;
    m_showText = v;
    // Opening and closing both start from a transparent caption and no timer. If the menu opens at
    // 0 ms, closes at 60 and opens again at 80, the first timer is cancelled and the caption turns
    // opaque at 190, not at 110.
    m_captionOpaque = false;
    auto *clock = CorvaneClock::instance();
    clock->cancel(m_fade);
    m_fade = 0;
    if (v) {
        m_fade = clock->singleShot(kCaptionDelayMs, this, [this] {
            m_fade = 0;
            m_captionOpaque = true;
            refresh();
        });
    }
    refresh();
}

QString GradientIconButtonModel::caption(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Home") : text;
}

void GradientIconButtonModel::dispose()
{
    CorvaneClock::instance()->cancel(m_fade);
    m_fade = 0;
}

const QList<SideMenuModel::Entry> &SideMenuModel::table()
{
    // These indices differ from the phone bar's: Transactions is 1 here and 3 there. A page has to
    // pass the index that belongs to the menu it shows.
    static const QList<Entry> t{
        {0, QStringLiteral("Home"), 0xE901, QStringLiteral("HomeDesktop")},
        {1, QStringLiteral("Transactions"), 0xE900, QStringLiteral("TransactionsDesktop")},
        {2, QStringLiteral("Swap"), 0xE902, QStringLiteral("SwapDesktop")},
        {3, QStringLiteral("Contacts"), 0xF233, QStringLiteral("ContactsDesktop")},
        {4, QStringLiteral("Settings"), 0xE8B8, QStringLiteral("SettingsDesktop")},
    };
    return t;
}

SideMenuModel::SideMenuModel(QObject *parent) : CorvaneModel(parent)
{
    connect(CorvaneTheme::instance(), &CorvaneTheme::themeChanged, this, [this] {
        if (!isDisposed())
            refresh();
    });
}

void SideMenuModel::initState(QObject *context)
{
    // Positions 0 to 4 match the table's order and position 5 is the theme button, so kButtons
    // must grow with the table.
    for (int i = 0; i < kButtons; ++i)
        m_buttons.append(createModel<GradientIconButtonModel>(context, this));
}

void SideMenuModel::dispose()
{
    for (GradientIconButtonModel *b : std::as_const(m_buttons))
        if (b)
            b->disposeModel();
}

void SideMenuModel::setMenuHovered(bool v)
{
    m_menuHovered = v;
    for (GradientIconButtonModel *b : std::as_const(m_buttons))
        b->setShowText(v);
    refresh();
}

QVariantList SideMenuModel::entries() const
{
    QVariantList out;
    for (const Entry &e : table())
        out.append(QVariantMap{{QStringLiteral("index"), e.index},
                               {QStringLiteral("caption"), e.caption},
                               {QStringLiteral("glyph"), e.glyph},
                               {QStringLiteral("route"), e.route}});
    return out;
}

GradientIconButtonModel *SideMenuModel::buttonModel(int i) const
{
    // An index out of range, or a call before initState(), gives null.
    return m_buttons.value(i);
}

void SideMenuModel::navigate(const QString &route)
{
    CVRouter::instance()->pushNamed(route);
}

QString SideMenuModel::themeCaption() const
{
    return CorvaneTheme::instance()->isDark() ? QStringLiteral("Dark mode") : QStringLiteral("Light mode");
}

void SideMenuModel::toggleTheme()
{
    auto *theme = CorvaneTheme::instance();
    // The caption is not touched here; it follows through themeChanged, which the constructor
    // connects to refresh().
    theme->setThemeMode(theme->isDark() ? CorvaneTheme::Light : CorvaneTheme::Dark);
}
