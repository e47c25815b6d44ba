/*
 * Pins the CSS text of CVColor in both directions: writing picks the shortest hex form that loses
 * nothing, and reading takes hex, rgb, hsl and named colours or throws std::invalid_argument. The
 * numbers carry alpha in front (0xAARRGGBB), while the CSS text carries it at the end.
 */
#include "corvane/values/color.h"

#include <gtest/gtest.h>

namespace {

TEST(CssColorText, WritesShortestForm)
{
    // Digits are halved only if every channel is a doubled digit, alpha included: 0x88aabbcc
    // becomes #abc8, but 0x80aabbcc needs all eight. Alpha is left out when it is ff.
    const struct
    {
        quint32 argb;
        const char *text;
    } cases[] = {
        {0xff1a2b3c, "#1a2b3c"}, {0xffaabbcc, "#abc"},   {0xff000000, "#000"},      {0xffffffff, "#fff"},
        {0x80aabbcc, "#aabbcc80"}, {0x88aabbcc, "#abc8"}, {0x00000000, "#0000"},    {0xfe112233, "#112233fe"},
        {0xffaabbcd, "#aabbcd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CVColor(c.argb).cssText(), QString::fromLatin1(c.text)) << c.text;
}

TEST(CssColorText, ReadsEveryAcceptedForm)
{
    // Fractions round to the nearest step: alpha 0.5 is 127.5, so 0x80, and 0.25 is 63.75, so
    // 0x40.
    const struct
    {
        const char *text;
        quint32 argb;
    } cases[] = {
        {"#ABC", 0xffaabbcc},
        {"#aabbcc", 0xffaabbcc},
        {"  #aabbcc  ", 0xffaabbcc},
        {"#abc8", 0x88aabbcc},
        {"#aabbcc80", 0x80aabbcc},
        {"#0000", 0x00000000},
        {"rgb(255, 0, 0)", 0xffff0000},
        {"rgba(0, 0, 255, 0.5)", 0x800000ff},
        {"rgb(100%, 0%, 0%)", 0xffff0000},
        {"rgb(0 128 0 / 50%)", 0x80008000},
        {"hsl(0, 100%, 50%)", 0xffff0000},
        {"hsl(120, 100%, 25%)", 0xff008000},
        {"hsla(240, 100%, 50%, 0.25)", 0x400000ff},
        {"rebeccapurple", 0xff663399},
        {"White", 0xffffffff},
        {"transparent", 0x00000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CVColor::fromCssText(QString::fromLatin1(c.text)).argb(), c.argb) << c.text;
}

TEST(CssColorText, RejectsMalformedText)
{
    for (const char *bad : {"#abcde", "#ggg", "", "abc", "rgb(1,2)", "rgb(a,b,c)", "hsl(1,2%)", "#", "notacolor"})
        EXPECT_THROW(CVColor::fromCssText(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

TEST(CssColorText, RoundTripsEveryShape)
{
    // 0x00ffffff is fully transparent yet must keep its white, so it may not collapse into plain
    // transparent.
    for (quint32 argb : {0xff1a2b3cu, 0x00ffffffu, 0x12345678u, 0xffffffffu, 0x11223344u})
        EXPECT_EQ(CVColor::fromCssText(CVColor(argb).cssText()).argb(), argb);
}

} // namespace
