#include "corvane/nav/serialization.h"

#include "backend/schema/structs/contact_address_struct.h"
#include "../../log_capture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTimeZone>

#include <cmath>

namespace {

const QString kSerError = QStringLiteral("Error serializing parameter: ");
const QString kDeError = QStringLiteral("Error deserializing parameter: ");

bool loggedWith(const LogCapture &log, const QString &prefix)
{
    for (const QString &line : log.lines())
        if (line.startsWith(prefix))
            return true;
    return false;
}

TEST(ParamType, KindsKeepTheirOrderAndNames)
{
    EXPECT_EQ(int(ParamType::Int), 0);
    EXPECT_EQ(int(ParamType::DataStruct), 11);
    EXPECT_EQ(int(ParamType::SupabaseRow), 13);
    EXPECT_EQ(paramTypeDebugName(ParamType::DataStruct), QStringLiteral("ParamType.DataStruct"));
    EXPECT_EQ(paramTypeDebugName(ParamType::Int), QStringLiteral("ParamType.int"));
}

TEST(SerializeParam, ScalarKinds)
{
    EXPECT_EQ(serializeParam(qint64(-42), ParamType::Int), QStringLiteral("-42"));
    EXPECT_EQ(serializeParam(1.0, ParamType::Double), QStringLiteral("1.0"));
    EXPECT_EQ(serializeParam(1e-7, ParamType::Double), QStringLiteral("1e-7"));
    EXPECT_EQ(serializeParam(5, ParamType::Double), QStringLiteral("5")); // the plain text of an int
    EXPECT_EQ(serializeParam(2.5, ParamType::Int), QStringLiteral("2.5"));
    EXPECT_EQ(serializeParam(QStringLiteral("a\"b"), ParamType::String), QStringLiteral("a\"b"));
    EXPECT_EQ(serializeParam(true, ParamType::Bool), QStringLiteral("true"));
    EXPECT_EQ(serializeParam(false, ParamType::Bool), QStringLiteral("false"));
    EXPECT_EQ(serializeParam(Chains::ArbitrumEth, ParamType::Enum), QStringLiteral("ArbitrumEth"));
    EXPECT_EQ(serializeParam(Fiats::TRYY, ParamType::Enum), QStringLiteral("TRYY"));
    EXPECT_EQ(serializeParam(CVColor(0xff1a2b3c), ParamType::Color), QStringLiteral("#1a2b3c"));
    EXPECT_EQ(serializeParam(LatLng(1, 2), ParamType::LatLng), QStringLiteral("1.0,2.0"));
    EXPECT_EQ(serializeParam(std::optional<QString>(), ParamType::String), std::nullopt);
}

TEST(SerializeParam, DatesAsMillisecondsIncludingBeforeTheEpoch)
{
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(-86400123, Qt::LocalTime);
    EXPECT_EQ(serializeParam(before, ParamType::DateTime), QStringLiteral("-86400123"));
    const auto back = deserializeParam<QDateTime>(QStringLiteral("-86400123"), ParamType::DateTime);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, before);
    EXPECT_EQ(back->timeSpec(), Qt::LocalTime);

    const DateTimeRange range{QDateTime::fromMSecsSinceEpoch(1000), QDateTime::fromMSecsSinceEpoch(2000)};
    EXPECT_EQ(serializeParam(range, ParamType::DateTimeRange), QStringLiteral("1000|2000"));
    EXPECT_EQ(deserializeParam<DateTimeRange>(QStringLiteral("1000|2000"), ParamType::DateTimeRange), range);
    EXPECT_EQ(deserializeParam<DateTimeRange>(QStringLiteral("1000"), ParamType::DateTimeRange), std::nullopt);
}

