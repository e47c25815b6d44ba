// Rules every screen shares: toasts keep clear of an open dialog's title and of every page's and
// card's title, warnings and errors read in both themes, the side menu has one width on every
// desktop page.

#include "../../log_capture.h"
#include "contrast.h"
#include "toast_lines.h"
#include "ui_harness.h"
#include "wallet_screen_state.h"

#include "app_state.h"
#include "backend/schema/util/fiat_currencies.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/send/send_results.h"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QRectF sceneRect(QQuickItem *item)
{
    return item ? QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height())) : QRectF();
}

using contrast::over;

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
// payment ends with keep clear of it, and nothing warns in QML from the start on (the euro's flag
// named by a bare file name once did; the phone's history and contacts titles were unmarked).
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

    const QHash<QString, QString> addresses{
        {QStringLiteral("ContactDetails"), QStringLiteral("/contactDetails?contactId=7")},
        {QStringLiteral("ContactDetailsDesktop"), QStringLiteral("/contactDetailsDesktop?contactId=7")},
        {QStringLiteral("defaultCryptoPage"), QStringLiteral("/defaultCryptoPage?isInput=true")}};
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
            expectToastsClearOfRects(h, titles());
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
