/*
 * Puts the contact forms and a contact's address rows over the unlocked home page, for a wallet
 * whose single contact is José. Each shot starts from the state showHomeShot sets, then replaces
 * the offered chains, the contacts and the address check, and only then opens something through
 * the router. Shots that need more than an open form wait with still::pump, look the form or row
 * up by object name and act on the object in its `model` property. The waits matter: a search made
 * too early finds nothing to act on.
 */
#include "screenshot_contacts.h"
#include "screenshot_components.h"
#include "screenshot_home.h"
#include "screenshot_still.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "pages/contacts/address_item_model.h"
#include "pages/contacts/contact_flows.h"
#include "pages/contacts/contact_form_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Each name except "address-rows" is tested for in showContactsShot. That one has no test of its
// own and is what remains at the end, so a new name added only here would show the plain rows.
const QStringList kShots = {QStringLiteral("contact-form"), QStringLiteral("contact-form-invalid"),
                            QStringLiteral("address-form"), QStringLiteral("address-form-held"),
                            QStringLiteral("address-rows"),
                            QStringLiteral("address-options")};


ContactAddressStructPtr entry(Chains chain, const QString &address)
{
    auto a = std::make_shared<ContactAddressStruct>();
    a->setChain(chain).setAddress(address);
    return a;
}

} // namespace

bool isContactsShot(const QString &what)
{
    return kShots.contains(what);
}

