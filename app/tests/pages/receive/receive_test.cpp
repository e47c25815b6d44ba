// The receive screens through the real application with a fixture wallet: the phone page
// "ShareAddress" with its sheets, the desktop dialog the homes open, and the platform's share
// panel. Every QR code on screen is read back from a picture of the window.

#include "amount_field_rule.h"
#include "screen_fixture.h"
#include "toast_lines.h"
#include "zbar_reader.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/widgets/qr_decoder.h"
#include "pages/home/home_services.h"
#include "pages/receive/memo_bottom_sheet_model.h"
#include "corvane/custom_functions/amount_text.h"
#include "pages/receive/receive_model.h"
#include "platform/clipboard.h"
#include "platform/fakes/memory_secure_store.h"
#include "platform/fakes/recording_share_sheet.h"
#include "platform/share_sheet.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Runs the receive screens over a wallet fixture and follows one request, an address with an
// optional amount and memo, to the places where it surfaces: labels, QR code, clipboard and share
// sheet. ReceiveTest fills the shared state and puts recording services in place before a screen
// is mounted. Its helpers then mount the phone page or open the desktop dialog, press and type by
// object name, and read the result from items, models or a picture of the window. State and
// services are global, so the screen is dropped before they are cleared.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// These three coins have fixed addresses because their codes are compared in full; addWallet makes
// up an address from the coin's name for the others.
const QString kEthAddress = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
const QString kBtcAddress = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
const QString kSolAddress = QStringLiteral("7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV");

TEST(ReceiveTexts, AmountFormValuesConversionsAndToggles)
{
    using namespace receive;
    // Here fiat tells how the text is to be read, rate is the price of one coin, and a null value
    // means that the text gives no amount.
    struct Value { const char *text; bool fiat; double rate; const char *value; };
    // Coin amounts are kept as typed (canonical, unrounded); fiat ones are cut at the asset's unit.
    const Value values[] = {
        {"0.123456", false, 20000, "0.123456"}, {"0.000004", false, 20000, "0.000004"}, {"0", false, 20000, "0"},
        {"", false, 20000, nullptr},            {".", false, 20000, nullptr},            {"1.2.3", false, 20000, nullptr},
        {"1e3", false, 20000, nullptr},         {"0.999996", false, 1, "0.999996"},      {"007.50", false, 1, "7.5"},
        {"30", true, 60, "0.5"},                {"10", true, 3, "3.33333333"},
        // A rate of 0 gives no finite coin amount: fiat input is invalid, coin input is not.
        {"10", true, 0, nullptr},               {"10", false, 0, "10"},
    };
    for (const Value &v : values) {
        SCOPED_TRACE(std::string(v.text) + (v.fiat ? " fiat" : " coin"));
        // The last argument is the number of smallest units in a coin. With 1e8, ten in fiat at a
        // rate of 3 is cut after the eighth decimal to 3.33333333, while coin text keeps the
        // decimals it was typed with.
        EXPECT_EQ(amountFormValue(QString::fromLatin1(v.text), v.fiat, v.rate, 1e8),
                  v.value ? std::optional(QString::fromLatin1(v.value)) : std::nullopt);
    }

    // Toggling rewrites the text in the other unit: 1.5 coins times 20000 gives 30000.0, and
    // dividing by 20000 gives 1.5 back. Text that is no number has no counterpart, and neither has
    // fiat text at a rate of 0, where the division has no finite result.
    EXPECT_EQ(toggledAmountText(QStringLiteral("1.5"), false, 20000), QStringLiteral("30000.0"));
    EXPECT_EQ(toggledAmountText(QStringLiteral("30000.0"), true, 20000), QStringLiteral("1.5"));
    EXPECT_EQ(toggledAmountText(QString(), false, 20000), std::nullopt);
    EXPECT_EQ(toggledAmountText(QStringLiteral("."), true, 20000), std::nullopt);
    EXPECT_EQ(toggledAmountText(QStringLiteral("10"), true, 0), std::nullopt) << "no coin amount at a rate of 0";

    // The line shows the unit that was not typed, so coin input gives a fiat figure with symbol
    // and code, and fiat input gives a coin figure. Where nothing can be converted it falls back
    // to a bare "0.00" without a unit.
    EXPECT_EQ(conversionLine(QStringLiteral("1.5"), false, 20000, "BTC", "USD", "$"), QStringLiteral("$30,000 USD"));
    EXPECT_EQ(conversionLine(QStringLiteral("30000"), true, 20000, "BTC", "EUR", "€"), QStringLiteral("1.5 BTC"));
    EXPECT_EQ(conversionLine(QString(), false, 20000, "BTC", "USD", "$"), QStringLiteral("0.00"));
    EXPECT_EQ(conversionLine(QStringLiteral("10"), true, 0, "BTC", "USD", "$"), QStringLiteral("0.00"));

    // The amount digit for digit, as the code carries it; only the fiat figure is rounded.
    EXPECT_EQ(amountLine("0.5", "ETH", 3000, "$"), QStringLiteral("0.5 ETH ($1,500)"));
    // 3.333333333 times 3 is 9.999999999, which rounds to €10, and below 0.0012345 times 1000 is
    // 1.2345, shown as $1.23. The coin figure in front keeps its digits in both lines.
    EXPECT_EQ(amountLine("3.333333333", "ETH", 3, "€"), QStringLiteral("3.333333333 ETH (€10)"));
    EXPECT_EQ(amountLine("0.0012345", "BTC", 1000, "$"), QStringLiteral("0.0012345 BTC ($1.23)"));
    EXPECT_EQ(amountLine("1.23456789", "ETH", 0, "$"), QStringLiteral("1.23456789 ETH ($0)"));
}

class ReceiveTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // This id is the scheme in front of the address in a payment code. Lower case without
        // spaces turns "Ethereum" into the "ethereum:" that the tests expect.
        for (const auto &c : coins)
            c->setShareUrlId(c->name().toLower().remove(u' '));
        // The fiat figures for Ethereum below rest on this rate: 0.5 ETH shows as $1,500.
        eth()->setFiatRate(3000);
        state->setSupportedChains(coins);
        state->setIsUnlocked(true);
        state->setPageTopMargin(8);
        addWallet();
        state->setSelectedChain(eth());

        auto &s = ReceiveServices::current();
        // Assigning a fresh object first drops whatever an earlier test left in the global
        // services; then just the clipboard and the share sheet are replaced by the fixture's
        // recorders.
        s = ReceiveServices{};
        s.clipboard = &clipboard;
        s.shareSheet = &shares;
        HomeServices::current() = HomeServices{};
    }

    void TearDown() override
    {
        // The screen has to go first: it can reach the clipboard and share sheet through the
        // services, and both are members of this fixture.
        harness.reset();
        ReceiveServices::current() = ReceiveServices{};
        state->setSelectedChain(nullptr);
        ScreenFixture::TearDown();
    }

    ChainDataStructPtr eth() const { return chain(Chains::Ethereum); }

    // A wallet with an address on every coin but Cardano (no account there, unless asked for).
    void addWallet(std::optional<Fiats> fiat = std::nullopt, bool withCardano = false)
    {
        QList<ChainDataStructPtr> held;
        for (const auto &c : coins)
            if (withCardano || c->id() != Chains::Cardano)
                held << c;
        auto wallet = walletFixture(held, {});
        for (const auto &a : wallet->accounts()) {
            // Fixed addresses go to the three coins above. An account of another coin gets "addr-"
            // and its name, so its code still differs from those of the others.
            a->setAddress(a->chain() == Chains::Ethereum ? kEthAddress
                          : a->chain() == Chains::Bitcoin ? kBtcAddress
                          : a->chain() == Chains::Solana  ? kSolAddress
                                                          : QStringLiteral("addr-") + enumName(*a->chain()));
            // Bitcoin alone has a balance, which is where "0.5 BTC available" in the desktop
            // amount form comes from.
            a->setBalance(a->chain() == Chains::Bitcoin ? 0.5 : 0);
        }
        useWallet(wallet, fiat);
    }


    void settle() { ui().rest(120); }

    void mountPhone(int width = 390, int height = 844)
    {
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("ShareAddress"), width, height));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("shareAddressPage")));
        settle();
    }

    ShareAddressModel *phoneModel()
    {
        // Null means that the page is not on screen or holds another model type. The model is
        // looked up through the page item, so a new pointer is needed after each mount.
        QQuickItem *page = ui().find(QStringLiteral("shareAddressPage"));
        return page ? qobject_cast<ShareAddressModel *>(page->property("model").value<QObject *>()) : nullptr;
    }
    ReceiveDialogModel *dialogModel()
    {
        QQuickItem *dialog = ui().find(QStringLiteral("receiveDialog"));
        return dialog ? qobject_cast<ReceiveDialogModel *>(dialog->property("model").value<QObject *>()) : nullptr;
    }

    // Opens the desktop dialog as the homes do, over the desktop home route.
    void openDialog(ChainDataStructPtr chain, bool closeOnBack)
    {
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("TransactionsDesktop"), 1280, 800));
        settle();
        dialogDone = false;
        // The dialog call finishes when the dialog has closed, so it runs in a coroutine that is
        // started and left alone, and dialogDone reports the end. The values are passed as
        // parameters, not captured: parameters live in the coroutine's frame, while captures would
        // die with this temporary lambda at the first suspension. The flag is a member of the
        // fixture because it is written long after this function has returned.
        [](ChainDataStructPtr c, bool back, bool *done) -> QCoro::Task<> {
            co_await HomeServices::current().runOpenReceiveDialog(c, back);
            *done = true;
        }(std::move(chain), closeOnBack, &dialogDone);
        ASSERT_TRUE(ui().waitFor(QStringLiteral("receiveDialog")));
        settle();
    }

    QString text(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        // The marker names the missing item in the failure message and can't be confused with an
        // item whose text is empty.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }

    // Presses the icon button inside a captioned circle.
    void pressCircle(const QString &objectName)
    {
        QQuickItem *circle = ui().find(objectName);
        ASSERT_NE(circle, nullptr) << objectName.toStdString();
        QQuickItem *button = nullptr;
        // Searches the circle's children depth first, because the object name in a test belongs to
        // the circle and not to the button inside it. A found button ends the loops on all levels,
        // so the first match is the one pressed.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            for (QQuickItem *c : i->childItems()) {
                if (button)
                    return;
                if (c->objectName() == QLatin1String("pinkButton"))
                    button = c;
                else
                    walk(c);
            }
        };
        walk(circle);
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "press");
        settle();
    }
    void press(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        // Calls the item's own press function by name, without pointer input, so the call also
        // reaches a disabled button or one outside the view. Tests use this to show that a
        // disabled Continue does nothing.
        QMetaObject::invokeMethod(item, "press");
        settle();
    }

    // The text of the QR code drawn by the item of that name, read from a picture of the window.
    QString qrOnScreen(const QString &objectName = QStringLiteral("receiveQr"))
    {
        QQuickItem *qr = ui().find(objectName);
        if (!qr)
            return QStringLiteral("<no qr>");
        const QImage window = ui().window()->grabWindow();
        // The cut-out is 8 wider than the item on each side, because a QR reader needs a light
        // margin around the code. Taking just this part of the window keeps the rest of the screen
        // away from the decoder.
        const QRectF box = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height())).adjusted(-8, -8, 8, 8);
        const auto codes = decodeQrCodes(window.copy(box.toAlignedRect()));
        // Anything but exactly one readable code comes back as a marker with the count, so a
        // failed comparison tells whether no code or several were found. One code without text
        // also ends up here, as "<1 codes>".
        if (codes.size() != 1 || !codes.front().hasText)
            return QStringLiteral("<%1 codes>").arg(codes.size());
        return codes.front().text;
    }

    // The code on screen as zbar reads it.
    QString zbarOnScreen(const QString &objectName = QStringLiteral("receiveQr"))
    {
        QQuickItem *qr = ui().find(objectName);
        if (!qr)
            return QStringLiteral("<no qr>");
        // Same cut-out as in qrOnScreen, so when the two readers differ the cause lies in the
        // reader and not in the picture.
        const QRectF box = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height())).adjusted(-8, -8, 8, 8);
        const QStringList codes = zbarQrTexts(ui().window()->grabWindow().copy(box.toAlignedRect()));
        return codes.size() == 1 ? codes.front() : QStringLiteral("<%1 codes>").arg(codes.size());
    }

    void typeInto(const QString &field, const QString &value)
    {
        ASSERT_TRUE(ui().type(field, value));
        ui().advance(150); // the field's debounce
        settle();
    }

    int toastCount() { return ToastOverlayModel::instance()->rowCount(); }

    // The memo sheet: type, then Continue (or the send key).
    void memoThroughSheet(const QString &memo, bool sendKey = false)
    {
        pressCircle(QStringLiteral("receiveMemoButton"));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("memoSheet")));
        settle();
        typeInto(QStringLiteral("memoSheetFieldInput"), memo);
        if (sendKey)
            QTest::keyClick(ui().window(), Qt::Key_Return);
        else
            press(QStringLiteral("memoSheetContinue"));
        // Time is moved on first so that the sheet can leave, then its item is awaited until it is
        // gone. Otherwise the next press or lookup could still meet the old sheet.
        ui().advance(400); // the sheet leaves
        ASSERT_TRUE(ui().waitUntil([&] { return !ui().find(QStringLiteral("memoSheet")); }, 5000));
        settle();
    }

    // The amount sheet: the amount entry, typed in coin units (or fiat after its toggle).
    void openAmountSheet()
    {
        pressCircle(QStringLiteral("receiveAmountButton"));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("receiveAmountEntry")));
        settle();
    }
    void closeAmountSheet()
    {
        ui().advance(400); // the sheet leaves
        ASSERT_TRUE(ui().waitUntil([&] { return !ui().find(QStringLiteral("receiveAmountSheet")); }, 5000));
        settle();
    }
    void amountThroughSheet(const QString &amount)
    {
        openAmountSheet();
        typeInto(QStringLiteral("amountField"), amount);
        // typeInto has already waited for the field's debounce, so Continue must be enabled by
        // now. Without this check a refused amount would show up later and less clearly, as a
        // sheet that does not close.
        ASSERT_TRUE(ui().actionEnabled(QStringLiteral("amountContinue")));
        press(QStringLiteral("amountContinue"));
        closeAmountSheet();
    }

    void pickPhoneAsset(Chains id)
    {
        // A real click, so the asset row must be within the window. The asset sheet closes itself
        // after the choice; the rest of this helper waits for that.
        ASSERT_TRUE(ui().click(QStringLiteral("receiveAssetRow")));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("receiveAssetPicker")));
        settle();
        tapCoin(id);
        ui().advance(400);
        ASSERT_TRUE(ui().waitUntil([&] { return !ui().find(QStringLiteral("receiveAssetSheet")); }, 5000));
        settle();
    }

    // Taps the row of that coin in the shown picker, scrolling the list to it first.
    void tapCoin(Chains id)
    {
        QQuickItem *list = ui().find(QStringLiteral("pickerList"));
        ASSERT_NE(list, nullptr);
        auto *coinsModel = list->property("model").value<QAbstractItemModel *>();
        ASSERT_NE(coinsModel, nullptr);
        int row = -1;
        // The row is looked up in the model and not among the items, because a list view creates
        // items just for the part near its viewport.
        for (int i = 0; i < coinsModel->rowCount(); ++i)
            if (cvhandle::chain(coinsModel->data(coinsModel->index(i, 0), CoinListModel::ChainRole))->id() == id)
                row = i;
        ASSERT_GE(row, 0) << enumName(id).toStdString();
        // The second argument is the view's position mode, and 1 centres the row. The click below
        // needs the row's item to exist and to lie inside the window.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1));
        settle();
        // A row's object name holds its index and the number of rows, so row 2 of 7 is
        // "Key8p3_2_of_7". The count is read from the model again to keep the name right for the
        // list now shown.
        ASSERT_TRUE(ui().click(QStringLiteral("Key8p3_%1_of_%2").arg(row).arg(coinsModel->rowCount())));
        settle();
    }

    void shots(const QString &name) { ui().shots("PELKO_RECEIVE_SHOTS", name); }

    pelko::platform::MemoryClipboard clipboard;
    pelko::platform::RecordingShareSheet shares;
    bool dialogDone = false;
};

