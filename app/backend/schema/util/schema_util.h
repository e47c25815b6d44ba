#pragma once
// Shared machinery of the records: reading nested records and record lists from a stored map
// (deserializeStructParam), and the field-table driven stored map, reader, equality, hash and
// map form that every record's source file instantiates. Each record lists its fields once, in
// declaration order, in `visitFields`; everything here follows that order.

#include "backend/schema/util/base_struct.h"
#include "corvane/nav/serialization.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

// One nested record from a stored-map value: an object goes to the reader directly, a text is
// decoded as a record (logged and no value when it does not decode; "null" gives an empty
// record). No value for null / missing. Throws StructReadError for any other JSON type.
template <class R>
std::shared_ptr<R> deserializeStructParam(const QJsonValue &value, const StructBuilder<std::shared_ptr<R>> &reader)
{
    if (value.isNull() || value.isUndefined())
        return nullptr;
    if (value.isObject())
        return reader(value.toObject());
    if (!value.isString())
        throw StructReadError("a nested record must be a text or an object");
    return deserializeParam<std::shared_ptr<R>>(value.toString(), ParamType::DataStruct, reader).value_or(nullptr);
}

// A record list from a stored-map value: an array as is, or a text holding a JSON array; no
// value otherwise. Every element must read as a record, else the whole read fails with
// StructReadError.
template <class R>
std::optional<QList<std::shared_ptr<R>>> deserializeStructListParam(const QJsonValue &value,
                                                                    const StructBuilder<std::shared_ptr<R>> &reader)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    QJsonArray array;
    if (value.isArray()) {
        array = value.toArray();
    } else if (value.isString()) {
        try {
            const QJsonValue decoded = cv::detail::parseJson(value.toString());
            if (!decoded.isArray())
                return std::nullopt;
            array = decoded.toArray();
        } catch (const std::exception &) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    QList<std::shared_ptr<R>> records;
    records.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto record = deserializeStructParam<R>(element, reader);
        if (!record)
            throw StructReadError("an element of a record list could not be read");
        records.append(std::move(record));
    }
    return records;
}

namespace cvstruct {

template <class T>
struct IsList : std::false_type {};
template <class E>
struct IsList<QList<E>> : std::true_type { using Element = E; };

template <class T>
struct IsPtr : std::false_type {};
template <class E>
struct IsPtr<std::shared_ptr<E>> : std::true_type { using Element = E; };

template <class T>
struct IsRecordList : std::false_type {};
template <class N>
struct IsRecordList<QList<std::shared_ptr<N>>> : std::true_type { using Record = N; };

// The ParamType that stores a single value of type T.
template <class T>
constexpr ParamType kindOf()
{
    if constexpr (std::is_same_v<T, QString>)
        return ParamType::String;
    else if constexpr (std::is_same_v<T, double>)
        return ParamType::Double;
    else if constexpr (std::is_same_v<T, qint64>)
        return ParamType::Int;
    else if constexpr (std::is_same_v<T, bool>)
        return ParamType::Bool;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return ParamType::DateTime;
    else if constexpr (std::is_same_v<T, CVColor>)
        return ParamType::Color;
    else if constexpr (AppEnum<T>)
        return ParamType::Enum;
    else if constexpr (IsPtr<T>::value)
        return ParamType::DataStruct;
    else
        static_assert(sizeof(T) == 0, "unsupported record field type");
}

// The value a field reads as when unset: "", 0, false, an empty list; enums, dates and colours
// have none.
template <class T>
std::optional<T> implicitDefault()
{
    if constexpr (std::is_same_v<T, QString> || std::is_arithmetic_v<T> || IsList<T>::value)
        return T{};
    else
        return std::nullopt;
}

inline constexpr size_t kUnsetHash = 0x5eed5eedULL;

template <class T>
size_t hashValue(const T &v)
{
    if constexpr (std::is_same_v<T, double>)
        return cv::hashDouble(v);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return qHash(v.toMSecsSinceEpoch());
    else if constexpr (AppEnum<T>)
        return qHash(int(v));
    else if constexpr (IsPtr<T>::value)
        return v ? v->hashCode() : kUnsetHash;
    else if constexpr (IsList<T>::value) {
        size_t h = 0x1157;
        for (const auto &e : v)
            h = cv::hashCombine(h, hashValue(e));
        return h;
    } else
        return qHash(v);
}

template <class T>
bool equalValues(const T &a, const T &b)
{
    if constexpr (IsPtr<T>::value)
        return a == b || (a && b && *a == *b);
    else if constexpr (IsRecordList<T>::value) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!equalValues(a.at(i), b.at(i)))
                return false;
        return true;
    } else
        return a == b;
}

