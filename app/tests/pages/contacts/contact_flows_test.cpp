// The new-contact form's opening (after the cloud-copy question when the wallet was never asked)
// and the one scan flow, with recording fakes for every outside step.

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/toast/toast_overlay_model.h"
#include "run_to_end.h"
#include "toast_lines.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"
#include "pages/home/home_services.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

// Replaces the outside steps with fakes that append to readIds, dialogs and forms or count in
// syncs, so a test can read the path a flow took. The service tables are shared by all tests:
// SetUp() fills them and TearDown() puts the defaults back.
class ContactFlowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests also call SetUp() midway to begin a new case, so it must replace the state and
        // clear everything recorded so far.
        state = std::make_unique<CVAppState>();
        ToastOverlayModel::instance()->clear();
        width = 390;
        readIds.clear(), dialogs.clear(), forms.clear();
        syncs = 0;
        wallet = makeWallet();
        // The current wallet is the second of two, so a flow that took the first one instead would
        // miss the flag set on it.
        state->setWallets({makeWallet(), wallet});
        state->setCurrentWalletIndex(1);
        state->setCurrentWallet(wallet);

        auto &s = ContactFlowServices::current();
        s = ContactFlowServices{};
        auto &sync = SyncFlowServices::current();
        sync = SyncFlowServices{};
        // A repeated SetUp() destroys the previous state, so this pointer has to be set again each
        // time.
        sync.state = state.get();
        // Reports no cloud rows, and notes the id so a test can tell whether the cloud was read at
        // all.
        sync.readCloudRows = [this](QString id) -> QCoro::Task<QList<CloudRowFlags>> {
            readIds << id;
            co_return QList<CloudRowFlags>{};
        };
        sync.showInfoDialog = [this](QString title, QString) -> QCoro::Task<> {
            dialogs << title;
            co_return;
        };
        sync.storeWallets = [](QList<WalletStructPtr>) -> QCoro::Task<bool> { co_return true; };
        // Acts as a user who enters the phrase: it lands in the state before the prompt returns
        // true.
        sync.askForPhrase = [this](QString, QString) -> QCoro::Task<bool> {
            state->setTempMnemonic(kPhrase);
            co_return true;
        };
        sync.syncWalletConfigs = [this](QString, bool, bool) -> QCoro::Task<pelko::services::CloudSyncResult> {
            ++syncs;
            co_return pelko::services::CloudSyncResult{};
        };
        s.openAddContactForm = [this](bool desktop, QString address, ChainDataStructPtr asset) -> QCoro::Task<> {
            // Gives lines such as "sheet 0xabc Ethereum". Without arguments the address is empty,
            // which leaves two spaces, as in "dialog  -".
            forms << QStringLiteral("%1 %2 %3").arg(desktop ? "dialog" : "sheet", address, asset ? asset->name() : QStringLiteral("-"));
            co_return;
        };
        // Reads the member on each call, so a test can change the width between two flows.
        s.windowWidth = [this] { return width; };
    }

    void TearDown() override
    {
        // The fakes capture this fixture and point at its state, so they must not stay installed
        // after it is gone.
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        HomeServices::current() = HomeServices{};
        ToastOverlayModel::instance()->clear();
    }

    static WalletStructPtr makeWallet()
    {
        auto btc = std::make_shared<AccountStruct>();
        btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
        auto w = std::make_shared<WalletStruct>();
        w->setAccounts(QList<AccountStructPtr>{btc});
        return w;
    }

    QStringList toasts() const { return shownToasts(); }

    std::unique_ptr<CVAppState> state;
    WalletStructPtr wallet;
    int width = 390;
    QStringList readIds, dialogs, forms;
    int syncs = 0;
};

} // namespace

TEST_F(ContactFlowsTest, AddContactOpensTheFormForTheWindow)
{
    auto eth = std::make_shared<ChainDataStruct>();
    eth->setName(QStringLiteral("Ethereum"));

    // No wallet: nothing at all.
    state->setWallets({});
    runToEnd(flows::addContact(QStringLiteral("0xabc"), eth));
    EXPECT_TRUE(forms.isEmpty());
    EXPECT_TRUE(readIds.isEmpty());

    // Already asked: the form at once, a sheet on phones and a dialog above 767.
    SetUp();
    // SetUp() has just made a new wallet, so the flag goes on that one.
    wallet->setHasBeenAskedToSync(true);
    runToEnd(flows::addContact(QStringLiteral("0xabc"), eth));
    // 768 is the first width that gets the dialog and 767 the last that gets the sheet; both sides
    // of the limit are tried.
    width = 768;
    runToEnd(flows::addContact());
    width = 767;
    runToEnd(flows::addContact());
    EXPECT_EQ(forms, (QStringList{QStringLiteral("sheet 0xabc Ethereum"), QStringLiteral("dialog  -"),
                                  QStringLiteral("sheet  -")}));
    EXPECT_TRUE(readIds.isEmpty());

    // Never asked: the question and its synchronisation come first.
    SetUp();
    runToEnd(flows::addContact(QStringLiteral("0xabc"), eth));
    // The new wallet was never marked as asked, so the flow goes through one dialog and one
    // synchronisation before the form opens.
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(forms, QStringList{QStringLiteral("sheet 0xabc Ethereum")});
}

TEST_F(ContactFlowsTest, EveryScanEndsWithTheFlagCleared)
{
    auto &s = ContactFlowServices::current();
    struct Case
    {
        const char *name;
        QString code;
        bool fails;
        QString toast;
    };
    const Case cases[] = {
        {"read a code", QStringLiteral("bitcoin:bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"), false, {}},
        {"closed without a code", QString(), false, {}},
        {"camera failed", QString(), true, QStringLiteral("Error / No camera available")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToastOverlayModel::instance()->clear();
        // Leaves an old result in place. If the flow did not empty it first, a scan closed without
        // a code would hand back the earlier address.
        auto left = std::make_shared<QrStruct>();
        left->setAddress(QStringLiteral("an earlier scan"));
        state->setScannedQr(left);
        bool sawFlag = false;
        s.openScanner = [&]() -> QCoro::Task<> {
            // Evaluated while the scanner is open: the flag must be up and the old result already
            // replaced by an empty one, not by null.
            sawFlag = state->scanInProgress() && state->scannedQr()->address().isEmpty();
            // The exception must end inside the flow, which turns its message into the error toast
            // and still clears the flag.
            if (c.fails)
                throw std::runtime_error("No camera available");
            if (!c.code.isEmpty()) {
                auto qr = std::make_shared<QrStruct>();
                qr->setAddress(c.code);
                state->setScannedQr(qr);
            }
            co_return;
        };
        // The homes' scan (and the screens that go through it) is this flow.
        runToEnd(HomeServices::current().runScanQr());
        EXPECT_TRUE(sawFlag);
        EXPECT_FALSE(state->scanInProgress());
        // In the two cases without a code both sides are empty.
        EXPECT_EQ(state->scannedQr()->address(), c.code);
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
    }
}
