#include "corvane/nav/route_codec.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace routecodec {
namespace {
struct Codec
{
    Encoder encode;
    Decoder decode;
};
QHash<QString, Codec> &codecs()
{
    static QHash<QString, Codec> c;
    return c;
}
} // namespace

void registerType(const QString &typeName, Encoder encode, Decoder decode)
{
    codecs().insert(typeName, Codec{std::move(encode), std::move(decode)});
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double a = std::fabs(value);
    if (a != 0 && (a < 1e-6 || a >= 1e21)) {
        QString t = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // 1e-07 -> 1e-7
        t.replace(QStringLiteral("e-0"), QStringLiteral("e-")).replace(QStringLiteral("e+0"), QStringLiteral("e+"));
        return t;
    }
    QString t = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.')))
        t += QStringLiteral(".0");
    return t;
}

QString encode(const QVariant &value, RouteParamKind kind, const QString &typeName)
{
    if (auto it = codecs().constFind(typeName); !typeName.isEmpty() && it != codecs().constEnd())
        return it->encode(value);
    switch (kind) {
    case RouteParamKind::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case RouteParamKind::Int: return QString::number(value.toLongLong());
    case RouteParamKind::Double: return numberText(value.toDouble());
    case RouteParamKind::DataStruct:
        if (value.canConvert<QVariantMap>() && value.typeId() != QMetaType::QString)
            return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
        return value.toString();
    case RouteParamKind::String:
    case RouteParamKind::Enum:
        return value.toString();
    }
    return value.toString();
}

std::optional<QVariant> decode(const QString &text, RouteParamKind kind, const QString &typeName)
{
    if (auto it = codecs().constFind(typeName); !typeName.isEmpty() && it != codecs().constEnd())
        return it->decode(text);
    switch (kind) {
    case RouteParamKind::String: return QVariant(text);
    case RouteParamKind::Bool: return QVariant(text == QLatin1String("true"));
    case RouteParamKind::Int: {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        return ok ? std::optional(QVariant(v)) : std::nullopt;
    }
    case RouteParamKind::Double: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? std::optional(QVariant(v)) : std::nullopt;
    }
    case RouteParamKind::Enum: return QVariant(text);
    case RouteParamKind::DataStruct: {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            qDebug().noquote() << "Could not decode a route parameter of type" << typeName;
            return std::nullopt;
        }
        return QVariant(doc.object().toVariantMap());
    }
    }
    return std::nullopt;
}

} // namespace routecodec
