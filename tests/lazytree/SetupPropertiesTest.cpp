// Settings of a tree that reach beyond its nodes: the frame's bevels, help, Tab, the drag's kind, and
// copying the settings of another tree.
#include "GoldenImage.h"
#include "StringTreeFixture.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/windows/Application.h"

namespace lazytree {
namespace {

// The application object is a member because the F1 test hooks its OnHelp; form, tree and model
// come from the base fixture.
class SetupPropertiesTest : public test::StringTreeWidgetTest {
protected:
    // The whole window, frame and all.
    QImage GrabWindow() { return Keep(widget()->grab().toImage()); }

    ui::TApplication app;
};

TEST_F(SetupPropertiesTest, BevelsAndTheBorderRingLieInsideTheFrameAndMoveTheClientArea) {
    Fill(3);
    tree.SetBorderStyle(ui::bsSingle);
    // Measured with the single border already on, so its 2 pixels are in both rectangles and drop
    // out of the differences below.
    const ui::TRect before = tree.ClientRectInWindow();
    tree.SetBevelKind(bkTile);
    tree.SetBevelInner(ui::bvRaised);
    tree.SetBevelOuter(ui::bvLowered);
    tree.SetBevelWidth(2);
    tree.SetBorderWidth(3);
    model().Colors().Set(TVTColors::BorderColor, 0x0000C0);
    const ui::TRect after = tree.ClientRectInWindow();
    // Each of the two bevels takes the full bevel width of 2 and the ring takes 3, so the client
    // area moves in by 7.
    EXPECT_EQ(after.Left - before.Left, 2 + 2 + 3) << "inner and outer bevel, then the ring";
    EXPECT_EQ(after.Top - before.Top, 7);
    // The same 7 come off on the right as well: 300 less 4 for the frame and 14 for bevels and
    // ring leaves 282.
    EXPECT_EQ(tree.ClientWidth(), 300 - 2 * 2 - 2 * 7);

    const QImage image = GrabWindow();
    // Frame 2, the outer bevel's edge (sunken: shadow on top), the inner one's (raised: highlight on
    // top), the face colour for the rest of the two bevels' width, then the red ring.
    EXPECT_EQ(Pixel(image, 50, 2), ui::ColorToRGB(ui::clBtnShadow));
    // Going down at x = 50, rows 0 and 1 are the frame, 2 to 5 the bevels, 6 to 8 the ring, and
    // the client area begins at 9. A bevel draws one line of edge whatever its width.
    EXPECT_EQ(Pixel(image, 50, 3), ui::ColorToRGB(ui::clBtnHighlight));
    EXPECT_EQ(Pixel(image, 50, 4), ui::ColorToRGB(ui::clBtnFace));
    for (int y = 6; y < 9; ++y)
        EXPECT_EQ(Pixel(image, 50, y), 0x0000C0u) << y;
    EXPECT_EQ(Pixel(image, 50, 9), ui::ColorToRGB(test::kBack)) << "the client area";
    // Only the top left corner is compared, which holds the joins of all the layers but none of
    // the lower or right edges.
    EXPECT_TRUE(test::MatchesGolden(image.copy(0, 0, 60, 40), "bevels_and_border"));

    // Bevels only on the left: the top keeps the frame alone.
    tree.SetBorderWidth(0);
    // The ring is gone by now, so the left side keeps just the two bevels, 2 + 2 = 4.
    tree.SetBevelEdges({beLeft});
    EXPECT_EQ(tree.ClientRectInWindow().Top, before.Top);
    EXPECT_EQ(tree.ClientRectInWindow().Left, before.Left + 4);
}

TEST_F(SetupPropertiesTest, F1OpensTheHelpOfTheFirstNodeUpwardsThatHasOneElseTheControls) {
    Fill(2, 2);
    std::vector<intptr_t> opened;
    app.OnHelp = [&](uint16_t command, intptr_t data, bool&) {
        EXPECT_EQ(command, ui::HELP_CONTEXT);
        opened.push_back(data);
        return true;
    };
    // Expanded first, so that the child can take the focus.
    model().ToggleNode(Top(1));
    PLazyNode child = model().GetFirstChild(Top(1));
    model().SetFocusedNode(child);
    std::vector<PLazyNode> asked;
    tree.OnGetHelpContext = [&](TBaseLazyTree&, PLazyNode node, TColumnIndex column, int& context) {
        EXPECT_EQ(column, 0);
        asked.push_back(node);
        // For the child the context is left as it came in, which counts as no answer and sends the
        // question on to its parent.
        if (node == Top(1)) context = 17;
    };
    tree.HandleKeyDown(ui::VK_F1, {});
    // The order matters: the focused node is asked first, and the search ends at Top(1) with its
    // 17.
    EXPECT_EQ(asked, (std::vector<PLazyNode>{child, Top(1)}));
    EXPECT_EQ(opened, std::vector<intptr_t>{17});

    // No node answers: the tree's context, else its parent's.
    tree.OnGetHelpContext = nullptr;
    // The form gets its context while the tree still has none, so the first F1 falls through to
    // 40; once the tree has 30 of its own, that one wins.
    form.SetHelpContext(40);
    tree.HandleKeyDown(ui::VK_F1, {});
    tree.SetHelpContext(30);
    tree.HandleKeyDown(ui::VK_F1, {});
    EXPECT_EQ(opened, (std::vector<intptr_t>{17, 40, 30}));
}

TEST_F(SetupPropertiesTest, WithWantTabsTheTabKeyStaysInTheTree) {
    EXPECT_EQ(tree.Perform(ui::WM_GETDLGCODE), ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS);
    tree.SetWantTabs(true);
    // The option adds one flag and leaves the two that were there before.
    EXPECT_EQ(tree.Perform(ui::WM_GETDLGCODE), ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS | ui::DLGC_WANTTAB);

    AddColumns({u"Name", u"Type"}, 100);
    Fill(2);
    tree.Tree().SetMiscOptions(tree.Tree().Options().MiscOptions); // unchanged
    auto selection = tree.Tree().Options().SelectionOptions;
    // Tab moves between cells only with extended focus; WantTabs merely brings the key to the
    // tree.
    selection.Include(toExtendedFocus);
    tree.Tree().SetSelectionOptions(selection);
    // The key press below goes through the real widget, which needs an active window and the focus
    // in the tree.
    Activate();
    model().SetFocusedNode(Top(0));
    model().SetFocusedColumn(0);
    // Sent through Qt rather than HandleKeyDown, so that Qt's own use of Tab for moving the focus
    // is put to the test too.
    QTest::keyClick(widget(), Qt::Key_Tab);
    EXPECT_TRUE(tree.Focused());
    EXPECT_EQ(model().FocusedColumn(), 1) << "Tab went to the next cell";
}

TEST_F(SetupPropertiesTest, AFrameworkDragTypeStartsThePlainControlDrag) {
    Fill(2);
    // These four are the values a new tree starts with.
    EXPECT_EQ(tree.DragType(), dtOLE);
    EXPECT_EQ(tree.DragImageKind(), diComplete);
    EXPECT_EQ(tree.DragWidth(), 200);
    EXPECT_EQ(tree.DragHeight(), 350);
    model().SetFocusedNode(Top(0));
    tree.SetDragType(dtVCL);
    // The plain control drag sets its own state flag and never the OLE one, although a node has
    // the focus.
    tree.BeginDragging(true);
    EXPECT_TRUE(tree.Dragging());
    EXPECT_TRUE(model().TreeStates().Contains(tsVCLDragging));
    EXPECT_FALSE(model().TreeStates().Contains(tsOLEDragging));
    EXPECT_TRUE(tree.DragSelection().empty()) << "no nodes travel with it";
    // Ending the drag without a drop must take the state flag away again.
    tree.EndDrag(false);
    EXPECT_FALSE(model().TreeStates().Contains(tsVCLDragging));
}

TEST_F(SetupPropertiesTest, AssignCopiesAnotherTreesSettingsButNotIntoAReadOnlyTree) {
    TLazyStringTree source(&form);
    source.SetParent(&form);
    source.Tree().SetIndent(30);
    source.Tree().SetDefaultNodeHeight(24);
    source.SetHintMode(hmTooltip);
    source.SetHintAnimation(hatSlide);
    source.SetHotCursor(ui::crHandPoint);
    // Set to true here so that the false read from the target afterwards shows it was left out.
    source.SetWantTabs(true); // not among what is copied
    source.SetDragImageKind(diMainColumnOnly);
    source.SetBevelKind(bkFlat);
    source.SetBorderWidth(2);
    source.Tree().Colors().Set(TVTColors::GridLineColor, 0x123456);
    source.Header().Columns().Add().SetText(u"Copied");
    source.Tree().SetRootNodeCount(7);
    auto strings = source.StringOptions();
    strings.Exclude(toSaveCaptions);
    source.SetStringOptions(strings);
    auto paint = source.Tree().Options().PaintOptions;
    paint.Include(toShowHorzGridLines);
    source.Tree().SetPaintOptions(paint);

    // One call carries over the settings of the model, the control, its colours, the columns, the
    // options and the number of root nodes.
    tree.Assign(&source);
    EXPECT_EQ(model().Indent(), 30);
    EXPECT_EQ(model().DefaultNodeHeight(), 24);
    EXPECT_EQ(tree.HintMode(), hmTooltip);
    EXPECT_EQ(tree.HintAnimation(), hatSlide);
    EXPECT_EQ(tree.HotCursor(), ui::crHandPoint);
    EXPECT_FALSE(tree.WantTabs());
    EXPECT_EQ(tree.DragImageKind(), diMainColumnOnly);
    EXPECT_EQ(tree.BevelKind(), bkFlat);
    EXPECT_EQ(tree.BorderWidth(), 2);
    EXPECT_EQ(model().Colors()[TVTColors::GridLineColor], 0x123456u);
    // An assertion, since the next line reads column 0.
    ASSERT_EQ(tree.Header().Columns().Count(), 1);
    EXPECT_EQ(tree.Header().Columns()[0].Look().Text, u"Copied");
    EXPECT_EQ(model().RootNodeCount(), 7u);
    EXPECT_FALSE(tree.StringOptions().Contains(toSaveCaptions));
    EXPECT_TRUE(model().Options().PaintOptions.Contains(toShowHorzGridLines));

    TLazyStringTree readOnly(&form);
    auto misc = readOnly.Tree().Options().MiscOptions;
    misc.Include(toReadOnly);
    readOnly.Tree().SetMiscOptions(misc);
    // The refusal has to come before anything is copied: the indent of 30 must not have reached
    // the tree.
    EXPECT_THROW(readOnly.Assign(&source), rtl::EConversionError);
    EXPECT_NE(readOnly.Tree().Indent(), 30);
}

} // namespace
} // namespace lazytree
