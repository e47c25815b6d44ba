#include "backend/schema/util/base_struct.h"

#include "corvane/values/color.h"
#include "corvane/values/json_text.h"
#include "corvane/values/number_text.h"

#include <QDateTime>
#include <QStringList>

namespace {

QString valueText(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<MapForm>())
        return mapFormText(v.value<MapForm>());
    if (v.metaType() == QMetaType::fromType<CVColor>())
        return QStringLiteral("Color(0x%1)").arg(v.value<CVColor>().argb(), 8, 16, QLatin1Char('0'));
    switch (v.typeId()) {
    case QMetaType::Double:
        return cv::standardNumberText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QStringList:
        return u'[' + v.toStringList().join(QStringLiteral(", ")) + u']';
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << valueText(e);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    default:
        return v.toString();
    }
}

} // namespace

QString BaseStruct::serialize() const
{
    return cv::json::writeStringObject(toSerializableMap());
}

QString BaseStruct::toString() const
{
    return className() + u'(' + mapFormText(toMap()) + u')';
}

QString mapFormText(const MapForm &map)
{
    QStringList parts;
    for (const auto &[key, value] : map)
        parts << key + QStringLiteral(": ") + valueText(value);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}