TEST_F(ReceiveTest, PhonePageShowsTheCodeOfTheSelectedChainAndCopiesTheBareAddress)
{
    mountPhone();
    ASSERT_NE(phoneModel(), nullptr);
    EXPECT_EQ(text("topBarTitle"), "Receive");
    EXPECT_EQ(text("warningText"), "Send only Ethereum (ETH) assets to this address. Assets from another network will be lost forever.");
    EXPECT_EQ(text("receiveAssetText"), "Ethereum (ETH)");
    EXPECT_EQ(text("receiveYourAddress"), "Your ETH address:");
    EXPECT_EQ(text("receiveAddress"), kEthAddress);
    EXPECT_EQ(ui().find("receiveAmount"), nullptr);
    EXPECT_EQ(ui().find("receiveMemo"), nullptr);
    EXPECT_EQ(text("receiveAmountButton"), "Add amount");
    EXPECT_EQ(text("receiveMemoButton"), "Add memo");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress);
    EXPECT_EQ(ui().find("receiveQr")->width(), 220);
    EXPECT_NE(ui().find("receiveShare"), nullptr) << "a phone offers Share";
    EXPECT_NE(ui().find("bottomNav"), nullptr);
    shots(QStringLiteral("phone-plain"));

    pressCircle(QStringLiteral("receiveCopy"));
    // The clipboard gets the address without the "ethereum:" that the code carries. With an amount
    // set, copying gives a whole sentence instead, as the journey test shows.
    EXPECT_EQ(clipboard.content, kEthAddress);
    EXPECT_EQ(lastToast().title, "Copied to clipboard");
    auto *toasts = ToastOverlayModel::instance();
    EXPECT_FALSE(toasts->data(toasts->index(toastCount() - 1), ToastOverlayModel::HasDescriptionRole).toBool())
        << "no placeholder line under the title";
}

// A code with an amount and a memo of the full 64 characters reads in ZXing and in zbar as both
// screens draw it: the phone page's 220 card and the desktop dialog's 190 one.
const QString kFullMemo = QStringLiteral("Invoice 2026-118: hosting & support, December = paid? Thank you!");

TEST_F(ReceiveTest, AFullCodeOnThePhonePageReadsInZXingAndInZbar)
{
    mountPhone();
    amountThroughSheet(QStringLiteral("9999.69301"));
    memoThroughSheet(kFullMemo);
    // The memo stands in the code as typed, with its spaces, "&" and "=" unescaped, so the
    // expected text is a plain concatenation. A longer text makes a denser code, which is why the
    // full memo is read at the size each layout draws.
    const QString code = QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?amount=9999.69301&memo=") + kFullMemo;
    EXPECT_EQ(ui().find("receiveQr")->width(), 220);
    EXPECT_EQ(qrOnScreen(), code);
    EXPECT_EQ(zbarOnScreen(), code);
    shots(QStringLiteral("phone-full-code"));
}

TEST_F(ReceiveTest, AFullCodeInTheDesktopDialogReadsInZXingAndInZbar)
{
    openDialog(chain(Chains::Ethereum), false);
    // In the dialog the amount and memo forms are steps of the same window and not sheets on top
    // of it, so there is no closing to wait for between them.
    pressCircle(QStringLiteral("receiveAmountButton"));
    typeInto(QStringLiteral("receiveAmountFieldInput"), QStringLiteral("9999.69301"));
    press(QStringLiteral("receiveAmountContinue"));
    pressCircle(QStringLiteral("receiveMemoButton"));
    typeInto(QStringLiteral("receiveMemoFieldInput"), kFullMemo);
    press(QStringLiteral("receiveMemoContinue"));
    const QString code = QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?amount=9999.69301&memo=") + kFullMemo;
    EXPECT_EQ(ui().find("receiveQr")->width(), 190);
    EXPECT_EQ(qrOnScreen(), code);
    EXPECT_EQ(zbarOnScreen(), code);
    shots(QStringLiteral("dialog-full-code"));
}

