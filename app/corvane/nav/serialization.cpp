/*
 * Turns dates, date ranges, coordinates and places into text and back, and supplies the date,
 * JSON, logging and error helpers for parameter conversion. Dates travel as milliseconds since the
 * epoch, ranges and coordinates as two parts around a separator, places as a JSON object of texts.
 * Readers of separated text return no value when the number of parts is wrong, but throw when a
 * part cannot be used.
 */
#include "corvane/nav/serialization.h"

#include <QDebug>
#include <QStringList>

namespace {

// Largest distance from the epoch accepted in either direction, the limit itself included; both
// date readers apply it.
constexpr qint64 kMaxMillis = 8640000000000000LL;

// Indexed by the numeric value of ParamType, so the order must follow that enum; a new enum value
// needs its name at the same position.
const char *const kParamTypeNames[] = {"int",    "double",  "String",         "bool", "DateTime",   "DateTimeRange", "LatLng",
                                       "Color",  "CVPlace", "CVUploadedFile", "JSON", "DataStruct", "Enum",          "SupabaseRow"};

// Stricter than dateTimeFromText: a part that is no integer throws here, because the range around
// it was already recognised.
QDateTime instantFromPart(const QString &part)
{
    const auto millis = cv::parseIntegerText(part);
    if (!millis)
        throw std::invalid_argument("Invalid date part: " + part.toStdString());
    if (*millis > kMaxMillis || *millis < -kMaxMillis)
        throw std::invalid_argument("Date out of range: " + part.toStdString());
    return QDateTime::fromMSecsSinceEpoch(*millis, Qt::LocalTime);
}

} // namespace

QString paramTypeDebugName(ParamType type)
{
    return QStringLiteral("ParamType.") + QLatin1String(kParamTypeNames[int(type)]);
}

// Instants 1000 and 2000 give "1000|2000". An invalid start or end throws from dateTimeToText, so
// no half range is written.
QString dateTimeRangeToString(const DateTimeRange &range)
{
    return cv::detail::dateTimeToText(range.start) + u'|' + cv::detail::dateTimeToText(range.end);
}

// "1000" or "1|2|3" gives no value, while two parts with an unusable one throw. A start later than
// the end is accepted as it stands.
std::optional<DateTimeRange> dateTimeRangeFromString(const QString &text)
{
    const QStringList parts = text.split(u'|');
    if (parts.size() != 2)
        return std::nullopt;
    return DateTimeRange{instantFromPart(parts.at(0)), instantFromPart(parts.at(1))};
}

std::optional<LatLng> latLngFromString(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    // Trimming allows a space after the comma: "1.5, 2.5" gives latitude 1.5 and longitude 2.5.
    // The limits of real coordinates are not checked here.
    const auto lat = cv::parseNumberText(parts.at(0).trimmed());
    const auto lng = cv::parseNumberText(parts.at(1).trimmed());
    if (!lat || !lng)
        throw std::invalid_argument("Invalid LatLng: " + text.toStdString());
    return LatLng(*lat, *lng);
}

// The position is stored as text inside the object, not as a nested object; placeFromString relies
// on that and on these same keys.
QString placeToString(const CVPlace &place)
{
    return cv::json::writeStringObject({
        {QStringLiteral("latLng"), place.latLng.serialize()},
        {QStringLiteral("name"), place.name},
        {QStringLiteral("address"), place.address},
        {QStringLiteral("city"), place.city},
        {QStringLiteral("state"), place.state},
        {QStringLiteral("country"), place.country},
        {QStringLiteral("zipCode"), place.zipCode},
    });
}

CVPlace placeFromString(const QString &text)
{
    const cv::json::Node doc = cv::json::parse(text);
    if (!doc.isObject())
        throw std::invalid_argument("A place must be a JSON object");
    // A missing or null member becomes an empty text; a number or an object throws instead of
    // being converted.
    auto member = [&](const char *key) -> QString {
        const cv::json::Node *n = doc.member(QLatin1String(key));
        if (!n || n->isNull())
            return {};
        if (!n->isString())
            throw std::invalid_argument(std::string("Place member is not a text: ") + key);
        return n->string;
    };
    CVPlace place;
    // A missing or null position leaves the default one. Anything that is not text takes the same
    // error path as text without exactly two parts.
    if (const cv::json::Node *n = doc.member(QStringLiteral("latLng")); n && !n->isNull()) {
        const auto pos = n->isString() ? latLngFromString(n->string) : std::nullopt;
        if (!pos)
            throw std::invalid_argument("Invalid place position");
        place.latLng = *pos;
    }
    place.name = member("name");
    place.address = member("address");
    place.city = member("city");
    place.state = member("state");
    place.country = member("country");
    place.zipCode = member("zipCode");
    return place;
}

namespace cv::detail {

void logSerializeError(const char *what)
{
    qDebug().noquote() << QStringLiteral("Error serializing parameter: ") + QString::fromUtf8(what);
}

void logDeserializeError(const char *what)
{
    qDebug().noquote() << QStringLiteral("Error deserializing parameter: ") + QString::fromUtf8(what);
}

void wrongType(ParamType type)
{
    throw ParamError("value of the wrong type for " + paramTypeDebugName(type).toStdString());
}

// Only the instant is kept, not the time zone: reading the text back gives the same moment in the
// reader's local time.
QString dateTimeToText(const QDateTime &value)
{
    if (!value.isValid())
        throw ParamError("invalid date");
    return QString::number(value.toMSecsSinceEpoch());
}

std::optional<QDateTime> dateTimeFromText(const QString &text)
{
    const auto millis = parseIntegerText(text);
    if (!millis)
        return std::nullopt;
    if (*millis > kMaxMillis || *millis < -kMaxMillis)
        throw ParamError("Date out of range: " + text.toStdString());
    return QDateTime::fromMSecsSinceEpoch(*millis, Qt::LocalTime);
}

QJsonValue parseJson(const QString &text)
{
    return json::parse(text).toQJsonValue();
}

// With nullAsEmpty a JSON null becomes an empty object; without it null throws, as arrays, texts
// and numbers do in either case.
QJsonObject parseJsonObject(const QString &text, bool nullAsEmpty)
{
    const json::Node node = json::parse(text);
    if (node.isNull() && nullAsEmpty)
        return {};
    if (!node.isObject())
        throw ParamError("the JSON value is not a map");
    return node.toQJsonValue().toObject();
}

} // namespace cv::detail
