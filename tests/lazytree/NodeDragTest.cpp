/*
 * Drags nodes inside a tree, between two trees and to and from the desktop, and checks where they
 * land, what is painted and what is cleaned up afterwards. Most tests play a drag as mouse events
 * sent to the left tree's window, wherever the pointer is; the desktop tests send Qt's drag events
 * or call the drag manager directly. Both ways end in the same tree handlers, which leave their
 * results in fields of the fixture. Each node carries a number in its data, so the order of
 * numbers shows which node went where.
 */
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "platform/ui/dragdrop/MimeData.h"
#include "support/UiTest.h"
#include "TreeChecks.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace lazytree {
namespace {

using test::CheckTree;
using test::ChildAt;

// Mouse points are computed as row * kRow plus an offset, so this must equal the node height the
// trees use, which is not set here.
constexpr int kRow = 18;
constexpr ui::TColor kBack = 0xFFFFFF;
// Differs from the target colour and the background, so counting pixels of one colour tells which
// marking was painted.
constexpr ui::TColor kDropMark = 0x00C000;
constexpr ui::TColor kDropTarget = 0xC00000;

// Two trees side by side, 150 x 200 each, of numbered nodes whose number travels with them. Every
// drag is allowed and accepted, and a drop inserts by its mode.
class NodeDragTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 200);
        // The left tree holds the numbers 10 to 14, the right one 20 to 24, so a number also shows
        // which tree a node came from.
        Prepare(left, 0, 10);
        Prepare(right, 150, 20);
        form.Show();
        form.HandleNeeded();
    }

    void Prepare(TLazyStringTree& tree, int x, uint32_t first) {
        tree.SetParent(&form);
        tree.SetBounds(x, 0, 150, 200);
        tree.SetColor(kBack);
        tree.Tree().Colors().Set(TVTColors::DropMarkColor, kDropMark);
        tree.Tree().Colors().Set(TVTColors::DropTargetColor, kDropTarget);
        tree.Tree().Colors().Set(TVTColors::DropTargetBorderColor, kDropTarget);
        auto& model = tree.Tree();
        // Four bytes hold the uint32_t number. The size and the handlers are in place before the
        // first node is made.
        model.SetNodeDataSize(4);
        model.OnInitNode = [first](TLazyTreeModel& sender, PLazyNode parent, PLazyNode node,
                                   TLazyNodeInitStates&) {
            // Only top-level nodes are numbered here. A test that adds a child and wants to read
            // its number has to write it itself.
            if (!parent) *sender.GetNodeData<uint32_t>(node) = first + node->Index;
        };
        // Must write exactly the bytes OnLoadNode reads, or whatever follows in the stream would
        // be read from the wrong place.
        model.OnSaveNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.WriteBuffer(sender.GetNodeData(node), 4);
        };
        model.OnLoadNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.ReadBuffer(sender.GetNodeData(node), 4);
        };
        tree.OnGetText = [](TCustomLazyStringTree& sender, PLazyNode node, TColumnIndex, TVSTTextType,
                            std::u16string& text) {
            text = rtl::Utf8ToUtf16(std::to_string(*sender.Tree().GetNodeData<uint32_t>(node)));
        };
        tree.OnDragAllowed = [](TBaseLazyTree&, PLazyNode, TColumnIndex, bool& allowed) { allowed = true; };
        // The field is read at each call, so a test can switch between accepting and refusing
        // between drags.
        tree.OnDragOver = [this](TBaseLazyTree&, ui::TObject*, ui::TShiftState, ui::TDragState, ui::TPoint,
                                 TDropMode, uint32_t&, bool& accept) { accept = accepting; };
        tree.OnDragDrop = [this](TBaseLazyTree& sender, ui::TObject* source, ui::TShiftState, ui::TPoint,
                                 uint32_t& effect, TDropMode mode) {
            // Recorded before the nodes are processed, so the string lists the drops in order with
            // the effect the handler was given.
            drops += effect == DROPEFFECT_MOVE ? "move " : effect == DROPEFFECT_COPY ? "copy " : "other ";
            // Any mode other than above or below makes the node a last child of the target.
            const TVTNodeAttachMode attach = mode == dmAbove   ? amInsertBefore
                                             : mode == dmBelow ? amInsertAfter
                                                               : amAddChildLast;
            sender.ProcessDrop(source, sender.DropTargetNode(), effect, attach);
        };
        model.SetRootNodeCount(5);
        // Numbers walks without initialising, so the top-level nodes must be initialised, and so
        // numbered, before a test reads them.
        model.InitializeChildren(nullptr, true);
    }

    // A mouse event of `over`'s client point, sent to the source's window as the drag manager sees it.
    void Mouse(QEvent::Type type, TBaseLazyTree& over, int x, int y, Qt::KeyboardModifiers keys = {},
               Qt::MouseButtons buttons = Qt::LeftButton) {
        // The point goes from the client area of `over` to the screen and from there into the left
        // tree's window. Over the right tree the local position therefore lies outside the left
        // tree, as it does while the source holds the mouse.
        const ui::TPoint screen = over.ClientToScreen({x, y});
        // The cursor is moved as well, so code that asks for the cursor's position gets the same
        // point as the event.
        QCursor::setPos(screen.X, screen.Y);
        QWidget* window = left.Widget();
        const QPoint local = window->mapFromGlobal(QPoint(screen.X, screen.Y));
        QMouseEvent event(type, local, QPoint(screen.X, screen.Y), Qt::LeftButton, buttons, keys);
        QApplication::sendEvent(window, &event);
    }
    // Drags the left tree's node in row `row` to a point of a tree and drops it there.
    void Drag(int row, TBaseLazyTree& to, int x, int y, Qt::KeyboardModifiers keys = {}) {
        // x = 28 lies on a top-level node's label and 9 is the middle of the row: row 4 is pressed
        // at y = 4 * 18 + 9 = 81.
        Mouse(QEvent::MouseButtonPress, left, 28, row * kRow + 9);
        Mouse(QEvent::MouseMove, to, x, y, keys);
        // A second move one pixel lower, at the point of the release. Callers choosing y near the
        // middle of a row must allow for that pixel.
        Mouse(QEvent::MouseMove, to, x, y + 1, keys);
        // After the release no button is down, so the button state is empty while the event still
        // names the left button.
        Mouse(QEvent::MouseButtonRelease, to, x, y + 1, keys, Qt::NoButton);
    }
    // Writes one dot per level before each number: node 12 with the child 11 gives "12 .11 ". It
    // lists collapsed children too, and each entry ends with a blank.
    static std::string Numbers(TLazyTreeModel& tree) {
        std::string numbers;
        for (PLazyNode node = tree.GetFirstNoInit(); node; node = tree.GetNextNoInit(node))
            numbers += std::string(tree.GetNodeLevel(node), '.') +
                       std::to_string(*tree.GetNodeData<uint32_t>(node)) + " ";
        return numbers;
    }
    // The pictures are saved only when the environment variable names a directory; the counter
    // keeps several grabs of one test apart.
    QImage Grab(TBaseLazyTree& tree) {
        QImage image = tree.Widget()->grab().toImage();
        if (const char* dir = std::getenv("LAZYTREE_TEST_PNG_DIR"))
            image.save(QString::fromUtf8(dir) + "/" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       QString::number(grabs++) + ".png");
        return image;
    }
    // Counts over the full width of the rows from top up to, but not including, bottom. The rows
    // are those of the image, so callers add the offset of the client area.
    static int CountColor(const QImage& image, int top, int bottom, ui::TColor color) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += ui::FromQColor(image.pixelColor(x, y)) == color;
        return count;
    }

    // Time moves only when a test advances this clock. As the first member it is in place before
    // the controls are built and outlives them.
    ui::TManualClockScope clock{1000};
    ui::TWinControl form{nullptr};
    // Declared after the form, so both trees are destroyed before their parent.
    TLazyStringTree left{nullptr}, right{nullptr};
    int grabs = 0;
    bool accepting = true;
    std::string drops;
};

