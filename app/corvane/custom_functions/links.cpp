#include "corvane/custom_functions/links.h"

#include <QUrl>

QString explorerUrl(const QString &prefix, const QString &hash)
{
    if (prefix.isEmpty() || hash.isEmpty())
        return QString();
    const QUrl base(prefix, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || base.host().isEmpty())
        return QString();
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(hash));
}
