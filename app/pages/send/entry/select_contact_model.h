#pragma once
// The contact picker for one chain: the contacts an opener hands in, filtered by alias, each with
// its usable addresses on the chain; a row with several unfolds them. It closes nothing itself.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

namespace sendentry {
// The contact's addresses on the chain that are not deleted, in stored order.
QList<ContactAddressStructPtr> usableAddresses(const ContactStruct &contact, std::optional<Chains> chain);
// The contacts a picker lists for the search text: those whose alias matches and that hold a
// usable address on the chain (a contact with none could hand nothing on), in the given order.
QList<ContactStructPtr> listedContacts(const QList<ContactStructPtr> &contacts, std::optional<Chains> chain,
                                       const QString &query);
} // namespace sendentry

class SelectContactModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(int expandedIndex READ expandedIndexOrMinus NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    // One map a listed contact: alias (shown), contact ({alias, photoUrl} for the avatar),
    // addresses (display texts of the usable addresses), count, expanded.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using SelectFn = std::function<QCoro::Task<>(ContactStructPtr, QString)>;
    using CloseFn = std::function<QCoro::Task<>()>;

    Q_INVOKABLE explicit SelectContactModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    std::optional<int> expandedIndex() const { return m_expandedIndex; }
    int expandedIndexOrMinus() const { return m_expandedIndex.value_or(-1); }
    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }
    QVariantList rows() const { return m_rows; }
    const QList<ContactStructPtr> &listed() const { return m_listed; }
    QString query() const;

    // The opener's parameters.
    void setContacts(QList<ContactStructPtr> contacts);
    void setChain(ChainDataStructPtr chain);
    void setOnSelect(SelectFn fn) { m_onSelect = std::move(fn); }
    void setOnClose(CloseFn fn) { m_onClose = std::move(fn); }
    // From QML: the handle of a QList<ContactStructPtr> (or a list of contact handles), a chain handle.
    Q_INVOKABLE void setContactsHandle(const QVariant &contacts);
    Q_INVOKABLE void setChainHandle(const QVariant &chain);

    void initState(QObject *context) override;
    void dispose() override;

    // A row's tap (`address` -1) or the tap on one of its unfolded addresses.
    Q_INVOKABLE QCoro::QmlTask select(int row, int address = -1);
    // The expand button: unfolds the row (folding any other) or folds it.
    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE QCoro::QmlTask close();
    // Lists the contacts again for the search text.
    Q_INVOKABLE void rebuild();

    QCoro::Task<> selectTask(int row, int address);

signals:
    void embeddedChanged();
    // For QML openers; C++ openers give callbacks. `contact` is a contact handle.
    void contactSelected(const QVariant &contact, const QString &address);
    void closeRequested();

private:
    std::optional<int> m_expandedIndex;
    QPointer<TopBarModel> m_topBarModel;
    QPointer<SearchBarModel> m_searchBarModel;
    QList<ContactStructPtr> m_contacts;
    ChainDataStructPtr m_chain = std::make_shared<ChainDataStruct>();
    QList<ContactStructPtr> m_listed;
    QVariantList m_rows;
    SelectFn m_onSelect;
    CloseFn m_onClose;
};

// The picker in a centred desktop dialog panel; its state lives as long as the dialog.
class SelectContactDesktopModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SelectContactModel *selectContactModel READ selectContactModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SelectContactDesktopModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    SelectContactModel *selectContactModel() const { return inner<SelectContactModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<SelectContactModel>(context, this); }
};
