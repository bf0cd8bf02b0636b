// The header's binary form: the versioned layout it writes, the oldest one it still reads, and
// streams cut short.
#include "FakeTreeHost.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace lazytree {
namespace {

// Writes each value as four bytes in the machine's byte order, without a count in front. The
// caller has to keep to the order in which the loader reads.
void WriteInts(rtl::TStream& stream, std::initializer_list<int32_t> values) {
    for (int32_t value : values)
        stream.WriteBuffer(&value, sizeof value);
}

// Moves the stream's position, so a test must set it back to 0 before it loads from the stream.
int32_t IntAt(rtl::TMemoryStream& stream, int64_t offset) {
    int32_t value = 0;
    stream.SetPosition(offset);
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

// Holds a header filled with settings and an empty one on the same model. Tests carry the first
// over to the second, by stream or by Assign, and compare the two.
class HeaderStreamTest : public ::testing::Test {
protected:
    HeaderStreamTest() {
        for (const char16_t* caption : {u"Name", u"Type", u"Size"})
            source.Columns().Add().SetText(caption);
        // Puts the third column first, so the order becomes 2, 0, 1. Index and position now
        // differ, and code that confuses them fails the checks on ColumnFromPosition.
        source.Columns()[2].SetPosition(0);
        source.SetOptions(source.Options() + TVTHeaderOptions{hoVisible, hoHeightResize, hoShowHint});
        source.SetStyle(hsXPStyle);
        source.SetBackground(ui::RGB(10, 20, 30));
        source.SetMainColumn(1);
        source.SetSortColumn(2);
        source.SetSortDirection(sdDescending);
        source.SetAutoSizeIndex(2);
        source.SetMinHeight(12);
        source.SetMaxHeight(40);
        // The height itself is not set here. The stream test expects 21 for the height as well as
        // for the default height.
        source.SetDefaultHeight(21);
        source.FixedAreaConstraints().SetMaxWidthPercent(60);
        source.Font().SetName("Courier New");
        source.Font().SetHeight(-13);
        source.Font().SetStyle({ui::fsBold, ui::fsItalic});
        source.Font().SetColor(ui::clNavy);
    }

    // The order of these members matters: the model needs the host, and both headers need the
    // model. They are destroyed the other way round, the headers first.
    test::TFakeTreeHost host{300, 200};
    TLazyTreeModel tree{&host};
    TVTHeader source{tree};
    TVTHeader copy{tree};
};

TEST_F(HeaderStreamTest, TheVersionedStreamKeepsEveryField) {
    rtl::TMemoryStream stream;
    source.SaveToStream(stream);
    EXPECT_EQ(IntAt(stream, 0), -1) << "the marker of a versioned stream";
    EXPECT_EQ(IntAt(stream, 4), 6);
    EXPECT_EQ(IntAt(stream, 8), 3) << "the columns follow";
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    // Ending exactly at the stream's size shows that the loader reads as much as the writer wrote.
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_EQ(copy.Columns().Count(), 3);
    EXPECT_EQ(copy.Columns()[1].Look().Text, u"Type");
    EXPECT_EQ(copy.Columns().ColumnFromPosition(0), 2);
    EXPECT_EQ(copy.Options(), source.Options());
    EXPECT_EQ(copy.Style(), hsXPStyle);
    EXPECT_EQ(copy.Background(), ui::RGB(10, 20, 30));
    EXPECT_EQ(copy.MainColumn(), 1);
    EXPECT_EQ(copy.SortColumn(), 2);
    EXPECT_EQ(copy.SortDirection(), sdDescending);
    EXPECT_EQ(copy.AutoSizeIndex(), 2);
    EXPECT_EQ(copy.Height(), 21);
    EXPECT_EQ(copy.MinHeight(), 12);
    EXPECT_EQ(copy.MaxHeight(), 40);
    EXPECT_EQ(copy.DefaultHeight(), 21);
    EXPECT_EQ(copy.FixedAreaConstraints().MaxWidthPercent(), 60);
    EXPECT_TRUE(copy.Font() == source.Font());
    EXPECT_FALSE(copy.Loading());
}

TEST_F(HeaderStreamTest, TheOldestStreamStartsWithTheColumnCount) {
    rtl::TMemoryStream stream;
    // This layout has no -1 in front. The first number is the column count, and since a count is
    // not negative the loader can tell the two forms apart.
    WriteInts(stream, {1});
    const std::u16string text = u"Old";
    // The length counts UTF-16 units, not bytes: 3 for this text, followed by 6 bytes without a
    // terminator.
    WriteInts(stream, {static_cast<int32_t>(text.size())});
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size() * 2));
    // Hint, width, min, max, style, image, layout, margin, spacing, bidi mode, options of version 0/1.
    WriteInts(stream, {0, 70, 10, 10000, 0, -1, 0, 4, 4, 0, 0x0F | (1 << 4)});
    WriteInts(stream, {0}); // the position array
    // Auto-size index, background, height, options (hoVisible), style; then the font.
    WriteInts(stream, {0, static_cast<int32_t>(ui::clBtnFace), 25, 1 << hoVisible, hsPlates,
                       static_cast<int32_t>(ui::clWindowText), -11, 5});
    // The font name is stored with one byte per character, unlike the column's text with two.
    stream.WriteBuffer("Arial", 5);
    WriteInts(stream, {0, 1});
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size()) << "nothing of the newer versions is read";
    ASSERT_EQ(copy.Columns().Count(), 1);
    EXPECT_EQ(copy.Columns()[0].Look().Text, u"Old");
    EXPECT_EQ(copy.Columns()[0].Width(), 70);
    // Bits 4-6 of the oldest options move one up: bit 4 is coResizable now.
    EXPECT_TRUE(copy.Columns()[0].Options().Contains(coResizable));
    EXPECT_FALSE(copy.Columns()[0].Options().Contains(coParentColor));
    EXPECT_TRUE(copy.Options().Contains(hoVisible));
    EXPECT_EQ(copy.Style(), hsPlates);
    EXPECT_EQ(copy.Height(), 25);
    EXPECT_EQ(copy.Font().Name(), "Arial");
    EXPECT_TRUE(copy.Font().Style().Contains(ui::fsBold));
}