TEST_F(ReceiveTest, PhoneJourneyAmountMemoCopyRemoveAndAnotherAsset)
{
    mountPhone();
    amountThroughSheet(QStringLiteral("0.5"));
    EXPECT_EQ(text("receiveAmount"), "0.5 ETH ($1,500)");
    EXPECT_EQ(text("receiveAmountButton"), "Change amount");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?amount=0.5"));

    memoThroughSheet(QStringLiteral("abc"));
    EXPECT_EQ(text("receiveMemo"), "abc");
    const QString code = QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?amount=0.5&memo=abc");
    EXPECT_EQ(phoneModel()->paymentCode(), code);
    EXPECT_EQ(qrOnScreen(), code);
    shots(QStringLiteral("phone-request"));

    pressCircle(QStringLiteral("receiveCopy"));
    EXPECT_EQ(clipboard.content, QStringLiteral("Send: 0.5 ETH\nTo my address: \n") + kEthAddress + QStringLiteral(" With this memo: abc"));
    EXPECT_EQ(lastToast().title, "Copied to clipboard");

    // ✕ removes the amount; the memo stays but Copy hands out the bare address.
    press(QStringLiteral("receiveAmountRemove"));
    EXPECT_EQ(ui().find("receiveAmount"), nullptr);
    EXPECT_EQ(text("receiveAmountButton"), "Add amount");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?memo=abc"));
    pressCircle(QStringLiteral("receiveCopy"));
    EXPECT_EQ(clipboard.content, kEthAddress);

    // Another asset keeps the memo.
    pickPhoneAsset(Chains::Bitcoin);
    // Picking an asset on the phone page changes the selected chain in the shared application
    // state, not just something on the page. The address, code and labels below follow from it.
    EXPECT_EQ(state->selectedChain()->id(), Chains::Bitcoin);
    EXPECT_EQ(text("receiveAssetText"), "Bitcoin (BTC)");
    EXPECT_EQ(text("receiveMemo"), "abc");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("bitcoin:") + kBtcAddress + QStringLiteral("?memo=abc"));

    // "0" is kept as the amount 0, unlike the desktop dialog.
    amountThroughSheet(QStringLiteral("0"));
    // The model keeps the typed "0", while the amount line and the code write it as "0.0". An
    // amount of zero still counts as present, so the button offers to change it and the code has
    // its amount part.
    EXPECT_EQ(phoneModel()->amount(), QStringLiteral("0"));
    EXPECT_EQ(text("receiveAmount"), "0.0 BTC ($0)");
    EXPECT_EQ(text("receiveAmountButton"), "Change amount");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("bitcoin:") + kBtcAddress + QStringLiteral("?amount=0.0&memo=abc"));
}

TEST_F(ReceiveTest, PhoneAmountSheetInFiatAtARateOfZeroKeepsContinueDisabledAndLockedShowsNoBalance)
{
    // The lock and the rate are set before the mount, so the page starts with them.
    state->setIsUnlocked(false);
    eth()->setFiatRate(0);
    mountPhone();
    openAmountSheet();
    EXPECT_EQ(ui().find("maxShortcut"), nullptr) << "locked: no balance handed over";
    EXPECT_EQ(ui().find("availableLine"), nullptr);
    // Switches the entry to fiat. Ten divided by a rate of 0 gives no finite coin amount, so
    // Continue has nothing to hand on.
    press(QStringLiteral("unitToggle"));
    typeInto(QStringLiteral("amountField"), QStringLiteral("10"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("amountContinue")));
    press(QStringLiteral("amountContinue"));
    EXPECT_NE(ui().find("receiveAmountEntry"), nullptr) << "nothing handed on";
    // Back closes the sheet with nothing stored.
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    // This click does the closing; closeAmountSheet just waits until the sheet has gone.
    closeAmountSheet();
    EXPECT_FALSE(phoneModel()->amount().has_value());
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress);
}

TEST_F(ReceiveTest, MemoSheetOpensWithTheMemoItsCloseKeepsItAndAnEmptyOneRemovesIt)
{
    mountPhone();
    memoThroughSheet(QStringLiteral("abc"));
    EXPECT_EQ(text("receiveMemo"), "abc");
    EXPECT_EQ(phoneModel()->memoButtonText(), "Change memo");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?memo=abc"));

    // The sheet opens with the memo, cursor at its end; the send key acts as Continue; an empty
    // memo removes it.
    pressCircle(QStringLiteral("receiveMemoButton"));
    // Opened by hand and not with memoThroughSheet, which would type over the memo before the
    // field could be looked at.
    ASSERT_TRUE(ui().waitFor(QStringLiteral("memoSheet")));
    settle();
    QQuickItem *field = ui().find(QStringLiteral("memoSheetFieldInput"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), "abc");
    EXPECT_EQ(field->property("cursorPosition").toInt(), 3);
    // The close icon hands nothing back.
    ASSERT_TRUE(ui().click(QStringLiteral("topBarRight")));
    ui().advance(400);
    ASSERT_TRUE(ui().waitUntil([&] { return !ui().find(QStringLiteral("memoSheet")); }, 5000));
    EXPECT_EQ(phoneModel()->memo(), QStringLiteral("abc"));

    memoThroughSheet(QString(), true);
    EXPECT_EQ(ui().find("receiveMemo"), nullptr);
    EXPECT_EQ(phoneModel()->memoButtonText(), "Add memo");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress);
}

