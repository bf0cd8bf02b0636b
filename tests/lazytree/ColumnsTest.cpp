/*
 * Checks how header columns keep index, display position, left edge, width and options consistent
 * while they are deleted, moved, resized, hidden, fixed and streamed. Each test gets a fresh set
 * of three columns, changes them through the setters and reads back the derived values, mainly the
 * order of indexes by position and the left edges. The stream tests fill a memory stream through
 * SaveToStream or with raw 32-bit integers, rewind it and load it into a column list on the same
 * tree.
 */
#include "FakeTreeHost.h"
#include "lazytree/header/LazyTreeColumns.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace lazytree {
namespace {

// Three columns of 50 px in a 200 x 100 tree.
class ColumnsTest : public ::testing::Test {
protected:
    ColumnsTest() {
        for (int i = 0; i < 3; ++i)
            columns.Add();
    }
    // Lists the column indexes from the leftmost position onwards, so {2, 0, 1} means that column
    // 2 is shown first.
    std::vector<TColumnIndex> Order() const {
        std::vector<TColumnIndex> order;
        for (int p = 0; p < columns.Count(); ++p)
            order.push_back(columns.ColumnFromPosition(static_cast<uint32_t>(p)));
        return order;
    }

    // The order of these members matters: the tree is built on the host's address and the columns
    // on the tree, and they are destroyed in reverse.
    test::TFakeTreeHost host;
    TLazyTreeModel tree{&host};
    TLazyTreeColumns columns{tree};
};

TEST_F(ColumnsTest, DeletingTheMainColumnPassesItOn) {
    columns.SetSortColumn(2);
    ASSERT_EQ(columns.MainColumn(), 0);
    // The reference is kept across the deletion to show that a surviving column stays the same
    // object and only its index drops, here from 1 to 0. The sort column follows the renumbering
    // from 2 to 1.
    TLazyTreeColumn& former1 = columns[1];
    columns.Delete(0);
    EXPECT_EQ(columns.MainColumn(), 0);
    EXPECT_EQ(&columns[0], &former1);
    EXPECT_EQ(former1.Index(), 0);
    EXPECT_EQ(columns.SortColumn(), 1);
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1}));
    columns.Delete(1); // the sort column
    EXPECT_EQ(columns.SortColumn(), NoColumn);
    columns.Delete(0);
    EXPECT_EQ(columns.MainColumn(), NoColumn);
    EXPECT_THROW(columns.Delete(0), rtl::EListError);
}

TEST_F(ColumnsTest, MovingAColumnKeepsThePositionsAndLeftEdges) {
    columns[2].SetPosition(0);
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{2, 0, 1}));
    EXPECT_EQ(columns[0].Position(), 1u);
    // Column 0 now stands behind one column of 50 px, which gives its left edge.
    EXPECT_EQ(columns[0].Left(), 50);
    EXPECT_EQ(columns[2].Left(), 0);
    columns[2].SetPosition(10); // clamped to the last position
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(ColumnsTest, AMovedColumnTakesTheFixednessOfItsNeighbour) {
    columns[0].SetOptions(columns[0].Options() + TVTColumnOptions{coFixed});
    columns[2].SetPosition(0); // next to the fixed column
    EXPECT_TRUE(columns[2].Fixed());
    // The order is now 2, 0, 1 with columns 2 and 0 fixed. Moving column 0 to the end puts it
    // behind column 1, which scrolls, so it loses coFixed.
    columns[0].SetPosition(2); // a fixed column moved behind a scrolling one
    EXPECT_FALSE(columns[0].Fixed());
}

TEST_F(ColumnsTest, WidthStaysWithinMinimumAndMaximum) {
    TLazyTreeColumn& column = columns[0];
    // The new maximum cuts the width from 50 to 15 at once, while LastWidth still holds the 50.
    column.SetMaxWidth(15);
    EXPECT_EQ(column.Width(), 15);
    EXPECT_EQ(column.LastWidth(), 50);
    // The minimum is itself limited: 20 drops to the maximum of 15, and -3 rises to 0. Only then
    // is a width of 5 accepted, and the next column moves up to it.
    column.SetMinWidth(20);
    EXPECT_EQ(column.MinWidth(), 15);
    column.SetMinWidth(-3);
    EXPECT_EQ(column.MinWidth(), 0);
    column.SetWidth(5);
    EXPECT_EQ(column.Width(), 5);
    EXPECT_EQ(columns[1].Left(), 5);
}

TEST_F(ColumnsTest, ScrollWidthIsTheMeanRoundedToEven) {
    columns[0].SetWidth(10);
    columns[1].SetWidth(15);
    // The hidden column is left out of the mean, so (10 + 15) / 2 = 12.5 goes to 12 and later (10
    // + 17) / 2 = 13.5 to 14.
    columns[2].SetOptions(columns[2].Options() - TVTColumnOptions{coVisible});
    EXPECT_EQ(columns.GetScrollWidth(), 12); // 12.5
    columns[1].SetWidth(17);
    EXPECT_EQ(columns.GetScrollWidth(), 14); // 13.5
    // With both visible columns fixed, no scrolling column is left to average and the tree's
    // indent takes over.
    for (int i = 0; i < 2; ++i)
        columns[i].SetOptions(columns[i].Options() + TVTColumnOptions{coFixed});
    EXPECT_EQ(columns.GetScrollWidth(), tree.Indent());
}