TEST_F(NodeDragTest, InsideATreeTheRowsHalvesAndLabelDecideWhereTheNodeGoes) {
    // Right of the label: the lower half drops below the row, the upper half above it.
    Drag(0, left, 120, 3 * kRow + 13);
    EXPECT_EQ(Numbers(left.Tree()), "11 12 13 10 14 ");
    // The rows are now 11 12 13 10 14, so row 4 is node 14. It is released at y = 18 + 3, in the
    // upper half of row 1, and lands before 12.
    Drag(4, left, 120, 1 * kRow + 2);
    EXPECT_EQ(Numbers(left.Tree()), "11 14 12 13 10 ");
    // On the label: the node becomes the target's last child.
    Drag(0, left, 28, 2 * kRow + 8);
    // Row 0 held 11 and row 2 held 12, so 11 leaves the top level and appears one level below 12.
    EXPECT_EQ(Numbers(left.Tree()), "14 12 .11 13 10 ");
    EXPECT_EQ(drops, "move move move ");
    EXPECT_EQ(CheckTree(left.Tree()), "");
    EXPECT_FALSE(left.IsDragInProgress());
    // The release ends the drag, but it also has to clear the button state that the press set.
    EXPECT_FALSE(left.Tree().TreeStates().Contains(tsLeftButtonDown));
}

TEST_F(NodeDragTest, ANodeNeverMovesIntoItsOwnSubtree) {
    left.Tree().AddChild(left.Tree().GetFirst());
    *left.Tree().GetNodeData<uint32_t>(left.Tree().GetFirst()->FirstChild) = 99;
    // Expanding the first node brings its child into row 1, where the drag can reach it.
    left.Tree().ToggleNode(left.Tree().GetFirst());
    Drag(0, left, 40, 1 * kRow + 8); // onto its own child
    EXPECT_EQ(Numbers(left.Tree()), "10 .99 11 12 13 14 ");
    EXPECT_EQ(CheckTree(left.Tree()), "");
}