// The memo rule of the send form: a 65th character is refused with its warning, never cut, by the
// button and by the send key alike; the text goes back to the opener before the sheet closes.
TEST_F(ReceiveTest, MemoSheetRefusesA65thCharacterWithTheSendFormsWarningAndCutsNothing)
{
    mountPhone();
    QStringList calls;
    MemoSheetRequest request;
    request.initialMemo = QString();
    // The sheet is opened here with its own request and not from the page, so that both callbacks
    // and their order can be seen. Closing is the opener's part: onClose pops the route itself,
    // and without that the sheet would stay and the call to open would not finish.
    request.onMemo = [&](QString memo) -> QCoro::Task<> {
        calls << QStringLiteral("memo:") + memo;
        co_return;
    };
    request.onClose = [&]() -> QCoro::Task<> {
        calls << QStringLiteral("close");
        CVRouter::instance()->safePop();
        co_return;
    };
    bool done = false;
    // The request is moved into the coroutine as a parameter, so it lives until the sheet has
    // closed although this statement ends at once.
    [](MemoSheetRequest r, bool *d) -> QCoro::Task<> {
        co_await MemoBottomSheetModel::open(std::move(r));
        *d = true;
    }(std::move(request), &done);
    ASSERT_TRUE(ui().waitFor(QStringLiteral("memoSheet")));
    settle();
    QQuickItem *field = ui().find(QStringLiteral("memoSheetFieldInput"));
    EXPECT_EQ(field->property("placeholderText").toString(), "Memo");
    EXPECT_EQ(field->property("text").toString(), QString());
    const QString long65 = QString(65, u'x');
    typeInto(QStringLiteral("memoSheetFieldInput"), long65);
    EXPECT_EQ(field->property("text").toString(), long65) << "nothing is cut";
    EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("memoSheetWarning")), QStringLiteral("warningText")),
              QStringLiteral("The memo can't be longer than 64 characters"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("memoSheetContinue")));
    shots(QStringLiteral("memo-sheet-too-long"));
    // The button is already known to be disabled, so this tries the other way to submit. The call
    // list stays empty, which means that neither the memo nor a close reached the opener.
    QTest::keyClick(ui().window(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_NE(ui().find(QStringLiteral("memoSheet")), nullptr);

    // 64 characters is the longest memo accepted: the warning goes away and Continue works again,
    // without the sheet being opened anew.
    typeInto(QStringLiteral("memoSheetFieldInput"), QString(64, u'x'));
    EXPECT_EQ(ui().find(QStringLiteral("memoSheetWarning")), nullptr);
    press(QStringLiteral("memoSheetContinue"));
    ui().advance(400);
    ASSERT_TRUE(ui().waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(calls, QStringList({QStringLiteral("memo:") + QString(64, u'x'), QStringLiteral("close")}));
}

TEST_F(ReceiveTest, DesktopMemoFormRefusesA65thCharacterWithTheSendFormsWarning)
{
    openDialog(chain(Chains::Bitcoin), false);
    ReceiveDialogModel *m = dialogModel();
    ASSERT_NE(m, nullptr);
    pressCircle(QStringLiteral("receiveMemoButton"));
    ASSERT_EQ(m->step(), 3);
    const QString long65 = QStringLiteral("=:ETH.ETH:0x90F79bf6EB2c4f870365E785982E1f101E93b906:0/1/0:pk:100");
    // Guards the boundary: if the literal were edited to another length, the checks below would no
    // longer test the first refused length. Its first 64 characters serve later as the longest
    // accepted memo.
    ASSERT_EQ(long65.size(), 65);
    typeInto(QStringLiteral("receiveMemoFieldInput"), long65);
    EXPECT_EQ(ui().find("receiveMemoFieldInput")->property("text").toString(), long65) << "nothing is cut";
    EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("receiveMemoWarning")), QStringLiteral("warningText")),
              QStringLiteral("The memo can't be longer than 64 characters"));
    EXPECT_FALSE(ui().actionEnabled(QStringLiteral("receiveMemoContinue")));
    shots(QStringLiteral("dialog-memo-too-long"));
    // Calls the model directly, since the button is disabled. The length rule therefore has to
    // hold in the model as well: the form stays at step 3 and stores nothing.
    m->continueMemo(); // the send key's road
    settle();
    EXPECT_EQ(m->step(), 3);
    EXPECT_FALSE(m->memo().has_value());

    typeInto(QStringLiteral("receiveMemoFieldInput"), long65.left(64));
    EXPECT_EQ(ui().find("receiveMemoWarning"), nullptr);
    press(QStringLiteral("receiveMemoContinue"));
    EXPECT_EQ(m->step(), 1);
    EXPECT_EQ(m->memo(), long65.left(64));
}

TEST_F(ReceiveTest, ShareIsOfferedBelow991AndHandsTheRequestToTheSheetWithoutAToast)
{
    // 990 is the widest page that offers Share and 991 the narrowest that does not, so the two
    // passes stand on either side of the limit.
    for (const int width : {990, 991}) {
        SCOPED_TRACE(width);
        // The recorder belongs to the fixture and outlives the harness, so it is emptied before
        // each pass.
        shares.shared.clear();
        // The phone page at that width, and the desktop dialog's code page.
        mountPhone(width, 844);
        if (width == 990) {
            ASSERT_NE(ui().find("receiveShare"), nullptr);
            // The request is put straight into the model. The sheets have their own tests, and
            // this one is about what Share hands over.
            phoneModel()->takeMemo(QStringLiteral("abc"));
            ASSERT_TRUE(phoneModel()->takeAmount(QStringLiteral("0.5")));
            settle();
            // The toast model is shared by the whole application, so the count before the press is
            // the reference and not zero.
            const int toasts = toastCount();
            pressCircle(QStringLiteral("receiveShare"));
            ASSERT_EQ(shares.shared.size(), 1);
            EXPECT_EQ(shares.shared[0].text,
                      QStringLiteral("Send: 0.5 ETH\nTo my address: \n") + kEthAddress + QStringLiteral(" With this memo: abc"));
            ASSERT_TRUE(shares.shared[0].origin.has_value()) << "anchored at the button";
            EXPECT_GT(shares.shared[0].origin->width(), 0);
            EXPECT_EQ(toastCount(), toasts) << "no toast after sharing";
            // A failing sheet shows nothing and leaves the button usable.
            shares.fail = true;
            pressCircle(QStringLiteral("receiveShare"));
            EXPECT_EQ(toastCount(), toasts);
            shares.fail = false;
            pressCircle(QStringLiteral("receiveShare"));
            // The two entries come from the first and the third press; the failing one in between
            // is not recorded. A button still held by the failed call would have left the count at
            // 1.
            EXPECT_EQ(shares.shared.size(), 2) << "the button is free again after a failure";
        } else {
            EXPECT_EQ(ui().find("receiveShare"), nullptr);
            EXPECT_NE(ui().find("receiveCopy"), nullptr);
            EXPECT_NE(ui().find("receiveAmountButton"), nullptr);
            EXPECT_NE(ui().find("receiveMemoButton"), nullptr);
        }
        harness.reset();
    }
}

