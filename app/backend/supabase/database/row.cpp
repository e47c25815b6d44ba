#include "backend/supabase/database/row.h"

#include "corvane/values/json_text.h"

#include <QDate>
#include <QHash>
#include <QJsonDocument>

QString SupabaseDataRow::serialize() const
{
    return cv::json::write(m_data);
}

namespace supabase_detail {

std::optional<QDateTime> parseDateTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toLocalTime();
}

std::optional<LatLng> parseLatLng(const QJsonValue &value)
{
    QJsonObject map;
    if (value.isObject()) {
        map = value.toObject();
    } else if (value.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isObject())
            return std::nullopt;
        map = doc.object();
    } else {
        return std::nullopt;
    }
    const QJsonValue lat = map.contains(QStringLiteral("lat")) ? map.value(QStringLiteral("lat"))
                                                                : map.value(QStringLiteral("latitude"));
    const QJsonValue lng = map.contains(QStringLiteral("lng")) ? map.value(QStringLiteral("lng"))
                                                                : map.value(QStringLiteral("longitude"));
    if (!lat.isDouble() || !lng.isDouble())
        return std::nullopt;
    return LatLng(lat.toDouble(), lng.toDouble());
}

void wrongType(const char *expected)
{
    throw SupabaseTypeError(std::string("column value is not of type ") + expected);
}

} // namespace supabase_detail

PostgresTime PostgresTime::tryParse(const QString &text)
{
    const QString full = QDate::currentDate().toString(Qt::ISODate) + u'T' + text;
    QDateTime t = QDateTime::fromString(full, Qt::ISODateWithMs);
    if (!t.isValid())
        return PostgresTime();
    return PostgresTime(t.toLocalTime());
}

std::optional<QString> PostgresTime::toIso8601String() const
{
    if (!m_time)
        return std::nullopt;
    const QString iso = m_time->toString(Qt::ISODateWithMs);
    const auto t = iso.indexOf(u'T');
    return t < 0 ? iso : iso.mid(t + 1);
}

namespace {
QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        return d == std::floor(d) && std::abs(d) < 9.007199254740992e15 ? QStringLiteral("int") : QStringLiteral("double");
    }
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("List<dynamic>");
    case QJsonValue::Object:
        return QStringLiteral("Map<String, dynamic>");
    default:
        return QStringLiteral("Null");
    }
}

QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return typeName(v) == u"int" ? QString::number(qint64(v.toDouble())) : QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return cv::json::write(v);
    default:
        return QStringLiteral("null");
    }
}
} // namespace

QString SupabaseDataRow::toString() const
{
    QString out = QStringLiteral("Table: ") + tableName() + QStringLiteral("\nRow Data: {");
    if (!m_data.isEmpty())
        out += u'\n';
    for (auto it = m_data.begin(); it != m_data.end(); ++it)
        out += QStringLiteral("  (%1) \"%2\": %3,\n").arg(typeName(it.value()), it.key(), valueText(it.value()));
    return out + u'}';
}

size_t qHash(const SupabaseDataRow &row, size_t seed)
{
    size_t columns = 0;
    for (auto it = row.data().begin(); it != row.data().end(); ++it)
        columns += qHashMulti(0, it.key(), it.value());  // a sum does not depend on the order
    return qHashMulti(seed, row.tableName(), columns);
}
