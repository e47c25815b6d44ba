// The point-of-sale settings pages: the phone and desktop page, the settings card with its tabs
// and form, the desktop top bar, and the logo sheet over a fake picture picker.

#include "pos_test_support.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/overlay_toast_service.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/pos/pos_models.h"
#include "platform/fakes/fake_file_picker.h"
#include "platform/file_picker.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>

namespace {

using pelko::platform::FakeFilePicker;
using pelko::platform::FilePicker;
using pelko::platform::FilePickerError;
using pelko::platform::PickedFile;
using Field = PaySettingsCategoriesModel::Field;

// Drives the point-of-sale settings pages through a mounted user interface and checks what is on
// screen, what the models hold and what is logged. The fixture mounts a route, clicks and types by
// object name, and reads the results back the same way. Time is moved on with advance, so the
// delay of the form's buttons can be checked to the millisecond. The logo tests install a picker
// before the first upload and compare the stored bytes with the PNG data this helper makes from
// one plain colour.
QByteArray pngBytes(QColor color)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PosTopBarButton, AnEmptyLabelShowsAPlaceholderWord)
{
    EXPECT_EQ(PPTopBarButtonModel::caption(QString()), QStringLiteral("categorie"));
    EXPECT_EQ(PPTopBarButtonModel::caption(QStringLiteral("Payments")), QStringLiteral("Payments"));
}

// Fixture with its own recorder, fake picker and toast service for each test. These members are
// destroyed before the base class's ui pointer, so the page has to be gone by then;
// PageTest::TearDown sees to that.
class BusinessPagesTest : public PageTest
{
protected:
    void TearDown() override
    {
        // The global pointers may refer to members of this fixture, so they are cleared here while
        // those members still exist. Clearing is harmless in tests that installed nothing.
        FilePicker::install(nullptr);
        pelko::ToastService::install(nullptr);
        PageTest::TearDown();
    }
    // The bottom messages shown, oldest first.
    static QStringList messages()
    {
        // Static, so that the polling lambdas without captures can call it. Toasts of another kind
        // are skipped, which keeps the list comparable as a whole.
        QStringList texts;
        ToastOverlayModel *toasts = ToastOverlayModel::instance();
        for (int i = 0; i < toasts->count(); ++i)
            if (toasts->kindAt(i) == ToastOverlayModel::Message)
                texts << toasts->data(toasts->index(i), ToastOverlayModel::TitleRole).toString();
        return texts;
    }
    // Reads the model from the view's "card" property. Null means the view is not on screen or
    // holds another type, so callers assert the pointer before using it.
    PaySettingsCategoriesModel *card(const char *view) { return modelOf<PaySettingsCategoriesModel>(QString::fromLatin1(view), "card"); }
    QColor pillColor(const QString &label) const
    {
        // A missing pill gives an invalid colour, whose alpha is opaque, so the checks for alpha 0
        // fail instead of passing by accident.
        QQuickItem *pill = ui->find(QStringLiteral("posBarButton%1Pill").arg(label));
        return pill ? pill->property("color").value<QColor>() : QColor();
    }
    QString placeholderOf(const QString &input) const
    {
        // The marker keeps a missing input apart from an input whose hint is empty.
        QQuickItem *item = ui->find(input);
        return item ? item->property("placeholderText").toString() : QStringLiteral("<missing>");
    }
    void openSheet()
    {
        tap(QStringLiteral("posAddLogo"));
        // A fatal assertion leaves just this function, not the test. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on without a sheet.
        ASSERT_TRUE(settleFor(QStringLiteral("businessDialogHeadline")));
        ui->advance(400);
    }
    // "Upload logo", then a source on the source sheet.
    void upload(const QString &source)
    {
        // The first tap opens the source sheet and the second starts the pick, so a fake result
        // must be queued before this call. The pick may still be running on return; callers poll
        // for its outcome.
        tap(QStringLiteral("businessDialogUpload"));
        ASSERT_TRUE(settleFor(source));
        ui->advance(400);
        tap(source);
        ui->advance(400);
    }
    QString headline() const { return text(QStringLiteral("businessDialogHeadline")); }

    DebugLines log;
    FakeFilePicker picker;
    OverlayToastService toasts;
};