TEST(SerializeParam, ListsAreJsonArraysOfTexts)
{
    EXPECT_EQ(serializeParam(QList<double>{1.5, 2.0}, ParamType::Double, true), QStringLiteral("[\"1.5\",\"2.0\"]"));
    EXPECT_EQ(serializeParam(QList<Chains>{Chains::Bitcoin, Chains::Ethereum}, ParamType::Enum, true),
              QStringLiteral("[\"Bitcoin\",\"Ethereum\"]"));
    EXPECT_EQ(serializeParam(QList<QString>{}, ParamType::String, true), QStringLiteral("[]"));
    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Dash).setAddress(QStringLiteral("X"));
    EXPECT_EQ(serializeParam(QList<ContactAddressStructPtr>{address}, ParamType::DataStruct, true),
              QStringLiteral("[\"{\\\"chain\\\":\\\"Dash\\\",\\\"address\\\":\\\"X\\\"}\"]"));
}

TEST(SerializeParam, WrongTypesAreLoggedOrSilentAsTheKindSays)
{
    {
        LogCapture log;
        EXPECT_EQ(serializeParam(QStringLiteral("x"), ParamType::LatLng), std::nullopt);
        EXPECT_TRUE(loggedWith(log, kSerError));
    }
    {
        LogCapture log;
        EXPECT_EQ(serializeParam(QStringLiteral("x"), ParamType::DataStruct), std::nullopt);
        EXPECT_EQ(serializeParam(QStringLiteral("x"), ParamType::Enum), std::nullopt);
        EXPECT_TRUE(log.lines().isEmpty());
    }
    {
        LogCapture log;
        EXPECT_EQ(serializeParam(QJsonValue(std::nan("")), ParamType::JSON), std::nullopt);
        EXPECT_TRUE(loggedWith(log, kSerError));
    }
}

TEST(DeserializeParam, ScalarKinds)
{
    EXPECT_EQ(deserializeParam<qint64>(QStringLiteral("100000000"), ParamType::Int), 100000000);
    EXPECT_EQ(deserializeParam<qint64>(QStringLiteral("1e8"), ParamType::Int), std::nullopt);
    EXPECT_EQ(deserializeParam<double>(QStringLiteral("1e-7"), ParamType::Double), 1e-7);
    EXPECT_EQ(deserializeParam<double>(QStringLiteral("abc"), ParamType::Double), std::nullopt);
    EXPECT_TRUE(std::isnan(*deserializeParam<double>(QStringLiteral("NaN"), ParamType::Double)));
    EXPECT_EQ(deserializeParam<QString>(QStringLiteral(""), ParamType::String), QString());
    EXPECT_EQ(deserializeParam<bool>(QStringLiteral("true"), ParamType::Bool), true);
    for (const char *notTrue : {"True", "TRUE", "1", "false", ""})
        EXPECT_EQ(deserializeParam<bool>(QString::fromLatin1(notTrue), ParamType::Bool), false) << notTrue;
    EXPECT_EQ(deserializeParam<bool>(std::nullopt, ParamType::Bool), std::nullopt);
}

TEST(DeserializeParam, EnumsByExactName)
{
    EXPECT_EQ(deserializeParam<Chains>(QStringLiteral("Bitcoin"), ParamType::Enum), Chains::Bitcoin);
    EXPECT_EQ(deserializeParam<Chains>(QStringLiteral("bitcoin"), ParamType::Enum), std::nullopt);
    EXPECT_EQ(deserializeParam<Fiats>(QStringLiteral("TRY"), ParamType::Enum), std::nullopt);
    EXPECT_EQ(deserializeParam<Fiats>(QStringLiteral("TRYY"), ParamType::Enum), Fiats::TRYY);
    EXPECT_EQ(deserializeParam<SupabaseTypes>(QStringLiteral("float"), ParamType::Enum), SupabaseTypes::float_);
    EXPECT_EQ(deserializeParam<OrderStatus>(QStringLiteral("cancelled"), ParamType::Enum), OrderStatus::cancelled);
    EXPECT_EQ(deserializeEnum<NormalizeAction>(QStringLiteral("toToken")), NormalizeAction::toToken);
    EXPECT_EQ(deserializeEnum<int>(QStringLiteral("toToken")), std::nullopt);
    EXPECT_EQ(CVEnumListExtensions::deserialize(QList<Chains>{Chains::Dash, Chains::USK}, QStringLiteral("USK")), Chains::USK);
    EXPECT_EQ(CVEnumListExtensions::deserialize(QList<Chains>{Chains::Dash}, QStringLiteral("USK")), std::nullopt);
    EXPECT_EQ(enumDebugName(Chains::Bitcoin), QStringLiteral("Chains.Bitcoin"));
}

