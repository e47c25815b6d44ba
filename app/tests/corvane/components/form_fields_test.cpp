// The input boxes of both layouts' forms: each takes a press anywhere inside what it draws (a field
// that took presses only in a band around its text let a press on its box leave the focus in the
// field before, and what was typed next went there: an alias typed into the secret phrase), and a
// warning or a reason that comes or goes moves none of them.

#include "ui_harness.h"
#include "wallet_screen_state.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/record_handles.h"
#include "corvane/nav/router.h"
#include "pages/contacts/contact_flows.h"
#include "pages/home/home_services.h"
#include "pages/send/entry/send_entry_services.h"
#include "pages/onboarding/setup_dialog_desktop_model.h"
#include "pages/onboarding/setup_keystore_model.h"
#include "pages/receive/memo_bottom_sheet_model.h"
#include "pages/wallets/confirm_password_model.h"
#include "pages/wallets/unlock_bottom_sheet_model.h"
#include "platform/fakes/fake_file_picker.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isTextInput(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The entry drawn on top of the router's stack: the page, dialog or sheet the user works in.
QQuickItem *topEntry(QQuickItem *root)
{
    QQuickItem *top = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName().startsWith(QLatin1String("entry_")) && !item->property("leaving").toBool())
            top = item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return top;
}

QList<QQuickItem *> shownInputs(QQuickItem *root)
{
    QList<QQuickItem *> out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || !item->isEnabled())
            return;
        // An amount field stands on its card, among the card's other controls, not in a box of
        // its own; its rules are checked by each area.
        if (isTextInput(item) && !item->property("readOnly").toBool() && !item->property("startHidden").isValid())
            out << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return out;
}

// The box an input draws: the nearest rectangle around it that shows a fill or a border.
QQuickItem *drawnBox(QQuickItem *input)
{
    for (QQuickItem *item = input->parentItem(); item; item = item->parentItem()) {
        if (!item->inherits("QQuickRectangle"))
            continue;
        const QColor fill = item->property("color").value<QColor>();
        const auto *border = item->property("border").value<QObject *>();
        if (fill.alpha() > 0 || (border && border->property("width").toReal() > 0))
            return item;
    }
    return nullptr;
}

// The named controls drawn inside `box` beside `input` (a paste button, the eye): a press there is
// theirs.
QList<QRectF> otherControls(QQuickItem *box, QQuickItem *input)
{
    QList<QRectF> out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item == input)
            return;
        const bool related = item->isAncestorOf(input);
        if (!related && !item->objectName().isEmpty() && item->width() > 0 && item->height() > 0) {
            out << sceneRect(item);
            return;
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    for (QQuickItem *child : box->childItems())
        walk(child);
    return out;
}

// Points all over `box`, inside its rounded corners: its edges' middles, its quarters, its centre.
QList<QPointF> pressPoints(const QRectF &box, qreal radius)
{
    const qreal corner = std::min(radius, box.height() / 2);
    QList<QPointF> points;
    for (const qreal y : {box.top() + 2, box.center().y(), box.bottom() - 2}) {
        const bool edge = y != box.center().y();
        const qreal left = box.left() + (edge ? corner + 1 : 2), right = box.right() - (edge ? corner + 1 : 2);
        for (const qreal x : {left, box.left() + box.width() / 4, box.center().x(), box.left() + box.width() * 3 / 4, right})
            points << QPointF(x, y);
    }
    return points;
}

// Mounts `route` (the layout's home when empty) at the layout's size, with the password the
// set-up pages take from the step before, opens what `open` opens over it, and returns the entry on
// top: the page, dialog or sheet the user works in.
QQuickItem *showForm(UiHarness &h, bool desktop, const QString &route, const std::function<void(UiHarness &)> &open)
{
    CVAppState::instance()->setTempPassword(QStringLiteral("Abcdef1!"));
    const QString shown = !route.isEmpty() ? route : desktop ? QStringLiteral("HomeDesktop") : QStringLiteral("Home");
    if (!h.mountSized(shown, desktop))
        return nullptr;
    h.rest(300);
    if (open) {
        open(h);
        h.rest(400);
    }
    return topEntry(h.window()->contentItem());
}