// One card is followed through the whole test and its texts carry over between the blocks: "Acme
// Ltd" from the first block is expected again after the tab changes, so the blocks can't be
// reordered.
TEST_F(BusinessPagesTest, ThePhonePageAndItsFormShowActionsOnlyForTextAtTheLastDrawing)
{
    ASSERT_NO_FATAL_FAILURE(mount(QStringLiteral("/businessPage"), 390, 844));
    ASSERT_TRUE(settleFor(QStringLiteral("businessPage")));
    EXPECT_EQ(text(QStringLiteral("businessName")), QStringLiteral("Pelko Pay"));
    EXPECT_EQ(text(QStringLiteral("businessTitle")), QStringLiteral("Settings"));
    EXPECT_TRUE(shown(QStringLiteral("businessMenu")));
    EXPECT_FALSE(shown(QStringLiteral("bottomNav")));
    EXPECT_FALSE(shown(QStringLiteral("topBarLeft"))) << "no back control";
    for (const char *tab : {"Business", "Account", "Notifications", "Profile"})
        EXPECT_TRUE(shown(QStringLiteral("posTab%1").arg(QLatin1String(tab)))) << tab;
    EXPECT_EQ(text(QStringLiteral("posBusinessHeading")), QStringLiteral("Business Information"));
    EXPECT_EQ(text(QStringLiteral("posNameLabel")), QStringLiteral("Business name"));
    EXPECT_EQ(text(QStringLiteral("posEmailLabel")), QStringLiteral("Support email address"));
    EXPECT_EQ(placeholderOf(QStringLiteral("posNameInput")), QStringLiteral("Enter Name"));
    EXPECT_EQ(placeholderOf(QStringLiteral("posEmailInput")), QStringLiteral("Enter Name")) << "the same hint on both";
    EXPECT_FALSE(shown(QStringLiteral("posNameSave")));
    EXPECT_FALSE(shown(QStringLiteral("posEmailSave")));

    // The pair shows one second after the last keystroke, and only for that field.
    ASSERT_TRUE(ui->type(QStringLiteral("posNameInput"), QStringLiteral("Acme")));
    // "Acme" has waited 999 ms when "Acme Ltd" starts the wait again. After another 999 ms, 1998
    // after the first text, the pair is still hidden; two more make 1001 ms since the last
    // keystroke and it shows.
    ui->advance(999);
    EXPECT_FALSE(shown(QStringLiteral("posNameSave")));
    ASSERT_TRUE(ui->type(QStringLiteral("posNameInput"), QStringLiteral("Acme Ltd")));
    ui->advance(999);
    EXPECT_FALSE(shown(QStringLiteral("posNameSave"))) << "a keystroke restarts the wait";
    ui->advance(2);
    EXPECT_TRUE(shown(QStringLiteral("posNameSave")));
    EXPECT_TRUE(shown(QStringLiteral("posNameCancel")));
    EXPECT_FALSE(shown(QStringLiteral("posEmailSave")));

    // Save and Cancel log and leave the text.
    log.take();
    tap(QStringLiteral("posNameSave"));
    tap(QStringLiteral("posNameCancel"));
    // The recorder was emptied just before the two taps, so the list must be exactly two copies of
    // the line, one for each button. Another debug line in between would fail the comparison.
    EXPECT_EQ(log.take(), QStringList(2, business::kButtonPressedLog));
    EXPECT_EQ(ui->find(QStringLiteral("posNameInput"))->property("text").toString(), QStringLiteral("Acme Ltd"));
    EXPECT_TRUE(shown(QStringLiteral("posNameSave")));

    // Any drawing of the card shows the texts as they are: a change of tab does it at once.
    ASSERT_TRUE(ui->type(QStringLiteral("posEmailInput"), QStringLiteral("help@acme.test")));
    // No advance stands between typing the e-mail and looking for its Save button, so the check
    // relies on the tab change and not on the one-second wait.
    tap(QStringLiteral("posTabAccount"));
    EXPECT_EQ(text(QStringLiteral("posTabView2")), QStringLiteral("Tab View 2"));
    EXPECT_FALSE(shown(QStringLiteral("posBusinessView")));
    tap(QStringLiteral("posTabNotifications"));
    EXPECT_EQ(text(QStringLiteral("posTabView3")), QStringLiteral("Tab View 3"));
    tap(QStringLiteral("posTabProfile"));
    EXPECT_EQ(text(QStringLiteral("posTabView4")), QStringLiteral("Tab View 4"));
    tap(QStringLiteral("posTabBusiness"));
    EXPECT_TRUE(shown(QStringLiteral("posEmailSave")));
    EXPECT_EQ(ui->find(QStringLiteral("posNameInput"))->property("text").toString(), QStringLiteral("Acme Ltd"));

    // Emptied, the pair goes a second later.
    ASSERT_TRUE(ui->type(QStringLiteral("posNameInput"), QString()));
    // At 500 ms the pair is still up although the field is already empty; at 1100 ms the wait has
    // run out. The e-mail pair stays, because its own field still has text.
    ui->advance(500);
    EXPECT_TRUE(shown(QStringLiteral("posNameSave")));
    ui->advance(600);
    EXPECT_FALSE(shown(QStringLiteral("posNameSave")));
    EXPECT_TRUE(shown(QStringLiteral("posEmailSave")));

    // The phone card uses only its own set of fields.
    PaySettingsCategoriesModel *model = card("businessCard");
    ASSERT_TRUE(model);
    // The first argument selects the set of fields: false is the phone's, true the desktop's. The
    // empty desktop field shows that the two sets share no text.
    EXPECT_EQ(model->controller(false, Field::Email)->text(), QStringLiteral("help@acme.test"));
    EXPECT_TRUE(model->controller(true, Field::Email)->text().isEmpty());
    EXPECT_EQ(CVRouter::instance()->currentAddress(), QStringLiteral("/businessPage"));
    shot(QStringLiteral("business-phone-form"));
}