// Returns false when the held-address form or the first row can't be found, or when the QML of the
// rows can't be written.
bool showContactsShot(const QString &what, QQuickWindow *window, bool wide)
{
    // This has to come first, since it replaces the wallet and the supported chains that the lines
    // below change.
    showHomeShot(QStringLiteral("home-unlocked"), wide);
    CVAppState *state = CVAppState::instance();
    // José, with a Bitcoin and an Ethereum address and one on a chain this wallet does not offer.
    const QList<ContactAddressStructPtr> addresses{
        entry(Chains::Bitcoin, QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh")),
        entry(Chains::Ethereum, QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed")),
        entry(Chains::Dash, QStringLiteral("XpESxaUmonkq8RaLLp46Brx2K39ggQe226"))};
    // Dash is not offered here, as on a device that synchronised the contact from another.
    QList<ChainDataStructPtr> offered;
    // Starts from the chains showHomeShot has just set and keeps their order.
    for (const auto &c : state->supportedChains())
        if (c->id() != Chains::Dash)
            offered.append(c);
    state->setSupportedChains(offered);
    auto jose = std::make_shared<ContactStruct>();
    jose->setInternalId(QStringLiteral("jose")).setAlias(QStringLiteral("José")).setAddresses(addresses);
    state->currentWallet()->setContacts(QList<ContactStructPtr>{jose});
    // Stands in for the real address check with a plain rule that ignores the chain: "0x" and 42
    // characters in all. "zzz" fails it. José's Ethereum address passes, in lower case too, since
    // neither prefix nor length changes; so in "address-form-held" the format is accepted and the
    // refusal comes from the address being held already.
    ContactFlowServices::current().validateAddress = [](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
        co_return address.startsWith(QStringLiteral("0x")) && address.size() == 42;
    };
    still::pump(300);

    CVRouter *router = CVRouter::instance();
    // Wide layouts open as a dialog and phone layouts as a sheet. The captures are by reference,
    // so this must not be kept beyond the call.
    auto open = [&](const QString &file, const QVariantMap &properties) {
        const QUrl url = cvQmlUrl(QStringLiteral("pages/contacts/") + file);
        if (wide)
            router->showDialog(url, properties);
        else
            router->showSheet(url, properties);
    };
    if (what == QLatin1String("contact-form")) {
        open(wide ? QStringLiteral("AddContactDialogWidget.qml") : QStringLiteral("AddContactWidget.qml"), {});
        return true;
    }
    if (what == QLatin1String("contact-form-invalid")) {
        // The chain is looked up among the offered ones, and Ethereum is still there after Dash
        // was taken out. With it as initial asset and "zzz" as initial address, the form opens
        // with an address the check above refuses.
        const ChainDataStructPtr eth = getSupportedChainfromId(Chains::Ethereum, state->supportedChains());
        open(wide ? QStringLiteral("AddContactDialogWidget.qml") : QStringLiteral("AddContactWidget.qml"),
             {{QStringLiteral("initialAddress"), QStringLiteral("zzz")}, {QStringLiteral("initialAsset"), cvhandle::wrap(eth)}});
        still::pump(600);
        QQuickItem *form = findItem(window->contentItem(), QStringLiteral("addContactForm"));
        // A missing form, or a `model` of another type, gives null and the step is skipped. The
        // alias is the one field the form was not opened with.
        if (auto *model = form ? qobject_cast<AddContactModel *>(form->property("model").value<QObject *>()) : nullptr) {
            model->aliasTextController()->setText(QStringLiteral("José"));
            model->refresh();
        }
        return true;
    }
    if (what == QLatin1String("address-form") || what == QLatin1String("address-form-held")) {
        // The id must equal the internal id given to José above, as it is how the form knows whose
        // addresses to compare.
        open(wide ? QStringLiteral("AddAddressDialogWidget.qml") : QStringLiteral("AddAddressWidget.qml"),
             {{QStringLiteral("contactId"), QStringLiteral("jose")}});
        if (what == QLatin1String("address-form"))
            return true;
        // José's Ethereum address again, in lower case.
        still::pump(600);
        QQuickItem *form = findItem(window->contentItem(), QStringLiteral("addAddressForm"));
        auto *model = form ? qobject_cast<AddAddressModel *>(form->property("model").value<QObject *>()) : nullptr;
        if (!model)
            return false;
        // The asset is set first, so the address is entered with Ethereum already chosen.
        // addresses[1] is the Ethereum entry only because of the order of the list at the top.
        model->setAsset(getSupportedChainfromId(Chains::Ethereum, state->supportedChains()));
        model->addressEdited(addresses[1]->address().toLower());
        // The form waits for typing to pause before it checks the address. Waiting that delay and
        // 400 ms more leaves time for the refusal to appear.
        still::pump(ContactFormModel::kAddressDebounceMs + 400);
        return true;
    }

    // The rows on a plain card over the home, as the contact details screen lists them.
    const QByteArray qml = wide
        ? QByteArrayLiteral("import QtQuick\nimport Pelko\nRectangle { width: Window.width; height: Window.height; color: CorvaneTheme.primaryBackground\n"
                            "  property var addresses\n"
                            "  Rectangle { x: 120; y: 120; width: parent.width - 240; height: rows.implicitHeight; radius: 8; color: 'transparent'\n"
                            "    border.width: 1; border.color: CorvaneTheme.lineColor\n"
                            "    Column { id: rows; width: parent.width\n"
                            "      Repeater { model: addresses\n"
                            "        AddressItemDesktopWidget { required property var modelData; required property int index\n"
                            "          objectName: 'row' + index; width: rows.width; address: modelData; contactId: 'jose'\n"
                            "          isLast: index === addresses.length - 1 } } } } }")
        : QByteArrayLiteral("import QtQuick\nimport Pelko\nRectangle { width: Window.width; height: Window.height; color: CorvaneTheme.primaryBackground\n"
                            "  property var addresses\n"
                            "  Column { id: rows; y: 120; width: parent.width\n"
                            "    Rectangle { width: parent.width; height: 1; color: CorvaneTheme.lineColor }\n"
                            "    Repeater { model: addresses\n"
                            "      AddressItemWidget { required property var modelData; required property int index\n"
                            "        objectName: 'row' + index; width: rows.width; address: modelData; contactId: 'jose' } } } }");
    // Shown as an entry of the router's stack, so the options pop-up opens above it.
    const QString file = QDir::temp().filePath(QStringLiteral("pelko-contact-rows.qml"));
    // The router opens pages by URL, so the QML text has to become a file first. Truncate drops
    // what an earlier run left, which could be longer, and comparing the written size with the
    // text catches a partial write.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(qml) != qml.size())
        return false;
    // Closing writes out buffered bytes, so the file is complete before the router reads it.
    out.close();
    QVariantList handles;
    for (const auto &a : addresses)
        handles.append(cvhandle::wrap(a));
    router->showDialog(QUrl::fromLocalFile(file), {{QStringLiteral("addresses"), handles}}, false, false);
    still::pump(600);
    QQuickItem *item = window->contentItem();
    if (what == QLatin1String("address-options")) {
        // The rows are named 'row' plus their index in the QML above, so "row0" is the Bitcoin
        // address. The button is searched for inside that row, because every row may hold one of
        // the same name.
        QQuickItem *row = findItem(item, QStringLiteral("row0"));
        QQuickItem *button = row ? findItem(row, QStringLiteral("addressMenuButton")) : nullptr;
        auto *model = row ? qobject_cast<AddressItemModel *>(row->property("model").value<QObject *>()) : nullptr;
        if (!button || !model)
            return false;
        // openOptions is given a point, so the button's centre is turned from its own coordinates
        // into the scene's: for a button 40 by 40, the point (20, 20) within it.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        model->openOptions(centre.x(), centre.y());
    }
    return true;
}
