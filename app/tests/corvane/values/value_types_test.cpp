/*
 * Pins the text forms, equality and hashing of coordinates, places and uploaded files. Each type
 * has its own idea of equality: coordinates compare as numbers, places by their texts too, and
 * uploaded files by identity instead of contents.
 */
#include "corvane/values/lat_lng.h"
#include "corvane/values/place.h"
#include "corvane/values/uploaded_file.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LatLng, TextAndEquality)
{
    EXPECT_EQ(LatLng(1, 2).serialize(), QStringLiteral("1.0,2.0"));
    EXPECT_EQ(LatLng(52.5, 13.4).serialize(), QStringLiteral("52.5,13.4"));
    EXPECT_EQ(LatLng(0, 0).serialize(), QStringLiteral("0.0,0.0"));
    EXPECT_EQ(LatLng(1, 2).toString(), QStringLiteral("LatLng(lat: 1.0, lng: 2.0)"));
    EXPECT_EQ(LatLng(0.0, 1), LatLng(-0.0, 1));
    EXPECT_EQ(qHash(LatLng(0.0, 1)), qHash(LatLng(-0.0, 1)));
    // NaN follows the floating-point rule, so a coordinate holding one does not equal another
    // built the same way.
    EXPECT_NE(LatLng(std::nan(""), 1), LatLng(std::nan(""), 1));
}

TEST(CVPlace, HashIgnoresTextsButEqualityDoesNot)
{
    CVPlace a{LatLng(1, 2), QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("Oslo"), {}, {}, {}};
    CVPlace b = a;
    b.city = QStringLiteral("Bergen");
    EXPECT_NE(a, b);
    // Places that differ only in city share a hash. That is allowed: a hash table still tells them
    // apart by equality.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.toString(), QStringLiteral("CVPlace(\n        latLng: LatLng(lat: 1.0, lng: 2.0),\n        name: n,\n"
                                           "        address: a,\n        city: Oslo,\n        state: ,\n        country: ,\n"
                                           "        zipCode: ,\n      )"));
}

TEST(CVUploadedFile, ReadsItsJsonForm)
{
    const CVUploadedFile empty = CVUploadedFile::deserialize(QStringLiteral("{}"));
    EXPECT_EQ(empty.name(), QString());
    EXPECT_TRUE(empty.bytes().isEmpty());
    EXPECT_FALSE(empty.height() || empty.width() || empty.blurHash());

    // The number's form matters, not just its value: 100 is refused and 100.0 accepted, so
    // whatever writes this JSON must keep the ".0".
    EXPECT_THROW(CVUploadedFile::deserialize(QStringLiteral("{\"height\":100}")), std::invalid_argument);
    EXPECT_EQ(CVUploadedFile::deserialize(QStringLiteral("{\"height\":100.0}")).height(), 100.0);
    // Bytes keep their low eight bits: 256 becomes 0, 257 becomes 1 and -1 becomes 0xff. The
    // length is given because the data starts with a zero byte, where a plain C string would end.
    EXPECT_EQ(CVUploadedFile::deserialize(QStringLiteral("{\"bytes\":[256,257,-1]}")).bytes(), QByteArray("\x00\x01\xff", 3));
    for (const char *bad : {"[]", "{\"bytes\":[1.5]}", "{\"name\":3}", "{\"blurHash\":true}", "{\"bytes\":\"ab\"}", "nope"})
        EXPECT_THROW(CVUploadedFile::deserialize(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

TEST(CVUploadedFile, RoundTripKeepsContentsButNotIdentity)
{
    const CVUploadedFile file(std::nullopt, QByteArray("abc"), 10.5, std::nullopt, QStringLiteral("hash"));
    // Absent fields are written as null, not left out, and the bytes as decimal numbers, "abc"
    // being 97, 98, 99.
    EXPECT_EQ(file.serialize(), QStringLiteral("{\"name\":null,\"bytes\":[97,98,99],\"height\":10.5,\"width\":null,\"blurHash\":\"hash\"}"));
    const CVUploadedFile back = CVUploadedFile::deserialize(file.serialize());
    EXPECT_EQ(back.name(), QString());
    EXPECT_EQ(back.bytes(), file.bytes());
    EXPECT_EQ(back.height(), file.height());
    EXPECT_EQ(back.width(), file.width());
    EXPECT_EQ(back.blurHash(), file.blurHash());
    // Reading the same text twice gives two different files, while a copy stays equal to its
    // source and hashes alike.
    EXPECT_FALSE(back == CVUploadedFile::deserialize(file.serialize()));
    const CVUploadedFile copy = file;
    EXPECT_TRUE(copy == file);
    EXPECT_EQ(qHash(copy), qHash(file));
    EXPECT_EQ(file.toString(), QStringLiteral("CVUploadedFile(name: null, bytes: 3, height: 10.5, width: null, blurHash: hash,)"));
}

} // namespace
