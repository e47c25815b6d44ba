/*
 * Narrows the opener's contacts to those with a usable address on one chain and turns them into
 * the row maps that QML shows. The setters, the search field and the expand button all lead to
 * rebuild(), which computes the listed contacts and the rows together, so a row number from QML
 * fits both. A choice is looked up in that same list, then announced by signal and by an awaited
 * callback.
 */
#include "pages/send/entry/select_contact_model.h"

#include "corvane/custom_functions/search_sort.h"
#include "pages/send/entry/parent_callback.h"

#include <QJSValue>

namespace sendentry {

QList<ContactAddressStructPtr> usableAddresses(const ContactStruct &contact, std::optional<Chains> chain)
{
    QList<ContactAddressStructPtr> usable;
    // Null entries are skipped, so callers may dereference what they get. Positions count kept
    // addresses only: with a deleted A before B and C, index 0 is B.
    for (const auto &a : contact.addresses())
        if (a && a->chain() == chain && !a->deleted())
            usable.append(a);
    return usable;
}

QList<ContactStructPtr> listedContacts(const QList<ContactStructPtr> &contacts, std::optional<Chains> chain,
                                       const QString &query)
{
    QList<ContactStructPtr> listed;
    for (const auto &c : contacts)
        if (c && returnMatch(query, c->alias(), QString()) && !usableAddresses(*c, chain).isEmpty())
            listed.append(c);
    return listed;
}

} // namespace sendentry

QString SelectContactModel::query() const
{
    return m_searchBarModel ? m_searchBarModel->query() : QString();
}

void SelectContactModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    m_searchBarModel->ensureControllers();
    // The search field reports 100 ms after the last keystroke.
    connect(m_searchBarModel, &CorvaneModel::changed, this, &SelectContactModel::rebuild);
    emit embeddedChanged();
    rebuild();
}

void SelectContactModel::dispose()
{
    if (m_topBarModel)
        m_topBarModel->disposeModel();
    if (m_searchBarModel)
        m_searchBarModel->disposeModel();
}

void SelectContactModel::setContacts(QList<ContactStructPtr> contacts)
{
    m_contacts = std::move(contacts);
    rebuild();
}

void SelectContactModel::setChain(ChainDataStructPtr chain)
{
    // A null chain becomes an empty record, because rebuild() and selectTask() dereference m_chain
    // unchecked.
    m_chain = chain ? std::move(chain) : std::make_shared<ChainDataStruct>();
    rebuild();
}

void SelectContactModel::setContactsHandle(const QVariant &contacts)
{
    QVariant v = contacts;
    // A value from QML may arrive wrapped in a QJSValue; it is unwrapped first, or the type test
    // below would miss a contact list inside it.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.metaType() == QMetaType::fromType<QList<ContactStructPtr>>()) {
        setContacts(v.value<QList<ContactStructPtr>>());
        return;
    }
    QList<ContactStructPtr> list;
    for (const QVariant &item : v.toList())
        if (auto c = cvhandle::contact(item))
            list.append(c);
    setContacts(list);
}

void SelectContactModel::setChainHandle(const QVariant &chain)
{
    setChain(cvhandle::chain(chain));
}

void SelectContactModel::rebuild()
{
    if (isDisposed())
        return;
    m_listed = sendentry::listedContacts(m_contacts, m_chain->id(), query());
    m_rows.clear();
    for (int i = 0; i < m_listed.size(); ++i) {
        const auto &c = m_listed[i];
        QStringList addresses;
        // An address without text keeps its place as "add", so a position in this list is also the
        // position selectTask() looks up.
        for (const auto &a : sendentry::usableAddresses(*c, m_chain->id()))
            addresses << (a->address().isEmpty() ? QStringLiteral("add") : a->address());
        // The key ends in the row number, so two contacts with the same internalId still get
        // different keys, such as k#0 and k#1.
        m_rows.append(QVariantMap{
            {QStringLiteral("alias"), c->alias().isEmpty() ? QStringLiteral("-") : c->alias()},
            {QStringLiteral("contact"), QVariantMap{{QStringLiteral("alias"), c->alias()},
                                                    {QStringLiteral("photoUrl"), c->photoUrl()}}},
            {QStringLiteral("key"), c->internalId() + QLatin1Char('#') + QString::number(i)},
            {QStringLiteral("addresses"), addresses},
            {QStringLiteral("count"), int(addresses.size())},
            {QStringLiteral("expanded"), m_expandedIndex == i},
        });
    }
    emit changed();
    onUpdate();
}

void SelectContactModel::toggleExpanded(int row)
{
    // One index holds the open row: with row 2 open, a tap on 2 closes it and a tap on 3 moves it
    // there.
    m_expandedIndex = m_expandedIndex == row ? std::nullopt : std::optional<int>(row);
    rebuild();
}

QCoro::QmlTask SelectContactModel::select(int row, int address)
{
    // A tap on the row itself (-1) takes the first usable address.
    return selectTask(row, address < 0 ? 0 : address);
}

QCoro::Task<> SelectContactModel::selectTask(int row, int address)
{
    if (row < 0 || row >= m_listed.size())
        co_return;
    // Contact and text are taken before the signal, since a connected slot may rebuild the list.
    const ContactStructPtr contact = m_listed[row];
    const auto usable = sendentry::usableAddresses(*contact, m_chain->id());
    if (address >= usable.size())
        co_return;
    const QString text = usable[address]->address();
    emit contactSelected(cvhandle::wrap(contact), text);
    co_await sendentry::awaitParent(m_onSelect, QStringLiteral("Contact picker: the choice failed:"), contact, text);
}

QCoro::QmlTask SelectContactModel::close()
{
    emit closeRequested();
    return sendentry::awaitParent(m_onClose, QStringLiteral("Contact picker: closing failed:"));
}