TEST_F(BusinessPagesTest, TheDesktopPageHasItsOwnCardAndAnInertTopBar)
{
    ASSERT_NO_FATAL_FAILURE(mount(QStringLiteral("/PelkoPaySettingsBusiness"), 1280, 800));
    ASSERT_TRUE(settleFor(QStringLiteral("businessPageDesktop")));
    EXPECT_EQ(ui->find(QStringLiteral("sideMenu"))->property("selectedIndex").toInt(), 4);
    EXPECT_EQ(text(QStringLiteral("businessDesktopTitle")), QStringLiteral("Settings"));
    EXPECT_EQ(text(QStringLiteral("posBarName")), QStringLiteral("Pelko Pay"));
    EXPECT_TRUE(shown(QStringLiteral("posBarAvatar")));
    const QColor brand = CorvaneTheme::instance()->primary();
    for (const char *label : {"Payments", "Balances", "Settings"})
        EXPECT_EQ(text(QStringLiteral("posBarButton%1Label").arg(QLatin1String(label))), QLatin1String(label));
    EXPECT_EQ(pillColor(QStringLiteral("Settings")), brand);
    EXPECT_EQ(pillColor(QStringLiteral("Payments")).alpha(), 0);

    // The pointer over an unselected button fills it; leaving clears it; Settings stays filled.
    ASSERT_TRUE(ui->pointAndClick(QStringLiteral("posBarButtonPayments")));
    // The click leaves the pointer resting on the button, so the fill seen here is the hover
    // state. Clicking the next button moves the pointer away and clears this one.
    EXPECT_EQ(pillColor(QStringLiteral("Payments")), brand);
    EXPECT_EQ(ui->find(QStringLiteral("posBarButtonPaymentsLabel"))->property("color").value<QColor>(), QColor(Qt::white));
    ASSERT_TRUE(ui->pointAndClick(QStringLiteral("posBarButtonBalances")));
    EXPECT_EQ(pillColor(QStringLiteral("Payments")).alpha(), 0);
    EXPECT_EQ(pillColor(QStringLiteral("Balances")), brand);
    ASSERT_TRUE(ui->pointAndClick(QStringLiteral("posBarButtonSettings")));
    EXPECT_EQ(pillColor(QStringLiteral("Balances")).alpha(), 0);
    EXPECT_EQ(pillColor(QStringLiteral("Settings")), brand);
    // This point lies inside the window but off the buttons. The events that follow deliver the
    // leave, after which Settings is still filled because it is the selected button.
    QTest::mouseMove(ui->window(), QPoint(700, 700));
    ui->processEvents(50);
    EXPECT_EQ(pillColor(QStringLiteral("Settings")), brand);
    EXPECT_EQ(CVRouter::instance()->currentAddress(), QStringLiteral("/PelkoPaySettingsBusiness")) << "the taps went nowhere";

    // The desktop card keeps its own texts.
    ASSERT_TRUE(ui->type(QStringLiteral("posNameInput"), QStringLiteral("Desk Shop")));
    // A full second is enough here; the phone test narrows the moment down between 999 and 1001
    // ms.
    ui->advance(1000);
    EXPECT_TRUE(shown(QStringLiteral("posNameSave")));
    PaySettingsCategoriesModel *model = card("businessDesktopCard");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->controller(true, Field::Name)->text(), QStringLiteral("Desk Shop"));
    EXPECT_TRUE(model->controller(false, Field::Name)->text().isEmpty());
    shot(QStringLiteral("business-desktop-form"));
}

