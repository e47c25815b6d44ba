#pragma once
// The phone home (HomeModel) and the desktop home (HomeDesktopModel), over one base that holds what
// both do: the start refresh, the total, the eye and refresh controls, the hide-zero switch, the
// sort label, the listed assets and the shared part of the Send, Receive and Scan roads.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/qr_struct.h"
#include "corvane/components/button_models.h"
#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"
#include "pages/home/home_rows.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>

#include <optional>

class HomePageModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the home models")
    Q_PROPERTY(bool hideZeroValues READ hideZeroValues NOTIFY changed)
    Q_PROPERTY(bool hasWallets READ hasWallets NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(bool hasSetupWallet READ hasSetupWallet NOTIFY changed)
    Q_PROPERTY(bool showsScan READ showsScan NOTIFY changed)
    Q_PROPERTY(bool hideBalance READ hideBalance NOTIFY changed)
    Q_PROPERTY(bool isUpdatingBalances READ isUpdatingBalances NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString fiatCode READ fiatCode NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    Q_PROPERTY(bool showDivider READ showDivider NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(HomeAssetRows *rows READ rows CONSTANT)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel1 READ pinkBtnWTextModel1 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel2 READ pinkBtnWTextModel2 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel3 READ pinkBtnWTextModel3 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel4 READ pinkBtnWTextModel4 NOTIFY embeddedChanged)

public:
    explicit HomePageModel(bool desktop, QObject *parent = nullptr);

    bool hideZeroValues() const { return m_hideZeroValues; }
    bool hasWallets() const;
    bool isUnlocked() const;
    bool hasSetupWallet() const;
    bool showsScan() const;
    bool hideBalance() const;
    bool isUpdatingBalances() const;
    QString totalText() const;
    QString fiatCode() const;
    QString sortLabel() const;
    bool showDivider() const { return m_showDivider; }
    int pageTopMargin() const;
    HomeAssetRows *rows() const { return m_rows; }
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }
    PinkBtnWTextModel *pinkBtnWTextModel1() const { return m_buttons.value(0); }
    PinkBtnWTextModel *pinkBtnWTextModel2() const { return m_buttons.value(1); }
    PinkBtnWTextModel *pinkBtnWTextModel3() const { return m_buttons.value(2); }
    PinkBtnWTextModel *pinkBtnWTextModel4() const { return m_buttons.value(3); }
    std::optional<bool> isQrAddressValid() const { return m_isQrAddressValid; }

    // After the first frame: the default order, then a full refresh. The busy flag is cleared on
    // every path; a failed refresh leaves the page as it was.
    Q_INVOKABLE QCoro::QmlTask start();
    // The eye: flips and persists the hidden-total flag.
    Q_INVOKABLE void toggleHideBalance();
    // The refresh icon (and the phone's pull): nothing while a full refresh runs.
    Q_INVOKABLE QCoro::QmlTask refreshAll();
    Q_INVOKABLE void toggleHideZeroValues();
    // Recomputes the listed assets from the state, the search and the switch, then refreshes.
    Q_INVOKABLE void rebuild();

    // The action buttons; Send, Receive and Scan do nothing without wallets.
    Q_INVOKABLE QCoro::QmlTask send();
    Q_INVOKABLE QCoro::QmlTask receive();
    Q_INVOKABLE QCoro::QmlTask scan();
    Q_INVOKABLE virtual void swap() = 0;

    QCoro::Task<> startTask();
    QCoro::Task<> refreshAllTask();
    QCoro::Task<> sendTask();
    QCoro::Task<> receiveTask();
    QCoro::Task<> scanTask();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    // Each layout's road once the shared checks have run: Send with the preselected asset (none
    // when there is no usable default), Receive with the wallet's default input asset (or none),
    // and a scanned code with an address.
    virtual QCoro::Task<> openSend(ChainDataStructPtr preselected) = 0;
    virtual QCoro::Task<> openReceive(ChainDataStructPtr preselected) = 0;
    virtual QCoro::Task<> handleScan(QrStructPtr code) = 0;

    // A full refresh that never leaves the busy flag set when it fails.
    QCoro::Task<> guardedUpdateAllBalances();
    // The same, then the page built again while it still exists.
    QCoro::Task<> updateAllThenRebuild();
    // Checks a scanned address on its chain (none is invalid) and keeps the answer.
    QCoro::Task<bool> validateScannedAddress(QString address, ChainDataStructPtr chain);
    // The swap-to-send offer for a scanned amount above the balance, then a refresh.
    QCoro::Task<> offerSwapToSend(QString address, Chains wanted, QString amount);
    const bool m_desktop;
    std::optional<bool> m_isQrAddressValid;

private:
    bool m_hideZeroValues = false;
    bool m_showDivider = false;
    HomeAssetRows *m_rows;
    QPointer<SearchBarModel> m_searchBarModel;
    QList<PinkBtnWTextModel *> m_buttons;
};

// The phone home.
class HomeModel : public HomePageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(TopUserModel *topUserModel READ topUserModel NOTIFY embeddedChanged)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit HomeModel(QObject *parent = nullptr) : HomePageModel(false, parent) {}
    TopUserModel *topUserModel() const { return m_topUserModel.data(); }
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }

    void swap() override;
    // The pill of the balance card: the wallets sheet without wallets, else the unlock sheet.
    Q_INVOKABLE QCoro::QmlTask connectOrUnlock();

    QCoro::Task<> connectOrUnlockTask();

    void initState(QObject *context) override;
    void dispose() override;

protected:
    QCoro::Task<> openSend(ChainDataStructPtr preselected) override;
    QCoro::Task<> openReceive(ChainDataStructPtr preselected) override;
    QCoro::Task<> handleScan(QrStructPtr code) override;

private:
    // The coin picker in a dialog; the chosen coin, or none when it was closed.
    QCoro::Task<ChainDataStructPtr> pickCoin(const QString &title, QList<ChainDataStructPtr> chains);
    // The phone page `route` for `chain`, or for the coin picked from the offered (or funded) ones.
    QCoro::Task<> openPageFor(ChainDataStructPtr chain, QString title, bool fundedOnly, QString route);
    QPointer<TopUserModel> m_topUserModel;
    QPointer<BottomNavModel> m_bottomNavModel;
};

// The desktop home.
class HomeDesktopModel : public HomePageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(CorvaneDynamicModels *homeDesktopAssetModels READ homeDesktopAssetModels NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit HomeDesktopModel(QObject *parent = nullptr) : HomePageModel(true, parent) {}
    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    CorvaneDynamicModels *homeDesktopAssetModels() const { return m_rowModels.data(); }

    void swap() override;
    Q_INVOKABLE void openRow(const QVariant &chain);

    void initState(QObject *context) override;
    void dispose() override;

protected:
    QCoro::Task<> openSend(ChainDataStructPtr preselected) override;
    QCoro::Task<> openReceive(ChainDataStructPtr preselected) override;
    QCoro::Task<> handleScan(QrStructPtr code) override;

private:
    // The send dialog with what is known (closed by its own back button, not the system's).
    QCoro::Task<> openSendDialog(ChainDataStructPtr chain, std::optional<double> amount, QString address, QString memo);
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<CorvaneDynamicModels> m_rowModels;
};
