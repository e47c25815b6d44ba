/*
 * Turns route parameter values into text for an address and back again. Both directions first look
 * up the type name in one shared table of codecs, which starts with the built-in types and grows
 * through registerType; a registered name takes precedence over the kind. Other values go through
 * serializeParam and deserializeParam according to their kind. Writing falls back to an empty
 * string, while reading gives no value when the text does not fit.
 */
#include "corvane/nav/route_codec.h"

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/contact_struct.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/nav/serialization.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace routecodec {
namespace {
struct Codec
{
    Encoder encode;
    Decoder decode;
};

// Reading yields the member's name as a string, not an E, so a decoded value that is written again
// takes the toString path.
template<class E>
Codec enumCodec()
{
    return {[](const QVariant &v) -> QString {
                // canConvert alone also accepts types that merely convert to E, such as integers;
                // the exact type check leaves those to toString.
                if (v.canConvert<E>() && v.typeId() == QMetaType::fromType<E>().id())
                    return serializeParam(v.value<E>(), ParamType::Enum).value_or(QString());
                return v.toString();
            },
            [](const QString &text) -> std::optional<QVariant> {
                // The value's name, once it is known to name a member.
                if (auto e = deserializeParam<E>(text, ParamType::Enum))
                    return QVariant(enumName(*e));
                return std::nullopt;
            }};
}

template<class R>
Codec recordCodec()
{
    using Ptr = std::shared_ptr<R>;
    return {[](const QVariant &v) -> QString {
                if (v.canConvert<Ptr>() && v.typeId() == QMetaType::fromType<Ptr>().id()) {
                    // A null record is written as empty text.
                    const Ptr p = v.value<Ptr>();
                    return p ? serializeParam(*p, ParamType::DataStruct).value_or(QString()) : QString();
                }
                // A record may also arrive as a map, the form QML sees; it is written as compact
                // JSON without being checked against R.
                if (v.typeId() == QMetaType::QVariantMap)
                    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact));
                return v.toString();
            },
            [](const QString &text) -> std::optional<QVariant> {
                auto p = deserializeParam<Ptr>(text, ParamType::DataStruct, &R::fromSerializableMap);
                // Decoding can fail in two ways, with no result at all or with a null pointer
                // inside the result. Both become no value, so a decoded record is never null.
                if (!p || !*p)
                    return std::nullopt;
                return QVariant::fromValue(*p);
            }};
}

// An amount as decimal text (amounttext::isAmount), so no digit is lost on the way.
Codec amountCodec()
{
    return {[](const QVariant &v) -> QString { return amounttext::fromVariant(v).value_or(QString()); },
            [](const QString &text) -> std::optional<QVariant> {
                if (!amounttext::isAmount(text))
                    return std::nullopt;
                return QVariant(text);
            }};
}

QHash<QString, Codec> &codecs()
{
    // Built on the first call, so registerType also works during static initialisation, whatever
    // the order of the files.
    static QHash<QString, Codec> c = {
        {QStringLiteral("Amount"), amountCodec()},
        {QStringLiteral("Chains"), enumCodec<Chains>()},
        {QStringLiteral("ContactStruct"), recordCodec<ContactStruct>()},
    };
    return c;
}
} // namespace

void registerType(const QString &typeName, Encoder encode, Decoder decode)
{
    // Inserting replaces an entry of the same name, so registering "Amount" again overrides the
    // built-in codec.
    codecs().insert(typeName, Codec{std::move(encode), std::move(decode)});
}

QString numberText(double value)
{
    return cv::standardNumberText(value);
}

QString encode(const QVariant &value, RouteParamKind kind, const QString &typeName)
{
    if (auto it = codecs().constFind(typeName); !typeName.isEmpty() && it != codecs().constEnd())
        return it->encode(value);
    std::optional<QString> text;
    switch (kind) {
    case RouteParamKind::Bool: text = serializeParam(value.toBool(), ParamType::Bool); break;
    case RouteParamKind::Int: text = serializeParam(value.toLongLong(), ParamType::Int); break;
    case RouteParamKind::Double: text = serializeParam(value.toDouble(), ParamType::Double); break;
    // Without a registered type, enums and records are written in their plain string form; decode
    // gives no value for these two kinds.
    case RouteParamKind::String:
    case RouteParamKind::Enum:
    case RouteParamKind::DataStruct: text = serializeParam(value.toString(), ParamType::String); break;
    }
    return text.value_or(QString());
}

std::optional<QVariant> decode(const QString &text, RouteParamKind kind, const QString &typeName)
{
    if (auto it = codecs().constFind(typeName); !typeName.isEmpty() && it != codecs().constEnd())
        return it->decode(text);
    switch (kind) {
    case RouteParamKind::String:
        if (auto v = deserializeParam<QString>(text, ParamType::String))
            return QVariant(*v);
        break;
    case RouteParamKind::Bool:
        if (auto v = deserializeParam<bool>(text, ParamType::Bool))
            return QVariant(*v);
        break;
    case RouteParamKind::Int:
        if (auto v = deserializeParam<qlonglong>(text, ParamType::Int))
            return QVariant(*v);
        break;
    case RouteParamKind::Double:
        if (auto v = deserializeParam<double>(text, ParamType::Double))
            return QVariant(*v);
        break;
    case RouteParamKind::Enum:
    case RouteParamKind::DataStruct:
        break; // these kinds need a registered type
    }
    return std::nullopt;
}

} // namespace routecodec
