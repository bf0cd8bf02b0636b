// The string tree as a window: what it paints (read from a grabbed image), what lies under a point,
// and what mouse, keys and the wheel do.
#include "StringTreeFixture.h"

#include "platform/ui/windows/Application.h"
#include "support/WindowMouse.h"

#include <QMenu>

namespace lazytree {
namespace {

using test::kBack;
using test::kFocusedSelection;
using test::kLines;
using test::kRow;
using test::kUnfocusedSelection;
using test::StringTreeWidgetTest;
using ui::TColor;

// ---- Painting

class StringTreeBorderTest : public uitest::UiTest {};

// Has a fixture of its own because the shared one turns the border off.
TEST_F(StringTreeBorderTest, ANewTreeHasASunkenEdgeAroundItsClientArea) {
    ui::TWinControl parent{nullptr};
    TLazyStringTree tree{nullptr};
    EXPECT_EQ(tree.BorderStyle(), ui::bsSingle);
    tree.SetParent(&parent);
    tree.SetBounds(0, 0, 100, 80);
    // The edge takes 2 pixels on each side, so 100 x 80 leaves 96 x 76 for the client area.
    EXPECT_EQ(tree.ClientRectInWindow(), ui::Rect(2, 2, 98, 78));
}

TEST_F(StringTreeWidgetTest, EmptyTreeIsFilledWithItsColour) {
    const QImage image = Grab();
    // Every pixel is counted, so a stray line or button in an empty tree would fail this.
    EXPECT_EQ(CountColor(image, {0, 0, image.width(), image.height()}, kBack),
              image.width() * image.height());
}

TEST_F(StringTreeWidgetTest, RowsWithoutTextEventShowTheDefaultText) {
    std::vector<std::u16string> drawn;
    tree.OnDrawText = [&](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                          const std::u16string& text, const ui::TRect&, bool&) { drawn.push_back(text); };
    model().SetRootNodeCount(2);
    // The image is not used; grabbing makes the tree paint, and that calls the draw event.
    Grab();
    EXPECT_EQ(drawn, (std::vector<std::u16string>{u"Node", u"Node"}));
}

TEST_F(StringTreeWidgetTest, LongTextInAColumnEndsWithAnEllipsisAndCentredStartsLeft) {
    const std::u16string text = u"a rather long text that does not fit";
    tree.OnGetText = [&](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVSTTextType, std::u16string& s) {
        s = text;
    };
    std::u16string drawn;
    // The handler holds this by reference, so setting it later changes what the next painting
    // does.
    bool suppress = false;
    tree.OnDrawText = [&](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                          const std::u16string& s, const ui::TRect&, bool& defaultDraw) {
        drawn = s;
        defaultDraw = !suppress;
    };
    TLazyTreeColumn& column = tree.Header().Columns().Add();
    column.SetWidth(120);
    column.SetAlignment(taCenter);
    tree.Header().SetMainColumn(0);
    // Without the root level there is no indentation, and the text position depends on the margins
    // alone.
    model().Options().PaintOptions.Exclude(toShowRoot);
    model().SetRootNodeCount(1);
    const QImage image = Grab();
    // Has to stop the test here: with fewer than three characters the subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
    EXPECT_LT(drawn.size(), text.size());
    // Margin 4 and text margin 4: the shortened text starts at the cell's left, not centred.
    const int first = FirstInk(image, 0, kRow);
    EXPECT_GE(first, 8);
    // Two pixels of slack over the computed 8 leave room for the blank edge of the first letter.
    EXPECT_LE(first, 10);
    // FirstInk answers -1 when it finds nothing, hence the test for less than zero.
    EXPECT_LT(FirstInk(image, 0, kRow, 120), 0) << "nothing is drawn beyond the column";

    // Suppressed drawing leaves the row blank.
    suppress = true;
    // The flag changed without the tree knowing, so a new painting is asked for.
    tree.Invalidate();
    EXPECT_LT(FirstInk(Grab(), 0, kRow), 0);
}

TEST_F(StringTreeWidgetTest, SelectionColourFollowsFocusAndHidingOptions) {
    Fill(3);
    // With the full row selected the colour covers far more than the 200 pixels asked for,
    // whatever the text takes away.
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toFullRowSelect});
    model().AddToSelection(Top(1));
    Activate();
    EXPECT_GT(CountColor(Grab(), {0, kRow, 300, 2 * kRow}, kFocusedSelection), 200);

    // Same selection, other colour: the focus alone decides which of the two is used.
    form.SetFocus(); // the tree loses the focus
    tree.Invalidate();
    EXPECT_GT(CountColor(Grab(), {0, kRow, 300, 2 * kRow}, kUnfocusedSelection), 200);

    // This option hides the selection just while the tree is without the focus.
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toHideSelection});
    EXPECT_EQ(CountColor(Grab(), {0, kRow, 300, 2 * kRow}, kUnfocusedSelection), 0);

    tree.SetFocus();
    // The stronger option hides it even with the focus, which the tree has back by now.
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toAlwaysHideSelection});
    EXPECT_EQ(CountColor(Grab(), {0, kRow, 300, 2 * kRow}, kFocusedSelection), 0);
}

TEST_F(StringTreeWidgetTest, BlendedSelectionMixesItsColourIntoTheRow) {
    Fill(3);
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toFullRowSelect});
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toUseBlendedSelection});
    model().AddToSelection(Top(1));
    Activate();
    const QImage image = Grab();
    // Half of each colour, channel by channel: 0x2050C0 over 0xE0F0F0 gives 0x80A0D8. At x = 150
    // the point lies right of the short text, so no letter gets in the way.
    EXPECT_EQ(Pixel(image, 150, kRow + kRow / 2), HalfBlend(kFocusedSelection, kBack));
    EXPECT_EQ(Pixel(image, 150, kRow / 2), kBack);
}

TEST_F(StringTreeWidgetTest, EditedCellShowsNeitherSelectionNorText) {
    Fill(2);
    // The focus rectangle would count as ink in the check below.
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toHideFocusRect});
    Activate();
    model().SetFocusedNode(Top(0));
    model().AddToSelection(Top(0));
    // Sets the state alone, without opening an editor, so that the grab shows just the painting of
    // the row.
    model().DoStateChange({tsEditing});
    const QImage image = Grab();
    EXPECT_EQ(CountColor(image, {0, 0, 300, kRow}, kFocusedSelection), 0);
    // Starts at 20 to pass over the first indentation cell, where tree lines are still drawn.
    EXPECT_LT(FirstInk(image, 0, kRow, 20), 0);
    // The state was set by hand, so it is taken back by hand before the tree is destroyed.
    model().DoStateChange({}, {tsEditing});
}