TEST_F(HeaderStreamTest, AStreamCutAnywhereFailsAsAStreamError) {
    rtl::TMemoryStream whole;
    source.SaveToStream(whole);
    // Tries every length from the empty stream up to one byte short of the whole. The same copy is
    // used throughout, so a failed load must leave the header able to load again, and Loading must
    // be reset even when an exception ends it.
    for (int64_t length = 0; length < whole.Size(); ++length) {
        rtl::TMemoryStream cut;
        cut.WriteBuffer(whole.Memory(), length);
        cut.SetPosition(0);
        EXPECT_THROW(copy.LoadFromStream(cut), rtl::EStreamError) << "cut at " << length;
        EXPECT_FALSE(copy.Loading());
    }
}

TEST_F(HeaderStreamTest, AnOrderThatIsNoPermutationIsRefused) {
    rtl::TMemoryStream whole;
    // The columns alone are saved without marker or version, so the version has to be passed when
    // they are loaded.
    source.Columns().SaveToStream(whole);
    // The three position entries stand before the default width, the last field.
    std::string bytes(whole.Memory(), static_cast<std::size_t>(whole.Size()));
    // From the end, 4 bytes are the default width and 8 more the last two entries, so this is
    // where the second entry starts. Copying the first entry over it turns a, b, c into a, a, c:
    // one value occurs twice and another is missing.
    const std::size_t second = bytes.size() - 4 - 2 * 4;
    bytes.replace(second, 4, bytes.substr(second - 4, 4));
    rtl::TMemoryStream broken;
    broken.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    broken.SetPosition(0);
    EXPECT_THROW(copy.Columns().LoadFromStream(broken, TVTHeader::kStreamVersion), rtl::EStreamError);
    // Saving left the position at the end, so the stream is rewound. Loading the intact bytes must
    // then work on the same object that has just refused the broken ones.
    whole.SetPosition(0);
    copy.Columns().LoadFromStream(whole, TVTHeader::kStreamVersion);
    EXPECT_EQ(copy.Columns().Count(), 3) << "the columns stay whole after a refusal";
    EXPECT_EQ(copy.Columns().ColumnFromPosition(0), 2);
}

TEST_F(HeaderStreamTest, AssignTakesOverSettingsAndColumns) {
    copy.Assign(source);
    ASSERT_EQ(copy.Columns().Count(), 3);
    // Compares the columns by index; their order on screen is checked separately below.
    for (TColumnIndex i = 0; i < 3; ++i)
        EXPECT_TRUE(copy.Columns()[i] == source.Columns()[i]) << i;
    EXPECT_EQ(copy.Columns().ColumnFromPosition(0), 2);
    EXPECT_EQ(copy.Options(), source.Options());
    EXPECT_EQ(copy.Style(), hsXPStyle);
    EXPECT_EQ(copy.MainColumn(), 1);
    EXPECT_EQ(copy.SortColumn(), 2);
    EXPECT_EQ(copy.SortDirection(), sdDescending);
    EXPECT_EQ(copy.Background(), source.Background());
    EXPECT_TRUE(copy.Font() == source.Font());
    EXPECT_EQ(copy.FixedAreaConstraints().MaxWidthPercent(), 60);
}

} // namespace
} // namespace lazytree
