#pragma once
// The contact forms and address rows in the screenshot tool, over the home of the size's layout.

#include <QString>

class QQuickWindow;

// contact-form (the empty new-contact form), contact-form-invalid (alias, an address the chain
// refuses, "Invalid address."), address-form (the new-address form), address-form-held (the
// same, refusing an address the contact already holds), address-rows (a contact's
// rows, one on a chain this wallet does not offer), address-options (the rows with the first
// row's options open).
bool isContactsShot(const QString &what);
bool showContactsShot(const QString &what, QQuickWindow *window, bool wide);
