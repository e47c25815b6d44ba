#pragma once
// The one text encoding of values, used for route parameters and for every field of a stored
// record. serializeParam turns a value of one of the ParamType kinds into text;
// deserializeParam / deserializeParamList read it back. Neither throws: failures are logged
// ("Error serializing parameter: ...", "Error deserializing parameter: ...") and give no value.

#include "backend/schema/enums/enums.h"
#include "backend/schema/util/base_struct.h"
#include "backend/supabase/database/row.h"
#include "corvane/values/color.h"
#include "corvane/values/json_text.h"
#include "corvane/values/lat_lng.h"
#include "corvane/values/number_text.h"
#include "corvane/values/place.h"
#include "corvane/values/uploaded_file.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// The value kinds, in their fixed order.
enum class ParamType {
    Int,            // whole number: decimal digits
    Double,         // the standard number text
    String,         // the text itself
    Bool,           // "true" / "false"
    DateTime,       // milliseconds since the epoch
    DateTimeRange,  // "start|end" in milliseconds
    LatLng,         // "lat,lng"
    Color,          // CSS colour text
    CVPlace,        // JSON object (placeToString)
    CVUploadedFile, // CVUploadedFile::serialize
    JSON,           // JSON text of any value
    DataStruct,     // a record's stored text
    Enum,           // the value's name
    SupabaseRow,    // JSON object text of a row's column map
};

// "ParamType.DataStruct"
QString paramTypeDebugName(ParamType type);

struct DateTimeRange
{
    QDateTime start;
    QDateTime end;
    bool operator==(const DateTimeRange &) const = default;
};

// Reads a stored record from a decoded JSON object (a record's fromSerializableMap).
template <class T>
using StructBuilder = std::function<T(const QJsonObject &)>;

QString dateTimeRangeToString(const DateTimeRange &range);
// No value unless exactly two parts; throws std::invalid_argument for a part that is not an integer.
std::optional<DateTimeRange> dateTimeRangeFromString(const QString &text);
// No value unless exactly two parts; throws std::invalid_argument for a part that is not a number.
std::optional<LatLng> latLngFromString(const QString &text);
QString placeToString(const CVPlace &place);
// Throws on a text that is not a JSON object or a malformed "latLng".
CVPlace placeFromString(const QString &text);

namespace cv::detail {

class ParamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void logSerializeError(const char *what);
void logDeserializeError(const char *what);
[[noreturn]] void wrongType(ParamType type);

QString dateTimeToText(const QDateTime &value);
// No value for a non-integer text; throws for a count beyond +-8.64e15 ms.
std::optional<QDateTime> dateTimeFromText(const QString &text);
QJsonValue parseJson(const QString &text);
// JSON object, or null read as an empty object; throws otherwise.
QJsonObject parseJsonObject(const QString &text, bool nullAsEmpty);

template <class T>
struct IsQList : std::false_type {};
template <class E>
struct IsQList<QList<E>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class E>
struct IsSharedPtr<std::shared_ptr<E>> : std::true_type {};

template <class T>
constexpr bool isRecordPtr()
{
    if constexpr (IsSharedPtr<T>::value)
        return std::is_base_of_v<BaseStruct, typename T::element_type>;
    else
        return false;
}

template <class T>
std::optional<QString> encodeOne(const T &v, ParamType type)
{
    switch (type) {
    case ParamType::Int:
    case ParamType::Double:
        // Both write the plain text of whatever number they are given.
        if constexpr (std::is_same_v<T, bool>)
            return v ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_integral_v<T>)
            return QString::number(v);
        else if constexpr (std::is_floating_point_v<T>)
            return standardNumberText(double(v));
        else if constexpr (std::is_convertible_v<const T &, QString>)
            return QString(v);
        else
            wrongType(type);
    case ParamType::String:
        if constexpr (std::is_convertible_v<const T &, QString>)
            return QString(v);
        else
            wrongType(type);
    case ParamType::Bool:
        if constexpr (std::is_same_v<T, bool>)
            return v ? QStringLiteral("true") : QStringLiteral("false");
        else
            wrongType(type);
    case ParamType::DateTime:
        if constexpr (std::is_same_v<T, QDateTime>)
            return dateTimeToText(v);
        else
            wrongType(type);
    case ParamType::DateTimeRange:
        if constexpr (std::is_same_v<T, ::DateTimeRange>)
            return dateTimeRangeToString(v);
        else
            wrongType(type);
    case ParamType::LatLng:
        if constexpr (std::is_same_v<T, ::LatLng>)
            return v.serialize();
        else
            wrongType(type);
    case ParamType::Color:
        if constexpr (std::is_same_v<T, CVColor>)
            return v.cssText();
        else
            wrongType(type);
    case ParamType::CVPlace:
        if constexpr (std::is_same_v<T, ::CVPlace>)
            return placeToString(v);
        else
            wrongType(type);
    case ParamType::CVUploadedFile:
        if constexpr (std::is_same_v<T, ::CVUploadedFile>)
            return v.serialize();
        else
            wrongType(type);
    case ParamType::JSON:
        if constexpr (std::is_constructible_v<QJsonValue, const T &>)
            return json::write(QJsonValue(v));
        else
            wrongType(type);
    case ParamType::DataStruct:
        // A value that is not a record gives no text, without a message.
        if constexpr (std::is_base_of_v<BaseStruct, T>)
            return v.serialize();
        else if constexpr (isRecordPtr<T>())
            return v ? std::optional<QString>(v->serialize()) : std::nullopt;
        else
            return std::nullopt;
    case ParamType::Enum:
        if constexpr (AppEnum<T>)
            return enumName(v);
        else
            return std::nullopt;
    case ParamType::SupabaseRow:
        if constexpr (std::is_base_of_v<SupabaseDataRow, T>)
            return v.serialize();
        else
            wrongType(type);
    }
    return std::nullopt;
}

