#pragma once
// A contact's page: the phone page (ContactDetailsModel) and the desktop page
// (ContactDetailsDesktopModel) over one base that follows its contact in the current wallet,
// lists its shown addresses under the address query and its movements, and deletes it through the
// save rule.

#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

class ContactDetailsPageModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the contact page models")
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(QString contactId READ contactId NOTIFY changed)
    Q_PROPERTY(QString aliasText READ aliasText NOTIFY changed)
    Q_PROPERTY(QVariantMap avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QVariantList addressRows READ addressRows NOTIFY changed)
    Q_PROPERTY(QVariantList movementRows READ movementRows NOTIFY changed)
    Q_PROPERTY(QString movementsEmptyText READ movementsEmptyText NOTIFY changed)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)

public:
    explicit ContactDetailsPageModel(bool desktop, QObject *parent = nullptr);

    // The route's "contactId"; absent finds no contact.
    Q_INVOKABLE void setRouteParams(const QVariantMap &params);
    void setContactId(std::optional<QString> id);

    bool found() const { return bool(m_contact); }
    const ContactStructPtr &contact() const { return m_contact; }
    QString contactId() const { return m_contactId.value_or(QString()); }
    int tab() const { return m_tab; }
    QString aliasText() const;
    QVariantMap avatar() const;
    bool isDeleting() const { return m_deleting; }
    int pageTopMargin() const;
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }

    // The shown addresses the query matches by text or chain name.
    QList<ContactAddressStructPtr> listedAddresses() const;
    // [{address, isLast}] for the rows.
    QVariantList addressRows() const;
    // The wallet's transactions with any address of the contact; none while locked.
    QList<TransactionStructPtr> movements() const;
    // [{transaction, chain, category, key, isLast}] for the rows.
    QVariantList movementRows() const;
    // While nothing is listed: why. A history that could not be read is never "none".
    QString movementsEmptyText() const;
    // Whether the latest history read of any of the wallet's accounts failed (their stored lists
    // are what the movements come from).
    bool historyUnread() const;

    // After the first frame: the first contact of the current wallet (deleted ones too) with the
    // route's id. From then on the page reads it again at every change of the state, by its id
    // or the id a merge gave it, so it shows what the wallet holds; when the contact it found
    // leaves the wallet, or another device's deletion reaches it, the page says so and leaves for
    // the list (once nothing is open over it).
    Q_INVOKABLE void start();
    static inline const QString kContactGone = QStringLiteral("This contact is no longer in your address book.");
    Q_INVOKABLE void selectTab(int tab);
    // The back chevron.
    Q_INVOKABLE void back();
    // The add-address button: the form, then a refresh.
    Q_INVOKABLE QCoro::QmlTask addAddress();
    QCoro::Task<> addAddressTask();
    // The options button: the pop-up with "Delete contact", anchored at (x, y) of the window.
    Q_INVOKABLE void openOptions(qreal x, qreal y);
    // "Delete contact": marks the contact deleted, saves, then leaves for the list. Taps while a
    // deletion runs are ignored; without a matching contact nothing happens.
    Q_INVOKABLE QCoro::QmlTask deleteContact();
    QCoro::Task<> deleteContactTask();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    virtual void lookedUp() = 0;
    const bool m_desktop;

private:
    // The first contact of the current wallet with the page's id, following the ids merges gave.
    ContactStructPtr lookUp();
    // The contact as the wallet holds it now; false when it is gone.
    bool reread();
    void leaveWhenOnTop();
    bool leaveIfOnTop();

    std::optional<QString> m_contactId;
    // Where the trail of merged ids stood when m_contactId was last followed.
    qsizetype m_idMark = 0;
    ContactStructPtr m_contact;
    // The contact was live when the page found it: a deletion that reaches it later is a leave.
    bool m_foundLive = false;
    std::weak_ptr<WalletStruct> m_wallet;
    bool m_gone = false;
    QMetaObject::Connection m_leaveWatch;
    int m_tab = 0;
    bool m_started = false;
    bool m_deleting = false;
    QPointer<SearchBarModel> m_searchBarModel;
};

// The phone page.
class ContactDetailsModel : public ContactDetailsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ContactDetailsModel(QObject *parent = nullptr) : ContactDetailsPageModel(false, parent) {}
    bool loaded() const { return m_loaded && found(); }
    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }
    void initState(QObject *context) override;
    void dispose() override;

protected:
    void lookedUp() override;

private:
    bool m_loaded = false;
    QPointer<TopBarModel> m_topBarModel;
    QPointer<BottomNavModel> m_bottomNavModel;
};

// The desktop page.
class ContactDetailsDesktopModel : public ContactDetailsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel READ connectOrWalletInfoModel NOTIFY embeddedChanged)
    Q_PROPERTY(TopBarDesktopModel *topBarDesktopModel READ topBarDesktopModel NOTIFY embeddedChanged)
    Q_PROPERTY(CorvaneDynamicModels *txInListDesktopModels READ txInListDesktopModels NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ContactDetailsDesktopModel(QObject *parent = nullptr) : ContactDetailsPageModel(true, parent) {}
    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel() const { return m_connectModel.data(); }
    TopBarDesktopModel *topBarDesktopModel() const { return m_topBarDesktopModel.data(); }
    CorvaneDynamicModels *txInListDesktopModels() const { return m_rowModels.data(); }
    void initState(QObject *context) override;
    void dispose() override;

protected:
    void lookedUp() override { refresh(); }

private:
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<ConnectOrWalletInfoModel> m_connectModel;
    QPointer<TopBarDesktopModel> m_topBarDesktopModel;
    QPointer<CorvaneDynamicModels> m_rowModels;
};