TEST_F(StringTreeWidgetTest, ButtonsAndLinesLookAsDrawn) {
    Fill(2, 2);
    // Gives four rows: the expanded node, its two children, and the collapsed second node in the
    // row with index 3.
    model().ToggleNode(Top(0));
    const QImage image = Grab();
    // The 9 x 9 button of the first row, centred in the first indentation cell: (5, 5) to (14, 14).
    const TColor text = ui::ColorToRGB(tree.Font()->Color());
    EXPECT_EQ(Pixel(image, 5, 5), kLines);
    // The lower right corner of the frame, as the 14 in the comment above is already outside.
    EXPECT_EQ(Pixel(image, 13, 13), kLines);
    EXPECT_EQ(Pixel(image, 7, 9), text) << "the bar of the minus";
    EXPECT_EQ(Pixel(image, 11, 9), text);
    EXPECT_EQ(Pixel(image, 12, 9), kBack) << "the bar ends 2 pixels before the frame";
    EXPECT_EQ(Pixel(image, 9, 7), kBack) << "an expanded node has no vertical bar";
    // The collapsed second top-level node shows a plus.
    EXPECT_EQ(Pixel(image, 9, 3 * kRow + 7), text);
    // The child's line: dotted down the middle of the first cell, ltTopDown there.
    int dots = 0;
    // Every second pixel of the line is drawn, so a row of 18 holds 9.
    for (int y = kRow; y < 2 * kRow; ++y)
        dots += Pixel(image, 9, y) == kLines;
    EXPECT_EQ(dots, kRow / 2);
}

TEST_F(StringTreeWidgetTest, TriangleButtonsPointRightAndDown) {
    tree.SetButtonStyle(bsTriangle);
    const auto pixel = [this](bool expanded, int x, int y) {
        ui::TBitmap copy;
        // Works on a copy, whose canvas can be read pixel by pixel.
        copy.Assign(&tree.ButtonBitmap(expanded, false));
        return copy.Canvas()->Pixel(x, y);
    };
    // Collapsed (2, 0), (6, 4), (2, 8); expanded (0, 2), (8, 2), (4, 6); the rest is the transparent key.
    const struct {
        // The points lie inside the triangle, on its edge or just past it: (7, 4) and (4, 7) are
        // one pixel beyond the two tips.
        bool expanded;
        int x, y;
        TColor expected;
    } cases[] = {
        {false, 2, 0, ui::clBlack},   {false, 3, 4, ui::clBlack},  {false, 7, 4, ui::clFuchsia},
        {false, 0, 4, ui::clFuchsia}, {true, 4, 3, ui::clBlack},   {true, 0, 2, ui::clBlack},
        {true, 4, 7, ui::clFuchsia},  {true, 4, 0, ui::clFuchsia},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.expanded, c.x, c.y), c.expected) << c.expanded << " at " << c.x << "," << c.y;
}

TEST_F(StringTreeWidgetTest, ImagesStandAfterTheIndentationAndSelectedOnesAreBlended) {
    constexpr TColor kImage = 0x00C000;
    ShowImage(kImage);
    int plainAsked = 0;
    tree.OnGetImageIndex = [&](TBaseLazyTree&, PLazyNode, TVTImageKind kind, TColumnIndex, bool&,
                               int& index) {
        // Counts the calls so that the second half can prove that this event is no longer asked.
        ++plainAsked;
        // Both kinds have to be answered, since the second node is selected.
        if (kind == ikNormal || kind == ikSelected) index = 0;
    };
    Fill(2);
    model().AddToSelection(Top(1));
    Activate();
    QImage image = Grab();
    // Indent 18 and margin 4; centred in the row of 18.
    EXPECT_EQ(Pixel(image, 22, 1), kImage);
    // The image runs from 18 + 4 = 22 to 37 and, with one spare pixel above and below, from row 1
    // to 16.
    EXPECT_EQ(Pixel(image, 37, 16), kImage);
    EXPECT_EQ(Pixel(image, 38, 8), kBack) << "the gap of 2 before the text";
    EXPECT_NE(Pixel(image, 30, kRow + 8), kImage) << "the selected node's image is blended";
    EXPECT_EQ(tree.HitTestAt(30, 8).HitPositions, (TVTNodeHitPositions{nhOnNode, nhOnNormalImage}));

    // With the extended event only it is asked.
    plainAsked = 0;
    // Leaves the index as it is, so no image is shown, although the plain event would still give
    // one.
    tree.OnGetImageIndexEx = [](TBaseLazyTree&, PLazyNode, TVTImageKind, TColumnIndex, bool&, int&,
                                ui::TCustomImageList*&) {};
    image = Grab();
    EXPECT_EQ(plainAsked, 0);
    EXPECT_EQ(Pixel(image, 22, 1), kBack);
}

TEST_F(StringTreeWidgetTest, SelectedOnlyPaintsSelectedRowsAndTheirChildren) {
    Fill(3, 1);
    model().ToggleNode(Top(0));
    model().AddToSelection(Top(0));
    // Painted black beforehand, a colour the tree does not use for its background, so that rows
    // left out can be told from painted ones.
    ui::TBitmap target(300, 4 * kRow, ui::pf32bit);
    target.Canvas()->Brush()->SetColor(ui::clBlack);
    target.Canvas()->FillRect({0, 0, 300, 4 * kRow});
    // The rows are the selected node, its child, and then the second node, which is neither
    // selected nor below a selected one.
    tree.PaintTree(*target.Canvas(), {0, 0, 300, 3 * kRow}, {0, 0},
                   kScreenPaintOptions + TVTPaintCallOptions{pcSelectedOnly});
    target.Canvas()->Flush();
    const QImage& image = target.Image();
    EXPECT_NE(Pixel(image, 290, 1), ui::clBlack);        // the selected node
    EXPECT_NE(Pixel(image, 290, kRow + 1), ui::clBlack); // its child
    // Still black: the row was skipped, not painted as an empty one.
    EXPECT_EQ(Pixel(image, 290, 2 * kRow + 1), ui::clBlack);
}

TEST_F(StringTreeWidgetTest, BandModeGridLineStartsAfterTheIndentation) {
    Fill(1, 1);
    model().ToggleNode(Top(0));
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toShowHorzGridLines});
    model().Colors().Set(TVTColors::GridLineColor, 0x00FF00);
    tree.SetLineMode(lmBands);
    // Two rows of 18 end at y = 35, where the child's grid line lies.
    const int bottom = 2 * kRow - 1; // the child's last row
    const int indent = model().Indent();
    const int width = tree.ClientWidth();
    // Right to left the line ends where the indentation begins on the right.
    for (const TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        tree.SetBiDiMode(mode);
        const bool rightToLeft = mode == bdRightToLeft;
        // The child is at the second level, so its content starts two cells in: at 36 from the
        // left, or at 300 - 36 = 264 from the left when the sides are swapped.
        const int edge = rightToLeft ? width - 2 * indent : 2 * indent;
        const QImage image = Grab();
        const ui::TRect line = rightToLeft ? ui::TRect{edge - 40, bottom, edge, bottom + 1}
                                           : ui::TRect{edge, bottom, edge + 40, bottom + 1};
        // The cell next to the content, less the pixel at its outer boundary: 19 to 35 or,
        // mirrored, 264 to 280.
        const ui::TRect inside = rightToLeft ? ui::TRect{edge, bottom, edge + indent - 1, bottom + 1}
                                             : ui::TRect{indent + 1, bottom, edge, bottom + 1};
        // The grid line is dotted, so of the 40 pixels looked at 20 have its colour.
        EXPECT_EQ(CountColor(image, line, 0x00FF00), 20) << mode;
        EXPECT_EQ(CountColor(image, inside, 0x00FF00), 0) << "no grid line inside the indentation " << mode;
    }
}

