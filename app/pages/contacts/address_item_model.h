#pragma once
// A contact's address row (phone and desktop) and its options: copy the address, send to it (the
// desktop send dialog above 767, else the phone send page), delete it through the address book's
// save rule. An address whose chain this wallet does not offer shows a neutral logo and cannot be
// sent to. Also the contact's own options pop-up ("Delete contact").

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/contact_address_struct.h"
#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QVariant>

Q_DECLARE_METATYPE(ContactAddressStructPtr)

namespace cvhandle {
inline ContactAddressStructPtr contactAddress(const QVariant &v)
{
    return v.canConvert<ContactAddressStructPtr>() ? v.value<ContactAddressStructPtr>() : nullptr;
}
inline QVariant wrap(const ContactAddressStructPtr &p) { return p ? QVariant::fromValue(p) : QVariant(); }
} // namespace cvhandle

class AddressItemModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    // The row's address (a handle) and the internal id of the contact that holds it.
    Q_PROPERTY(QVariant address READ addressHandle WRITE setAddressHandle NOTIFY changed)
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY changed)
    // The offered chain of the address (a handle), none when this wallet does not offer it.
    Q_PROPERTY(QVariant chain READ chainHandle NOTIFY changed)
    Q_PROPERTY(bool chainOffered READ chainOffered NOTIFY changed)
    Q_PROPERTY(QString chainName READ chainName NOTIFY changed)
    Q_PROPERTY(QString shortAddress READ shortAddress NOTIFY changed)
    Q_PROPERTY(QString fullAddress READ fullAddress NOTIFY changed)

public:
    static inline const QString kNotOffered = QStringLiteral("This address's network is not available in this wallet.");

    Q_INVOKABLE explicit AddressItemModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    QVariant addressHandle() const { return cvhandle::wrap(m_address); }
    void setAddressHandle(const QVariant &handle);
    void setAddress(ContactAddressStructPtr address);
    QString contactId() const { return m_contactId; }
    void setContactId(const QString &id);
    QVariant chainHandle() const;
    ChainDataStructPtr chain() const;
    bool chainOffered() const { return bool(chain()); }
    QString chainName() const;
    QString shortAddress() const;
    QString fullAddress() const;

    // Opens the options pop-up with its point `anchor` (window coordinates) at the menu button.
    Q_INVOKABLE void openOptions(qreal anchorX, qreal anchorY);
    Q_INVOKABLE QCoro::QmlTask send(qreal windowWidth);
    Q_INVOKABLE QCoro::QmlTask deleteAddress();

    QCoro::Task<> sendTask(int windowWidth);
    QCoro::Task<> deleteTask();

private:
    ContactAddressStructPtr m_address;
    QString m_contactId;
};

class AddressItemDesktopModel : public AddressItemModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")

public:
    Q_INVOKABLE explicit AddressItemDesktopModel(QObject *parent = nullptr) : AddressItemModel(parent) {}
};

class ContactAddressOptionsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    // 0 for none, else the item's number from the top (1 to 3).
    Q_PROPERTY(int hoveredItem READ hoveredItem WRITE setHoveredItem NOTIFY changed)

public:
    Q_INVOKABLE explicit ContactAddressOptionsModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    int hoveredItem() const { return m_hovered; }
    void setHoveredItem(int item);
    // Puts the whole address on the clipboard and says so.
    Q_INVOKABLE void copyAddress(const QString &address);

private:
    int m_hovered = 0;
};

class ContactOptionsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(int hoveredItem READ hoveredItem WRITE setHoveredItem NOTIFY changed)

public:
    Q_INVOKABLE explicit ContactOptionsModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    int hoveredItem() const { return m_hovered; }
    void setHoveredItem(int item);

private:
    int m_hovered = 0;
};
