// Renders one route, dialog or toast of the application to a PNG without a display:
//   pelko_screenshot ROUTE WIDTHxHEIGHT OUT.png [light|dark] [hover:X,Y]
// ROUTE is a route name (HomeDesktop), a page address (/contactDetails?contactId=7), or one of
// splash, load, load-error, toast, loading-toast, notice, confirm, info, gallery (the shared components),
// qr, scanner, overlay, media-source, file-format, coin-picker, coin-picker-locked, coin-picker-eur, components
// (coin rows, count-down, line chart), keystore-dialog (the desktop keystore import),
// privacy-policy|privacy-policy-settings (the policy as set-up asks for it, or read only),
// home-nowallet|locked|unlocked|hidden|large (the home of the size's layout with fixture prices;
// large: a holding of $1,234,567.89),
// coin-nowallet|locked|empty|24h|1w|1m|1y (the coin details of Bitcoin over that home),
// history-groups|filter|locked|empty|nowallet (the history of the size's layout over a fixture history),
// send-sheet-ready|short|no-fee|held, send-processing, send-amount, send-recipient-warning (the send screens),
// amount-entry|warning|fiat, recipient-entry|warning, contact-picker (the send entry components),
// ShareAddress (the phone receive page on fixture state), receive-request|memo, share-panel,
// receive-dialog|dialog-request|dialog-list|dialog-amount|dialog-memo (the receive screens).
// send-list|form|contacts|password|confirm|scanner (the desktop send dialog's steps and the scanner).
// swap-quoted|details|locked|nowallet|fee-short|token (the phone swap page below 768 wide, the desktop
// one above, on fixture quotes; fee-short: the whole Bitcoin balance beside a priced network fee;
// token: its input's picker),
// swap-details-dialog.
// stored-kept (stored data that did not read, kept and told), address-not-kept (an address typed into a
// contact deleted on another device).
// payment-replace (the question before the password beside held payments no node shows),
// payment-hold (a send held by an earlier payment), payment-notices (a payment proven gone, the
// held payments listed at start, one posted again, one whose outcome was not proven),
// payment-swap-notices (a held swap's sale not sent again, a payment failed on the network, held
// swap sales listed at start),
// payment-let-go|cancel (a hold's way forward), payment-nothing-cancelled (a cancel the held
// payment beat): the longest forms of their texts.
// The pointer rests outside the window unless hover:X,Y puts it at that point.
// Drawn by Qt Quick's software scene graph; PELKO_SCREENSHOT_GRAPHICS=opengl draws with OpenGL
// instead (on a platform that has it: xcb on an X display), to compare the two. With
// PELKO_SCREENSHOT_STILL set the pictures repeat from run to run, whatever the renderer's speed:
// the application's clock moves only as the tool waits, the random colours repeat and the Lottie
// animations stand on their last frame; a second picture, OUT-later.png, taken 250 ms later shows
// what moves on real time (screenshot_still.h).
#include "corvane/media/media_picking.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/overlay_toast_service.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/contacts/contact_save.h"
#include "pages/load/load_model.h"
#include "pages/load/load_services.h"
#include "pages/onboarding/onboarding_flows.h"
#include "pages/onboarding/setup_keystore_model.h"
#include "pages/send/held_way_forward.h"
#include "pages/send/send_results.h"
#include "pages/sync/sync_flows.h"
#include "payments/held_checks.h"
#include "screenshot_components.h"
#include "screenshot_contacts.h"
#include "screenshot_contacts_pages.h"
#include "screenshot_history.h"
#include "screenshot_home.h"
#include "screenshot_receive.h"
#include "screenshot_send.h"
#include "screenshot_send_desktop.h"
#include "screenshot_send_entry.h"
#include "screenshot_settings_choosers.h"
#include "screenshot_still.h"
#include "screenshot_swap.h"
#include "screenshot_swap_desktop.h"
#include "screenshot_wallets_entry.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <optional>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)