TEST_F(StringTreeWidgetTest, FixedColumnsStayWhileTheOthersScroll) {
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex column, TVSTTextType,
                        std::u16string& s) { s = column == 0 ? u"fixed" : u"moving"; };
    auto& columns = tree.Header().Columns();
    for (int width : {80, 200, 200})
        columns.Add().SetWidth(width);
    // The fixed column is the first one, 80 wide, and covers whatever scrolls beneath it.
    columns[0].SetOptions(columns[0].Options() + TVTColumnOptions{coFixed});
    tree.Header().SetMainColumn(0);
    model().Options().PaintOptions.Exclude(toShowRoot);
    model().SetRootNodeCount(1);
    const int fixedText = FirstInk(Grab(), 0, kRow);
    // Found from x = 80 on, this is the start of the second column's text before any scrolling.
    const int movingText = FirstInk(Grab(), 0, kRow, 80);

    EXPECT_TRUE(tree.ScrollColumnIntoView(2, false));
    const int scrolled = -model().OffsetX();
    // Just far enough for the end of the last column to meet the right edge: 480 - 300 = 180.
    EXPECT_EQ(scrolled, 480 - tree.ClientWidth());
    const QImage image = Grab();
    EXPECT_EQ(FirstInk(image, 0, kRow), fixedText);
    // Unscrolled, the third column starts at 280, and its text has the same distance from the
    // column's edge as in the second, movingText - 80. The second column's own text is now hidden
    // behind the fixed one.
    EXPECT_EQ(FirstInk(image, 0, kRow, 80), 280 + movingText - 80 - scrolled) << "the third column's text";
    EXPECT_EQ(tree.HitTestAt(10, 5).HitColumn, 0);
    EXPECT_EQ(tree.HitTestAt(85, 5).HitColumn, 1); // what shows of the second column
    // The second column ends at 280 - 180 = 100, so this is the first pixel of the third.
    EXPECT_EQ(tree.HitTestAt(100, 5).HitColumn, 2);
    // There is no column with index 3, and the call says so instead of scrolling.
    EXPECT_FALSE(tree.ScrollColumnIntoView(3, false));
}

// ---- Measuring

TEST_F(StringTreeWidgetTest, WidthsAreCachedUntilTheFontChangesAndTheMeasureEventDecides) {
    int measured = 0;
    tree.OnMeasureTextWidth = [&](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                                  const std::u16string&, int& width) {
        ++measured;
        // The event may change the width already measured, and the extra 100 shows that its answer
        // is the one used.
        width += 100;
    };
    Fill(1);
    PLazyNode node = Top(0);
    const int first = model().GetDisplayRect(node, NoColumn, true).Width();
    EXPECT_EQ(tree.CachedTextWidth(node), first);
    // The display rectangle holds a text margin on both sides besides the text itself.
    EXPECT_GT(first, 100 + 2 * tree.TextMargin());
    // Set back to zero, so that the counts below start from a filled cache.
    measured = 0;
    model().GetDisplayRect(node, NoColumn, true);
    EXPECT_EQ(measured, 0) << "answered from the cache";

    // A new font makes the stored widths wrong; they have to be measured again, through the event
    // as before.
    tree.Font()->SetSize(16);
    EXPECT_GT(model().GetDisplayRect(node, NoColumn, true).Width(), first);
    EXPECT_GT(measured, 0);
}

// ---- Hit testing

TEST_F(StringTreeWidgetTest, HitPositionsAcrossARow) {
    Fill(2, 1);
    // A fixed width makes the positions below independent of the fonts on the machine.
    tree.OnMeasureTextWidth = [](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                                 const std::u16string&, int& width) { width = 40; };
    Top(0)->CheckType = ctCheckBox;
    // Indent 18, margin 4, then 40 + 2 x 4 of text.
    const struct {
        // With these widths the text cell reaches from 22 to 70. Both nodes are collapsed, so the
        // rows end at y = 36, and the window itself at 200.
        int x, y;
        TVTNodeHitPositions expected;
    } cases[] = {
        {-1, 5, {nhLeft}},
        {10, 250, {nhBelow}},
        {10, 3 * kRow, {nhNowhere}},
        {5, 5, {nhOnNode, nhOnButtonArea}},
        {12, 5, {nhOnNode, nhOnButton, nhOnButtonArea}},
        {19, 5, {nhOnNode, nhOnCheckBox}}, // the margin of a node with a check type
        {19, kRow + 5, {nhOnNode}},
        {30, 5, {nhOnNode, nhOnText}},
        {80, 5, {nhOnNode, nhRightOfText}},
    };
    for (const auto& c : cases) {
        // Points outside the client area are asked as well and must give a position without a
        // node.
        const TVTNodeHitInfo hit = tree.HitTestAt(c.x, c.y);
        EXPECT_EQ(hit.HitPositions, c.expected) << c.x << ", " << c.y;
        EXPECT_EQ(hit.HitNode != nullptr, c.expected.Contains(nhOnNode)) << c.x << ", " << c.y;
    }
    // A node without children has no button, even with toShowButtons.
    model().InitNode(Top(0));
    // The flag is taken away by hand, and the same place that was a button for the first node is
    // now plain row.
    Top(1)->States.Exclude(nsHasChildren);
    EXPECT_EQ(tree.HitTestAt(8, kRow + 5).HitPositions, (TVTNodeHitPositions{nhOnNode}));
}