template <class T>
QVariant mapValue(const T &v)
{
    if constexpr (AppEnum<T>)
        return enumName(v);
    else if constexpr (IsPtr<T>::value)
        return QVariant::fromValue(v->toMap());
    else if constexpr (IsList<T>::value) {
        if constexpr (std::is_same_v<T, QStringList>)
            return v;
        else if constexpr (AppEnum<typename IsList<T>::Element>) {
            QStringList names;
            for (const auto &e : v)
                names << enumName(e);
            return names;
        } else {
            QVariantList list;
            for (const auto &e : v)
                list << mapValue(e);
            return list;
        }
    } else if constexpr (std::is_same_v<T, CVColor>)
        return QVariant::fromValue(v);
    else
        return QVariant::fromValue(v);
}

template <class R>
struct MapWriter
{
    const R &record;
    StoredMap map;

    template <class T, class... D>
    void operator()(const char *key, std::optional<T> R::*member, const D &...)
    {
        const auto &value = record.*member;
        if (!value)
            return;
        std::optional<QString> text;
        if constexpr (IsList<T>::value) {
            using E = typename IsList<T>::Element;
            text = serializeParam(*value, kindOf<E>(), true);
        } else {
            text = serializeParam(*value, kindOf<T>());
        }
        if (text)
            map.append({QLatin1String(key), *text});
    }
    template <class N>
    void operator()(const char *key, std::shared_ptr<N> R::*member)
    {
        if (const auto &nested = record.*member)
            map.append({QLatin1String(key), nested->serialize()});
    }
};

template <class R>
struct MapFormWriter
{
    const R &record;
    MapForm map;

    template <class T, class... D>
    void operator()(const char *key, std::optional<T> R::*member, const D &...)
    {
        if (const auto &value = record.*member)
            map.append({QLatin1String(key), mapValue(*value)});
    }
    template <class N>
    void operator()(const char *key, std::shared_ptr<N> R::*member)
    {
        if (const auto &nested = record.*member)
            map.append({QLatin1String(key), mapValue(nested)});
    }
};

inline QString textOf(const QJsonValue &value, const char *key)
{
    if (!value.isString())
        throw StructReadError(std::string("the stored value of \"") + key + "\" is not a text");
    return value.toString();
}

template <class R>
struct Reader
{
    const QJsonObject &map;
    R &record;

    template <class T, class... D>
    void operator()(const char *key, std::optional<T> R::*member, const D &...)
    {
        const QJsonValue value = map.value(QLatin1String(key));
        if constexpr (IsRecordList<T>::value) {
            using N = typename IsRecordList<T>::Record;
            record.*member = deserializeStructListParam<N>(value, &N::fromSerializableMap);
        } else if constexpr (IsList<T>::value) {
            using E = typename IsList<T>::Element;
            if (value.isNull() || value.isUndefined())
                record.*member = std::nullopt;
            else
                record.*member = deserializeParamList<E>(textOf(value, key), kindOf<E>());
        } else {
            if (value.isNull() || value.isUndefined())
                record.*member = std::nullopt;
            else
                record.*member = deserializeParam<T>(textOf(value, key), kindOf<T>());
        }
    }
    template <class N>
    void operator()(const char *key, std::shared_ptr<N> R::*member)
    {
        record.*member = deserializeStructParam<N>(map.value(QLatin1String(key)), &N::fromSerializableMap);
    }
};