TEST_F(NodeDragTest, BetweenTreesADropCopiesAndShiftMovesWhatTheSourceThenLoses) {
    // Row 1 of the left tree is 11; released in the lower half of row 0 it is inserted after 20.
    // The left tree keeps its node because this is a copy.
    Drag(1, right, 120, 0 * kRow + 13);
    EXPECT_EQ(Numbers(right.Tree()), "20 11 21 22 23 24 ");
    EXPECT_EQ(Numbers(left.Tree()), "10 11 12 13 14 ");
    // The right tree now has six nodes in rows 0 to 5, so row 6 is the empty space below them and
    // the node goes to the end. Row 2 of the left tree is 12.
    Drag(2, right, 120, 6 * kRow + 13, Qt::ShiftModifier);
    EXPECT_EQ(Numbers(right.Tree()), "20 11 21 22 23 24 12 ");
    EXPECT_EQ(Numbers(left.Tree()), "10 11 13 14 ");
    EXPECT_EQ(drops, "copy move ");
    EXPECT_EQ(CheckTree(left.Tree()), "");
    EXPECT_EQ(CheckTree(right.Tree()), "");
}

TEST_F(NodeDragTest, ADraggedNodeFreedBeforeTheDragEndsIsNotRemovedAgain) {
    right.OnDragDrop = [this](TBaseLazyTree&, ui::TObject*, ui::TShiftState, ui::TPoint, uint32_t& effect,
                              TDropMode) {
        // Removes node 10, the one being dragged, and still reports a move, which normally makes
        // the source remove what it dragged. Just one node may be gone afterwards, and the drag
        // selection must not keep the freed one.
        left.Tree().RemoveNode(left.Tree().GetFirst());
        effect = DROPEFFECT_MOVE;
    };
    Drag(0, right, 120, 13);
    EXPECT_EQ(Numbers(left.Tree()), "11 12 13 14 ");
    EXPECT_EQ(CheckTree(left.Tree()), "");
    EXPECT_TRUE(left.DragSelection().empty());
}

TEST_F(NodeDragTest, ARefusedOrCancelledDragChangesNothing) {
    accepting = false;
    Drag(0, right, 120, 13);
    // Refusal has to hold inside the source tree too, not only in the other one.
    Drag(0, left, 120, 3 * kRow + 13);
    accepting = true;
    Mouse(QEvent::MouseButtonPress, left, 28, 9);
    // There is no release here: the drag is under way over the right tree when it is cancelled.
    Mouse(QEvent::MouseMove, right, 120, 13);
    ui::FinishDrag(false); // Escape
    EXPECT_EQ(drops, "");
    EXPECT_EQ(Numbers(left.Tree()), "10 11 12 13 14 ");
    EXPECT_EQ(Numbers(right.Tree()), "20 21 22 23 24 ");
    // The cancelled drag had made a node of the right tree its target, which must be let go as
    // well.
    EXPECT_EQ(right.DropTargetNode(), nullptr);
    EXPECT_FALSE(left.IsDragInProgress());
}

TEST_F(NodeDragTest, TheTargetShowsTheDropMarkOrTheTargetRowAndOpensAParentAfterTheDelay) {
    // Node 21 in row 1 gets a collapsed child, so that it can be opened by hovering.
    PLazyNode parent = right.Tree().GetFirst()->NextSibling;
    right.Tree().AddChild(parent);
    Mouse(QEvent::MouseButtonPress, left, 28, 9);
    Mouse(QEvent::MouseMove, right, 120, kRow + 13);
    Mouse(QEvent::MouseMove, right, 120, kRow + 14);
    EXPECT_EQ(right.DropTargetNode(), parent);
    EXPECT_EQ(right.LastDropMode(), dmBelow);
    QImage image = Grab(right);
    // The grab shows the whole widget, so rows are counted from the top of the client area.
    const int top = right.ClientRectInWindow().Top;
    // The mark for a drop below row 1 is expected within the row's last 8 pixels; the rest of the
    // row must stay free of it.
    EXPECT_GT(CountColor(image, top + 2 * kRow - 8, top + 2 * kRow, kDropMark), 100) << "below the row";
    EXPECT_EQ(CountColor(image, top + kRow, top + 2 * kRow - 8, kDropMark), 0);
    EXPECT_EQ(CountColor(image, top, top + 200, kDropTarget), 0) << "no target row without dropping on it";

    // Moving from the free space onto the label changes the drop mode, which replaces the mark by
    // a coloured target row.
    Mouse(QEvent::MouseMove, right, 28, kRow + 9); // over the label
    EXPECT_EQ(right.LastDropMode(), dmOnNode);
    image = Grab(right);
    EXPECT_GT(CountColor(image, top + kRow, top + 2 * kRow, kDropTarget), 100);
    EXPECT_EQ(CountColor(image, top, top + 200, kDropMark), 0);

    // The clock has stood still until here, so no time has passed since the node became the
    // target. One millisecond before the delay is up it must still be closed, and the next one
    // opens it.
    clock->Advance(right.AutoExpandDelay() - 1);
    EXPECT_FALSE(parent->States.Contains(nsExpanded));
    clock->Advance(1);
    EXPECT_TRUE(parent->States.Contains(nsExpanded));
    // Ends the drag that is still open, so that none is left over when the trees are destroyed.
    ui::FinishDrag(false);
}