TEST(DeserializeParam, LatLngAndLogging)
{
    EXPECT_EQ(deserializeParam<LatLng>(QStringLiteral(" 1.5 , 2.5 "), ParamType::LatLng), LatLng(1.5, 2.5));
    LogCapture log;
    EXPECT_EQ(deserializeParam<LatLng>(QStringLiteral("1,2,3"), ParamType::LatLng), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(deserializeParam<LatLng>(QStringLiteral("a,b"), ParamType::LatLng), std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
}

TEST(DeserializeParam, ColoursAreTrimmedAndMalformedOnesLogged)
{
    const CVColor abc(0xffaabbcc);
    for (const char *text : {"#ABC", "#aabbcc", " #aabbcc "})
        EXPECT_EQ(deserializeParam<CVColor>(QString::fromLatin1(text), ParamType::Color), abc) << text;
    EXPECT_EQ(serializeParam(abc, ParamType::Color), QStringLiteral("#abc"));
    LogCapture log;
    EXPECT_EQ(deserializeParam<CVColor>(QStringLiteral("#abcde"), ParamType::Color), std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
}

TEST(DeserializeParam, DatesOutOfRangeAreFailures)
{
    EXPECT_TRUE(deserializeParam<QDateTime>(QStringLiteral("8640000000000000"), ParamType::DateTime).has_value());
    LogCapture log;
    EXPECT_EQ(deserializeParam<QDateTime>(QStringLiteral("8640000000000001"), ParamType::DateTime), std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
    const auto before = log.lines().size();
    EXPECT_EQ(deserializeParam<QDateTime>(QStringLiteral("yesterday"), ParamType::DateTime), std::nullopt);
    EXPECT_EQ(log.lines().size(), before); // not a number: no line
}

TEST(DeserializeParam, PlacesRoundTripAndFailWhole)
{
    const CVPlace place{LatLng(52.5, 13.4), QStringLiteral("Gate"), QStringLiteral("Pariser Platz"), QStringLiteral("Berlin"),
                        QStringLiteral("BE"), QStringLiteral("DE"), QStringLiteral("10117")};
    const auto text = serializeParam(place, ParamType::CVPlace);
    EXPECT_EQ(text, QStringLiteral("{\"latLng\":\"52.5,13.4\",\"name\":\"Gate\",\"address\":\"Pariser Platz\","
                                   "\"city\":\"Berlin\",\"state\":\"BE\",\"country\":\"DE\",\"zipCode\":\"10117\"}"));
    EXPECT_EQ(deserializeParam<CVPlace>(text, ParamType::CVPlace), place);

    const auto sparse = deserializeParam<CVPlace>(QStringLiteral("{\"name\":\"x\"}"), ParamType::CVPlace);
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->latLng, LatLng(0, 0));
    EXPECT_EQ(sparse->name, QStringLiteral("x"));
    EXPECT_EQ(sparse->city, QString());

    LogCapture log;
    EXPECT_EQ(deserializeParam<CVPlace>(QStringLiteral("{\"latLng\":\"1,2,3\",\"name\":\"x\"}"), ParamType::CVPlace),
              std::nullopt);
    EXPECT_EQ(deserializeParam<CVPlace>(QStringLiteral("[1]"), ParamType::CVPlace), std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
}

TEST(DeserializeParam, UploadedFilesAndJson)
{
    const CVUploadedFile file(QStringLiteral("a.png"), QByteArray("\x00\xff\x10", 3), 100.0, 50.5, QStringLiteral("LKO2"));
    const auto text = serializeParam(file, ParamType::CVUploadedFile);
    EXPECT_EQ(text, QStringLiteral("{\"name\":\"a.png\",\"bytes\":[0,255,16],\"height\":100.0,\"width\":50.5,"
                                   "\"blurHash\":\"LKO2\"}"));
    const auto back = deserializeParam<CVUploadedFile>(text, ParamType::CVUploadedFile);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes(), file.bytes());

    const auto json = deserializeParam<QJsonValue>(QStringLiteral(" [1, \"a\", null, {\"k\": true}] "), ParamType::JSON);
    ASSERT_TRUE(json);
    EXPECT_EQ(serializeParam(*json, ParamType::JSON), QStringLiteral("[1,\"a\",null,{\"k\":true}]"));
    EXPECT_EQ(deserializeParam<QJsonValue>(QStringLiteral("42"), ParamType::JSON), QJsonValue(42));
    EXPECT_EQ(serializeParam(QJsonValue(QStringLiteral("line\nbreak \"q\" \\ é")), ParamType::JSON),
              QStringLiteral("\"line\\nbreak \\\"q\\\" \\\\ é\""));
    LogCapture log;
    EXPECT_EQ(deserializeParam<QJsonValue>(QStringLiteral("{nope"), ParamType::JSON), std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
}

TEST(DeserializeParam, RecordsThroughTheirBuilder)
{
    const auto reader = &ContactAddressStruct::fromSerializableMap;
    const auto address =
        deserializeParam<ContactAddressStructPtr>(QStringLiteral("{\"chain\":\"Rune\",\"address\":\"thor1\"}"),
                                                  ParamType::DataStruct, reader);
    ASSERT_TRUE(address && *address);
    EXPECT_EQ((*address)->chain(), Chains::Rune);

    const auto empty = deserializeParam<ContactAddressStructPtr>(QStringLiteral("null"), ParamType::DataStruct, reader);
    ASSERT_TRUE(empty);
    EXPECT_EQ(**empty, ContactAddressStruct());

    EXPECT_EQ(deserializeParam<ContactAddressStructPtr>(QStringLiteral("{}"), ParamType::DataStruct), std::nullopt);
    LogCapture log;
    EXPECT_EQ(deserializeParam<ContactAddressStructPtr>(QStringLiteral("[1]"), ParamType::DataStruct, reader),
              std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
}

TEST(DeserializeParam, SupabaseRowsOnlyForTheRowClasses)
{
    const QString text = QStringLiteral("{\"id\":7,\"internal_id\":\"Bitcoin\"}");
    const auto row = deserializeParam<AppTokenRow>(text, ParamType::SupabaseRow);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->data().value(QStringLiteral("internal_id")).toString(), QStringLiteral("Bitcoin"));
    EXPECT_EQ(serializeParam(*row, ParamType::SupabaseRow), QStringLiteral("{\"id\":7,\"internal_id\":\"Bitcoin\"}"));
    EXPECT_TRUE(deserializeParam<WalletConfigsRow>(text, ParamType::SupabaseRow).has_value());

    LogCapture log;
    EXPECT_EQ(deserializeParam<SupabaseDataRow>(text, ParamType::SupabaseRow), std::nullopt);
    EXPECT_EQ(deserializeParam<QString>(text, ParamType::SupabaseRow), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(DeserializeParamList, EmptyNonArrayAndMixedElements)
{
    EXPECT_EQ(deserializeParamList<qint64>(QStringLiteral("[]"), ParamType::Int), std::nullopt);
    EXPECT_EQ(deserializeParamList<qint64>(QStringLiteral("{}"), ParamType::Int), std::nullopt);
    EXPECT_EQ(deserializeParamList<qint64>(QStringLiteral("[1,2]"), ParamType::Int), QList<qint64>{});
    EXPECT_EQ(deserializeParamList<qint64>(QStringLiteral("[\"1\",\"2\"]"), ParamType::Int), (QList<qint64>{1, 2}));
    EXPECT_EQ(deserializeParamList<Chains>(QStringLiteral("[\"Bitcoin\",\"Nope\",3,\"Maya\"]"), ParamType::Enum),
              (QList<Chains>{Chains::Bitcoin, Chains::Maya}));
    LogCapture log;
    EXPECT_EQ(deserializeParamList<double>(QStringLiteral("[\"1.5\""), ParamType::Double), std::nullopt);
    EXPECT_TRUE(loggedWith(log, kDeError));
}

} // namespace
