#pragma once

#include <QString>

class QQuickWindow;

// The address book's pages over fixture contacts: the routes Contacts, ContactsDesktop,
// ContactDetails and ContactDetailsDesktop, their page addresses (/contactDetails?contactId=7), and
// contacts-empty, contacts-nowallet, contact-movements (the contact page on its Movements tab).
// A wide window shows the desktop form of a phone address.
bool isContactPagesShot(const QString &what);
void showContactPagesShot(const QString &what, QQuickWindow *window);