// The picture of the dragged rows, as the screen shows it over the form (saved with the other grabs).
TEST_F(NodeDragTest, ADragShowsTheDraggedRowsUnderTheMouseUntilTheDropOrEscape) {
    // The size is a limit around the mouse: the picture may reach 60 pixels to either side and 30
    // above and below.
    left.SetDragWidth(120);
    left.SetDragHeight(60);
    const TVTDragImage& image = left.DragImage();
    EXPECT_FALSE(image.Visible());
    Mouse(QEvent::MouseButtonPress, left, 28, 9);
    Mouse(QEvent::MouseMove, right, 120, 13);
    ASSERT_TRUE(image.Visible());
    // Grabbed while the drag runs, to compare the tree's own pixels with the picture.
    const QImage tree = Grab(left);
    // Centred on the press at (28, 9), cut off at the tree's origin, moved as far as the mouse went.
    const ui::TPoint moved = left.ClientToScreen({150 + 120 - 28, 13 - 9});
    // Centred on 28, a width of 120 would span -32 to 88; cut off at 0 it leaves 88. Centred on 9,
    // a height of 60 would span -21 to 39, which leaves 39.
    EXPECT_EQ(image.ImageRect(), (ui::TRect{moved.X, moved.Y, moved.X + 88, moved.Y + 39}));
    Mouse(QEvent::MouseMove, right, 125, 20);
    EXPECT_EQ(image.ImageRect(), (ui::TRect{moved.X + 5, moved.Y + 7, moved.X + 93, moved.Y + 46}));

    // The dragged row's pixels as the tree painted them, fading out from the mouse; the other rows clear.
    const QImage& picture = image.Window().Picture().Image();
    const int top = left.ClientRectInWindow().Top;
    // Counts over the picture: pixels in the colour of the tree, visible pixels of the dragged
    // row, visible pixels below that row, and the highest alpha found.
    int same = 0, opaque = 0, other = 0, strongest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (y < kRow) {
                // The colour is compared without its alpha, since the fading changes only how far
                // a pixel shows through.
                same += (pixel.rgb() & 0xFFFFFF) == (tree.pixel(x, top + y) & 0xFFFFFF);
                opaque += pixel.alpha() > 0;
                strongest = std::max(strongest, pixel.alpha());
            } else {
                other += pixel.alpha() > 0;
            }
        }
    // The dragged row covers 88 * 18 = 1584 pixels of the picture. At least three quarters must
    // match the tree and a fifth must be visible, which leaves room for pixels that have faded out
    // completely.
    EXPECT_GT(same, 88 * kRow * 3 / 4);
    EXPECT_GT(opaque, 88 * kRow / 5);
    EXPECT_EQ(other, 0);
    // The label's highlight fades out from the picture's centre.
    EXPECT_GT(strongest, 100);
    // This pixel lies seven rows above the point of the press, far enough for less than half of
    // the strongest alpha.
    EXPECT_LT(picture.pixelColor(26, 2).alpha(), strongest / 2);
    // The window's opacity applies on top of the alpha of the single pixels.
    EXPECT_EQ(image.Window().Opacity(), 200);

    // Paints the picture over a grab of the form, with the window's opacity, for looking at by
    // eye; no check depends on it.
    if (std::getenv("LAZYTREE_TEST_PNG_DIR")) {
        QImage screen = form.Widget()->grab().toImage();
        QPainter painter(&screen);
        const ui::TRect r = image.ImageRect();
        // The picture's rectangle is in screen coordinates, so the form's origin is subtracted to
        // place it in the grab.
        const QPoint formOrigin = form.Widget()->mapToGlobal(QPoint(0, 0));
        painter.setOpacity(image.Window().Opacity() / 255.0);
        painter.drawImage(r.Left - formOrigin.x(), r.Top - formOrigin.y(), picture);
        painter.end();
        screen.save(QString::fromUtf8(std::getenv("LAZYTREE_TEST_PNG_DIR")) + "/drag_image.png");
    }

    Mouse(QEvent::MouseButtonRelease, right, 125, 20, {}, Qt::NoButton);
    EXPECT_FALSE(image.Visible());
    // Hiding also resets the rectangle, so nothing of the old position is left for the next drag.
    EXPECT_EQ(image.ImageRect(), ui::TRect{});

    // A second drag shows that the picture can be used again after it was hidden; this one ends by
    // the Escape key sent to the source's window.
    Mouse(QEvent::MouseButtonPress, left, 28, 9);
    Mouse(QEvent::MouseMove, right, 120, 13);
    ASSERT_TRUE(image.Visible());
    QTest::keyClick(left.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(left.IsDragInProgress());
    EXPECT_FALSE(image.Visible());
}