namespace {
int usage()
{
    QTextStream(stderr) << "usage: screenshot ROUTE WIDTHxHEIGHT OUT.png [light|dark] [hover:X,Y] [toasts]\n"
                           "ROUTE: a route name, a page address starting with '/', or one of\n"
                           "       splash, load, load-error, toast, loading-toast, notice, confirm, info, gallery,\n"
                           "       qr, scanner, overlay, media-source, file-format,\n"
                           "       coin-picker, coin-picker-locked, coin-picker-eur, components, keystore-dialog, message,\n"
                           "       stored-kept, address-not-kept,\n"
                           "       privacy-policy, privacy-policy-settings,\n"
                           "       amount-entry, amount-warning, amount-fiat, recipient-entry, recipient-warning, contact-picker\n";
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const bool opengl = qgetenv("PELKO_SCREENSHOT_GRAPHICS") == "opengl";
    QQuickWindow::setGraphicsApi(opengl ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    still::enableIfAsked();
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString what = args[0];
    const QStringList size = args[1].toLower().split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = size.value(0).toInt(&okW);
    const int h = size.value(1).toInt(&okH);
    if (size.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
        return usage();
    const QString out = args[2];
    const QString mode = args.value(3, QStringLiteral("light"));
    if (mode != QLatin1String("light") && mode != QLatin1String("dark"))
        return usage();
    std::optional<QPoint> hover;
    bool toastsOver = false;
    for (const QString &extra : args.mid(4)) {
        if (extra == QLatin1String("toasts")) {
            toastsOver = true;
            continue;
        }
        const QStringList xy = extra.mid(6).split(QLatin1Char(','));
        bool okX = false, okY = false;
        if (!extra.startsWith(QLatin1String("hover:")) || xy.size() != 2)
            return usage();
        hover = QPoint(xy[0].toInt(&okX), xy[1].toInt(&okY));
        if (!okX || !okY)
            return usage();
    }

    CorvaneTheme::loadFonts();
    CorvaneTheme::instance()->setThemeMode(mode == QLatin1String("dark") ? CorvaneTheme::Dark : CorvaneTheme::Light);
    // No services: the Load page stays on screen instead of routing away.
    LoadModel::setServices(nullptr);
    // The homes under every shot show fixture prices, without the network.
    useFixtureHomeServices();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Pelko/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    window->resize(w, h);
    window->show();

    auto *router = CVRouter::instance();
    auto *toasts = ToastOverlayModel::instance();
    const QString base = w > 767 ? QStringLiteral("HomeDesktop") : QStringLiteral("Home");
    if (what != QLatin1String("splash"))
        AppStateNotifier::instance()->stopShowingSplashImage();

    if (what == QLatin1String("splash") || what == QLatin1String("load")) {
        // the root page as it is
    } else if (what == QLatin1String("load-error")) {
        // The Load page after the stored wallets could not be read.
        auto failing = std::make_shared<FunctionLoadServices>();
        failing->hasStoredWalletsFn = [] { return true; };
        failing->loadWalletsFn = []() -> QCoro::Task<void> {
            throw std::runtime_error("keyring locked");
            co_return;
        };
        LoadModel::setServices(failing);
        router->goNamed(QStringLiteral("Load"));
    } else if (what == QLatin1String("toast")) {
        router->goNamed(base);
        AlertToast ok;
        ok.title = QStringLiteral("Transaction successful!");
        ok.description = QStringLiteral("0.015 BTC sent to bc1qxy…x0wlh");
        ok.color = CorvaneTheme::instance()->success();
        ok.showCopy = true;
        ok.showViewDetails = true;
        ok.showSuccessIcon = true;
        toasts->showCustomToast(ok, 60);
        AlertToast bad;
        bad.title = QStringLiteral("Failure!");
        bad.description = QStringLiteral("Insufficient funds for the network fee.");
        bad.color = CorvaneTheme::instance()->error();
        bad.showErrorIcon = true;
        toasts->showCustomToast(bad, 60);
    } else if (what == QLatin1String("loading-toast")) {
        router->goNamed(base);
        toasts->showLoadingToast();
    } else if (what == QLatin1String("notice")) {
        router->goNamed(base);
        toasts->showNotice(QStringLiteral("no_internet"));
    } else if (what == QLatin1String("message")) {
        // The bottom message, above the phone's navigation bar.
        router->goNamed(base);
        toasts->showMessage(QStringLiteral("Address copied to clipboard"));
    } else if (what == QLatin1String("stored-kept")) {
        // Stored data that did not read, kept and told: the longest form, two wallets.
        router->goNamed(base);
        showErrorToast(QStringLiteral("Stored data kept"),
                       flows::keptStoredPartsText({{QStringLiteral("the wallet \"Main wallet\""),
                                                    {QStringLiteral("the contacts"), QStringLiteral("the settings"),
                                                     QStringLiteral("the sync choice"), QStringLiteral("the sync record")}},
                                                   {QStringLiteral("the wallet number 2"), {QStringLiteral("a contact")}}}),
                       60);
    } else if (what == QLatin1String("address-not-kept")) {
        // An address typed here into a contact another device deleted.
        router->goNamed(base);
        showErrorToast(QStringLiteral("Address not kept"),
                       contacts::addressesNotKeptText({{QStringLiteral("José Fernández"),
                                                        QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed")}}),
                       60);
    } else if (what == QLatin1String("confirm")) {
        router->goNamed(base);
        router->showDialog(cvQmlUrl(QStringLiteral("corvane/components/ConfirmDialogWidget.qml")),
                           {{QStringLiteral("title"), QStringLiteral("Swap to send")},
                            {QStringLiteral("message"), QStringLiteral("You don't have enough balance. Do you want to swap another asset for it?")},
                            {QStringLiteral("primaryButtonText"), QStringLiteral("Go to swap")},
                            {QStringLiteral("secondaryButtonText"), QStringLiteral("Cancel")}});
    } else if (what.startsWith(QLatin1String("payment-"))) {
        // Held payments in their longest words: a long amount of a five-letter asset, two of them.
        using namespace pelko::services;
        router->goNamed(base);
        const QString first = QStringLiteral("1234.123456789012345678 CACAO to maya1qg...8kz (0xab12\u2026cd34)");
        const QString second = QStringLiteral("0.00012345 BTC to bc1qar0...mdq (5f2e9a\u20267c01)");
        static OverlayToastService overlayToasts;
        pelko::ToastService::install(&overlayToasts);
        const auto heldDialog = [router](const QString &title, const QString &message, const QString &confirm,
                                         const QString &cancel) {
            router->showDialog(cvQmlUrl(QStringLiteral("pages/send/HeldPaymentDialog.qml")),
                               {{QStringLiteral("title"), title},
                                {QStringLiteral("message"), message},
                                {QStringLiteral("primaryButtonText"), confirm},
                                {QStringLiteral("secondaryButtonText"), cancel}});
        };
        WayForward way{WayForward::Kind::letGo, Chains::Cacao, Chains::Cacao, QString(),
                       QStringLiteral("0xab12000000cd34"), first};
        if (what == QLatin1String("payment-replace")) {
            heldDialog(kReplaceTitle, replacementText({first, second}, PaymentKind::send), QStringLiteral("Continue"),
                       QStringLiteral("Cancel"));
        } else if (what == QLatin1String("payment-hold")) {
            sendresults::showHold(cannotReplaceText({first, second}));
        } else if (what == QLatin1String("payment-notices")) {
            showPaymentNotice(kNotSentTitle, notSentText(first), true);
            showPaymentNotice(kHeldAtStartTitle, heldAtStartText({first, second, first, second, first}, {second, first}));
            showPaymentNotice(kPostedAgainTitle, postedAgainText(first));
            showPaymentNotice(kUnprovenTitle, unprovenText(second), true);
        } else if (what == QLatin1String("payment-swap-notices")) {
            // A held swap's sale in its words: not sent again, failed on the network, and at start.
            const QString swap = QStringLiteral("the swap of 1234.123456789012345678 USDT for BTC (0xab12…cd34)");
            const QString sale = QStringLiteral("the swap of 0.00012345 BTC for ETH (5f2e9a…7c01)");
            showPaymentNotice(kNotResentTitle, notResentText(swap, NotResent::vaultChanged), true);
            showPaymentNotice(kFailedTitle, failedText(second), true);
            showPaymentNotice(kHeldAtStartTitle, heldAtStartText({first}, {}, {sale}, {{swap, NotResent::expired}}));
        } else if (what == QLatin1String("payment-let-go") || what == QLatin1String("payment-cancel")) {
            // The way forward where the user meets the hold: a send's refusal.
            QString refusal = cannotReplaceText({first}, true);
            if (what == QLatin1String("payment-cancel")) {
                way.kind = WayForward::Kind::cancel;
                way.words = QStringLiteral("1234.123456789012345678 USDT to 0x52908...9EE7 (0xab12\u2026cd34)");
                refusal = stuckText(way.hash);
            }
            heldDialog(sendresults::kHoldTitle, refusal + QLatin1Char(' ') + wayForwardText(way), wayForwardAction(way),
                       heldwayforward::kNotNow);
        } else if (what == QLatin1String("payment-nothing-cancelled")) {
            AlertToast toast;
            toast.title = kNothingCancelledTitle;
            toast.description = wentThroughText(QStringLiteral("1234.123456789012345678 USDT to 0x52908...9EE7 "
                                                               "(0xab12\u2026cd34)"));
            toast.color = CorvaneTheme::instance()->warning();
            ToastOverlayModel::instance()->showCustomToast(std::move(toast), 12);
        } else if (what == QLatin1String("payment-cancel-fee")) {
            heldDialog(kCancelTitle,
                       cancelFeeText(QStringLiteral("1234.123456789012345678 USDT to 0x52908...9EE7 (0xab12\u2026cd34)"),
                                     QStringLiteral("0.000123456789012345 ETH")),
                       QStringLiteral("Confirm"), QStringLiteral("Back"));
        } else if (what == QLatin1String("payment-unreadable")) {
            way.kind = WayForward::Kind::letGoUnreadable;
            heldDialog(kUnreadableTitle, unreadableAtStartText() + QLatin1Char(' ') + wayForwardText(way),
                       wayForwardAction(way), heldwayforward::kNotNow);
        } else {
            QTextStream(stderr) << "unknown route: " << what << "\n";
            return usage();
        }
    } else if (what == QLatin1String("info")) {
        router->goNamed(base);
        router->showDialog(cvQmlUrl(QStringLiteral("corvane/components/InfoDialogWidget.qml")),
                           {{QStringLiteral("title"), QStringLiteral("Error")},
                            {QStringLiteral("message"), QStringLiteral("Incorrect Password.")},
                            {QStringLiteral("buttonText"), QStringLiteral("Ok")}});
    } else if (what == QLatin1String("qr") || what == QLatin1String("scanner") || what == QLatin1String("overlay")) {
        // The shared widgets on their own, over the window: the QR cards at the phone page's and
        // the desktop dialog's sizes, or the camera scanner (its overlay and, without a camera,
        // its message).
        router->goNamed(base);
        const QByteArray qml = what == QLatin1String("qr")
            ? QByteArrayLiteral("import QtQuick\nimport Pelko\nRectangle { anchors.fill: parent; color: CorvaneTheme.secondaryBackground\n"
                                "  Grid { anchors.centerIn: parent; spacing: 32; columns: parent.width > 500 ? 3 : 1\n"
                                "    CustomQrView { width: 220; height: 220; data: 'bitcoin:bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh?amount=0.015' }\n"
                                "    CustomQrView { width: 190; height: 190; data: 'bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh' }\n"
                                "    CustomQrView { width: 190; height: 190; data: 'ethereum:0x52908400098527886E0F7030069857D2E4169EE7"
                                "?amount=9999.69301&memo=Invoice 2026-118: hosting & support, December = paid? Thank you!' } } }")
            : what == QLatin1String("scanner")
            ? QByteArrayLiteral("import QtQuick\nimport Pelko\nItem { anchors.fill: parent\n  QrScannerWebMac {} }")
            // The overlay alone over the page, so the dimming and the cut-out show.
            : QByteArrayLiteral("import QtQuick\nimport Pelko\nScannerOverlayItem { anchors.fill: parent; borderColor: CorvaneTheme.primary\n"
                                "  scanWindow: Qt.rect(width / 2 - 100, height / 2 - 100, 200, 200) }");
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/screenshot/Widgets.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            QTextStream(stderr) << component.errorString() << "\n";
            return 1;
        }
        item->setParentItem(window->contentItem());
        item->setZ(500);
    } else if (what == QLatin1String("media-source")) {
        router->goNamed(base);
        router->showSheet(cvQmlUrl(QStringLiteral("corvane/media/MediaSourceSheet.qml")));
    } else if (what == QLatin1String("file-format")) {
        router->goNamed(base);
        static OverlayToastService overlayToasts;
        pelko::ToastService::install(&overlayToasts);
        validateFileFormat(QStringLiteral("logo.webp"));
    } else if (what == QLatin1String("privacy-policy") || what == QLatin1String("privacy-policy-settings")) {
        // The privacy policy as set-up asks for it, or as the settings show it (read only).
        router->goNamed(base);
        showPrivacyPolicy(what == QLatin1String("privacy-policy-settings"));
    } else if (what == QLatin1String("keystore-dialog")) {
        router->goNamed(base);
        showSetupKeystoreDesktop();
    } else if (what == QLatin1String("gallery")) {
        setRoutePage(base, QUrl::fromLocalFile(QStringLiteral(PELKO_GALLERY_QML)));
        router->goNamed(base);
    } else if (isSettingsChooserShot(what)) {
        showSettingsChooserShot(what, w > 767);
    } else if (isReceiveShot(what)) {
        showReceiveShot(what, &engine, window);
    } else if (isSendShot(what)) {
        showSendShot(what, window);
    } else if (isSendEntryShot(what)) {
        showSendEntryShot(what, window);
    } else if (isContactPagesShot(what)) {
        showContactPagesShot(what, window);
    } else if (isHistoryShot(what)) {
        showHistoryShot(what, w > 767);
    } else if (isSendDesktopShot(what)) {
        showSendDesktopShot(what, window);
    } else if (isSwapDesktopShot(what) && w > 767) {
        showSwapDesktopShot(what, window);
    } else if (isSwapShot(what)) {
        showSwapShot(what, window, w > 767);
    } else if (isContactsShot(what)) {
        if (!showContactsShot(what, window, w > 767))
            return 1;
    } else if (isHomeShot(what)) {
        showHomeShot(what, w > 767);
    } else if (isWalletEntryShot(what)) {
        showWalletEntryShot(what, w > 767);
    } else if (isComponentShowcase(what)) {
        router->goNamed(base);
        still::pump(300);
        if (!showComponentShowcase(what, engine, window))
            return 1;
    } else if (what.startsWith(QLatin1Char('/'))) {
        router->go(what);
    } else if (findRouteByName(what)) {
        router->goNamed(what);
    } else {
        QTextStream(stderr) << "unknown route: " << what << "\n";
        return usage();
    }

    // Offscreen windows start with the pointer at their corner, over the side menu.
    still::pump(100);
    if (toastsOver) {
        // The toasts a held payment brings while the user is on the screen, each shown twice: the
        // repeat shows no second toast.
        static OverlayToastService overlayToasts;
        if (!pelko::ToastService::current())
            pelko::ToastService::install(&overlayToasts);
        const QString held = QStringLiteral("0.00012345 BTC to bc1qar0...mdq (5f2e9a\u20267c01)");
        for (int i = 0; i < 2; ++i) {
            pelko::services::showPaymentNotice(pelko::services::kPostedAgainTitle, pelko::services::postedAgainText(held));
            sendresults::showHold(pelko::services::cannotReplaceText({held}));
        }
        still::pump(600);
    }
    QTest::mouseMove(window, hover.value_or(QPoint(w - 1, h - 1)));
    still::pump(900);
    if (still::on()) {
        // A page can open another at its first frame (coin details without a coin go back to the
        // start), late on a loaded machine: after the first stop. Each round stops the Lottie
        // animations that came since, until none came.
        for (int round = 0; round < 5; ++round) {
            if (still::stopLottieAnimations(window) == 0 && round > 0)
                break;
            still::pump(300);
            if (!still::settleAnimations(window))
                QTextStream(stderr) << "an animation was still running when the picture was taken\n";
            still::settlePicture(window);
        }
    }
    const QImage image = window->grabWindow();
    // A picture asked of OpenGL that another renderer drew would compare nothing.
    if (opengl && window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        QTextStream(stderr) << "no OpenGL on this platform\n";
        return 3;
    }
    if (image.isNull() || !image.save(out)) {
        QTextStream(stderr) << "could not write " << out << "\n";
        return 1;
    }
    if (still::on() && !still::writeLater(window, out, 250)) {
        QTextStream(stderr) << "could not write beside " << out << "\n";
        return 1;
    }
    QTextStream(stdout) << out << "\n";
    return 0;
}
