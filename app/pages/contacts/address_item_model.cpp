#include "pages/contacts/address_item_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/contacts/contact_flows.h"
#include "pages/contacts/contact_save.h"
#include "pages/home/home_services.h"
#include "platform/clipboard.h"

#include <QPointF>

namespace {

ContactFlowServices &services()
{
    return ContactFlowServices::current();
}

} // namespace

void AddressItemModel::setAddressHandle(const QVariant &handle)
{
    setAddress(cvhandle::contactAddress(handle));
}

void AddressItemModel::setAddress(ContactAddressStructPtr address)
{
    if (address == m_address)
        return;
    m_address = std::move(address);
    emit changed();
}

void AddressItemModel::setContactId(const QString &id)
{
    if (id == m_contactId)
        return;
    m_contactId = id;
    emit changed();
}

ChainDataStructPtr AddressItemModel::chain() const
{
    if (!m_address || !m_address->chain())
        return nullptr;
    return getSupportedChainfromId(*m_address->chain(), services().appState()->supportedChains());
}

QVariant AddressItemModel::chainHandle() const
{
    return cvhandle::wrap(chain());
}

QString AddressItemModel::chainName() const
{
    const ChainDataStructPtr c = chain();
    // A chain this wallet does not offer has no record to name it; its own name is still true.
    if (!c && m_address && m_address->chain())
        return enumName(*m_address->chain());
    const QString name = c ? c->name() : QString();
    return name.isEmpty() ? QStringLiteral("Cacao") : name;
}

QString AddressItemModel::fullAddress() const
{
    return m_address ? m_address->address() : QString();
}

QString AddressItemModel::shortAddress() const
{
    const QString text = fullAddress();
    return text.isEmpty() ? QStringLiteral("-") : shortFormatAddress(text);
}

void AddressItemModel::openOptions(qreal anchorX, qreal anchorY)
{
    const QVariantMap properties{{QStringLiteral("row"), QVariant::fromValue<QObject *>(this)},
                                 {QStringLiteral("anchor"), QPointF(anchorX, anchorY)}};
    CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/contacts/ContactAddressOptionsPopup.qml")),
                                     properties, true, /*dimmed=*/false);
}

QCoro::QmlTask AddressItemModel::send(qreal windowWidth)
{
    return sendTask(int(windowWidth));
}

QCoro::Task<> AddressItemModel::sendTask(int windowWidth)
{
    const ChainDataStructPtr target = chain();
    if (!target) {
        // A contact synchronised from a device that offered other chains: nothing here can send there.
        showErrorToast(kNotOffered);
        co_return;
    }
    const QString address = fullAddress();
    if (windowWidth > 767) {
        const QString memo;
        co_await HomeServices::current().runOpenSendDialog(target, std::nullopt, address, memo, false);
        co_return;
    }
    CVAppState *state = services().appState();
    state->setSelectedChain(target);
    state->update();
    safeSetState();
    RouteParams params;
    params.emplace_back(QStringLiteral("initialAddress"), address);
    CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"), params);
}

QCoro::QmlTask AddressItemModel::deleteAddress()
{
    return deleteTask();
}

QCoro::Task<> AddressItemModel::deleteTask()
{
    if (!m_address)
        co_return;
    // The row may go with the change; the save works on copies.
    const ContactAddressStruct address = *m_address;
    const QString contactId = m_contactId;
    co_await contacts::saveDeletedAddress(contactId, address);
}

void ContactMenuModel::setHoveredItem(int item)
{
    if (item == m_hovered)
        return;
    m_hovered = item;
    emit changed();
}

void ContactAddressOptionsModel::copyAddress(const QString &address)
{
    services().clipboardOrSystem()->setText(address);
    AlertToast toast;
    toast.title = QStringLiteral("Copied to clipboard");
    toast.description = QString();
    toast.color = CorvaneTheme::instance()->success();
    toast.showSuccessIcon = true;
    ToastOverlayModel::instance()->showCustomToast(std::move(toast), 5);
}
