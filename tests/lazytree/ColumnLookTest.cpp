// What a column shows: every writer tells the header, and the cells' look tells the tree too.
#include "FakeTreeHost.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace lazytree {
namespace {

// Counts the two notifications a column setter can cause: the header's OnChange, and a full
// invalidation of the tree through the host. The members are declared in the order they depend on
// each other: the tree takes the host and the header takes the tree.
class ColumnLookTest : public ::testing::Test {
protected:
    ColumnLookTest() {
        header.Columns().Add();
        header.Columns().Add();
        header.OnChange = [this](bool) { ++headerChanges; };
    }
    TLazyTreeColumn& column() { return header.Columns()[0]; }

    test::TFakeTreeHost host;
    TLazyTreeModel tree{&host};
    TVTHeader header{tree};
    int headerChanges = 0;
};

// Runs each setter twice with the same value. The first call must tell the header once, and the
// tree once if its cells show the value; the second must not tell the header again.
TEST_F(ColumnLookTest, EachWriterRepaintsWhatShowsTheValue) {
    struct Case {
        const char* name;
        std::function<void(TLazyTreeColumn&)> write;
        bool cells; // the tree's cells show it too
    };
    const Case cases[] = {
        {"Text", [](TLazyTreeColumn& c) { c.SetText(u"Name"); }, false},
        {"ImageIndex", [](TLazyTreeColumn& c) { c.SetImageIndex(3); }, false},
        {"Layout", [](TLazyTreeColumn& c) { c.SetLayout(blGlyphTop); }, false},
        {"Spacing", [](TLazyTreeColumn& c) { c.SetSpacing(9); }, false},
        {"Style", [](TLazyTreeColumn& c) { c.SetStyle(1); }, false},
        {"CheckBox", [](TLazyTreeColumn& c) { c.SetCheckBox(true); }, false},
        {"CheckType", [](TLazyTreeColumn& c) { c.SetCheckType(ctRadioButton); }, false},
        {"CheckState", [](TLazyTreeColumn& c) { c.SetCheckState(csCheckedNormal); }, false},
        {"CaptionAlignment", [](TLazyTreeColumn& c) { c.SetCaptionAlignment(taCenter); }, false},
        {"Alignment", [](TLazyTreeColumn& c) { c.SetAlignment(taRightJustify); }, true},
        {"Color", [](TLazyTreeColumn& c) { c.SetColor(ui::clRed); }, true},
        {"BiDiMode", [](TLazyTreeColumn& c) { c.SetBiDiMode(bdRightToLeft); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one column and its counters, so the counts start again for each. The
        // settings pile up from case to case, so a new row has to write a value that differs from
        // what the rows before it left.
        headerChanges = 0;
        host.fullInvalidations = 0;
        c.write(column());
        EXPECT_EQ(headerChanges, 1);
        EXPECT_EQ(host.fullInvalidations, c.cells ? 1 : 0);
        c.write(column());
        EXPECT_EQ(headerChanges, 1) << "an equal value changes nothing";
    }
}

TEST_F(ColumnLookTest, WritersKeepTheirRules) {
    // A negative margin is not kept; the column reads 4 afterwards.
    column().SetMargin(-3);
    EXPECT_EQ(column().Look().Margin, 4);
    // A colour of its own detaches the column from the parent's colour by removing coParentColor;
    // the same goes for the direction and coParentBidiMode.
    column().SetColor(ui::clRed);
    EXPECT_FALSE(column().Options().Contains(coParentColor));
    column().SetBiDiMode(bdRightToLeft);
    EXPECT_FALSE(column().Options().Contains(coParentBidiMode));
    column().SetAlignment(taRightJustify);
    EXPECT_EQ(column().CaptionAlignment(), taRightJustify) << "the cells' alignment until it has its own";
    column().SetCaptionAlignment(taLeftJustify);
    EXPECT_TRUE(column().Options().Contains(coUseCaptionAlignment));
    EXPECT_EQ(column().CaptionAlignment(), taLeftJustify);
}

TEST_F(ColumnLookTest, AssignCopiesEverySettingAndEqualityComparesThem) {
    TVTHeader other{tree};
    other.Columns().Add();
    // Taken from the second place of another header, so its position is 1 while the target's is 0,
    // and the check on the position can fail.
    TLazyTreeColumn& source = other.Columns().Add();
    source.SetText(u"Size");
    source.SetHint(u"bytes");
    source.SetWidth(80);
    source.SetMinWidth(20);
    source.SetAlignment(taRightJustify);
    source.SetColor(ui::RGB(1, 2, 3));
    source.SetTag(5);
    source.SetLayout(blGlyphRight);
    source.SetOptions(source.Options() + TVTColumnOptions{coWrapCaption});
    EXPECT_FALSE(column() == source);
    column().Assign(source);
    EXPECT_EQ(column().Look().Text, u"Size");
    EXPECT_EQ(column().Width(), 80);
    EXPECT_EQ(column().Options(), source.Options());
    // The source was given no caption alignment, so this follows the copied cell alignment.
    EXPECT_EQ(column().CaptionAlignment(), taRightJustify);
    EXPECT_EQ(column().Position(), 1u) << "the position moves too";
    EXPECT_TRUE(column() == source);
    // A single differing setting is enough to end equality, even the tag, which is not among the
    // painted ones.
    source.SetTag(6);
    EXPECT_FALSE(column() == source);
}

TEST_F(ColumnLookTest, DisplayNameIsTheCaptionWhenItIsEightBit) {
    // Both special letters lie below 256, so the caption serves as the name. The second caption
    // has characters above that, and the name falls back to the word Column and the index.
    column().SetText(u"Gr\u00f6\u00dfe");
    EXPECT_EQ(column().DisplayName(), u"Gr\u00f6\u00dfe");
    column().SetText(u"\u540d\u524d");
    EXPECT_EQ(column().DisplayName(), u"Column 0");
}

TEST_F(ColumnLookTest, DefaultHeightCarriesAHeaderAtTheOldDefault) {
    // The header still has its old default height, so it follows to 24. Once it is set to 30 it
    // differs from the default and later defaults leave it alone.
    header.SetDefaultHeight(24);
    EXPECT_EQ(header.Height(), 24);
    header.SetHeight(30);
    header.SetDefaultHeight(20);
    EXPECT_EQ(header.Height(), 30) << "a height of its own stays";
    // 5 is below the minimum height, so the default is raised to that minimum.
    header.SetDefaultHeight(5);
    EXPECT_EQ(header.DefaultHeight(), header.MinHeight());
}

} // namespace
} // namespace lazytree