TEST_F(StringTreeWidgetTest, AlignmentDecidesWhatLiesLeftAndRightOfTheText) {
    tree.OnMeasureTextWidth = [](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                                 const std::u16string&, int& width) { width = 40; };
    TLazyTreeColumn& column = tree.Header().Columns().Add();
    column.SetWidth(200);
    tree.Header().SetMainColumn(0);
    // Takes the indentation away, so that the positions are counted from the column's edge.
    model().Options().PaintOptions.Exclude(toShowRoot);
    model().SetRootNodeCount(1);
    // The content starts at the margin (4); the text is 48 wide with its margins.
    const struct {
        // In the column of 200 the text lies at 4 to 52 when left aligned, at about 78 to 126 when
        // centred, and at about 152 to 200 when right aligned.
        TAlignment alignment;
        int x;
        TVTNodeHitPosition expected;
    } cases[] = {
        {taLeftJustify, 10, nhOnText},       {taLeftJustify, 60, nhRightOfText},
        {taRightJustify, 100, nhLeftOfText}, {taRightJustify, 160, nhOnText},
        {taCenter, 50, nhLeftOfText},        {taCenter, 100, nhOnText},
        {taCenter, 150, nhRightOfText},
    };
    for (const auto& c : cases) {
        column.SetAlignment(c.alignment);
        EXPECT_TRUE(tree.HitTestAt(c.x, 5).HitPositions.Contains(c.expected)) << c.alignment << " at " << c.x;
    }
    // Now 36 pixels are left for a text of 48, so no free space remains on either side of it.
    column.SetWidth(40);
    EXPECT_TRUE(tree.HitTestAt(30, 5).HitPositions.Contains(nhOnText))
        << "a text wider than its room is hit anywhere";
}

// ---- Mouse

TEST_F(StringTreeWidgetTest, PressOnASelectedNodeKeepsTheMultiSelectionUntilRelease) {
    Fill(3);
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toMultiSelect});
    // With dragging allowed a press may be the start of a drag of all the selected nodes, so it
    // must not reduce the selection yet.
    tree.OnDragAllowed = [](TBaseLazyTree&, PLazyNode, TColumnIndex, bool& allowed) { allowed = true; };
    Activate();
    model().AddToSelection({Top(0), Top(1)}, false);
    model().SetFocusedNode(Top(1));
    QTest::mousePress(widget(), Qt::LeftButton, {}, InWindow(30, kRow + 5));
    EXPECT_EQ(model().SelectedCount(), 2u);
    // The clearing is only noted at the press.
    EXPECT_TRUE(model().TreeStates().Contains(tsClearPending));
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, InWindow(30, kRow + 5));
    // No drag followed, so the release does what was put off and leaves the clicked node alone
    // selected.
    EXPECT_EQ(model().SelectedCount(), 1u);
    EXPECT_TRUE(model().IsSelected(Top(1)));

    // Ctrl+click toggles only at the release.
    QTest::mousePress(widget(), Qt::LeftButton, Qt::ControlModifier, InWindow(30, 5));
    // Only Top(1) is selected at this point; the press with Ctrl must leave Top(0) as it is.
    EXPECT_FALSE(model().IsSelected(Top(0)));
    QTest::mouseRelease(widget(), Qt::LeftButton, Qt::ControlModifier, InWindow(30, 5));
    EXPECT_TRUE(model().IsSelected(Top(0)));
}

TEST_F(StringTreeWidgetTest, ClickRightOfAShortTextClearsAndArmsTheRubberBand) {
    Fill(3);
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toMultiSelect});
    Activate();
    model().AddToSelection({Top(0), Top(1)}, false);
    // At x = 250 the point is in the first row but well past its short text, which counts as empty
    // space here.
    QTest::mousePress(widget(), Qt::LeftButton, {}, InWindow(250, 5));
    EXPECT_EQ(model().SelectedCount(), 0u);
    EXPECT_TRUE(model().TreeStates().Contains(tsDrawSelPending));
    // The focus goes too, not just the selection.
    EXPECT_EQ(model().FocusedNode(), nullptr);
    // Within the drag threshold nothing starts; beyond it the band selects what it covers.
    QTest::mouseMove(widget(), InWindow(251, 6));
    EXPECT_FALSE(model().TreeStates().Contains(tsDrawSelecting));
    // Goes back to the left and down to the third row, far enough to pass the drag threshold and
    // start the band.
    QTest::mouseMove(widget(), InWindow(20, 2 * kRow + 5));
    EXPECT_TRUE(model().TreeStates().Contains(tsDrawSelecting));
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, InWindow(20, 2 * kRow + 5));
    // The release ends both the pending and the running state of the band.
    EXPECT_FALSE(model().IsMouseSelecting());
}

TEST_F(StringTreeWidgetTest, DoubleClickOnTheButtonTogglesAgain) {
    Fill(1, 2);
    Activate();
    // What Qt delivers for a double click: the second press comes as well, before the double click.
    const QPoint button = InWindow(9, 9);
    // A full click, press and release, opens the node before the double click is played.
    QTest::mouseClick(widget(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(model().Expanded(Top(0)));
    QTest::mousePress(widget(), Qt::LeftButton, {}, button);
    // Press, double click and release count as one toggle together; counted twice, they would
    // leave the node open.
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, button);
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, button);
    // The first press toggled it open, the double click closed it.
    EXPECT_FALSE(model().Expanded(Top(0)));
    // One more ordinary click shows that no half-finished press is left over from the double
    // click.
    QTest::mouseClick(widget(), Qt::LeftButton, {}, InWindow(9, 9));
    EXPECT_TRUE(model().Expanded(Top(0)));
}

TEST_F(StringTreeWidgetTest, SecondClickOnTheFocusedNodeEditsAfterTheDelay) {
    Fill(2);
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toEditable});
    // Set here so that the test knows the exact moment to wait for.
    tree.SetEditDelay(500);
    PLazyNode edited = nullptr;
    tree.OnEditing = [&](TBaseLazyTree&, PLazyNode node, TColumnIndex, bool&) { edited = node; };
    Activate();
    // The first click gives the node the focus; only a click on a node that already has it asks
    // for editing.
    Click(30, 5);
    // Cleared so that a node noted later can only come from the second click.
    edited = nullptr;
    Click(30, 5);
    EXPECT_TRUE(model().TreeStates().Contains(tsEditPending));
    // At 499 the wait is not over yet, and the next step of 1 completes the 500.
    clock->Advance(499);
    EXPECT_FALSE(tree.IsEditing());
    clock->Advance(1);
    // The event is asked before the editor opens, and it names the node that was clicked.
    EXPECT_EQ(edited, Top(0));
    EXPECT_TRUE(model().TreeStates().Contains(tsEditing));
    // Ends the editing so that no editor is open when the tree goes.
    tree.CancelEditNode();
}