TEST_F(ReceiveTest, PhonePageWithoutAnAccountKeepsItsHeaderAndBackAndSaysWhy)
{
    struct Case { bool wallet; QString text; };
    // The case without a wallet comes last because it empties the shared state, and nothing in the
    // loop puts the wallet back.
    for (const Case &c : {Case{true, "This wallet has no address for this asset yet."},
                          Case{false, "Connect a wallet to see your address."}}) {
        SCOPED_TRACE(c.text.toStdString());
        if (!c.wallet) {
            state->setWallets({});
            state->setCurrentWallet(nullptr);
        }
        // Cardano is the coin that addWallet leaves out, so here the wallet exists but has no
        // account for the selected chain.
        state->setSelectedChain(c.wallet ? chain(Chains::Cardano) : eth());
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Transactions"), 390, 844));
        // The page is pushed on top of another one, unlike in mountPhone, so that Back has a page
        // to return to.
        CVRouter::instance()->pushNamed(QStringLiteral("ShareAddress"));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("shareAddressPage")));
        settle();
        EXPECT_EQ(text("topBarTitle"), "Receive");
        EXPECT_NE(ui().find("shareAddressHeader"), nullptr);
        EXPECT_NE(ui().find("bottomNav"), nullptr);
        EXPECT_EQ(text("emptyListText"), c.text);
        EXPECT_EQ(ui().find("receiveQr"), nullptr);
        EXPECT_EQ(ui().find("receiveCopy"), nullptr);
        EXPECT_EQ(ui().find("shareAddressWarning"), nullptr);
        shots(c.wallet ? QStringLiteral("phone-noaccount") : QStringLiteral("phone-nowallet"));
        ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
        ui().advance(400);
        settle();
        EXPECT_EQ(CVRouter::instance()->topRouteName(), "Transactions") << "back leaves the page";
        harness.reset();
    }
}

// Whoever pays by the request pays what was asked: the payment code and the copied request carry
// the amount as typed, in the standard number text, on both layouts.
TEST_F(ReceiveTest, TheCodeAndTheCopiedRequestCarryTheAmountAsTypedOnBothLayouts)
{
    // Replaces the wallet from SetUp by one that also has a Cardano account, which the third case
    // needs.
    addWallet(std::nullopt, true);
    struct Case { Chains chain; const char *typed; const char *carried; };
    // The typed and carried texts differ in the last case alone: the standard number text writes
    // 0.00000005 with an exponent, as 5e-8, while 0.0012345 stays in plain decimals.
    const Case cases[] = {
        {Chains::Bitcoin, "0.0012345", "0.0012345"},
        {Chains::Ethereum, "1.23456789", "1.23456789"},
        {Chains::Cardano, "0.1", "0.1"},
        {Chains::Bitcoin, "0.00000005", "5e-8"},
    };
    for (const bool desktop : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(desktop ? "desktop " : "phone ") + c.typed);
            const ChainDataStructPtr coin = chain(c.chain);
            if (desktop) {
                openDialog(coin, false);
                pressCircle(QStringLiteral("receiveAmountButton"));
                typeInto(QStringLiteral("receiveAmountFieldInput"), QString::fromLatin1(c.typed));
                press(QStringLiteral("receiveAmountContinue"));
            } else {
                // The phone page takes its coin from the shared state, so it is selected before
                // the mount; the dialog above gets the coin as an argument.
                state->setSelectedChain(coin);
                mountPhone();
                amountThroughSheet(QString::fromLatin1(c.typed));
            }
            const auto account = getAccountFromCurrentWallet(*coin->id(), state->currentWallet());
            ASSERT_NE(account, nullptr);
            const QString carried = QString::fromLatin1(c.carried);
            EXPECT_EQ(qrOnScreen(), coin->shareUrlId() + u':' + account->address() + QStringLiteral("?amount=") + carried);
            // The comparison stops at the opening bracket, because the fiat figure behind it
            // depends on each coin's rate and is not the subject here.
            EXPECT_TRUE(text("receiveAmount").startsWith(carried + u' ' + coin->abbreviation() + QStringLiteral(" (")))
                << text("receiveAmount").toStdString() << ": the line shows the amount the code asks for";
            pressCircle(QStringLiteral("receiveCopy"));
            // Without a memo the text still ends in the space that separates the address from
            // "With this memo:", so the expected text ends in a space too.
            EXPECT_EQ(clipboard.content, QStringLiteral("Send: ") + carried + u' ' + coin->abbreviation()
                                             + QStringLiteral("\nTo my address: \n") + account->address() + u' ');
            harness.reset();
        }
}

TEST_F(ReceiveTest, PhoneAmountsAreHeldExactlyAndTextsThatAreNoAmountRefused)
{
    mountPhone();
    ShareAddressModel *m = phoneModel();
    ASSERT_NE(m, nullptr);
    // Eighteen decimals typed reach the code digit for digit, not as the nearest double.
    ASSERT_TRUE(m->takeAmount(QStringLiteral("0.123456789012345678")));
    settle();
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?amount=0.123456789012345678"));
    // Ten dollars at a rate of 3 in fiat mode: all decimals in the code and on screen.
    eth()->setFiatRate(3);
    // Ten divided by three as a double is written 3.3333333333333335. All of these digits are
    // expected in the code, while the fiat figure, three times that, rounds to $10.
    ASSERT_TRUE(m->takeAmount(amounttext::fromDouble(10.0 / 3)));
    settle();
    EXPECT_EQ(qrOnScreen(), QStringLiteral("ethereum:") + kEthAddress + QStringLiteral("?amount=3.3333333333333335"));
    EXPECT_EQ(text("receiveAmount"), "3.3333333333333335 ETH ($10)");
    for (const char *refused : {"", "Infinity", "NaN", "-1", "1e3"})
        EXPECT_FALSE(m->takeAmount(QString::fromLatin1(refused))) << refused;
    // A refused text leaves the stored amount as it was, so the value from before the loop is
    // still there after five refusals.
    EXPECT_EQ(m->amount(), QStringLiteral("3.3333333333333335"));
}

TEST_F(ReceiveTest, DesktopAmountFieldReadsACommaAsThePointAndRefusesAPasteWhole)
{
    openDialog(chain(Chains::Bitcoin), false);
    ReceiveDialogModel *m = dialogModel();
    ASSERT_NE(m, nullptr);
    pressCircle(QStringLiteral("receiveAmountButton"));
    expectAmountFieldRule(ui(), QStringLiteral("receiveAmountFieldInput"));
    // The form takes over the field's text after its debounce. Waiting for the form's own constant
    // makes sure that Continue stores the text left by the shared check, which is expected to be
    // 1.25.
    ui().advance(receive::kAmountDebounceMs);
    press(QStringLiteral("receiveAmountContinue"));
    EXPECT_EQ(m->amount(), QStringLiteral("1.25"));
}

// The amount fields of both layouts: a long amount shows its beginning, never its tail alone.
TEST_F(ReceiveTest, ALongAmountShowsItsBeginningInTheDialog)
{
    openDialog(chain(Chains::Ethereum), false);
    pressCircle(QStringLiteral("receiveAmountButton"));
    expectLongAmountShowsItsBeginning(ui(), QStringLiteral("receiveAmountFieldInput"));
    shots(QStringLiteral("dialog-long-amount"));
}

