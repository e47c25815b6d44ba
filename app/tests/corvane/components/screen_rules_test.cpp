// Rules every screen shares: toasts keep clear of an open dialog's title, the warning box reads
// in both themes, the side menu has one width on every desktop page.

#include "offline_services.h"
#include "ui_harness.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"

#include <QMap>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QRectF sceneRect(QQuickItem *item)
{
    return item ? QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height())) : QRectF();
}

// WCAG 2 relative luminance and contrast ratio.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` drawn over the opaque `under`.
QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

} // namespace

TEST(ScreenRules, TheContrastFormulaMatchesKnownPairs)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // The opaque yellow on its own tint over white: what the light theme showed before.
    EXPECT_LT(contrast(QColor::fromRgba(0xFFE3C839), over(QColor::fromRgba(0x34E3C839), Qt::white)), 2.0);
}

// What the warning box draws (its tint composed over either page background, its text and its
// icon) reads at 4.5:1 for the text and 3:1 for the icon, in both themes.
TEST(ScreenRules, WarningTextsReadInBothThemes)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("Load"), 390, 844));
    QQmlComponent component(h.engine());
    component.setData("import QtQuick\nimport Pelko\nWarningWidget { width: 320; text: \"Insufficient balance\" }", QUrl());
    std::unique_ptr<QQuickItem> box(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_NE(box, nullptr) << component.errorString().toStdString();
    box->setParentItem(h.window()->contentItem());
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        SCOPED_TRACE(mode == CorvaneTheme::Dark ? "dark" : "light");
        CorvaneTheme *theme = CorvaneTheme::instance();
        theme->setThemeMode(mode);
        h.processEvents(50);
        QQuickItem *text = UiHarness::findIn(box.get(), QStringLiteral("warningText"));
        QQuickItem *icon = UiHarness::findIn(box.get(), QStringLiteral("warningIcon"));
        ASSERT_NE(text, nullptr);
        ASSERT_NE(icon, nullptr);
        const QColor tint = box->property("backgroundColor").value<QColor>();
        const QColor textColor = text->property("color").value<QColor>();
        const QColor iconColor = icon->property("color").value<QColor>();
        EXPECT_EQ(textColor, theme->warningText());
        EXPECT_EQ(tint, theme->warningBackground());
        for (const QColor &page : {theme->primaryBackground(), theme->secondaryBackground()}) {
            const QColor fill = over(tint, page);
            EXPECT_GE(contrast(textColor, fill), 4.5) << fill.name().toStdString();
            EXPECT_GE(contrast(iconColor, fill), 3.0) << fill.name().toStdString();
        }
    }
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
}

// A toast never covers the title of an open dialog or sheet: where a card leaves no room above it,
// the toasts stand at the bottom; elsewhere they stay at the top.
TEST(ScreenRules, ToastsKeepClearOfAnOpenDialogsTitle)
{
    struct Case
    {
        int width, height;
        qreal cardHeight; // 0: no dialog
        int toasts;
        bool atTop;
    };
    const Case cases[] = {
        {1280, 800, 0, 2, true},   {1280, 800, 700, 1, false}, {1280, 800, 300, 1, true},
        {1280, 800, 560, 1, true}, {1280, 800, 560, 3, false}, {390, 844, 820, 1, false},
        {390, 844, 250, 2, true},
    };
    const QUrl dialog = QUrl::fromLocalFile(QStringLiteral(PELKO_COMPONENTS_TEST_DIR "/TallDialog.qml"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2, card %3, %4 toasts").arg(c.width).arg(c.height).arg(c.cardHeight).arg(c.toasts).toStdString());
        UiHarness h;
        ASSERT_TRUE(h.mountRoute(QStringLiteral("Load"), c.width, c.height));
        if (c.cardHeight > 0) {
            CVRouter::instance()->showDialog(dialog, {{QStringLiteral("cardHeight"), c.cardHeight}});
            ASSERT_TRUE(h.waitFor(QStringLiteral("tallDialogTitle")));
        }
        QList<int> ids;
        for (int i = 0; i < c.toasts; ++i)
            ids << showErrorToast(QStringLiteral("Not enough balance"), QStringLiteral("Your balance is not enough to cover this amount."));
        h.rest(400);
        const QRectF title = sceneRect(h.find(QStringLiteral("tallDialogTitle")));
        for (const int id : ids) {
            QQuickItem *toast = h.find(QStringLiteral("toast_%1").arg(id));
            ASSERT_NE(toast, nullptr);
            const QRectF card = sceneRect(toast);
            ASSERT_GT(card.height(), 20);
            EXPECT_FALSE(card.intersects(title)) << "toast at y " << card.y() << ", title at y " << title.y();
            EXPECT_TRUE(QRectF(0, 0, c.width, c.height).contains(card)) << "toast at y " << card.y();
            EXPECT_EQ(card.y() < c.height / 2, c.atTop) << "toast at y " << card.y();
        }
        if (c.cardHeight == 700 && c.width == 1280)
            h.shots("PELKO_TOAST_SHOTS", QStringLiteral("toast-over-dialog"));
    }
}

// Every desktop page draws the side menu at one width, its line at one place, and starts its own
// content right of it.
TEST(ScreenRules, TheSideMenuHasOneWidthOnEveryDesktopPage)
{
    pelko::platform::MemoryClipboard clipboard;
    installOfflineServices(*CVAppState::instance(), clipboard);
    const auto reset = qScopeGuard([] {
        OnboardingServices::current() = OnboardingServices{};
        HomeServices::current() = HomeServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        WalletScreensServices::current() = WalletScreensServices{};
    });
    const QStringList pages{"HomeDesktop", "TransactionsDesktop", "ContactsDesktop", "/contactDetailsDesktop?contactId=7",
                            "SettingsDesktop", "DeleteData", "BusinessPageDesktop"};
    QMap<QString, qreal> lines;
    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        UiHarness h;
        ASSERT_TRUE(h.mountRoute(page, 1280, 800));
        ASSERT_TRUE(h.waitFor(QStringLiteral("sideMenuLine")));
        h.rest(300);
        QQuickItem *menu = h.find(QStringLiteral("sideMenu"));
        QQuickItem *line = h.find(QStringLiteral("sideMenuLine"));
        ASSERT_NE(menu, nullptr);
        const QRectF lineRect = sceneRect(line);
        EXPECT_EQ(sceneRect(menu).width(), lineRect.right()) << "the menu ends with its line";
        lines.insert(page, lineRect.x());
    }
    // The same place on every page (the harness's pointer may rest over the menu and widen it).
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        EXPECT_EQ(it.value(), lines.first()) << it.key().toStdString();
}
