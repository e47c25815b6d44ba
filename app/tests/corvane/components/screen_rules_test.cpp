// Rules every screen shares: toasts keep clear of an open dialog's title and of every page's and
// card's title, warnings and errors read in both themes, the side menu has one width on every
// desktop page.

#include "../../log_capture.h"
#include "contrast.h"
#include "running_animations.h"
#include "toast_lines.h"
#include "ui_harness.h"
#include "wallet_screen_state.h"

#include "app_state.h"
#include "backend/schema/util/fiat_currencies.h"
#include "corvane/async/async_result.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "pages/history/history_services.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/send/send_results.h"
#include "platform/fakes/fake_file_picker.h"
#include "platform/file_dialog_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QQuickItem>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

QRectF sceneRect(QQuickItem *item)
{
    return item ? QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height())) : QRectF();
}

using contrast::over;

// The page addresses of the routes that need parameters, over WalletScreenState's contact "7".
QHash<QString, QString> routeAddresses()
{
    return {{QStringLiteral("ContactDetails"), QStringLiteral("/contactDetails?contactId=7")},
            {QStringLiteral("ContactDetailsDesktop"), QStringLiteral("/contactDetailsDesktop?contactId=7")},
            {QStringLiteral("defaultCryptoPage"), QStringLiteral("/defaultCryptoPage?isInput=true")}};
}

// A refresh that hangs until released, with the busy flag the real one sets while it runs.
QCoro::Task<> hangingBalances(CVAppState *state, const corvane::async::AsyncResult<bool> *release)
{
    state->update([state] { state->setIsUpdatingBalances(true); });
    co_await *release;
    state->update([state] { state->setIsUpdatingBalances(false); });
}

QCoro::Task<QList<Chains>> hangingHistory(CVAppState *state, const corvane::async::AsyncResult<bool> *release)
{
    state->update([state] { state->setIsLoadingTransactions(true); });
    co_await *release;
    state->update([state] { state->setIsLoadingTransactions(false); });
    co_return QList<Chains>{};
}

} // namespace

TEST(ScreenRules, TheContrastFormulaMatchesKnownPairs)
{
    EXPECT_NEAR(contrast::ratio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast::ratio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // The opaque yellow on its own tint over white: what the light theme showed before.
    EXPECT_LT(contrast::ratio(QColor::fromRgba(0xFFE3C839), over(QColor::fromRgba(0x34E3C839), Qt::white)), 2.0);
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
            EXPECT_GE(contrast::ratio(textColor, fill), 4.5) << fill.name().toStdString();
            EXPECT_GE(contrast::ratio(iconColor, fill), 3.0) << fill.name().toStdString();
        }
    }
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
}