TEST_F(ColumnsTest, ColumnAtAPoint) {
    // Column 0 now covers x from 0 to 49 and column 2 from 50 to 99, so 100 is the first x beyond
    // the columns.
    columns[1].SetOptions(columns[1].Options() - TVTColumnOptions{coVisible});
    EXPECT_EQ(columns.ColumnFromPoint({-1, 10}, true), InvalidColumn);
    EXPECT_EQ(columns.ColumnFromPoint({10, -1}, true), InvalidColumn);
    EXPECT_EQ(columns.ColumnFromPoint({10, 101}, true), InvalidColumn);
    EXPECT_EQ(columns.ColumnFromPoint({49, 90}, true), 0);
    EXPECT_EQ(columns.ColumnFromPoint({50, 90}, true), 2); // the hidden column takes no room
    EXPECT_EQ(columns.ColumnFromPoint({100, 90}, true), InvalidColumn);
    EXPECT_EQ(columns.TotalWidth(), 100);
    EXPECT_EQ(columns.GetNextVisibleColumn(0), 2);
    EXPECT_EQ(columns.GetPreviousVisibleColumn(2), 0);
    EXPECT_EQ(columns.GetPreviousVisibleColumn(0), InvalidColumn);
}

TEST_F(ColumnsTest, TheStreamKeepsEveryColumnAndTheOrder) {
    columns[0].SetText(u"Name \u00e9");
    columns[1].SetHint(u"hint");
    columns[1].SetWidth(77);
    columns[2].SetOptions(columns[2].Options() + TVTColumnOptions{coFixed, coUseCaptionAlignment});
    columns[2].SetCaptionAlignment(2);
    columns[2].SetColor(ui::RGB(1, 2, 3));
    // Makes positions differ from indexes, so that the round trip has to restore the order too.
    columns[0].SetPosition(2);
    rtl::TMemoryStream stream;
    columns.SaveToStream(stream);

    TLazyTreeColumns copy{tree};
    stream.SetPosition(0);
    copy.LoadFromStream(stream, TLazyTreeColumns::kStreamVersion);
    ASSERT_EQ(copy.Count(), 3);
    // Loading must consume exactly what saving wrote.
    EXPECT_EQ(stream.Position(), stream.Size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy[i].Look(), columns[i].Look());
        EXPECT_EQ(copy[i].Options(), columns[i].Options());
        EXPECT_EQ(copy[i].Width(), columns[i].Width());
        EXPECT_EQ(copy[i].Position(), columns[i].Position());
        EXPECT_EQ(copy[i].Left(), columns[i].Left());
    }
}

TEST_F(ColumnsTest, OldStreamsConvertTheOptionBits) {
    // Version 1: one column; its option bits 4-6 move one place up, and bit 7 had no place then.
    rtl::TMemoryStream stream;
    const auto put = [&](int32_t value) { stream.WriteBuffer(&value, sizeof value); };
    put(1);
    put(0); // text
    put(0); // hint
    for (int32_t value : {60, 10, 10000, 0, -1, 0, 4, 4, 0})
        put(value);
    // Bits 0 to 3 stay, 5 and 6 become 6 and 7, and 7 is dropped, which leaves the six options
    // expected below.
    put(0x0F | (1 << 5) | (1 << 6) | (1 << 7)); // options
    put(7);                                     // tag
    put(1);                                     // alignment
    put(0);                                     // position array
    stream.SetPosition(0);
    columns.LoadFromStream(stream, 1);
    ASSERT_EQ(columns.Count(), 1);
    EXPECT_EQ(columns[0].Options(), (TVTColumnOptions{coAllowClick, coDraggable, coEnabled, coParentBidiMode,
                                                      coShowDropMark, coVisible}));
    EXPECT_EQ(columns[0].Look().Tag, 7);
    EXPECT_EQ(columns[0].Width(), 60);
}

TEST_F(ColumnsTest, AStreamClaimingMoreThanItHoldsIsRefused) {
    // The count comes first and nothing follows it, so neither value can be met.
    for (int32_t count : {1000000, -1}) {
        rtl::TMemoryStream stream;
        stream.WriteBuffer(&count, sizeof count);
        stream.SetPosition(0);
        EXPECT_THROW(columns.LoadFromStream(stream, TLazyTreeColumns::kStreamVersion), rtl::EStreamError);
    }
    rtl::TMemoryStream stream; // a text longer than the rest of the stream
    // One column whose text claims 500000 characters, with only 44 bytes behind that length.
    for (int32_t value : {1, 500000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        stream.WriteBuffer(&value, sizeof value);
    stream.SetPosition(0);
    EXPECT_THROW(columns.LoadFromStream(stream, TLazyTreeColumns::kStreamVersion), rtl::EStreamError);
}

} // namespace
} // namespace lazytree