TEST_F(StringTreeWidgetTest, PopupMenuIsAskedUpTheParentsButNeverTheRoot) {
    Fill(1, 1);
    model().ToggleNode(Top(0));
    ui::TPopupMenu menu(nullptr);
    std::vector<PLazyNode> asked;
    tree.OnGetPopupMenu = [&](TBaseLazyTree&, PLazyNode node, TColumnIndex, ui::TPoint, bool&,
                              ui::TPopupMenu*& m) {
        asked.push_back(node);
        // Only the parent gives a menu, so the child's question has to travel up one level.
        if (node == Top(0)) m = &menu;
    };
    EXPECT_EQ(tree.DoGetPopupMenu(Top(0)->FirstChild, NoColumn, {}), &menu);
    // The child comes first, and the search ends with the node that answered.
    EXPECT_EQ(asked, (std::vector<PLazyNode>{Top(0)->FirstChild, Top(0)}));
    asked.clear();
    tree.OnGetPopupMenu = [&](TBaseLazyTree&, PLazyNode node, TColumnIndex, ui::TPoint, bool& askParent,
                              ui::TPopupMenu*&) {
        asked.push_back(node);
        // False for the child stops the search there: one question, and no menu, although the
        // parent was never asked.
        askParent = node != Top(0)->FirstChild;
    };
    EXPECT_EQ(tree.DoGetPopupMenu(Top(0)->FirstChild, NoColumn, {}), nullptr);
    EXPECT_EQ(asked.size(), 1u);

    // A context menu asked for from the keyboard (Shift+F10) is the focused node's.
    asked.clear();
    tree.OnGetPopupMenu = [&](TBaseLazyTree&, PLazyNode node, TColumnIndex, ui::TPoint, bool&,
                              ui::TPopupMenu*&) { asked.push_back(node); };
    model().SetFocusedNode(Top(0));
    // A position of -1 marks a request from the keyboard, which has no point to look under.
    tree.Perform(ui::WM_CONTEXTMENU, 0, -1);
    // Nobody gave a menu and the search ran to the top level; the hidden root is not among the
    // nodes asked.
    EXPECT_EQ(asked, (std::vector<PLazyNode>{Top(0)}));
}

// A right click while the left button is down opens the menu of the node under the pointer, at the
// pointer; the menu ends the left press, so neither button's release over an item chooses it, only a
// click of the menu's own does. The events come through the window as the window system's do.
TEST_F(StringTreeWidgetTest, TheMenuOfARightClickWhileTheLeftButtonIsDownChoosesOnlyByAClickOfItsOwn) {
    Fill(3);
    // Makes the right button move the focus, which the menu item's handler reads.
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toRightClickSelect});
    ui::TApplication application;
    ui::TPopupMenu menu(nullptr);
    auto* open = new ui::TMenuItem(&menu);
    open->SetCaption("&Open");
    std::vector<PLazyNode> opened;
    // Notes the focused node at the moment of the choice, so the list tells both how often the
    // item was chosen and for which node.
    open->OnClick = [&](ui::TObject*) { opened.push_back(model().FocusedNode()); };
    menu.Items()->Add(open);
    tree.OnGetPopupMenu = [&](TBaseLazyTree&, PLazyNode node, TColumnIndex, ui::TPoint, bool&,
                              ui::TPopupMenu*& shown) {
        // Without a node there is no menu, so a click on empty space could not pass for a hit.
        if (node) shown = &menu;
    };
    Activate();
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint screen) {
        uitest::SendMouseToWindow(widget(), type, button, screen);
    };
    const QPoint second = widget()->mapToGlobal(InWindow(30, kRow + 5));
    // The left button goes down over the first row and the right one over the second. The left
    // stays down while the menu opens.
    QMenu* shown = uitest::RightClickWhileLeftHeld(widget(), widget()->mapToGlobal(InWindow(30, 5)), second);
    ASSERT_TRUE(shown) << "no menu opened";
    // The menu's corner is at the point of the right click, not at that of the left press.
    EXPECT_EQ(shown->pos(), second);
    // The node of the right click has taken the focus from the one pressed before.
    EXPECT_EQ(model().FocusedNode(), Top(1));
    const QPoint item = uitest::MenuItemCentre(*shown, 0);
    // Moving over the item comes first, as it would by hand, so that the release below finds the
    // pointer on it.
    send(QEvent::MouseMove, Qt::NoButton, item);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, item);
    EXPECT_TRUE(opened.empty()) << "the held left button's release chose the item";
    // The stray release must not close the menu either; the click that follows needs it open.
    ASSERT_EQ(QApplication::activePopupWidget(), shown);
    send(QEvent::MouseButtonPress, Qt::LeftButton, item);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, item);
    // Exactly one entry: the menu's own press and release chose the item once.
    EXPECT_EQ(opened, (std::vector<PLazyNode>{Top(1)}));
    // The left press was broken off by the menu, and the tree must not go on holding the mouse for
    // it.
    EXPECT_FALSE(tree.MouseCapture());
}

// ---- Keyboard

TEST_F(StringTreeWidgetTest, ArrowsFocusExpandAndCollapse) {
    Fill(2, 2);
    // With no node focused yet, Down goes to the first one.
    EXPECT_TRUE(tree.HandleKeyDown(ui::VK_DOWN, {}));
    EXPECT_EQ(model().FocusedNode(), Top(0));
    EXPECT_TRUE(model().IsSelected(Top(0)));
    // Right on a collapsed node expands it and leaves the focus there; the second Right steps into
    // the children.
    tree.HandleKeyDown(ui::VK_RIGHT, {});
    EXPECT_TRUE(model().Expanded(Top(0)));
    EXPECT_EQ(model().FocusedNode(), Top(0));
    tree.HandleKeyDown(ui::VK_RIGHT, {});
    EXPECT_EQ(model().FocusedNode(), Top(0)->FirstChild);
    // The selection moves along with the focus, so the parent loses it.
    EXPECT_FALSE(model().IsSelected(Top(0)));
    // Left runs the same way back: from the child to its parent, then the parent collapses.
    tree.HandleKeyDown(ui::VK_LEFT, {});
    EXPECT_EQ(model().FocusedNode(), Top(0));
    tree.HandleKeyDown(ui::VK_LEFT, {});
    EXPECT_FALSE(model().Expanded(Top(0)));
    tree.HandleKeyDown(ui::VK_ADD, {});
    EXPECT_TRUE(model().Expanded(Top(0)));
    tree.HandleKeyDown(ui::VK_SUBTRACT, {});
    EXPECT_FALSE(model().Expanded(Top(0)));
    // The main keyboard's "+" and "-" too, but not "=" and "_" on the same keys.
    tree.HandleKeyDown(ui::VK_OEM_PLUS, {});
    // Without Shift this key types an equals sign, so the node has to stay collapsed.
    EXPECT_FALSE(model().Expanded(Top(0)));
    tree.HandleKeyDown(ui::VK_OEM_PLUS, {ui::ssShift});
    EXPECT_TRUE(model().Expanded(Top(0)));
    // With Shift it is the underscore, which must do nothing; the node is still open from the plus
    // before.
    tree.HandleKeyDown(ui::VK_OEM_MINUS, {ui::ssShift});
    EXPECT_TRUE(model().Expanded(Top(0)));
    tree.HandleKeyDown(ui::VK_OEM_MINUS, {});
    EXPECT_FALSE(model().Expanded(Top(0)));
}

