/*
 * Checks the header's rules on the model alone, with no window: paddings and font size are pure
 * functions of the width, the caption a pure function of the title, and only the hover flags live
 * in an instance.
 */
#include "corvane/components/header_models.h"

#include <gtest/gtest.h>

TEST(TopBar, WindowWidthSwitchesPaddingAndCaptionSizeAbove767)
{
    struct Case
    {
        qreal width;
        qreal side, bottom, font;
    };
    // The switch lies just above 767 and counts fractions: 767 still gives 16, 24 and 16, while
    // 767.5 already gives 24, 32 and 18.
    for (const Case c : {Case{390, 16, 24, 16}, Case{767, 16, 24, 16}, Case{767.5, 24, 32, 18},
                         Case{768, 24, 32, 18}, Case{1280, 24, 32, 18}}) {
        EXPECT_EQ(TopBarModel::sidePadding(c.width), c.side) << c.width;
        EXPECT_EQ(TopBarModel::bottomPadding(c.width), c.bottom) << c.width;
        EXPECT_EQ(TopBarModel::titleFontSize(c.width), c.font) << c.width;
    }
}

TEST(TopBar, EmptyTitleShowsTheProductNameAnyOtherIsKept)
{
    EXPECT_EQ(TopBarModel::caption(QString()), QStringLiteral("Pelko"));
    EXPECT_EQ(TopBarModel::caption(QStringLiteral(" ")), QStringLiteral(" "));
    EXPECT_EQ(TopBarModel::caption(QStringLiteral("Send")), QStringLiteral("Send"));
}

TEST(TopBar, HoverFlagsAreIndependentPerSide)
{
    TopBarModel bar;
    bar.setLeftHovered(true);
    EXPECT_TRUE(bar.leftHovered());
    EXPECT_FALSE(bar.rightHovered());
    // Moving from the left icon to the right one.
    bar.setLeftHovered(false);
    bar.setRightHovered(true);
    EXPECT_FALSE(bar.leftHovered());
    EXPECT_TRUE(bar.rightHovered());
}
