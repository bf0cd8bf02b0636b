/*
 * Checks colour conversion in four directions: to and from QColor, from system colour to fixed
 * table entry, to and from text, and into the widget palette. Tables and loops push each value
 * through a conversion and back. What comes back is compared with the input where nothing is lost,
 * or with ColorToRGB where a system colour has been flattened to a plain one.
 */
#include "platform/ui/canvas/Color.h"
#include "platform/ui/canvas/QtBridge.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct ColorCase {
    TColor color;
    QColor expected;
    bool roundTrips; // back from QColor to the same TColor
};

// Plain colours are $00BBGGRR; system colours resolve through the fixed table.
TEST(Color, ConvertsToQColorAndBack) {
    // The low byte is red, so 0x00A56D53 must give red 0x53, green 0x6D and blue 0xA5.
    const ColorCase cases[] = {
        {clBlack, QColor(0, 0, 0), true},
        {clRed, QColor(255, 0, 0), true},
        {clBlue, QColor(0, 0, 255), true},
        {static_cast<TColor>(0x00A56D53), QColor(0x53, 0x6D, 0xA5), true},
        {RGB(1, 2, 3), QColor(1, 2, 3), true},
        {clBtnFace, QColor(240, 240, 240), false},
        {clWindow, QColor(255, 255, 255), false},
        {clHighlight, QColor(0, 120, 215), false},
        {clInfoBk, QColor(255, 255, 225), false},
        {clNone, QColor(Qt::transparent), true},
        {clDefault, QColor(), true},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(ColorToString(c.color));
        const QColor q = ToQColor(c.color);
        EXPECT_EQ(q.isValid(), c.expected.isValid());
        // clDefault maps to an invalid QColor, which has no meaningful components to compare.
        if (c.expected.isValid()) {
            EXPECT_EQ(q.rgba(), c.expected.rgba());
        }
        if (c.roundTrips) {
            EXPECT_EQ(FromQColor(q), c.color);
        } else {
            // A QColor holds components but no system index, so clBtnFace comes back as the plain
            // colour 240, 240, 240.
            EXPECT_EQ(FromQColor(q), ColorToRGB(c.color));
        }
    }
}

TEST(Color, EverySystemColourResolvesToItsTableEntry) {
    for (int index = 0; index < kSysColorCount; ++index) {
        const TColor system = SysColor(static_cast<TSysColorIndex>(index));
        EXPECT_TRUE(IsSystemColor(system));
        EXPECT_EQ(ColorToRGB(system), GetSysColor(index)) << index;
        const QColor q = ToQColor(system);
        EXPECT_EQ(RGB(q.red(), q.green(), q.blue()), GetSysColor(index)) << index;
    }
    // clNone and clDefault are special values outside the table, so neither may be taken for an
    // index into it.
    EXPECT_FALSE(IsSystemColor(clNone));
    EXPECT_FALSE(IsSystemColor(clDefault));
    EXPECT_EQ(ColorToRGB(clNone), clNone);
}

TEST(Color, NamesAndTextReadBack) {
    for (TColor c : {clRed, clBtnFace, clNone, clDefault, RGB(0x12, 0x34, 0x56), clHighlightText})
        EXPECT_EQ(StringToColor(ColorToString(c)), c) << ColorToString(c);
    EXPECT_EQ(ColorToString(RGB(0x12, 0x34, 0x56)), "$00563412");
    EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
    // Decimal 255 is $000000FF, with only the red byte set.
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_EQ(StringToColor("$"), std::nullopt);
    EXPECT_EQ(StringToColor("clNoSuchColour"), std::nullopt);
}

TEST(Color, WidgetPaletteUsesTheSystemColours) {
    const QPalette palette = SystemPalette();
    EXPECT_EQ(FromQColor(palette.color(QPalette::Base)), ColorToRGB(clWindow));
    EXPECT_EQ(FromQColor(palette.color(QPalette::Button)), ColorToRGB(clBtnFace));
    EXPECT_EQ(FromQColor(palette.color(QPalette::Highlight)), ColorToRGB(clHighlight));
    EXPECT_EQ(FromQColor(palette.color(QPalette::ToolTipBase)), ColorToRGB(clInfoBk));
    EXPECT_EQ(FromQColor(palette.color(QPalette::Disabled, QPalette::Text)), ColorToRGB(clGrayText));
}

} // namespace
} // namespace ui