// Every text that warns or reports an error reads at 4.5:1 or more on what it is drawn on, in both
// themes, as the window's picture shows them: the toasts' titles ("Transaction pending", the one
// that says not to pay again, among them), the no-internet notice, the reason under a field on
// either surface, and the file dialog's warning.
TEST(ScreenRules, ErrorAndWarningTextsReadInBothThemes)
{
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("Load"), 1280, 800));
    QQmlComponent component(h.engine());
    component.setData("import QtQuick\nimport Pelko\nItem { anchors.fill: parent; z: 500\n"
                      "  Rectangle { x: 40; y: 680; width: 320; height: 60; color: CorvaneTheme.primaryBackground\n"
                      "    ErrorLineWidget { objectName: 'onPage'; anchors.centerIn: parent; text: 'Incorrect password.' } }\n"
                      "  Rectangle { x: 400; y: 680; width: 320; height: 60; color: CorvaneTheme.secondaryBackground\n"
                      "    ErrorLineWidget { objectName: 'onCard'; anchors.centerIn: parent; text: 'Give your wallet an alias.' } } }",
                      QUrl());
    std::unique_ptr<QQuickItem> lines(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_NE(lines, nullptr) << component.errorString().toStdString();
    lines->setParentItem(h.window()->contentItem());

    TransactionStruct sent;
    sent.setId(QStringLiteral("0xab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56cd34"));
    sent.setChain(Chains::Ethereum);
    sent.setAmount(0.25);
    sent.setTo(QStringList{QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7")});

    // An existing file saved onto: the dialog asks before it replaces it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile existing(folder.filePath(QStringLiteral("keystore.json")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    auto *toasts = ToastOverlayModel::instance();
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        SCOPED_TRACE(mode == CorvaneTheme::Dark ? "dark" : "light");
        CorvaneTheme::instance()->setThemeMode(mode);
        toasts->clear();
        showErrorToast(QStringLiteral("Error"), QStringLiteral("The entered address isn't valid"));
        sendresults::showFailure(QStringLiteral("insufficient funds for gas"));
        sendresults::showSuccess(*CVAppState::instance(), sent, true);
        toasts->showNotice(QStringLiteral("no_internet"));
        h.rest(450); // the toasts slide in

        const auto expectReadable = &contrast::expectReadable;
        const QImage frame = h.window()->grabWindow();
        for (int row = 0; row < toasts->rowCount(); ++row) {
            const int id = toasts->data(toasts->index(row), ToastOverlayModel::IdRole).toInt();
            QQuickItem *toast = h.find(QStringLiteral("toast_%1").arg(id));
            ASSERT_NE(toast, nullptr);
            expectReadable(frame, UiHarness::findIn(toast, toasts->kindAt(row) == ToastOverlayModel::Notice
                                                               ? QStringLiteral("noInternetText")
                                                               : QStringLiteral("toastTitle")));
        }
        for (const char *line : {"onPage", "onCard"})
            expectReadable(frame, UiHarness::findIn(UiHarness::findIn(lines.get(), QString::fromLatin1(line)),
                                                    QStringLiteral("errorLineText")));
        toasts->clear();

        pelko::platform::FileDialogModel dialog({true, QStringLiteral("Export keystore"), folder.path(),
                                                 QStringLiteral("keystore.json"), {QStringLiteral("JSON (*.json)")}});
        QQmlComponent panelComponent(h.engine());
        panelComponent.setData("import Pelko\nFileDialogPanel {}", QUrl());
        std::unique_ptr<QObject> panel(panelComponent.createWithInitialProperties(
            {{QStringLiteral("host"), QVariant::fromValue<QObject *>(&dialog)},
             {QStringLiteral("windowContent"), QVariant::fromValue<QObject *>(h.window()->contentItem())}}));
        ASSERT_NE(panel, nullptr) << panelComponent.errorString().toStdString();
        QMetaObject::invokeMethod(panel.get(), "open");
        ASSERT_TRUE(h.waitUntil([&] { return !dialog.loading(); }, 10000));
        dialog.accept();
        ASSERT_TRUE(h.waitUntil([&] { return !h.text(QStringLiteral("fileDialogMessage")).isEmpty(); }, 5000));
        h.rest(300);
        expectReadable(h.window()->grabWindow(), h.find(QStringLiteral("fileDialogMessage")));
        QMetaObject::invokeMethod(panel.get(), "close");
        h.rest(300);
    }
    toasts->clear();
    CorvaneTheme::instance()->setThemeMode(CorvaneTheme::Light);
}

// The error and warning texts at the sizes and weights the screens give them, on every surface
// they stand on, measured on the drawn picture in both themes: a small text's glyphs never reach
// its full colour, so a colour that reads at 4.5:1 by value (4.6) drew at 4.2:1.
TEST(ScreenRules, ErrorTextsReadAtTheirOwnSizesOnEverySurface)
{
    struct Style
    {
        const char *style;
        int size; // 0: the style's own
        const char *where;
    };
    const Style styles[] = {
        {"bodySmall", 0, "the reason under a field of the contact form and the swap page"},
        {"bodySmall", 12, "the error line and the onboarding reasons"},
        {"bodyMedium", 0, "the confirmation's fee failure and amount warning, the desktop swap's error"},
        {"labelLarge", 0, "the no-internet notice"},
    };
    const char *surfaces[] = {"primaryBackground", "secondaryBackground", "hover", "secondaryBackgroundPay"};
    QString qml = QStringLiteral("import QtQuick\nimport Pelko\nRectangle { z: 500; width: 360; height: 560; color: CorvaneTheme.primaryBackground\n"
                                 "Column { x: 20; y: 20; spacing: 4\n");
    for (int i = 0; i < int(std::size(styles)); ++i)
        for (int j = 0; j < int(std::size(surfaces)); ++j)
            qml += QStringLiteral("  Rectangle { width: 300; height: 24; color: CorvaneTheme.%1\n"
                                  "    CVText { objectName: 'sample_%2_%3'; x: 8; anchors.verticalCenter: parent.verticalCenter\n"
                                  "      text: 'Not enough ETH to pay the network fee'\n"
                                  "      style: CorvaneTheme.override(CorvaneTheme.%4, { color: CorvaneTheme.errorText%5 }) } }\n")
                       .arg(QLatin1String(surfaces[j]))
                       .arg(i)
                       .arg(j)
                       .arg(QLatin1String(styles[i].style))
                       .arg(styles[i].size ? QStringLiteral(", fontSize: %1").arg(styles[i].size) : QString());
    qml += QStringLiteral("  WarningWidget { objectName: 'warningOnPage'; width: 300; text: 'Amount is greater than balance' }\n"
                          "  Rectangle { width: 320; height: 70; color: CorvaneTheme.secondaryBackground\n"
                          "    WarningWidget { objectName: 'warningOnCard'; x: 10; y: 5; width: 300; text: 'Amount is greater than balance' } } } }\n");
    UiHarness h;
    ASSERT_TRUE(h.mountRoute(QStringLiteral("Load"), 1280, 800));
    QQmlComponent component(h.engine());
    component.setData(qml.toUtf8(), QUrl());
    std::unique_ptr<QQuickItem> samples(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_NE(samples, nullptr) << component.errorString().toStdString();
    samples->setParentItem(h.window()->contentItem());
    for (const auto mode : {CorvaneTheme::Light, CorvaneTheme::Dark}) {
        SCOPED_TRACE(mode == CorvaneTheme::Dark ? "dark" : "light");
        CorvaneTheme::instance()->setThemeMode(mode);
        h.rest(100);
        const QImage frame = h.window()->grabWindow();
        for (int i = 0; i < int(std::size(styles)); ++i)
            for (int j = 0; j < int(std::size(surfaces)); ++j) {
                SCOPED_TRACE(std::string(styles[i].where) + " on " + surfaces[j]);
                contrast::expectReadable(frame, UiHarness::findIn(samples.get(), QStringLiteral("sample_%1_%2").arg(i).arg(j)));
            }
        for (const char *box : {"warningOnPage", "warningOnCard"}) {
            SCOPED_TRACE(box);
            contrast::expectReadable(frame, UiHarness::findIn(UiHarness::findIn(samples.get(), QString::fromLatin1(box)),
                                                              QStringLiteral("warningText")));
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
        // Toasts of their own (one like another on screen would not stack).
        for (int i = 0; i < c.toasts; ++i)
            ids << showErrorToast(QStringLiteral("Not enough balance"),
                                  QStringLiteral("Your balance is not enough to cover this amount (%1 of %2).").arg(i + 1).arg(c.toasts));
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

// A toast never covers a page's title, at either size: the wallet's name over the home (its
// welcome without a wallet), the settings' header; with the toasts a payment ends with.
TEST(ScreenRules, ToastsLeaveThePagesTitlesInSight)
{
    WalletScreenState screen;
    CVAppState *state = screen.state;
    struct Page
    {
        const char *route;
        bool desktop;
        const char *title;
    };
    const Page pages[] = {
        {"Home", false, "currentWalletName"},       {"Settings", false, "topBarTitle"},
        {"HomeDesktop", true, "currentWalletName"}, {"SettingsDesktop", true, "settingsTitle"},
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(page.route);
        UiHarness h;
        ASSERT_TRUE(h.mountSized(QString::fromLatin1(page.route), page.desktop));
        ASSERT_TRUE(h.waitFor(QString::fromLatin1(page.title)));
        h.rest(300);
        expectToastsClearOf(h, {QString::fromLatin1(page.title)});
        h.shots("PELKO_TOAST_SHOTS", QStringLiteral("toasts-") + QString::fromLatin1(page.route));
    }

    // Without a wallet the phone's home is titled "Welcome!" at its top.
    state->update([state] {
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->setHasSetupWallet(false);
    });
    {
        UiHarness h;
        ASSERT_TRUE(h.mountSized(QStringLiteral("Home"), false));
        ASSERT_TRUE(h.waitFor(QStringLiteral("homeWelcome")));
        h.rest(300);
        expectToastsClearOf(h, {QStringLiteral("homeWelcome")});
        h.shots("PELKO_TOAST_SHOTS", QStringLiteral("toasts-HomeWelcome"));
    }
    state->update([state] { state->setHasSetupWallet(true); });
}

// Every route, at the phone's and at the desktop's size, over one unlocked wallet with a contact
// and a small history, with no file storage configured: the page marks its title, the toasts a
// payment ends with keep clear of it and of the controls it marks as pressed next, and nothing warns
// in QML from the start on (the euro's flag named by a bare file name once did; the phone's history
// and contacts titles were unmarked).
TEST(ScreenRules, EveryRouteMarksItsTitleKeepsToastsOffItAndWarnsNothing)
{
    WalletScreenState screen;
    CVAppState *state = screen.state;
    const auto &coins = screen.coins;

    // The flags come from a folder of their own, the file storage is unset.
    QTemporaryDir flags;
    ASSERT_TRUE(flags.isValid());
    const auto currencies = builtInFiatCurrencies({QUrl::fromLocalFile(flags.path()).toString(), QString()});
    for (const auto &currency : currencies) {
        const QUrl flagUrl(currency->flagCode());
        if (!flagUrl.isLocalFile())
            continue;
        const QString file = flagUrl.toLocalFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QImage flag(80, 60, QImage::Format_RGB32);
        flag.fill(Qt::darkBlue);
        ASSERT_TRUE(flag.save(file)) << file.toStdString();
    }
    state->update([&] { state->setAllCurrencies(currencies); });

    const QHash<QString, QString> addresses = routeAddresses();
    // The Load page shows the animated logo alone.
    const QStringList untitled{QStringLiteral("Load")};
    for (const CVRoute &route : cvRoutes()) {
        for (const bool desktop : {false, true}) {
            SCOPED_TRACE(route.name.toStdString() + (desktop ? " at 1280x800" : " at 390x844"));
            state->setSelectedChain(coins.value(2)); // the coin details read their coin from here
            LogCapture log;
            UiHarness h;
            ASSERT_TRUE(h.mountSized(addresses.value(route.name, route.name), desktop));
            h.rest(400);
            const auto titles = [&] { return ToastOverlayModel::instance()->titleRects(h.window()->contentItem()); };
            EXPECT_EQ(titles().isEmpty(), untitled.contains(route.name)) << "marked titles: " << titles().size();
            showPaymentToasts(h);
            expectToastsClearOfRects(h, titles() + ToastOverlayModel::instance()->nextRects(h.window()->contentItem()));
            h.shots("PELKO_TOAST_SHOTS", QStringLiteral("toasts-route-") + route.name);
            QStringList warnings;
            for (const QString &line : log.lines())
                if (line.contains(QLatin1String(".qml:")))
                    warnings << line;
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
            ToastOverlayModel::instance()->clear();
        }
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

namespace {

// A place a press reaches on the page on top: the centre of an item with a tap handler (every
// button has one) or of a mouse area, where it is on screen. One of each kind: a list's rows share
// their controls, and each press costs a moment.
struct PressTarget
{
    QString kind; // the control's type and the names of the named items around it, rows' keys cut
    QPointF point;
};

QList<PressTarget> pressTargets(QQuickItem *root, QSizeF window)
{
    QList<PressTarget> out;
    QSet<QString> kinds;
    std::function<void(QQuickItem *, QString, QRectF)> walk = [&](QQuickItem *item, QString named, QRectF shown) {
        if (!item->isVisible() || !item->isEnabled() || item->opacity() < 0.05)
            return;
        const QString name = item->objectName();
        // The side menu and the navigation bar go to pages, never to a dialog.
        if (name == QLatin1String("sideMenu") || name == QLatin1String("bottomNav"))
            return;
        if (!name.isEmpty())
            named += (named.isEmpty() ? QString() : QStringLiteral("/")) + name.section(QLatin1Char('_'), 0, 0);
        const QRectF rect = item->mapRectToScene(item->boundingRect());
        if (item->clip())
            shown &= rect;
        bool pressable = item->inherits("QQuickMouseArea");
        for (QObject *child : item->children())
            pressable = pressable || (child->inherits("QQuickTapHandler") && child->property("enabled").toBool());
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            pressable = false;
        const QString kind = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0)
                             + QLatin1Char(' ') + named.section(QLatin1Char('/'), -3);
        if (pressable && shown.contains(rect.center()) && !kinds.contains(kind)) {
            kinds.insert(kind);
            out.append({kind, rect.center()});
        }
        for (QQuickItem *child : item->childItems())
            walk(child, named, shown);
    };
    walk(root, {}, QRectF(QPointF(1, 1), window - QSizeF(2, 2)));
    return out;
}

// The dialogs and sheets on the router's stack that are not leaving.
QList<int> openDialogs()
{
    CVRouter *router = CVRouter::instance();
    QList<int> ids;
    for (int row = 0; row < router->rowCount(); ++row) {
        const QModelIndex i = router->index(row);
        const int kind = router->data(i, CVRouter::KindRole).toInt();
        if ((kind == CVRouter::Dialog || kind == CVRouter::Sheet) && !router->data(i, CVRouter::LeavingRole).toBool())
            ids << router->data(i, CVRouter::EntryIdRole).toInt();
    }
    return ids;
}

// The page entry on top of the router's stack.
QQuickItem *topPage(QQuickItem *root)
{
    QQuickItem *top = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName().startsWith(QLatin1String("entry_")) && item->findChild<QQuickItem *>(QStringLiteral("pageLoader"))
            && item->isVisible() && !item->property("leaving").toBool())
            top = item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return top;
}

} // namespace

// One press opens one dialog, on every page of both layouts: each control a press reaches on a page
// at its layout's size, pressed as a user does, opens at most one dialog or sheet. On the desktop coin details the Send circle's
// action and the tap area around it both answered one press: two Send dialogs, one over the other,
// and after "Transaction successful!" an empty form for the same coin that read as "not sent".
TEST(ScreenRules, OnePressOpensAtMostOneDialogOnEveryPage)
{
    WalletScreenState screen;
    CVAppState *state = screen.state;
    pelko::platform::FakeFilePicker picker;
    pelko::platform::FilePicker::install(&picker);
    QStringList opened;
    corvane::setUrlOpener([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    const auto reset = qScopeGuard([] {
        pelko::platform::FilePicker::install(nullptr);
        corvane::setUrlOpener({});
    });
    const QHash<QString, QString> addresses = routeAddresses();
    // What each layout's coin details must open with one press, so that the sweep is seen to press.
    QSet<QString> openers;
    // Each page at the size of its layout.
    const QSet<QString> desktopPages{"HomeDesktop",           "TransactionsDesktop", "SwapDesktop",
                                     "CoinDetailsDesktop",    "ContactsDesktop",     "ContactDetailsDesktop",
                                     "SettingsDesktop",       "DeleteData",          "BusinessPageDesktop"};
    for (const CVRoute &route : cvRoutes()) {
        if (route.name == QLatin1String("Load"))
            continue;
        {
            const bool desktop = desktopPages.contains(route.name);
            const QString page = route.name + (desktop ? QStringLiteral(" at 1280x800") : QStringLiteral(" at 390x844"));
            SCOPED_TRACE(page.toStdString());
            std::unique_ptr<UiHarness> h;
            QString address;
            const auto mount = [&] {
                h.reset();
                state->update([&] {
                    state->setCurrentWallet(screen.wallet);
                    state->setWallets({screen.wallet});
                    state->setIsUnlocked(true);
                });
                state->setSelectedChain(screen.coins.value(2)); // the coin details read their coin from here
                h = std::make_unique<UiHarness>();
                if (!h->mountSized(addresses.value(route.name, route.name), desktop))
                    return false;
                h->rest(200);
                address = CVRouter::instance()->currentAddress();
                return true;
            };
            ASSERT_TRUE(mount());
            QQuickItem *entry = topPage(h->window()->contentItem());
            ASSERT_NE(entry, nullptr);
            const QList<PressTarget> targets = pressTargets(entry, h->window()->size());
            for (const PressTarget &target : targets) {
                const int before = int(openDialogs().size());
                QTest::mouseClick(h->window(), Qt::LeftButton, Qt::NoModifier, target.point.toPoint());
                h->rest(50);
                h->advance(300);
                h->processEvents(10);
                const int count = int(openDialogs().size()) - before;
                EXPECT_LE(count, 1) << "one press on " << target.kind.toStdString() << " at " << target.point.x() << ","
                                    << target.point.y() << " opened " << count << " dialogs";
                if (count > 0)
                    openers.insert(page + QLatin1String(": ") + target.kind);
                // Back to the page as it was: the dialogs closed, or the page mounted again where
                // the press went elsewhere.
                if (CVRouter::instance()->currentAddress() != address) {
                    ASSERT_TRUE(mount());
                    continue;
                }
                for (const int id : openDialogs())
                    CVRouter::instance()->closeEntry(id, std::nullopt);
                h->advance(CVRouter::kLeaveMs + 100);
                h->processEvents(10);
                if (!openDialogs().isEmpty() || !state->isUnlocked())
                    ASSERT_TRUE(mount());
            }
            ToastOverlayModel::instance()->clear();
        }
    }
    // The pages' dialogs were opened, one a press, in both layouts: the desktop coin details' Send
    // circle and the area around it among them.
    const QStringList all(openers.cbegin(), openers.cend());
    for (const char *expected : {"CoinDetailsDesktop at 1280x800: CorvaneIconButton coinSend/pinkCircle/pinkButton",
                                 "CoinDetailsDesktop at 1280x800: QQuickItem coinDetailsDesktopPage/coinScroll/coinSendArea", "HomeDesktop at 1280x800",
                                 "Home at 390x844", "SwapDesktop at 1280x800", "Swap at 390x844"})
        EXPECT_FALSE(all.filter(QString::fromLatin1(expected)).isEmpty()) << expected << " opened nothing; opened: "
                                                                           << all.join(QLatin1String("; ")).toStdString();
}

// Dialogs keep a margin from the window's edges and cards keep their rounded corners, lists
// included: the privacy policy ran to the window's bottom edge, and the "Select Asset" list of the
// send dialog ended with square corners. On the phone the policy is a sheet, resting on the edge.
TEST(ScreenRules, DialogsKeepAMarginFromTheEdgesAndTheirRoundedCorners)
{
    WalletScreenState screen;
    const ChainDataStructPtr eth = screen.coins[0];
    struct Card
    {
        const char *name;
        bool desktop;
        std::function<void()> open;
        const char *item;    // the card's view
        int kind;            // CVRouter::Dialog or Sheet
    };
    const Card cards[] = {
        {"privacy policy at set-up", true, [] { showPrivacyPolicy(false); }, "privacyPolicy", CVRouter::Dialog},
        {"privacy policy of the settings", true, [] { showPrivacyPolicy(true); }, "privacyPolicy", CVRouter::Dialog},
        {"privacy policy at set-up", false, [] { showPrivacyPolicy(false); }, "privacyPolicy", CVRouter::Sheet},
        {"privacy policy of the settings", false, [] { showPrivacyPolicy(true); }, "privacyPolicy", CVRouter::Sheet},
        {"send dialog's Select Asset", true,
         [] { CVRouter::instance()->showDialog(homeSlotUrl(QStringLiteral("SendDialogWidget.qml"))); }, "sendDialog",
         CVRouter::Dialog},
        {"swap's Select a token", true,
         [&] {
             CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/swap/desktop/SwapTokenDialog.qml")),
                                              {{QStringLiteral("chains"), QVariant::fromValue(screen.coins)}});
         },
         "swapTokenDialog", CVRouter::Dialog},
    };
    for (const Card &card : cards) {
        SCOPED_TRACE(std::string(card.name) + (card.desktop ? " at 1280x800" : " at 390x844"));
        UiHarness h;
        ASSERT_TRUE(h.mountSized(card.desktop ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"), card.desktop));
        h.rest(200);
        card.open();
        ASSERT_TRUE(h.waitFor(QString::fromLatin1(card.item)));
        h.rest(300);
        EXPECT_EQ(CVRouter::instance()->topKind(), card.kind);
        QQuickItem *view = h.find(QString::fromLatin1(card.item));
        const QRectF rect = sceneRect(view);
        const QSizeF window = h.window()->size();
        if (card.kind == CVRouter::Sheet) {
            EXPECT_EQ(rect.bottom(), window.height()) << "a sheet rests on the window's bottom edge";
            continue;
        }
        EXPECT_GE(std::min({rect.left(), rect.top(), window.width() - rect.right(), window.height() - rect.bottom()}), 16)
            << "at " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
        // Each corner's outermost pixel shows what lies beneath the card, not the card.
        const QImage frame = h.window()->grabWindow();
        const QColor fill = CorvaneTheme::instance()->primaryBackground();
        const QRect r = rect.toAlignedRect();
        for (const QPoint corner : {r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1), r.bottomLeft() + QPoint(1, -1),
                                    r.bottomRight() + QPoint(-1, -1)}) {
            const QColor seen = frame.pixelColor(corner);
            EXPECT_GT(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) + std::abs(seen.blue() - fill.blue()), 24)
                << "a square corner at " << corner.x() << "," << corner.y();
        }
        h.shots("PELKO_DIALOG_SHOTS", QStringLiteral("card-") + QString::fromLatin1(card.item));
    }
}

// No animation runs where the user cannot see it, on any route of either layout, locked and then
// unlocked, while the balance and history refreshes behind the pages hang: one that runs unseen
// still has the whole window drawn every frame (a hidden refresh control once took 2.5 cores for
// as long as a price request lasted).
TEST(ScreenRules, NoAnimationRunsUnseenOnAnyPage)
{
    WalletScreenState screen(false);
    CVAppState *state = screen.state;
    const QHash<QString, QString> addresses = routeAddresses();
    corvane::async::AsyncResult<bool> release;
    HomeServices::current().updateAllBalances = [state, &release] { return hangingBalances(state, &release); };
    HistoryServices::current().getAllTransactions = [state, &release](pelko::services::AsyncCallback) {
        return hangingHistory(state, &release);
    };
    const auto reset = qScopeGuard([&] {
        HistoryServices::current() = HistoryServices{};
        release.setValue(true);
        QCoreApplication::processEvents();
    });
    int seenRunning = 0;
    for (const CVRoute &route : cvRoutes()) {
        for (const bool desktop : {false, true}) {
            const std::string page = route.name.toStdString() + (desktop ? " at 1280x800" : " at 390x844");
            state->setSelectedChain(screen.coins.value(2)); // the coin details read their coin from here
            state->update([state] { state->setIsUnlocked(false); });
            auto h = std::make_unique<UiHarness>();
            ASSERT_TRUE(h->mountSized(addresses.value(route.name, route.name), desktop)) << page;
            for (const bool unlocked : {false, true}) {
                SCOPED_TRACE(page + (unlocked ? ", unlocked" : ", locked"));
                if (unlocked)
                    state->update([state] { state->setIsUnlocked(true); });
                h->rest(400);
                const unseen::Census animations = unseen::census(h->window());
                EXPECT_EQ(animations.unseen, QStringList{});
                seenRunning += animations.running;
            }
            h.reset();
            // The refreshes end with their pages; the next ones hang again.
            release.setValue(true);
            QCoreApplication::processEvents();
            release = {};
            ToastOverlayModel::instance()->clear();
        }
    }
    EXPECT_GT(seenRunning, 0) << "the refresh controls of the pages showed their animations";
}
