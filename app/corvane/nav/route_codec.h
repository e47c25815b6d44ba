#pragma once

#include "corvane/nav/router.h"

#include <functional>
#include <optional>

// Text form of route parameter values.
namespace routecodec {

using Decoder = std::function<std::optional<QVariant>(const QString &)>;
using Encoder = std::function<QString(const QVariant &)>;

// Enum and record types register how their values are written and read.
void registerType(const QString &typeName, Encoder encode, Decoder decode);

QString encode(const QVariant &value, RouteParamKind kind, const QString &typeName = {});
// No value when the text does not decode for the kind.
std::optional<QVariant> decode(const QString &text, RouteParamKind kind, const QString &typeName = {});

// The standard number text: shortest round-trip digits, ".0" after a whole number.
QString numberText(double value);

} // namespace routecodec