// Takes one open sheet through the ways an upload can end: dismissed, refused, failed, accepted.
// The unsuccessful ones come first, so the unchanged headline shows that none of them left a
// picture behind.
TEST_F(BusinessPagesTest, TheLogoSheetRefusesOtherFilesAndShowsAPickedPicture)
{
    FilePicker::install(&picker);
    pelko::ToastService::install(&toasts);
    ASSERT_NO_FATAL_FAILURE(mount(QStringLiteral("/businessPage"), 390, 844));
    ASSERT_TRUE(settleFor(QStringLiteral("businessPage")));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_EQ(text(QStringLiteral("businessDialogTitle")), QStringLiteral("Logo"));
    EXPECT_EQ(headline(), QStringLiteral("Start by uploading a logo"));
    EXPECT_EQ(text(QStringLiteral("businessDialogLine")), QStringLiteral("Don’t worry, you will be able to change it later"));
    EXPECT_TRUE(shown(QStringLiteral("businessDialogPlaceholder")));
    shot(QStringLiteral("business-logo-empty"));

    // The source sheet dismissed: no pick at all.
    tap(QStringLiteral("businessDialogUpload"));
    ASSERT_TRUE(settleFor(QStringLiteral("mediaSourceGallery")));
    ui->advance(400);
    // Pops the source sheet, the topmost route, and leaves the logo sheet below it. The empty call
    // list then shows that the picker is not asked before a source is chosen.
    CVRouter::instance()->safePop();
    ASSERT_TRUE(ui->settleGone(QStringLiteral("mediaSourceGallery")));
    EXPECT_TRUE(picker.calls.isEmpty());
    EXPECT_EQ(headline(), QStringLiteral("Start by uploading a logo"));

    // A text file is refused with its type; the sheet stays as it was.
    picker.queue(PickedFile{QStringLiteral("notes.txt"), QByteArrayLiteral("hello")});
    ASSERT_NO_FATAL_FAILURE(upload(QStringLiteral("mediaSourceGallery")));
    // The whole list is compared afterwards, so a second message for the same refusal would fail
    // too.
    ASSERT_TRUE(ui->settleUntil([] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Invalid file format: text/plain")});
    EXPECT_EQ(headline(), QStringLiteral("Start by uploading a logo"));

    // No camera: the picker's message, nothing picked.
    picker.queueError(std::make_exception_ptr(FilePickerError(QStringLiteral("No camera was found on this device."))));
    ASSERT_NO_FATAL_FAILURE(upload(QStringLiteral("mediaSourceCamera")));
    // Looks for the message among the others, since the refusal's message from the step before may
    // still be showing.
    ASSERT_TRUE(ui->settleUntil([] { return messages().contains(QStringLiteral("No camera was found on this device.")); }));
    EXPECT_EQ(headline(), QStringLiteral("Start by uploading a logo"));
    EXPECT_TRUE(shown(QStringLiteral("businessDialog")));

    // A picture is taken and shown.
    picker.queue(PickedFile{QStringLiteral("shop.png"), pngBytes(QColor(0x20, 0x90, 0x40))});
    ASSERT_NO_FATAL_FAILURE(upload(QStringLiteral("mediaSourceGallery")));
    ASSERT_TRUE(ui->settleUntil([&] { return headline() == QStringLiteral("Your logo"); }));
    EXPECT_EQ(text(QStringLiteral("businessDialogLine")), QStringLiteral("This will help people recognise your brand"));
    ASSERT_TRUE(ui->settleFor(QStringLiteral("businessDialogLogo")));
    EXPECT_FALSE(shown(QStringLiteral("businessDialogPlaceholder")));
    // The order is the refused text file, the failed camera and the accepted picture. The
    // dismissed source sheet has left no entry.
    EXPECT_EQ(picker.calls, (QStringList{QStringLiteral("photoGallery"), QStringLiteral("camera"), QStringLiteral("photoGallery")}));
    QQuickItem *sheetView = ui->find(QStringLiteral("businessDialog"));
    auto *sheet = qobject_cast<BusinessDialogModel *>(sheetView->property("sheet").value<QObject *>());
    ASSERT_TRUE(sheet);
    // A missing name becomes an empty string, which fails this check but would pass the next one,
    // so the two belong together.
    EXPECT_TRUE(sheet->logoFile().name().value_or(QString()).endsWith(QLatin1String(".png")));
    EXPECT_FALSE(sheet->logoFile().name().value_or(QString()).contains(QLatin1Char('/')));
    EXPECT_EQ(sheet->logoFile().bytes(), pngBytes(QColor(0x20, 0x90, 0x40)));
    // The picture on screen is the picked one, its middle in the picked colour.
    ui->advance(400);
    QQuickItem *logo = ui->find(QStringLiteral("businessDialogLogo"));
    // Scene coordinates are used as pixel positions in the grabbed picture, which holds at a
    // device pixel ratio of 1. The plain fill makes the middle independent of scaling.
    const QPointF middle = logo->mapToScene(QPointF(logo->width() / 2, logo->height() / 2));
    EXPECT_EQ(ui->window()->grabWindow().pixelColor(middle.toPoint()), QColor(0x20, 0x90, 0x40));
    shot(QStringLiteral("business-logo-picked"));

    // "Later" and the back button log and leave the sheet open.
    log.take();
    tap(QStringLiteral("businessDialogLater"));
    tap(QStringLiteral("businessDialogBack"));
    EXPECT_EQ(log.take(), (QStringList{business::kButtonPressedLog, business::kIconButtonPressedLog}));
    EXPECT_EQ(headline(), QStringLiteral("Your logo"));

    // Closed and opened again: the logo is gone; the card is still there.
    tap(QStringLiteral("businessDialogClose"));
    // The sheet must be gone before it is opened again, or openSheet would find the old headline
    // and return at once.
    ASSERT_TRUE(ui->settleGone(QStringLiteral("businessDialog")));
    EXPECT_TRUE(shown(QStringLiteral("businessCard")));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_EQ(headline(), QStringLiteral("Start by uploading a logo"));
}

} // namespace

namespace {

// The platform's own picture picker, not the fake: opened from the sheet in the application's
// window and answered with keys as a user would.
TEST_F(BusinessPagesTest, TheRealPicturePickerBringsTheLogo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("brand.png"));
    {
        // The inner scope closes the file, which flushes it, before the dialog reads it from disk.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(QColor(0x30, 0x40, 0xC0)));
    }
    ASSERT_NO_FATAL_FAILURE(mount(QStringLiteral("/businessPage"), 1280, 800));
    // This picker needs the engine, which exists after the mount, so it is installed later than
    // the fake one but still before the upload.
    pelko::platform::DialogFilePicker realPicker(ui->engine());
    FilePicker::install(&realPicker);
    ASSERT_TRUE(settleFor(QStringLiteral("businessPage")));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(upload(QStringLiteral("mediaSourceGallery")));

    ASSERT_TRUE(ui->settleUntil([&] { return shown(QStringLiteral("fileDialogList")); }, 10000)) << "no picker came up";
    QQuickWindow *window = ui->window();
    // The dialog's name field takes the keys: a whole path works there too.
    ASSERT_TRUE(ui->waitUntil([&] {
        // Key events go to the item with the active focus. Typing before a visible text input
        // holds it would lose the first characters of the path.
        QQuickItem *focus = window->activeFocusItem();
        return focus && focus->inherits("QQuickTextInput") && focus->isVisible();
    }, 5000)) << "the name field did not take the keys";
    // Selects what the field holds, so that the path replaces it. The path is then sent as Latin-1
    // characters; one outside that range would arrive as 0.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : path)
        QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);

    ASSERT_TRUE(ui->settleUntil([&] { return headline() == QStringLiteral("Your logo"); }, 10000)) << headline().toStdString();
    EXPECT_FALSE(shown(QStringLiteral("fileDialogList")));
    auto *sheet = qobject_cast<BusinessDialogModel *>(ui->find(QStringLiteral("businessDialog"))->property("sheet").value<QObject *>());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->logoFile().bytes(), pngBytes(QColor(0x30, 0x40, 0xC0)));
}

} // namespace
