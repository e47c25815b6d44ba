#pragma once

#include "corvane/model/corvane_model.h"

#include <QColor>
#include <QUrl>
#include <QVariantMap>

class ContactStruct;

// A contact's round avatar: the photo, or the initials of the alias on a pastel colour picked
// anew each time an avatar is shown.
class UserCircleModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)

public:
    Q_INVOKABLE explicit UserCircleModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    static const QList<QColor> &backgroundColors();

    bool hasBackground() const { return m_background.isValid(); }
    QColor backgroundColor() const { return m_background.isValid() ? m_background : QColor(Qt::transparent); }
    // After the first frame of each new view: one of the three colours at random.
    Q_INVOKABLE void pickBackground();

    // The avatar's texts for a contact given as {alias, photoUrl} (QML) or as a record.
    Q_INVOKABLE static QString initials(const QVariantMap &contact);
    static QString initials(const ContactStruct &contact);
    // Initials show only when the contact has no photo address at all.
    Q_INVOKABLE static bool showsInitials(const QVariantMap &contact);
    // The photo to load: only an http(s) address is loaded; anything else is treated like a
    // photo that cannot be loaded (the circle keeps its background).
    Q_INVOKABLE static QUrl photoSource(const QVariantMap &contact);
    static QUrl photoSource(const QString &photoUrl);
    // The size divided by 3, rounded down.
    Q_INVOKABLE static int fontSize(qreal size);

private:
    QColor m_background;
};