TEST_F(ReceiveTest, ALongAmountShowsItsBeginningInTheSheet)
{
    mountPhone();
    openAmountSheet();
    // The same check as for the dialog, because the sheet has an amount field of its own under
    // another object name.
    expectLongAmountShowsItsBeginning(ui(), QStringLiteral("amountField"));
    shots(QStringLiteral("sheet-long-amount"));
}

TEST_F(ReceiveTest, DesktopJourneyKeepsTheAmountDropsZeroAndANewAssetClearsBoth)
{
    openDialog(chain(Chains::Bitcoin), false);
    ReceiveDialogModel *m = dialogModel();
    ASSERT_NE(m, nullptr);
    // The step tells which part of the dialog shows: 0 the asset list, 1 the code, 2 the amount
    // form, 3 the memo form. The width follows it, with 720 for the code, 680 for the amount and
    // 440 for the memo.
    EXPECT_EQ(m->step(), 1);
    EXPECT_EQ(ui().find("receiveDialog")->width(), 720);
    EXPECT_EQ(text("warningText"), "Send only Bitcoin(BTC) assets to this address. Assets from another network will be lost forever.");
    EXPECT_EQ(text("receiveAssetText"), "Bitcoin (BTC)");
    EXPECT_EQ(text("receiveYourAddress"), "Your BTC address:");
    EXPECT_EQ(ui().find("receiveQr")->width(), 190);
    EXPECT_EQ(qrOnScreen(), QStringLiteral("bitcoin:") + kBtcAddress);
    EXPECT_EQ(ui().find("receiveShare"), nullptr) << "no Share at 1280";
    shots(QStringLiteral("dialog-plain"));

    // Amount 0.123456 in coin units is stored as typed; the amount line rounds it.
    pressCircle(QStringLiteral("receiveAmountButton"));
    EXPECT_EQ(m->step(), 2);
    EXPECT_EQ(ui().find("receiveDialog")->width(), 680);
    EXPECT_EQ(text("receiveAvailable"), "0.5 BTC available");
    EXPECT_FALSE(ui().actionEnabled("receiveAmountContinue")) << "empty field";
    typeInto(QStringLiteral("receiveAmountFieldInput"), QStringLiteral("0.123456"));
    // SetUp sets a rate for Ethereum alone, so this figure rests on the Bitcoin rate of the
    // underlying screen fixture. The amount line further down repeats it and would change with it.
    EXPECT_EQ(text("receiveConversion"), "$7,932.05 USD");
    shots(QStringLiteral("dialog-amount-form"));
    press(QStringLiteral("receiveAmountContinue"));
    EXPECT_EQ(m->step(), 1);
    EXPECT_EQ(m->amount(), QStringLiteral("0.123456"));
    EXPECT_EQ(text("receiveAmount"), "0.123456 BTC ($7,932.05)") << "the amount as the code carries it";
    EXPECT_EQ(m->amountButtonText(), "Change amount");

    // A memo through its form; the QR code carries both.
    pressCircle(QStringLiteral("receiveMemoButton"));
    EXPECT_EQ(m->step(), 3);
    EXPECT_EQ(ui().find("receiveDialog")->width(), 440);
    typeInto(QStringLiteral("receiveMemoFieldInput"), QStringLiteral("a&b=c"));
    shots(QStringLiteral("dialog-memo-form"));
    press(QStringLiteral("receiveMemoContinue"));
    EXPECT_EQ(text("receiveMemo"), "a&b=c");
    // As on the phone, the memo's "&" and "=" are not escaped, so the code shows them exactly as
    // they were typed.
    EXPECT_EQ(qrOnScreen(), QStringLiteral("bitcoin:") + kBtcAddress + QStringLiteral("?amount=0.123456&memo=a&b=c"));
    shots(QStringLiteral("dialog-request"));
    pressCircle(QStringLiteral("receiveCopy"));
    EXPECT_EQ(clipboard.content, QStringLiteral("Send: 0.123456 BTC\nTo my address: \n") + kBtcAddress
                                     + QStringLiteral(" With this memo: a&b=c"));
    EXPECT_EQ(lastToast().title, "Copied to clipboard");

    // Change amount shows the stored value; 0 removes the amount.
    pressCircle(QStringLiteral("receiveAmountButton"));
    EXPECT_EQ(ui().find("receiveAmountFieldInput")->property("text").toString(), "0.123456");
    typeInto(QStringLiteral("receiveAmountFieldInput"), QStringLiteral("0.000"));
    press(QStringLiteral("receiveAmountContinue"));
    // Zero is judged by its value and not by its text, so "0.000" removes the amount too, and the
    // code loses its amount part while the memo stays.
    EXPECT_FALSE(m->amount().has_value());
    EXPECT_EQ(m->amountButtonText(), "Add amount");
    EXPECT_EQ(qrOnScreen(), QStringLiteral("bitcoin:") + kBtcAddress + QStringLiteral("?memo=a&b=c"));

    // Back (closeOnBack false) lists the assets; another asset clears amount and memo.
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    settle();
    EXPECT_EQ(m->step(), 0);
    EXPECT_FALSE(dialogDone);
    // The memo is still held when Solana is picked, so its absence afterwards comes from the
    // change of asset. The phone page keeps its memo in the same situation.
    tapCoin(Chains::Solana);
    settle();
    EXPECT_EQ(m->step(), 1);
    EXPECT_FALSE(m->memo().has_value());
    EXPECT_FALSE(m->amount().has_value());
    EXPECT_EQ(qrOnScreen(), QStringLiteral("solana:") + kSolAddress);

    // No account: header and warning only.
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    settle();
    tapCoin(Chains::Cardano);
    settle();
    // A coin without an account still leads to the code step. The step alone therefore does not
    // mean that a code is shown, and the missing items below are the real sign.
    EXPECT_EQ(m->step(), 1);
    EXPECT_NE(ui().find("receiveDialogHeader"), nullptr);
    EXPECT_EQ(text("warningText"), "Send only Cardano(ADA) assets to this address. Assets from another network will be lost forever.");
    EXPECT_EQ(ui().find("receiveQr"), nullptr);
    EXPECT_EQ(ui().find("receiveCopy"), nullptr);
    shots(QStringLiteral("dialog-noaccount"));
}

