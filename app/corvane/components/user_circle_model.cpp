/*
 * Supplies a contact avatar's initials, photo address, font size and random background. The map
 * and record overloads meet in shared helpers, so QML and C++ callers get the same result. The
 * background stays invalid, and hasBackground() false, until pickBackground() has run.
 */
#include "corvane/components/user_circle_model.h"

#include "backend/schema/structs/contact_struct.h"
#include "corvane/custom_functions/search_sort.h"

#include <cmath>

namespace {
QString text(const QVariantMap &contact, const char *key)
{
    const QVariant v = contact.value(QString::fromLatin1(key));
    return v.isNull() ? QString() : v.toString();
}

QString initialsOf(const QString &alias)
{
    const QString two = getTwoInitials(alias);
    return two.isEmpty() ? QStringLiteral("-") : two;
}
} // namespace

const QList<QColor> &UserCircleModel::backgroundColors()
{
    static const QList<QColor> colors{QColor::fromRgba(0xFFD9D9D9), QColor::fromRgba(0xFFC7BFFF),
                                      QColor::fromRgba(0xFFFFB3B4)};
    return colors;
}

void UserCircleModel::pickBackground()
{
    // The colours pass through CVColor because getRandomColor() works on that type; the ARGB value
    // is carried over in both directions.
    QList<CVColor> choices;
    for (const QColor &c : backgroundColors())
        choices.append(CVColor(c.rgba()));
    m_background = QColor::fromRgba(getRandomColor(choices).argb());
    refresh();
}

QString UserCircleModel::initials(const QVariantMap &contact)
{
    return initialsOf(text(contact, "alias"));
}

QString UserCircleModel::initials(const ContactStruct &contact)
{
    return initialsOf(contact.alias());
}

bool UserCircleModel::showsInitials(const QVariantMap &contact)
{
    return text(contact, "photoUrl").isEmpty();
}

QUrl UserCircleModel::photoSource(const QVariantMap &contact)
{
    return photoSource(text(contact, "photoUrl"));
}

QUrl UserCircleModel::photoSource(const QString &photoUrl)
{
    // Spaces around the address are dropped before strict parsing. A relative text such as
    // "photo.png" has no host and gives an empty URL, yet showsInitials() is false for it, because
    // that test looks just at whether the text is empty.
    const QUrl url(photoUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

int UserCircleModel::fontSize(qreal size)
{
    // For example, a size of 50 gives 16.67 and so 16.
    return int(std::floor(size / 3));
}