// Right to left a column narrower than the tree keeps to its right edge; the picture shows what lies
// under the mouse there.
TEST_F(NodeDragTest, RightToLeftTheDragImageShowsTheRowsUnderTheMouse) {
    // The column is 100 wide in a tree of 150, so right to left there is free space on its left,
    // which the picture has to take into account.
    left.Header().Columns().Add().SetWidth(100);
    left.Header().SetMainColumn(0);
    left.SetBiDiMode(bdRightToLeft);
    ASSERT_GT(left.RTLOffset(), 40);
    left.SetDragWidth(40);
    left.SetDragHeight(20);
    const int x = left.ClientWidth() - 30, y = 2 * kRow + 9; // on the third node's text
    Mouse(QEvent::MouseButtonPress, left, x, y);
    // Moving 20 pixels away starts the drag and moving back puts the mouse on the press again. The
    // picture then lies exactly over the rows it was taken from, so both can be compared in the
    // tree's client coordinates.
    Mouse(QEvent::MouseMove, left, x, y + 20);
    Mouse(QEvent::MouseMove, left, x, y);
    ASSERT_TRUE(left.IsDragInProgress());
    const ui::TRect shown = left.DragImage().ImageRect();
    const ui::TPoint at = left.ScreenToClient({shown.Left, shown.Top});
    // The text's leftmost ink lies where the tree shows the text.
    const QImage& picture = left.DragImage().Window().Picture().Image();
    // Searches the picture column by column from the left for the first pixel that is visible and
    // dark enough to belong to a letter, and turns it into a client coordinate.
    int pictureInk = -1;
    for (int px = 0; px < picture.width() && pictureInk < 0; ++px)
        for (int py = 0; py < picture.height(); ++py)
            if (const QColor c = picture.pixelColor(px, py); c.alpha() > 0 && c.lightness() < 160) {
                pictureInk = at.X + px;
                break;
            }
    const int text =
        left.Tree().GetDisplayRect(left.Tree().GetFirst()->NextSibling->NextSibling, 0, true).Left;
    EXPECT_GT(text, left.RTLOffset());
    // Letters start a little inside the text's rectangle, so up to 8 pixels of distance are
    // allowed, but none to its left.
    EXPECT_GE(pictureInk, text);
    EXPECT_LT(pictureInk, text + 8);
    ui::FinishDrag(false);
}

TEST_F(NodeDragTest, TheDragImageKeepsToDragWidthAndHeightOrIsNotShown) {
    struct Case {
        TVTDragImageKind kind;
        int width, height;
        ui::TRect expected; // client coordinates of the press's tree, before the mouse moves
    };
    // The press is at (28, 45). 40 x 20 around it gives 8 to 48 and 35 to 55. A width of 300 would
    // start at 28 - 150 = -122 and is cut at 0, yet its right edge stays at 28 + 150 = 178, beyond
    // the tree's own width.
    const Case cases[] = {
        {diComplete, 40, 20, {8, 2 * kRow + 9 - 10, 48, 2 * kRow + 9 + 10}},
        {diMainColumnOnly, 300, 16, {0, 2 * kRow + 1, 178, 2 * kRow + 17}},
        {diNoImage, 40, 20, {}},
    };
    for (const Case& c : cases) {
        left.SetDragImageKind(c.kind);
        left.SetDragWidth(c.width);
        left.SetDragHeight(c.height);
        Mouse(QEvent::MouseButtonPress, left, 28, 2 * kRow + 9);
        // Away and back again, so that the drag has started but the picture is still where the
        // press put it.
        Mouse(QEvent::MouseMove, left, 28, 2 * kRow + 9 + 20);
        Mouse(QEvent::MouseMove, left, 28, 2 * kRow + 9);
        ASSERT_TRUE(left.IsDragInProgress());
        const ui::TRect shown = left.DragImage().ImageRect();
        const ui::TPoint at = left.ScreenToClient({shown.Left, shown.Top});
        // An empty rectangle has no position to convert, so it is compared as it is.
        const ui::TRect client = shown.IsEmpty()
                                     ? ui::TRect{}
                                     : ui::TRect{at.X, at.Y, at.X + shown.Width(), at.Y + shown.Height()};
        EXPECT_EQ(client, c.expected) << c.width << "x" << c.height;
        // Each case starts a new drag, so the last one has to be over and its picture hidden.
        ui::FinishDrag(false);
        EXPECT_FALSE(left.DragImage().Visible());
    }
}

// The desktop's drops land in the right tree: the nodes they carry after the target row, their text in
// `outsideText`, the tree they come from in `dropSource`.
class DesktopDragTest : public NodeDragTest {
protected:
    void SetUp() override {
        // Must come first, as it installs the recording drop handler that is replaced below. With
        // the replacement the `drops` string stays empty.
        NodeDragTest::SetUp();
        TClipboardFormatList::RegisterTreeFormats();
        right.OnDragDrop = [this](TBaseLazyTree& sender, ui::TObject* source, ui::TShiftState, ui::TPoint,
                                  uint32_t&, TDropMode) {
            dropSource = source;
            // A failed assertion only leaves this handler, not the test, but it keeps the next
            // line from using a null pointer.
            ASSERT_NE(sender.DropData(), nullptr);
            const ui::TFormatData& data = *sender.DropData();
            if (const auto nodes = data.find(ui::RegisterClipboardFormat(kNodeDataFormat));
                nodes != data.end())
                sender.Tree().ProcessNodeData(nullptr, {}, nodes->second, sender.DropTargetNode(),
                                              amInsertAfter, false);
            if (const auto text = data.find(ui::CF_UNICODETEXT); text != data.end())
                outsideText = QString::fromUtf16(reinterpret_cast<const char16_t*>(text->second.data()),
                                                 static_cast<qsizetype>(text->second.size() / 2))
                                  .toStdString();
        };
    }
    std::string outsideText;
    // Starts as the form, which is never a source, so that finding null later proves the handler
    // was called with null.
    ui::TObject* dropSource = &form;
};