TEST_F(StringTreeWidgetTest, CtrlHomeScrollsToTheTopLeftWithoutMovingTheFocus) {
    // Forty rows of 18 make 720 pixels, far more than the 200 of the window, so End has to scroll.
    Fill(40);
    tree.HandleKeyDown(ui::VK_END, {});
    PLazyNode last = Top(39);
    EXPECT_EQ(model().FocusedNode(), last);
    // Offsets are zero at the top and grow negative as the view moves down.
    EXPECT_LT(model().OffsetY(), 0);
    tree.HandleKeyDown(ui::VK_HOME, {ui::ssCtrl});
    EXPECT_EQ(model().OffsetY(), 0);
    EXPECT_EQ(model().OffsetX(), 0);
    // The focus stays on the last node, although that is out of view now.
    EXPECT_EQ(model().FocusedNode(), last);
}

TEST_F(StringTreeWidgetTest, CtrlPlusAutoFitsColumnsInsteadOfExpanding) {
    Fill(1, 1);
    // Narrow on purpose, so that fitting the column has to widen it.
    tree.Header().Columns().Add().SetWidth(20);
    tree.Header().SetMainColumn(0);
    tree.HandleKeyDown(ui::VK_DOWN, {});
    // The focused node has a child and could expand, so the check below tells the two meanings of
    // the key apart.
    tree.HandleKeyDown(ui::VK_ADD, {ui::ssCtrl});
    EXPECT_FALSE(model().Expanded(Top(0)));
    // The indentation, the margin and the text with its margins.
    EXPECT_EQ(tree.Header().Columns()[0].Width(),
              model().Indent() + model().Margin() + tree.CachedTextWidth(Top(0)));
}

// ---- Wheel, scroll bars, focus and hints

TEST_F(StringTreeWidgetTest, WheelScrollsByLinesPagesOrSideways) {
    Fill(100);
    Wheel(-120);
    // One notch of the wheel is 120 and moves three rows, 3 * 18 = 54 pixels.
    EXPECT_EQ(model().OffsetY(), -3 * model().DefaultNodeHeight());
    Wheel(-120, Qt::ControlModifier);
    // With Ctrl the same notch moves a whole page, the height of the client area, on top of the
    // 54.
    EXPECT_EQ(model().OffsetY(), -3 * model().DefaultNodeHeight() - tree.ClientHeight());
    const int before = model().OffsetY();
    Wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(model().OffsetY(), before) << "Shift scrolls horizontally";

    tree.Perform(ui::WM_VSCROLL, ui::SB_BOTTOM);
    // The lowest position puts the end of the content at the bottom of the window. The offset is
    // negative because the range is the taller of the two.
    EXPECT_EQ(model().OffsetY(), tree.ClientHeight() - model().RangeY());
}

TEST_F(StringTreeWidgetTest, MiddleButtonOnAFittingTreeDoesNotPan) {
    // Two rows fit into the window, so there is nowhere to pan to and the press must not start it.
    Fill(2);
    QTest::mousePress(widget(), Qt::MiddleButton, {}, InWindow(50, 5));
    EXPECT_FALSE(model().TreeStates().Contains(tsWheelPanning));
    QTest::mouseRelease(widget(), Qt::MiddleButton, {}, InWindow(50, 5));
}

TEST_F(StringTreeWidgetTest, FocusLossEndsPendingSearchAndMouseStates) {
    Fill(3);
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toMultiSelect});
    Activate();
    // The key press itself is not used up: it only marks a search as pending, which is why the
    // answer is false.
    EXPECT_FALSE(tree.HandleKeyDown('K', {}));
    EXPECT_TRUE(model().TreeStates().Contains(tsIncrementalSearchPending));
    // Pressed past the text, so that a pending rubber band is there to be ended as well.
    QTest::mousePress(widget(), Qt::LeftButton, {}, InWindow(250, 5));
    EXPECT_TRUE(model().TreeStates().Contains(tsDrawSelPending));
    // The focus leaves while the button is still down, and both pending states have to go at once.
    form.SetFocus();
    EXPECT_FALSE(model().TreeStates().Contains(tsIncrementalSearchPending));
    EXPECT_FALSE(model().TreeStates().Contains(tsDrawSelPending));
    // The next press starts clean.
    tree.SetFocus();
    // The release of the old press arrives late, after its state was cleared, and must not disturb
    // the click that follows.
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, InWindow(250, 5));
    Click(30, 5);
    EXPECT_EQ(model().FocusedNode(), Top(0));
}

TEST_F(StringTreeWidgetTest, NodeHintsComeFromTheHintEvent) {
    Activate(); // hints are for an active window that shows them
    tree.SetShowHint(true);
    Fill(2);
    tree.SetHint("the tree");
    // Answers for the second node only; for the first the text is left as it was handed in.
    tree.OnGetHint = [](TCustomLazyStringTree&, PLazyNode node, TColumnIndex, TVTTooltipLineBreakStyle&,
                        std::u16string& text) {
        if (node->Index == 1) text = u"second";
    };
    ui::THintInfo info;
    // The point lies in the second row, 18 + 5 = 23 pixels down.
    info.CursorPos = {30, kRow + 5};
    tree.SetHintMode(hmHint);
    // Zero means that the hint may be shown. The record goes in as a pointer and comes back
    // filled.
    EXPECT_EQ(tree.Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&info)), 0);
    EXPECT_EQ(info.HintStr, "second");
    // The hint belongs to the whole node, not just to its text, so it holds while the mouse stays
    // in that rectangle.
    EXPECT_EQ(info.CursorRect, model().GetDisplayRect(Top(1), NoColumn, false));
    info.CursorPos = {30, 5};
    EXPECT_EQ(tree.HintAt(30, 5).Text, u"the tree") << "without an answer the control's hint stays";
}

TEST_F(StringTreeWidgetTest, ANodeHintWaitsWhileTheMouseIsBusyOrTheWindowInactive) {
    Fill(2);
    tree.SetShowHint(true);
    tree.SetHintMode(hmHint);
    tree.OnGetHint = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVTTooltipLineBreakStyle&,
                        std::u16string& text) { text = u"hint"; };
    ui::THintInfo info;
    // Sets the position anew each time, because the answer is written into the same record.
    const auto ask = [&] {
        info.CursorPos = {30, kRow + 5};
        info.HintPos = {};
        return tree.Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&info));
    };
    const auto hinting = [this] { return model().TreeStates().Contains(tsHint); };
    // Anything but zero refuses the hint; the fixture shows the window, but nothing has activated
    // it yet.
    EXPECT_NE(ask(), 0) << "the window is not active";
    Activate();
    EXPECT_EQ(ask(), 0);
    EXPECT_TRUE(hinting());
    // The node's row ends at 2 * 18 = 36, and the hint keeps at least 2 pixels below that, in
    // screen coordinates.
    EXPECT_GE(info.HintPos.Y, tree.ClientToScreen({0, 2 * kRow}).Y + 2) << "below the node";
    // Each busy state is set alone and taken away again, so a refusal can only come from the one
    // being tried.
    for (TLazyTreeState busy : {tsDrawSelecting, tsScrolling}) {
        model().DoStateChange({busy});
        EXPECT_NE(ask(), 0) << busy;
        // The hint state from the earlier success must be gone as well, not only the new hint
        // refused.
        EXPECT_FALSE(hinting());
        model().DoStateChange({}, {busy});
    }
    // Once nothing is busy the hint comes back, which shows that the refusals left nothing behind.
    EXPECT_EQ(ask(), 0);
    tree.Perform(ui::CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(hinting()) << "the mouse left";
}

