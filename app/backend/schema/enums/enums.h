#pragma once
// The application's enums. Each value is stored by its name ("Bitcoin", "TRYY", "toUnit");
// names and order are fixed because stored records and route parameters carry them.

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

// The sixteen assets of the application.
enum class Chains {
    Ethereum, Solana, Bitcoin, Binance, Cacao, Rune, Litecoin, Kuji,
    Arbitrum, Dash, USDC, ArbitrumEth, USDT, Cardano, USK, Maya,
};

// The twenty fiat currencies; the Turkish lira is named "TRYY".
enum class Fiats {
    USD, EUR, JPY, GBP, AUD, CAD, CHF, CNY, SEK, NZD,
    MXN, SGD, HKD, NOK, KRW, TRYY, RUB, INR, BRL, ZAR,
};

enum class SwapProviders { Maya, Thor, Uniswap };

// Direction of an amount conversion: token units to base units, or back.
enum class NormalizeAction { toUnit, toToken };

enum class TransactionCategories { sent, received };

// Column kinds of the backend schema.
enum class SupabaseTypes { string, integer, float_ };

// States of a point-of-sale order in the backend schema.
enum class OrderStatus { created, pending, confirmed, cancelled };

// Names of each enum's values, in declaration order. Specialised for every application enum.
template <class E>
struct EnumTraits;

#define PELKO_ENUM_TRAITS(E, ...)                                                  \
    template <>                                                                    \
    struct EnumTraits<E>                                                           \
    {                                                                              \
        static constexpr std::string_view typeName = #E;                           \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    };

PELKO_ENUM_TRAITS(Chains, "Ethereum", "Solana", "Bitcoin", "Binance", "Cacao", "Rune", "Litecoin", "Kuji",
                  "Arbitrum", "Dash", "USDC", "ArbitrumEth", "USDT", "Cardano", "USK", "Maya")
PELKO_ENUM_TRAITS(Fiats, "USD", "EUR", "JPY", "GBP", "AUD", "CAD", "CHF", "CNY", "SEK", "NZD", "MXN", "SGD",
                  "HKD", "NOK", "KRW", "TRYY", "RUB", "INR", "BRL", "ZAR")
PELKO_ENUM_TRAITS(SwapProviders, "Maya", "Thor", "Uniswap")
PELKO_ENUM_TRAITS(NormalizeAction, "toUnit", "toToken")
PELKO_ENUM_TRAITS(TransactionCategories, "sent", "received")
PELKO_ENUM_TRAITS(SupabaseTypes, "string", "integer", "float")
PELKO_ENUM_TRAITS(OrderStatus, "created", "pending", "confirmed", "cancelled")
#undef PELKO_ENUM_TRAITS

template <class E>
concept AppEnum = std::is_enum_v<E> && requires { EnumTraits<E>::names; };

// Every value of an application enum, in declaration order.
template <AppEnum E>
constexpr auto enumValues()
{
    std::array<E, EnumTraits<E>::names.size()> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

// The stored text of a value: its name.
template <AppEnum E>
QString enumName(E value)
{
    const auto name = EnumTraits<E>::names.at(static_cast<size_t>(value));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Diagnostic text of a value: "Chains.Bitcoin".
template <AppEnum E>
QString enumDebugName(E value)
{
    const auto type = EnumTraits<E>::typeName;
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + u'.' + enumName(value);
}

namespace CVEnumListExtensions {
// The first value of the list whose name equals the text exactly (case-sensitive, untrimmed).
template <AppEnum E>
std::optional<E> deserialize(const QList<E> &values, const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    for (E v : values)
        if (enumName(v) == *text)
            return v;
    return std::nullopt;
}
} // namespace CVEnumListExtensions

// The value of E whose name equals the text; no value for absent text, an unknown name, or a
// type that is not an application enum.
template <class E>
std::optional<E> deserializeEnum(const std::optional<QString> &text)
{
    if constexpr (AppEnum<E>) {
        if (!text)
            return std::nullopt;
        const auto values = enumValues<E>();
        for (E v : values)
            if (enumName(v) == *text)
                return v;
        return std::nullopt;
    } else {
        return std::nullopt;
    }
}