TEST_F(DesktopDragTest, ADragOffersOtherProgramsEveryFormatAndAnotherTreeTakesTheNodes) {
    left.SetClipboardFormats({"CSV", "HTML Format", "Rich Text Format", "Unicode text"});
    // The second node, 11, is what the drag data will contain.
    left.Tree().AddToSelection(left.Tree().GetFirst()->NextSibling);
    // The caller owns the returned object; the events below only borrow it and must not outlive
    // it.
    const std::unique_ptr<QMimeData> mime(ui::ToMimeData(left.DragData()));
    EXPECT_EQ(mime->text(), "11\r\n");
    const QStringList offered = mime->formats();
    for (const char* type : {"text/plain", "text/html", "text/rtf", "text/csv",
                             "application/x-veltrane-clipboard;format=\"Lazy Tree Data\""})
        EXPECT_TRUE(offered.contains(type)) << type << ": " << offered.join(' ').toStdString();

    // Dropped on the right tree as the desktop brings it: the node lands after the target row.
    const QPointF at(120, right.ClientRectInWindow().Top + 13);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(right.Widget(), &enter);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(right.Widget(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(Numbers(right.Tree()), "20 11 21 22 23 24 ");
    EXPECT_EQ(outsideText, "11\r\n");
    // The events carry no source object, so the tree can only have been found through the data.
    EXPECT_EQ(dropSource, &left) << "the data names the tree it comes from";
    EXPECT_EQ(CheckTree(right.Tree()), "");
}

TEST_F(DesktopDragTest, ADragLeavingTheProgramGoesOnAsTheDesktopsDrag) {
    left.SetDragWidth(40);
    left.SetDragHeight(20);
    Mouse(QEvent::MouseButtonPress, left, 28, 1 * kRow + 9);
    // 32 pixels to the right are enough to start the drag while the mouse is still inside the
    // tree.
    Mouse(QEvent::MouseMove, left, 60, 1 * kRow + 9);
    ASSERT_EQ(ui::DragSource(), &left);
    // Beyond every window of the program the program's own drag ends; the desktop's (which this
    // platform refuses at once) takes over.
    Mouse(QEvent::MouseMove, left, 900, 700);
    EXPECT_EQ(ui::DragSource(), nullptr);
    EXPECT_FALSE(left.IsDragInProgress());
    EXPECT_TRUE(left.DragSelection().empty());
    EXPECT_EQ(Numbers(left.Tree()), "10 11 12 13 14 ");
    // The program's own drag ends here without a drop, so neither the handlers nor the nodes may
    // notice anything.
    EXPECT_EQ(drops, "");
    EXPECT_FALSE(left.DragImage().Visible()) << "the desktop's drag shows the picture instead";

    // The desktop's drag (kept by its source until the next event loop) got the picture of the rows,
    // with its fading alpha, held where the mouse pressed: at the picture's centre.
    const auto* drag = left.Widget()->findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    // A pixmap may store its pixels in another format, so it is converted before single pixels are
    // compared.
    const QImage shown = drag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage& picture = left.DragImage().Picture().Image();
    ASSERT_EQ(shown.size(), QSize(40, 20));
    ASSERT_EQ(picture.size(), shown.size());
    int sameAlpha = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            sameAlpha += qAlpha(shown.pixel(x, y)) == qAlpha(picture.pixel(x, y));
    // Every pixel must keep its alpha; the colours are compared only in the centre, where the
    // picture is opaque.
    EXPECT_EQ(sameAlpha, 40 * 20);
    // The hot spot is half of 40 x 20, the place in the picture where the mouse pressed.
    EXPECT_EQ(drag->hotSpot(), QPoint(20, 10));
    EXPECT_EQ(shown.pixel(20, 10), picture.pixel(20, 10));
    EXPECT_EQ(qAlpha(shown.pixel(20, 10)), 255) << "opaque under the mouse";
    // Row 1 starts at y = 18 and the press was at 27, so a picture 20 high starts at 17. Its first
    // line still belongs to row 0, which is not dragged.
    EXPECT_EQ(qAlpha(shown.pixel(20, 0)), 0) << "clear above the dragged row";
}

TEST_F(DesktopDragTest, TextDraggedFromAnotherProgramReachesTheDropHandler) {
    QMimeData mime;
    mime.setText("from elsewhere");
    QWidget* target = right.Widget();
    const QPointF at(120, right.ClientRectInWindow().Top + 13);
    // Copy and move are both offered, and the tree settles on a copy for data that comes from
    // elsewhere.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(right.DropTargetNode(), right.Tree().GetFirst());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(outsideText, "from elsewhere");
    // There is no source object, because the data does not come from a tree.
    EXPECT_EQ(dropSource, nullptr);
    // Target and data belong to the running drag and must be gone after the drop.
    EXPECT_EQ(right.DropTargetNode(), nullptr);
    EXPECT_EQ(right.DropData(), nullptr);

    // A refusing handler leaves the drag without a drop action.
    accepting = false;
    // The same data again, so only the handler's answer can make the difference.
    QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &refused);
    EXPECT_EQ(refused.dropAction(), Qt::IgnoreAction);
}

// A manager of the application's: counts what reaches it and leaves the rest to the tree's own.
class TCountingDragManager : public TVTDragManager {
public:
    using TVTDragManager::TVTDragManager;
    TDataResult DragEnter(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                          uint32_t& effect) override {
        // Counts first and then forwards, so the drag goes on exactly as with the tree's own
        // manager.
        ++enters;
        return TVTDragManager::DragEnter(data, keys, screen, effect);
    }
    int enters = 0;
};

TEST_F(DesktopDragTest, OnCreateDragManagerSuppliesTheManagerTheTreeUsesElseTheTreeMakesOneOnce) {
    int created = 0;
    TCountingDragManager* supplied = nullptr;
    right.OnCreateDragManager = [&](TBaseLazyTree& sender, std::unique_ptr<IVTDragManager>& manager) {
        ++created;
        auto own = std::make_unique<TCountingDragManager>(sender);
        // The raw pointer is kept for the checks; ownership goes to the tree through `manager`, so
        // it stays valid only as long as the tree keeps that manager.
        supplied = own.get();
        manager = std::move(own);
    };
    QMimeData mime;
    mime.setText("from elsewhere");
    const QPointF at(120, right.ClientRectInWindow().Top + 13);
    // Two rounds of entering and leaving: the handler may be asked only in the first, while the
    // manager must see both.
    for (int i = 0; i < 2; ++i) {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(right.Widget(), &enter);
        QDragLeaveEvent leave;
        QApplication::sendEvent(right.Widget(), &leave);
    }
    EXPECT_EQ(created, 1) << "made on first use and kept";
    ASSERT_NE(supplied, nullptr);
    EXPECT_EQ(&right.DragManager(), supplied);
    EXPECT_EQ(supplied->enters, 2) << "the desktop's drags reach the supplied manager";

    // Without a handler (or when it supplies none) the tree makes its own, once.
    left.OnCreateDragManager = [&](TBaseLazyTree&, std::unique_ptr<IVTDragManager>&) { ++created; };
    IVTDragManager& own = left.DragManager();
    EXPECT_NE(dynamic_cast<TVTDragManager*>(&own), nullptr);
    // Asking a second time must return the same object and not call the handler again, which the
    // total of two, one for each tree, confirms.
    EXPECT_EQ(&left.DragManager(), &own);
    EXPECT_EQ(created, 2);
}

TEST(DragManager, QueryContinueDragCancelsOnEscapeOrBothButtonsAndDropsWhenNoneIsDown) {
    ui::TWinControl form{nullptr};
    TLazyStringTree tree{nullptr};
    TVTDragManager manager(tree);
    // Left or right button alone keeps the drag going, whatever modifiers or middle button are
    // down with it. The middle button by itself counts as no button and drops, and Escape cancels
    // even when nothing is held.
    struct Case {
        bool escape;
        ui::TShiftState keys;
        TDataResult expected;
    } const cases[] = {
        {false, {ui::ssLeft}, S_OK},
        {false, {ui::ssRight}, S_OK},
        {false, {ui::ssLeft, ui::ssShift, ui::ssCtrl}, S_OK},
        {false, {ui::ssLeft, ui::ssMiddle}, S_OK},
        {false, {}, DRAGDROP_S_DROP},
        {false, {ui::ssMiddle, ui::ssShift}, DRAGDROP_S_DROP},
        {false, {ui::ssLeft, ui::ssRight}, DRAGDROP_S_CANCEL},
        {true, {ui::ssLeft}, DRAGDROP_S_CANCEL},
        {true, {}, DRAGDROP_S_CANCEL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.QueryContinueDrag(c.escape, c.keys), c.expected)
            << c.escape << " left " << c.keys.Contains(ui::ssLeft) << " right "
            << c.keys.Contains(ui::ssRight) << " middle " << c.keys.Contains(ui::ssMiddle);
    EXPECT_EQ(manager.GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
}

TEST_F(NodeDragTest, PressingTheRightButtonDuringADragCancelsIt) {
    Mouse(QEvent::MouseButtonPress, left, 28, 9);
    Mouse(QEvent::MouseMove, right, 120, 13);
    ASSERT_TRUE(ui::DragActive());
    // This press is built by hand, because Mouse names the left button in all its events.
    const ui::TPoint screen = right.ClientToScreen({120, 14});
    const QPoint local = left.Widget()->mapFromGlobal(QPoint(screen.X, screen.Y));
    // The right button goes down while the left one is still held, so the state lists both.
    QMouseEvent press(QEvent::MouseButtonPress, local, QPoint(screen.X, screen.Y), Qt::RightButton,
                      Qt::LeftButton | Qt::RightButton, {});
    QApplication::sendEvent(left.Widget(), &press);
    EXPECT_FALSE(ui::DragActive());
    EXPECT_FALSE(left.IsDragInProgress());
    EXPECT_EQ(drops, "");
    EXPECT_EQ(Numbers(right.Tree()), "20 21 22 23 24 ");
}

// The desktop's drag as the drag manager gets it: from another program, from a tree of this one, from
// a tree that is gone.
TEST_F(DesktopDragTest, TheManagerTakesTheDesktopsDragToTheTreeAndFindsTheTreeItComesFrom) {
    // One entry for each call of OnDragOver: who the source was, and whether the data could be
    // read at that moment.
    std::vector<ui::TObject*> overSources;
    std::vector<bool> overHadData;
    right.OnDragOver = [&](TBaseLazyTree& sender, ui::TObject* source, ui::TShiftState, ui::TDragState,
                           ui::TPoint, TDropMode, uint32_t&, bool& accept) {
        overSources.push_back(source);
        overHadData.push_back(sender.DropData() != nullptr);
        accept = true;
    };
    IVTDragManager& manager = right.DragManager();
    // The manager takes screen coordinates. Both points lie in the upper part of their row, which
    // matters for the target but not for where the drop handler inserts.
    const ui::TPoint row0 = right.ClientToScreen({120, 5}), row2 = right.ClientToScreen({120, 2 * kRow + 5});
    // Goes in and out: the manager replaces the offered effects by the one it chose, and the same
    // variable is passed on from call to call.
    uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;

    // Another program's text: no source, its data for the handlers until the drag leaves.
    const std::u16string text = u"elsewhere";
    // The text as raw UTF-16 bytes, without a terminating zero.
    const ui::TFormatData outside{
        {ui::CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)}};
    EXPECT_EQ(manager.DragEnter(outside, {ui::ssLeft}, row0, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(manager.IsDropTarget());
    EXPECT_EQ(manager.DragSource(), nullptr);
    EXPECT_EQ(manager.DataObject(), outside);
    EXPECT_EQ(right.DropTargetNode(), right.Tree().GetFirst());
    // The same drag moves on to the third row, so the target changes without the data being passed
    // again.
    EXPECT_EQ(manager.DragOver({ui::ssLeft}, row2, effect), S_OK);
    EXPECT_EQ(right.DropTargetNode(), right.Tree().GetFirst()->NextSibling->NextSibling);
    EXPECT_EQ(manager.DragLeave(), S_OK);
    EXPECT_FALSE(manager.IsDropTarget());
    EXPECT_EQ(right.DropTargetNode(), nullptr);
    EXPECT_EQ(right.DropData(), nullptr);
    // Entering, moving and leaving make one call each, and the data is still there for the call on
    // leaving.
    EXPECT_EQ(overSources, (std::vector<ui::TObject*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(overHadData, (std::vector<bool>{true, true, true}));
    // Released: the manager offers the tree's own drag data again.
    EXPECT_NE(manager.DataObject().count(ui::RegisterClipboardFormat(kTreeReferenceFormat)), 0u);
    EXPECT_NE(manager.DataObject(), outside);

    EXPECT_EQ(manager.DragEnter(outside, {ui::ssLeft}, row0, effect), S_OK);
    // Dropping ends the drag as leaving does: the checks below find no target state and no data
    // left.
    EXPECT_EQ(manager.Drop(outside, {}, row0, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(outsideText, "elsewhere");
    EXPECT_EQ(dropSource, nullptr);
    EXPECT_FALSE(manager.IsDropTarget());
    EXPECT_EQ(right.DropData(), nullptr);

    // The left tree's nodes: it is the source, the handlers see it, its node lands after the target.
    overSources.clear();
    left.Tree().AddToSelection(left.Tree().GetFirst()->NextSibling);
    // A copy of what the left tree offers while node 11 is selected; it includes the reference by
    // which the source is found.
    const ui::TFormatData fromLeft = left.DragManager().DataObject();
    EXPECT_EQ(manager.DragEnter(fromLeft, {ui::ssLeft}, row0, effect), S_OK);
    EXPECT_EQ(manager.DragSource(), &left);
    EXPECT_EQ(effect, DROPEFFECT_COPY) << "from another tree a copy";
    // Shift is read from the keys passed with this call, and the next call without it goes back to
    // a copy.
    EXPECT_EQ(manager.DragOver({ui::ssLeft, ui::ssShift}, row0, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE) << "the drag's Shift asks for a move";
    EXPECT_EQ(manager.DragOver({ui::ssLeft}, row0, effect), S_OK);
    EXPECT_EQ(manager.Drop(fromLeft, {}, row0, effect), S_OK);
    // One call for entering, one for each of the two moves and one for the drop, all with the left
    // tree as source.
    EXPECT_EQ(overSources, (std::vector<ui::TObject*>{&left, &left, &left, &left}));
    EXPECT_EQ(dropSource, &left);
    EXPECT_EQ(manager.DragSource(), nullptr);
    // The point is in the upper part of row 0, yet 11 follows 20, because the handler inserts
    // after the target.
    EXPECT_EQ(Numbers(right.Tree()), "20 11 21 22 23 24 ");
    EXPECT_EQ(CheckTree(right.Tree()), "");

    // Its own nodes come back to it as a move.
    right.Tree().AddToSelection(right.Tree().GetFirst());
    EXPECT_EQ(manager.DragEnter(right.DragData(), {ui::ssLeft}, row2, effect), S_OK);
    EXPECT_EQ(manager.DragSource(), &right);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    // Releases the data before the next drag enters.
    manager.DragLeave();

    // A source tree destroyed before its data arrives is no source.
    ui::TFormatData fromGone;
    {
        // The tree lives only inside this block, while the data taken from it survives and still
        // refers to it.
        TLazyStringTree gone{nullptr};
        gone.Tree().SetRootNodeCount(1);
        gone.Tree().AddToSelection(gone.Tree().GetFirst());
        fromGone = gone.DragData();
    }
    // The reference must be found to be dead instead of being followed. The drag itself is still
    // accepted, like one from another program.
    EXPECT_EQ(manager.DragEnter(fromGone, {ui::ssLeft}, row0, effect), S_OK);
    EXPECT_EQ(manager.DragSource(), nullptr);
    manager.DragLeave();
}

} // namespace
} // namespace lazytree