TEST_F(StringTreeWidgetTest, TooltipShowsOnlyClippedTextsExactlyOverThem) {
    std::u16string text = u"short";
    tree.OnGetText = [&](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVSTTextType, std::u16string& s) {
        s = text;
    };
    tree.SetHintMode(hmTooltip);
    // Narrow enough to clip the long text and still wide enough for the short one.
    tree.SetBounds(0, 0, 120, 100);
    model().SetRootNodeCount(1);
    // The whole text can be seen, so a tooltip would add nothing.
    EXPECT_TRUE(tree.HintAt(30, 5).Text.empty());
    text = u"a text far too long for a tree this narrow";
    // The handler now gives another text without the tree knowing, so the node is invalidated
    // before the next question.
    model().InvalidateNode(Top(0));
    const auto hint = tree.HintAt(30, 5);
    EXPECT_EQ(hint.Text, text);
    // Starts where the text itself does, at 18 + 4 = 22, so the tooltip covers it exactly.
    EXPECT_EQ(hint.Rect.Left, model().Indent() + model().Margin());
    // The full width of the text, which goes beyond the tree's 120 pixels.
    EXPECT_EQ(hint.Rect.Width(), tree.CachedTextWidth(Top(0)));
}

TEST_F(StringTreeWidgetTest, BoldPaintTextMeasuresTheEllipsisAgain) {
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVSTTextType, std::u16string& s) {
        s = u"Bolder text";
    };
    std::u16string drawn;
    tree.OnDrawText = [&](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                          const std::u16string& s, const ui::TRect&, bool&) { drawn = s; };
    TLazyTreeColumn& column = tree.Header().Columns().Add();
    tree.Header().SetMainColumn(0);
    model().Options().PaintOptions.Exclude(toShowRoot);
    model().SetRootNodeCount(1);
    // Done before any bold font is set, so the stored width is that of the plain text.
    model().GetDisplayRect(Top(0), 0, true); // measures the text
    // Room for the plain text and not one pixel more.
    column.SetWidth(model().Margin() + tree.CachedTextWidth(Top(0)));
    Grab();
    // An exact fit is still a fit: the text is drawn whole.
    EXPECT_EQ(drawn, u"Bolder text");

    // Bold letters are set only at painting time, after the width was stored. Judged by the stored
    // width the text would still fit and be cut off without its dots.
    tree.OnPaintText = [](TCustomLazyStringTree&, ui::TCanvas& canvas, PLazyNode, TColumnIndex,
                          TVSTTextType) { canvas.Font()->SetStyle({ui::fsBold}); };
    tree.Invalidate();
    Grab();
    // Guards the subtraction below, as a shorter string would make it wrap round.
    ASSERT_GT(drawn.size(), 3u);
    EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
}

TEST_F(StringTreeWidgetTest, DisabledNodesUseTheDisabledColourWhateverTheHandlerSet) {
    constexpr TColor kDisabled = 0x00A000;
    Fill(2);
    model().Colors().Set(TVTColors::DisabledColor, kDisabled);
    // Asks for red in every node, so the difference between the two rows comes from the disabled
    // state alone.
    tree.OnPaintText = [](TCustomLazyStringTree&, ui::TCanvas& canvas, PLazyNode, TColumnIndex,
                          TVSTTextType) { canvas.Font()->SetColor(ui::clRed); };
    model().InitNode(Top(1));
    Top(1)->States.Include(nsDisabled);
    const QImage image = Grab();
    // The enabled first node keeps the handler's colour.
    EXPECT_GT(CountColor(image, {20, 0, 120, kRow}, ui::clRed), 0);
    EXPECT_EQ(CountColor(image, {20, kRow, 120, 2 * kRow}, ui::clRed), 0);
    // The text is really drawn, and in the disabled colour; finding no red alone would also be
    // true of an empty row.
    EXPECT_GT(CountColor(image, {20, kRow, 120, 2 * kRow}, kDisabled), 0);
}

TEST_F(StringTreeWidgetTest, TextsSpanIntoEmptyNeighbourColumns) {
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex column, TVSTTextType,
                        std::u16string& s) {
        // The second column's text is empty, which is what lets the first run on into it.
        s = column == 0 ? u"a text that runs on into the next column" : u"";
    };
    for (int i = 0; i < 2; ++i)
        tree.Header().Columns().Add().SetWidth(100);
    tree.Header().SetMainColumn(0);
    model().SetAutoOptions(model().Options().AutoOptions + TVTAutoOptions{toAutoSpanColumns});
    model().SetRootNodeCount(1);
    const QImage image = Grab();
    // Ten pixels past the border between the columns at 100, so that this can only be the text
    // running on.
    EXPECT_GE(FirstInk(image, 0, kRow, 110), 110) << "the text goes on in the second column";
    // The point is where the second column stands, yet the hit names the first, whose text is
    // drawn there.
    const TVTNodeHitInfo hit = tree.HitTestAt(150, 5);
    EXPECT_EQ(hit.HitColumn, 0);
    EXPECT_TRUE(hit.HitPositions.Contains(nhOnText));
}

TEST_F(StringTreeWidgetTest, SpaceChecksOnReleaseUnlessAnotherKeyCameBetween) {
    Fill(2);
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toCheckSupport});
    model().InitNode(Top(0));
    Top(0)->CheckType = ctCheckBox;
    // Down gives the first node the focus, which is the one that Space works on.
    tree.HandleKeyDown(ui::VK_DOWN, {});
    tree.HandleKeyDown(ui::VK_SPACE, {});
    // While the key is down the box only looks pressed; the change waits for the release.
    EXPECT_EQ(Top(0)->CheckState, csUncheckedPressed);
    tree.HandleKeyUp(ui::VK_SPACE);
    EXPECT_EQ(Top(0)->CheckState, csCheckedNormal);

    tree.HandleKeyDown(ui::VK_SPACE, {});
    // Down moves the focus while Space is held, which gives up the pending check.
    tree.HandleKeyDown(ui::VK_DOWN, {});
    tree.HandleKeyUp(ui::VK_SPACE);
    // The first node is back to checked without the pressed look, and was not toggled to
    // unchecked.
    EXPECT_EQ(Top(0)->CheckState, csCheckedNormal) << "released without a change";
}