// Compares (or hashes) the values the read properties give: defaults applied.
template <class R>
struct Comparer
{
    const R &a;
    const R &b;
    bool equal = true;

    template <class T>
    void operator()(const char *, std::optional<T> R::*member)
    {
        const auto def = implicitDefault<T>();
        compare(a.*member ? a.*member : def, b.*member ? b.*member : def);
    }
    template <class T, class D>
    void operator()(const char *, std::optional<T> R::*member, const D &d)
    {
        const std::optional<T> def = T(d);
        compare(a.*member ? a.*member : def, b.*member ? b.*member : def);
    }
    template <class N>
    void operator()(const char *, std::shared_ptr<N> R::*member)
    {
        const N empty;
        equal = equal && (a.*member ? *(a.*member) : empty) == (b.*member ? *(b.*member) : empty);
    }
    template <class T>
    void compare(const std::optional<T> &x, const std::optional<T> &y)
    {
        if (!equal)
            return;
        equal = x.has_value() == y.has_value() && (!x || equalValues(*x, *y));
    }
};

template <class R>
struct Hasher
{
    const R &record;
    size_t hash = 0;

    template <class T>
    void operator()(const char *, std::optional<T> R::*member)
    {
        add(record.*member ? record.*member : implicitDefault<T>());
    }
    template <class T, class D>
    void operator()(const char *, std::optional<T> R::*member, const D &d)
    {
        add(record.*member ? record.*member : std::optional<T>(T(d)));
    }
    template <class N>
    void operator()(const char *, std::shared_ptr<N> R::*member)
    {
        hash = cv::hashCombine(hash, record.*member ? (record.*member)->hashCode() : N().hashCode());
    }
    template <class T>
    void add(const std::optional<T> &v)
    {
        hash = cv::hashCombine(hash, v ? hashValue(*v) : kUnsetHash);
    }
};

template <class R>
StoredMap storedMap(const R &record)
{
    MapWriter<R> w{record, {}};
    R::visitFields(w);
    return w.map;
}

template <class R>
MapForm mapForm(const R &record)
{
    MapFormWriter<R> w{record, {}};
    R::visitFields(w);
    return w.map;
}

// The stored names of a record's fields, in field order.
struct KeyLister
{
    QStringList keys;
    template <class M, class... D>
    void operator()(const char *key, M, const D &...)
    {
        keys.append(QLatin1String(key));
    }
};

// The stored text of a record, with each key of `kept` written as the JSON value it holds (a
// stored value that did not read, as it was stored) in place of the record's own value for it.
template <class R>
QString serializeKeeping(const R &record, const QHash<QString, QJsonValue> &kept)
{
    const StoredMap map = storedMap(record);
    KeyLister lister;
    R::visitFields(lister);
    QString out = QStringLiteral("{");
    for (const QString &key : std::as_const(lister.keys)) {
        QString value;
        if (const auto held = kept.constFind(key); held != kept.constEnd()) {
            value = cv::json::write(*held);
        } else {
            const auto stored = std::find_if(map.begin(), map.end(), [&](const auto &entry) { return entry.first == key; });
            if (stored == map.end())
                continue;
            value = cv::json::quote(stored->second);
        }
        if (out.size() > 1)
            out += u',';
        out += cv::json::quote(key) + u':' + value;
    }
    return out + u'}';
}

template <class R>
std::shared_ptr<R> read(const QJsonObject &map)
{
    auto record = std::make_shared<R>();
    Reader<R> r{map, *record};
    R::visitFields(r);
    return record;
}

template <class R>
bool equal(const R &a, const R &b)
{
    Comparer<R> c{a, b};
    R::visitFields(c);
    return c.equal;
}

template <class R>
size_t hash(const R &record)
{
    Hasher<R> h{record};
    R::visitFields(h);
    return h.hash;
}

} // namespace cvstruct