template <class T>
std::optional<T> decodeOne(const QString &text, ParamType type, const StructBuilder<T> &builder)
{
    switch (type) {
    case ParamType::Int:
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            const auto v = parseIntegerText(text);
            if (!v || *v < qint64(std::numeric_limits<T>::min()) || quint64(*v) > quint64(std::numeric_limits<T>::max()))
                return std::nullopt;
            return T(*v);
        } else {
            wrongType(type);
        }
    case ParamType::Double:
        if constexpr (std::is_floating_point_v<T>) {
            const auto v = parseNumberText(text);
            return v ? std::optional<T>(T(*v)) : std::nullopt;
        } else {
            wrongType(type);
        }
    case ParamType::String:
        if constexpr (std::is_same_v<T, QString>)
            return text;
        else
            wrongType(type);
    case ParamType::Bool:
        if constexpr (std::is_same_v<T, bool>)
            return text == QLatin1String("true");
        else
            wrongType(type);
    case ParamType::DateTime:
        if constexpr (std::is_same_v<T, QDateTime>)
            return dateTimeFromText(text);
        else
            wrongType(type);
    case ParamType::DateTimeRange:
        if constexpr (std::is_same_v<T, ::DateTimeRange>)
            return dateTimeRangeFromString(text);
        else
            wrongType(type);
    case ParamType::LatLng:
        if constexpr (std::is_same_v<T, ::LatLng>)
            return latLngFromString(text);
        else
            wrongType(type);
    case ParamType::Color:
        if constexpr (std::is_same_v<T, CVColor>)
            return CVColor::fromCssText(text);
        else
            wrongType(type);
    case ParamType::CVPlace:
        if constexpr (std::is_same_v<T, ::CVPlace>)
            return placeFromString(text);
        else
            wrongType(type);
    case ParamType::CVUploadedFile:
        if constexpr (std::is_same_v<T, ::CVUploadedFile>)
            return ::CVUploadedFile::deserialize(text);
        else
            wrongType(type);
    case ParamType::JSON:
        if constexpr (std::is_same_v<T, QJsonValue>)
            return parseJson(text);
        else
            wrongType(type);
    case ParamType::DataStruct:
        if constexpr (isRecordPtr<T>()) {
            const QJsonObject object = parseJsonObject(text, true);
            if (!builder)
                return std::nullopt;
            T record = builder(object);
            return record ? std::optional<T>(std::move(record)) : std::nullopt;
        } else {
            wrongType(type);
        }
    case ParamType::Enum:
        return deserializeEnum<T>(text);
    case ParamType::SupabaseRow: {
        const QJsonObject object = parseJsonObject(text, false);
        if constexpr (isSupabaseRowClass<T>)
            return T(object);
        else
            return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace cv::detail

// Text of a value of the given kind; with isList the value must be a QList, written as a JSON
// array of its elements' texts (elements that give no text are left out; an empty list is "[]").
// No text for an absent value, a value that cannot be written, or (DataStruct / Enum) a value
// that is not a record / application enum.
template <class T>
std::optional<QString> serializeParam(const T &value, ParamType type, bool isList = false)
{
    try {
        if (isList) {
            if constexpr (cv::detail::IsQList<T>::value) {
                QList<QString> texts;
                for (const auto &element : value)
                    if (auto text = serializeParam(element, type, false))
                        texts.append(*text);
                return cv::json::writeStringArray(texts);
            } else {
                throw cv::detail::ParamError("a list was expected");
            }
        }
        return cv::detail::encodeOne(value, type);
    } catch (const std::exception &e) {
        cv::detail::logSerializeError(e.what());
        return std::nullopt;
    }
}

template <class T>
std::optional<QString> serializeParam(const std::optional<T> &value, ParamType type, bool isList = false)
{
    return value ? serializeParam(*value, type, isList) : std::nullopt;
}

// Reads one value of type T (for DataStruct: the record's shared pointer, built by `builder`;
// for Enum: the enum; for SupabaseRow: the row class).
template <class T>
std::optional<T> deserializeParam(const std::optional<QString> &text, ParamType type,
                                  const std::type_identity_t<StructBuilder<T>> &builder = {})
{
    if (!text)
        return std::nullopt;
    try {
        return cv::detail::decodeOne<T>(*text, type, builder);
    } catch (const std::exception &e) {
        cv::detail::logDeserializeError(e.what());
        return std::nullopt;
    }
}

// Reads a JSON array of texts. No value for a text that is not an array or an empty array;
// otherwise non-text elements are skipped and elements that give no value are dropped.
template <class T>
std::optional<QList<T>> deserializeParamList(const std::optional<QString> &text, ParamType type,
                                             const std::type_identity_t<StructBuilder<T>> &builder = {})
{
    if (!text)
        return std::nullopt;
    cv::json::Node array;
    try {
        array = cv::json::parse(*text);
    } catch (const std::exception &e) {
        cv::detail::logDeserializeError(e.what());
        return std::nullopt;
    }
    if (!array.isArray() || array.array.empty())
        return std::nullopt;
    QList<T> values;
    for (const auto &element : array.array) {
        if (!element.isString())
            continue;
        if (auto value = deserializeParam<T>(element.string, type, builder))
            values.append(std::move(*value));
    }
    return values;
}