TEST_F(StringTreeWidgetTest, ShiftArrowsExtendAMultiSelection) {
    Fill(4);
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toMultiSelect});
    // The plain Down selects the first node and makes it the fixed end of the range that Shift
    // extends.
    tree.HandleKeyDown(ui::VK_DOWN, {});
    tree.HandleKeyDown(ui::VK_DOWN, {ui::ssShift});
    tree.HandleKeyDown(ui::VK_DOWN, {ui::ssShift});
    EXPECT_EQ(model().SelectedCount(), 3u);
    // Going back shrinks the range, from rows 0 to 2 down to rows 0 and 1, instead of adding to
    // it.
    tree.HandleKeyDown(ui::VK_UP, {ui::ssShift});
    EXPECT_EQ(model().SelectedCount(), 2u);
    EXPECT_FALSE(model().IsSelected(Top(2)));
    // The focus was on the second node, so Down without Shift leaves the third one alone selected.
    tree.HandleKeyDown(ui::VK_DOWN, {});
    EXPECT_EQ(model().SelectedCount(), 1u);
    EXPECT_TRUE(model().IsSelected(Top(2)));
}

TEST_F(StringTreeWidgetTest, HotTrackingUnderlinesTheTextUnderTheMouse) {
    Fill(2);
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toHotTrack});
    model().Colors().Set(TVTColors::HotColor, ui::clBlue);
    std::vector<PLazyNode> changes;
    // Keeps only the new node of each change; null stands for none.
    tree.OnHotChange = [&](TBaseLazyTree&, PLazyNode, PLazyNode node) { changes.push_back(node); };
    QTest::mouseMove(widget(), InWindow(30, kRow + 5));
    EXPECT_EQ(model().HotNode(), Top(1));
    EXPECT_GT(CountColor(Grab(), {20, kRow, 120, 2 * kRow}, ui::clBlue), 0);
    // Still in the same row, but past its text, and that is enough to end the hot state.
    QTest::mouseMove(widget(), InWindow(250, kRow + 5));
    EXPECT_EQ(model().HotNode(), nullptr);
    // Two changes, one for coming and one for going; grabbing the image in between adds none.
    EXPECT_EQ(changes, (std::vector<PLazyNode>{Top(1), nullptr}));
}

TEST_F(StringTreeWidgetTest, TabWalksTheCellsRowByRowWithExtendedFocus) {
    Fill(2);
    for (int i = 0; i < 3; ++i)
        tree.Header().Columns().Add().SetWidth(80);
    tree.Header().SetMainColumn(0);
    TLazyTreeColumn& locked = tree.Header().Columns()[2];
    // The last column refuses the focus, so both directions of Tab have to pass over it.
    locked.SetOptions(locked.Options() - TVTColumnOptions{coAllowFocus});
    // An unused key is reported as not handled, and so can move on to the next control.
    EXPECT_FALSE(tree.HandleKeyDown(ui::VK_TAB, {})) << "without extended focus Tab leaves the tree";
    model().SetSelectionOptions(model().Options().SelectionOptions + TVTSelectionOptions{toExtendedFocus});
    tree.HandleKeyDown(ui::VK_DOWN, {});
    model().SetFocusedColumn(0);
    tree.HandleKeyDown(ui::VK_TAB, {});
    EXPECT_EQ(model().FocusedColumn(), 1);
    tree.HandleKeyDown(ui::VK_TAB, {});
    EXPECT_EQ(model().FocusedNode(), Top(1)) << "column 2 takes no focus: on to the next row";
    EXPECT_EQ(model().FocusedColumn(), 0);
    // Backwards from the first cell of the second row: column 2 of the row above is passed over
    // again, which leads to column 1.
    tree.HandleKeyDown(ui::VK_TAB, {ui::ssShift});
    EXPECT_EQ(model().FocusedNode(), Top(0));
    EXPECT_EQ(model().FocusedColumn(), 1);
}

// Nodes that come to life expanded leave the view where it is; were it scrolled to show their
// children, the next nodes would come into view and expand in turn, through the whole tree.
TEST_F(StringTreeWidgetTest, NodesExpandedOnInitDoNotScrollTheView) {
    // Sets the text handler without making nodes; the two handlers for initialisation are replaced
    // below before the real count is set.
    Fill(0);
    int initialised = 0;
    model().OnInitNode = [&](TLazyTreeModel&, PLazyNode parent, PLazyNode node, TLazyNodeInitStates& states) {
        // Counts every node that comes to life, children included.
        ++initialised;
        if (parent) return;
        states.Include(ivsHasChildren);
        // Every second top-level node is expanded from the start, so new rows appear above and
        // inside the view while it is painted.
        if (node->Index % 2 == 0) states.Include(ivsExpanded);
    };
    model().OnInitChildren = [](TLazyTreeModel&, PLazyNode, uint32_t& count) { count = 1; };
    model().SetRootNodeCount(100000);
    // Row 50000 is in the middle of the tree, with plenty of nodes on both sides that could come
    // to life by mistake.
    model().SetOffsetY(-50000 * kRow);
    // Read back instead of taken for granted, in case the tree sets a slightly different offset.
    const int offset = model().OffsetY();
    Grab();
    EXPECT_EQ(model().OffsetY(), offset);
    // The window shows about 11 rows of 18, so a hundred is generous, yet tiny beside the 100000
    // nodes there are.
    EXPECT_LT(initialised, 100) << "only the nodes near the view came to life";
}

} // namespace
TEST_F(StringTreeWidgetTest, WithoutColumnsTheRangeShowsTheImagesAndCheckBoxesToo) {
    Fill(3);
    model().UpdateScrollBars();
    // The width with text alone, against which the two additions below are measured.
    const int plain = model().RangeX();
    ShowImage(0x00FF00);
    tree.OnGetImageIndex = [](TBaseLazyTree&, PLazyNode, TVTImageKind kind, TColumnIndex, bool&, int& index) {
        if (kind == ikNormal) index = 0;
    };
    model().UpdateScrollBars();
    // An image takes its 16 pixels and a gap of 2 before the text.
    EXPECT_EQ(model().RangeX(), plain + 16 + 2);
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toCheckSupport});
    // One node with a check box is enough, because the widest row sets the range.
    Top(1)->CheckType = ctCheckBox;
    model().UpdateScrollBars();
    // The check box adds 16 + 2 once more, so that row needs 36 more than at the start.
    EXPECT_EQ(model().RangeX(), plain + 2 * (16 + 2));
}

} // namespace lazytree
