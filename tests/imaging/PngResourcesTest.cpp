// The program's own pictures: the PNG resources the editor and the debugger load by name, and every
// drawn picture read back by our decoder and by Qt's.

#include "imaging/uPngResources.h"
#include "imaging/uProgramArtwork.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Resources.h"
#include "support/QtImageReader.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <set>

namespace imaging {
namespace {

class PngResources : public uitest::UiTest {};

TEST_F(PngResources, GutterGlyphsAreTheOnlyPngResources) {
    std::set<std::string> names;
    // The artwork table mixes resource types, so only entries of type PNG are collected here.
    for (const TArtwork& artwork : ProgramArtwork())
        if (std::string_view(artwork.type) == "PNG") names.insert(artwork.name);
    std::set<std::string> expected{"GUTTER_BREAKPOINT", "GUTTER_DISABLED_BREAKPOINT", "GUTTER_EXEC_LINE",
                                   "GUTTER_CURRENT_LINE"};
    for (int digit = 0; digit <= 9; ++digit)
        expected.insert("GUTTER_BOOKMARK_" + std::to_string(digit));
    // Comparing whole sets fails on an additional PNG resource as well as on a missing one. Four
    // named glyphs and ten bookmark digits make fourteen, so a new PNG resource must be added to
    // this list.
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(ui::FindResource("PNG", "GUTTER_BREAKPOINT")) << "the framework's resources hold them";
    EXPECT_TRUE(ui::FindResource("ARTWORK", "TOOLBAR_RUN_HOT"));
    for (const std::string& name : expected) {
        // The names are plain ASCII, so widening them character by character gives valid UTF-16.
        auto png = LoadPngResource(std::u16string(name.begin(), name.end()));
        ASSERT_NE(png, nullptr) << name;
        EXPECT_EQ(png->Width(), 12) << name;
        EXPECT_EQ(png->Height(), 12) << name;
        EXPECT_EQ(png->TransparencyStyle(), tsPartial) << name;
    }
}

TEST_F(PngResources, MissingOrOtherResourcesGiveNothing) {
    // An unknown or empty name gives null and no exception, so callers must test the pointer
    // before using it.
    EXPECT_EQ(LoadPngResource(u"NOPE"), nullptr);
    EXPECT_EQ(LoadPngResource(u""), nullptr);
    EXPECT_EQ(LoadPngResource(u"TOOLBAR_RUN"), nullptr) << "a window's image is not a PNG resource";
    auto lower = LoadPngResource(u"gutter_exec_line");
    ASSERT_NE(lower, nullptr) << "resource names ignore case";
    // The arrow's middle is opaque, its corners are clear.
    EXPECT_EQ(lower->PixelAlpha(6, 6), 255);
    EXPECT_EQ(lower->PixelAlpha(0, 0), 0);
}

TEST_F(PngResources, EveryPictureReadsTheSameWithQt) {
    int toolBar = 0;
    for (const TArtwork& artwork : ProgramArtwork()) {
        // Type "#1" is the numeric resource type of cursors, whose data is not a PNG stream that
        // LoadFromStream could read.
        if (std::string_view(artwork.type) == "#1") continue; // cursors: below
        const std::string bytes(reinterpret_cast<const char*>(artwork.data), artwork.size);
        rtl::TMemoryStream stream;
        stream.WriteString(bytes);
        // Writing leaves the position at the end, so without going back to 0 the decoder would
        // find nothing to read.
        stream.SetPosition(0);
        TPNGObject png;
        png.LoadFromStream(stream);
        const std::string name = artwork.name;
        // rfind with position 0 tests for a prefix only. Pictures matching none of the prefixes
        // get no width check but are still compared pixel by pixel.
        if (name.rfind("TOOLBAR_", 0) == 0) {
            ++toolBar;
            EXPECT_EQ(png.Width(), 48) << name;
        } else if (name.rfind("OBJECT_", 0) == 0 || name.rfind("MENU_", 0) == 0 ||
                   name.rfind("STATUS_", 0) == 0) {
            EXPECT_EQ(png.Width(), 16) << name;
        }
        const uitest::QtDecodedImage qt = uitest::DecodeWithQt(bytes, "PNG");
        // The loops below run over our decoder's size and index Qt's picture with it, so the test
        // stops here if the widths differ.
        ASSERT_EQ(qt.width, png.Width()) << name;
        for (int y = 0; y < png.Height(); ++y)
            for (int x = 0; x < png.Width(); ++x) {
                const auto& p = qt.At(x, y);
                // Qt's channels arrive as sixteen-bit values; their high bytes are what our
                // eight-bit ones are compared with.
                ASSERT_EQ(p[3] >> 8, png.PixelAlpha(x, y)) << name << " " << x << "," << y;
                if (p[3] == 0) continue; // a clear pixel's colour is nobody's business
                ASSERT_EQ(PngRGB(uint8_t(p[0] >> 8), uint8_t(p[1] >> 8), uint8_t(p[2] >> 8)),
                          png.PixelColor(x, y))
                    << name << " " << x << "," << y;
            }
    }
    EXPECT_EQ(toolBar, 24) << "twelve buttons, normal and hot";
}

TEST_F(PngResources, CursorsLoadWithTheirHotSpots) {
    // Called for its effect alone, since the result is dropped. It has to come before the cursors
    // are looked up.
    ProgramArtwork();
    const struct {
        const char* name;
        ui::TPoint hotSpot;
    } cursors[] = {
        {"DRAGMOVE", {1, 1}}, {"DRAGCOPY", {1, 1}}, {"UX_HANDCUR", {12, 1}}, {"UX_DRAGCUR", {16, 16}}};
    for (const auto& c : cursors) {
        const ui::HCURSOR cursor = ui::LoadCursorResource(c.name);
        // A missing cursor ends the test here, before the pointer is used for the size and the hot
        // spot.
        ASSERT_NE(cursor, nullptr) << c.name;
        EXPECT_EQ(cursor->Width(), 32) << c.name;
        EXPECT_EQ(cursor->HotSpot(), c.hotSpot) << c.name;
    }
}

} // namespace
} // namespace imaging