TEST_F(ReceiveTest, DesktopBackClosesWhenAskedAndTheListOpensWithoutAChain)
{
    openDialog(eth(), true);
    ASSERT_TRUE(ui().click(QStringLiteral("topBarLeft")));
    ui().advance(400);
    // The flag is set after the awaited call has ended, so this checks that the opener is released
    // and not just that the dialog has left the screen.
    ASSERT_TRUE(ui().waitUntil([&] { return dialogDone; }, 5000)) << "back closes at once";
    harness.reset();

    openDialog(nullptr, false);
    // Without a chain the dialog starts at the asset list, since there is no address to show yet.
    EXPECT_EQ(dialogModel()->step(), 0);
    EXPECT_EQ(ui().find("receiveDialog")->width(), 440);
    EXPECT_EQ(text("topBarTitle"), "Select Asset");
    shots(QStringLiteral("dialog-list"));

    // Escape closes it as a tap outside does, also from a text field.
    harness.reset();
    openDialog(eth(), false);
    pressCircle(QStringLiteral("receiveAmountButton"));
    // The focus is put into the text field so that the key arrives there first; the dialog has to
    // close even though an input holds the keyboard.
    ui().find(QStringLiteral("receiveAmountFieldInput"))->forceActiveFocus();
    QTest::keyClick(ui().window(), Qt::Key_Escape);
    ui().advance(400);
    ASSERT_TRUE(ui().waitUntil([&] { return dialogDone; }, 5000)) << "Escape closes the dialog";
}

TEST_F(ReceiveTest, DesktopFiatModeTogglesAndARateOfZeroKeepsContinueDisabled)
{
    // A round rate keeps the figures easy to follow: the balance of 0.5 BTC is €10,000, and 1.5
    // BTC toggles to 30000.0.
    chain(Chains::Bitcoin)->setFiatRate(20000);
    // Replaces the wallet from SetUp by one whose currency is the euro, before the dialog opens.
    addWallet(Fiats::EUR);
    openDialog(chain(Chains::Bitcoin), false);
    ReceiveDialogModel *m = dialogModel();
    pressCircle(QStringLiteral("receiveAmountButton"));
    typeInto(QStringLiteral("receiveAmountFieldInput"), QStringLiteral("1.5"));
    press(QStringLiteral("receiveAmountToggle"));
    EXPECT_TRUE(m->isFiat());
    EXPECT_EQ(ui().find("receiveAmountFieldInput")->property("text").toString(), "30000.0");
    EXPECT_EQ(text("receiveFiatPrefix"), QStringLiteral("€")) << "the wallet's currency, not the dollar";
    EXPECT_EQ(text("receiveAmountUnit"), " EUR");
    EXPECT_EQ(text("receiveConversion"), "1.5 BTC");
    EXPECT_EQ(text("receiveAvailable"), "€10,000 EUR available");
    press(QStringLiteral("receiveAmountToggle"));
    EXPECT_EQ(ui().find("receiveAmountFieldInput")->property("text").toString(), "1.5");

    // At a rate of 0 fiat input has no coin value: Continue stays disabled, nothing is stored.
    chain(Chains::Bitcoin)->setFiatRate(0);
    press(QStringLiteral("receiveAmountToggle"));
    typeInto(QStringLiteral("receiveAmountFieldInput"), QStringLiteral("10"));
    EXPECT_TRUE(m->isFiat());
    EXPECT_FALSE(ui().actionEnabled("receiveAmountContinue"));
    EXPECT_EQ(text("receiveConversion"), "0.00");
    press(QStringLiteral("receiveAmountContinue"));
    EXPECT_EQ(m->step(), 2);
    EXPECT_FALSE(m->amount().has_value());
}

TEST_F(ReceiveTest, ThePlatformPanelShowsTheTextCopiesItAndTheCallerWaitsForIt)
{
    mountPhone(600, 844);
    // The panel needs the running engine, so it is made after the mount and then takes the place
    // of the recorder from SetUp.
    pelko::platform::PanelShareSheet panel(ui().engine(), &clipboard);
    ReceiveServices::current().shareSheet = &panel;
    phoneModel()->takeMemo(QStringLiteral("abc"));
    ASSERT_TRUE(phoneModel()->takeAmount(QStringLiteral("0.5")));
    settle();

    // From the page's Share button: the panel shows the request, the button waits for it.
    pressCircle(QStringLiteral("receiveShare"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("sharePanelText")));
    const QString request = QStringLiteral("Send: 0.5 ETH\nTo my address: \n") + kEthAddress + QStringLiteral(" With this memo: abc");
    EXPECT_EQ(text("sharePanelText"), request);
    EXPECT_NE(panel.openPanel(), nullptr);
    shots(QStringLiteral("share-panel"));
    // The application's font and buttons, not Qt's own controls.
    EXPECT_EQ(ui().find(QStringLiteral("sharePanelText"))->property("font").value<QFont>().family(), QStringLiteral("Montserrat"));
    for (const char *button : {"sharePanelCopy", "sharePanelClose"}) {
        QQuickItem *caption = UiHarness::findIn(ui().find(QString::fromLatin1(button)), QStringLiteral("caption"));
        ASSERT_NE(caption, nullptr) << button << " is the application's button";
        EXPECT_EQ(caption->property("font").value<QFont>().family(), QStringLiteral("Montserrat")) << button;
    }
    EXPECT_EQ(ui().find(QStringLiteral("sharePanelCopy"))->property("fillColor").value<QColor>(), CorvaneTheme::instance()->primary());
    ASSERT_TRUE(ui().click(QStringLiteral("sharePanelCopy")));
    // openPanel gives null again once the panel has closed, which is how the test sees that the
    // button did more than copy.
    ASSERT_TRUE(ui().waitUntil([&] { return panel.openPanel() == nullptr; }, 5000)) << "Copy closes the panel";
    EXPECT_EQ(clipboard.content, request);
    EXPECT_EQ(lastToast().title, QString()) << "no toast from sharing";

    // Closed without copying: the wait ends, the clipboard is untouched, Share works again.
    clipboard.content.reset();
    // The Share button waits for its call to end, so a second panel can come up just because the
    // first call has returned.
    pressCircle(QStringLiteral("receiveShare"));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("sharePanelClose")));
    ASSERT_TRUE(ui().click(QStringLiteral("sharePanelClose")));
    ASSERT_TRUE(ui().waitUntil([&] { return panel.openPanel() == nullptr; }, 5000));
    EXPECT_FALSE(clipboard.content.has_value());
}

TEST(SharePanel, WithoutAnApplicationWindowItRefusesInsteadOfWaitingForever)
{
    // A bare engine with no window behind it, so the panel has nowhere to appear and nobody could
    // ever close it.
    QQmlEngine engine;
    pelko::platform::MemoryClipboard clipboard;
    pelko::platform::PanelShareSheet panel(&engine, &clipboard);
    bool refused = false;
    [](pelko::platform::ShareSheet &sheet, bool *out) -> QCoro::Task<> {
        try {
            co_await sheet.share(QStringLiteral("x"), std::nullopt);
        } catch (const pelko::platform::ShareError &) {
            *out = true;
        }
    }(panel, &refused);
    // Checked right after the call, with no event loop in between, so the refusal has to arrive
    // before the coroutine suspends for the first time.
    EXPECT_TRUE(refused);
    EXPECT_EQ(clipboard.content, std::nullopt);
}

} // namespace