struct Screen
{
    const char *name;
    bool desktop;
    QString route;                     // shown first; the desktop or phone home when empty
    std::function<void(UiHarness &)> open; // then this, when set
    QStringList inputs;                // the inputs the screen must show
};

} // namespace

TEST(FormFields, EveryBoxTakesAPressAnywhereInIt)
{
    WalletScreenState screen;
    const ChainDataStructPtr eth = screen.coins[0];

    const auto sheet = [](const char *file, QVariantMap properties = {}) {
        return [=](UiHarness &) { CVRouter::instance()->showSheet(homeSlotUrl(QString::fromLatin1(file)), properties); };
    };
    const auto dialog = [](const char *file, QVariantMap properties = {}) {
        return [=](UiHarness &) { CVRouter::instance()->showDialog(homeSlotUrl(QString::fromLatin1(file)), properties); };
    };
    // The desktop wizard's import step, its phrase box empty or holding more than it shows (its
    // scroll bar in play).
    const auto wizardPhrase = [](QString phrase) {
        return [phrase](UiHarness &h) {
            SetupDialogDesktopModel::open(true, false, false);
            ASSERT_TRUE(h.settleFor(QStringLiteral("wizardPasswordFieldInput")));
            for (const char *field : {"wizardPasswordFieldInput", "wizardConfirmFieldInput"}) {
                ASSERT_TRUE(h.type(QString::fromLatin1(field), QStringLiteral("Abcdef1!")));
                h.advance(200);
            }
            ASSERT_TRUE(h.click(QStringLiteral("wizardPasswordContinue")));
            ASSERT_TRUE(h.settleFor(QStringLiteral("wizardPhraseInput")));
            if (!phrase.isEmpty())
                h.find(QStringLiteral("wizardPhraseInput"))->setProperty("text", phrase);
        };
    };
    QStringList words;
    for (int i = 0; i < 96; ++i)
        words << QStringLiteral("abandon");
    const QString longPhrase = words.join(QLatin1Char(' '));
    const auto confirmPassword = [](bool desktop) {
        return [desktop](UiHarness &) {
            ConfirmPasswordModel::show({QStringLiteral("Continue"), QStringLiteral("Enter your password."), true, {}, {}},
                                       desktop);
        };
    };
    const Screen screens[] = {
        {"create password", false, QStringLiteral("/setupPassword?setupNewWallet=true"), {},
         {"passwordFieldInput"}},
        {"import phrase", false, QStringLiteral("ImportFromMnemonic"), {}, {"mnemonicInput", "aliasFieldInput"}},
        {"import long phrase", false, QStringLiteral("ImportFromMnemonic"),
         [longPhrase](UiHarness &h) { h.find(QStringLiteral("mnemonicInput"))->setProperty("text", longPhrase); },
         {"mnemonicInput", "aliasFieldInput"}},
        {"keystore", false, QStringLiteral("SetupKeystore"), {}, {"keystorePasswordFieldInput", "keystoreAliasFieldInput"}},
        {"contacts search", false, QStringLiteral("Contacts"), {}, {"searchField"}},
        {"business", false, QStringLiteral("BusinessPage"), {}, {"posNameInput", "posEmailInput"}},
        {"unlock sheet", false, {}, [](UiHarness &) { UnlockBottomSheetModel::show({}); }, {"unlockPasswordFieldInput"}},
        {"memo sheet", false, {},
         [](UiHarness &) {
             corvane::async::runDetached(MemoBottomSheetModel::open({}), corvane::async::logErrorSink(QStringLiteral("test: ")));
         }, {"memoSheetFieldInput"}},
        {"new contact sheet", false, {}, sheet("AddContactWidget.qml"), {"aliasField", "addressField"}},
        {"password sheet", false, {}, confirmPassword(false), {"confirmPasswordFieldInput"}},
        {"home search", true, QStringLiteral("HomeDesktop"), {}, {"searchField"}},
        {"business desktop", true, QStringLiteral("BusinessPageDesktop"), {}, {"posNameInput", "posEmailInput"}},
        {"wizard", true, {}, [](UiHarness &) { SetupDialogDesktopModel::open(true, false, false); },
         {"wizardPasswordFieldInput", "wizardConfirmFieldInput"}},
        {"wizard phrase", true, {}, wizardPhrase({}), {"wizardPhraseInput", "wizardImportAliasFieldInput"}},
        {"wizard long phrase", true, {}, wizardPhrase(longPhrase), {"wizardPhraseInput", "wizardImportAliasFieldInput"}},
        {"keystore dialog", true, {}, [](UiHarness &) { showSetupKeystoreDesktop(); },
         {"keystorePasswordFieldInput", "keystoreAliasFieldInput"}},
        {"new contact dialog", true, {}, dialog("AddContactDialogWidget.qml"), {"aliasField", "addressField"}},
        {"password dialog", true, {}, confirmPassword(true), {"confirmPasswordFieldInput"}},
        {"send dialog", true, {}, dialog("SendDialogWidget.qml", {{QStringLiteral("chain"), cvhandle::wrap(eth)}}),
         {"sendAddressField", "sendMemoField"}},
    };
    for (const Screen &screen : screens) {
        SCOPED_TRACE(std::string(screen.name) + (screen.desktop ? " at 1280x800" : " at 390x844"));
        UiHarness h;
        QQuickItem *entry = showForm(h, screen.desktop, screen.route, screen.open);
        ASSERT_NE(entry, nullptr);
        const QList<QQuickItem *> inputs = shownInputs(entry);
        QStringList names;
        for (QQuickItem *input : inputs)
            names << input->objectName();
        for (const QString &expected : screen.inputs)
            EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " not among " << names.join(QLatin1Char(' ')).toStdString();

        for (QQuickItem *input : inputs) {
            SCOPED_TRACE(input->objectName().toStdString());
            QQuickItem *box = drawnBox(input);
            ASSERT_NE(box, nullptr) << "the input draws no box";
            const QList<QRectF> controls = otherControls(box, input);
            // Another field of the form has the keys before each press, as when the user comes back
            // to the box: a press the box misses leaves them there.
            QQuickItem *other = inputs.size() > 1 ? inputs.at((inputs.indexOf(input) + 1) % inputs.size()) : nullptr;
            const bool multiLine = input->inherits("QQuickTextEdit");
            for (const QPointF &point : pressPoints(sceneRect(box), box->property("radius").toReal())) {
                if (std::any_of(controls.cbegin(), controls.cend(), [&](const QRectF &c) { return c.contains(point); }))
                    continue;
                const QString where = QStringLiteral("a press at %1,%2 of its %3x%4 box")
                                          .arg(point.x() - sceneRect(box).x())
                                          .arg(point.y() - sceneRect(box).y())
                                          .arg(sceneRect(box).width())
                                          .arg(sceneRect(box).height());
                if (other)
                    other->forceActiveFocus();
                else
                    input->setFocus(false);
                ASSERT_FALSE(input->hasActiveFocus());
                QTest::mouseClick(h.window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
                h.processEvents(10);
                EXPECT_TRUE(input->hasActiveFocus()) << where.toStdString();
                if (!multiLine || !input->hasActiveFocus())
                    continue;
                // What is typed next lands in the box pressed, never in the other field.
                const QString before = input->property("text").toString();
                const QString otherBefore = other ? other->property("text").toString() : QString();
                QTest::keyClick(h.window(), Qt::Key_W);
                h.processEvents(10);
                EXPECT_EQ(input->property("text").toString().size(), before.size() + 1) << where.toStdString();
                if (other)
                    EXPECT_EQ(other->property("text").toString(), otherBefore) << where.toStdString();
                input->setProperty("text", before);
            }
        }
    }
}

// A warning or a reason that shows in a sheet, a dialog or a form standing on the window's bottom
// moves none of its input boxes: a sheet grew upwards and took the field from under the pointer,
// a reason above a dialog's fields pushed them down.
TEST(FormFields, AWarningMovesNoBox)
{
    WalletScreenState screen(false, {1.0});
    ContactFlowServices::current().validateAddress = [](QString, ChainDataStructPtr) -> QCoro::Task<bool> { co_return false; };
    SendEntryServices::current().validateAddress = [](QString, ChainDataStructPtr) -> QCoro::Task<bool> { co_return false; };
    pelko::platform::FakeFilePicker picker;
    pelko::platform::FilePicker::install(&picker);
    const auto reset = qScopeGuard([] {
        pelko::platform::FilePicker::install(nullptr);
        ContactFlowServices::current() = ContactFlowServices{};
        SendEntryServices::current() = SendEntryServices{};
    });
    const ChainDataStructPtr eth = screen.coins[0];

    struct Form
    {
        const char *name;
        bool desktop;
        QString route;                           // shown first; the layout's home when empty
        std::function<void(UiHarness &)> open;   // then this, when set
        std::function<void(UiHarness &)> warn;   // what brings the warning
        const char *warning;                     // what shows then
    };
    const auto typeInto = [](const char *field, QString text) {
        return [=](UiHarness &h) { ASSERT_TRUE(h.type(QString::fromLatin1(field), text)); };
    };
    const auto contactForm = [&](bool desktop) {
        return [=](UiHarness &) {
            const QUrl form = homeSlotUrl(desktop ? QStringLiteral("AddContactDialogWidget.qml") : QStringLiteral("AddContactWidget.qml"));
            const QVariantMap properties{{QStringLiteral("initialAsset"), cvhandle::wrap(eth)}};
            desktop ? CVRouter::instance()->showDialog(form, properties) : CVRouter::instance()->showSheet(form, properties);
        };
    };
    const Form forms[] = {
        {"memo sheet", false, {},
         [](UiHarness &) {
             corvane::async::runDetached(MemoBottomSheetModel::open({}), corvane::async::logErrorSink(QStringLiteral("test: ")));
         },
         typeInto("memoSheetFieldInput", QString(70, QLatin1Char('m'))), "memoSheetWarning"},
        {"unlock sheet", false, {}, [](UiHarness &) { UnlockBottomSheetModel::show({}); },
         [](UiHarness &h) {
             ASSERT_TRUE(h.type(QStringLiteral("unlockPasswordFieldInput"), QStringLiteral("not the password")));
             h.advance(300);
             ASSERT_TRUE(h.press(QStringLiteral("unlockButton")));
         },
         "unlockError"},
        {"new contact sheet", false, {}, contactForm(false), typeInto("addressField", QStringLiteral("nope")), "invalidAddress"},
        {"new contact dialog", true, {}, contactForm(true), typeInto("addressField", QStringLiteral("nope")), "invalidAddress"},
        {"keystore dialog", true, {},
         [&](UiHarness &) {
             picker.queueCancel();
             showSetupKeystoreDesktop();
         },
         [](UiHarness &h) { ASSERT_TRUE(h.click(QStringLiteral("keystoreFileBox"))); }, "keystoreFileError"},
        {"recipient page", false, QStringLiteral("/selectDestination?amount=0.1"), {},
         typeInto("addressField", QStringLiteral("nope")), "recipientWarning"},
        {"new phrase page", false, QStringLiteral("NewMnemonic"), {},
         [](UiHarness &h) { ASSERT_TRUE(h.click(QStringLiteral("continueButton"))); }, "aliasError"},
    };
    for (const Form &form : forms) {
        SCOPED_TRACE(std::string(form.name) + (form.desktop ? " at 1280x800" : " at 390x844"));
        screen.state->setSelectedChain(eth);
        UiHarness h;
        QQuickItem *entry = showForm(h, form.desktop, form.route, form.open);
        ASSERT_NE(entry, nullptr);
        const QList<QQuickItem *> inputs = shownInputs(entry);
        ASSERT_FALSE(inputs.isEmpty());
        const auto boxes = [&] {
            QList<QRectF> rects;
            for (QQuickItem *input : inputs)
                rects << (drawnBox(input) ? sceneRect(drawnBox(input)) : sceneRect(input));
            return rects;
        };
        // The user has acted on the form before the warning comes.
        QTest::mouseClick(h.window(), Qt::LeftButton, Qt::NoModifier, sceneRect(inputs.first()).center().toPoint());
        h.processEvents(20);
        const QList<QRectF> before = boxes();
        ASSERT_EQ(h.find(QString::fromLatin1(form.warning)), nullptr) << "shown from the start";
        form.warn(h);
        EXPECT_TRUE(h.settleUntil([&] { return h.find(QString::fromLatin1(form.warning)) != nullptr; }, 20000))
            << "the warning never showed";
        h.rest(100);
        EXPECT_EQ(boxes(), before);
        h.shots("PELKO_FORM_SHOTS", QStringLiteral("warned-") + QString::fromLatin1(form.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
}
