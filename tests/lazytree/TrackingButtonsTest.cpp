// Another mouse button while the left one sizes or drags in the header, draws a selection rectangle or
// sizes a row, through the window as the window system sends it.
#include "StringTreeFixture.h"

#include "platform/ui/controls/Menus.h"
#include "support/WindowMouse.h"

#include <functional>
#include <string>

namespace lazytree::test {
namespace {

class TrackingButtonsTest : public StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        AddColumns({u"Name", u"Type", u"Size"}, 80);
        Fill(5);
        auto& header = tree.Header();
        header.SetOptions(header.Options() + TVTHeaderOptions{hoVisible, hoHeightResize});
        auto& first = header.Columns()[0];
        first.SetOptions(first.Options() + TVTColumnOptions{coFixed});
        model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toNodeHeightResize});
        model().Options().SelectionOptions.Include(toMultiSelect);
        auto* item = new ui::TMenuItem(nullptr);
        item->SetCaption("Item");
        menu.Items()->Add(item);
        header.SetPopupMenu(&menu);
        tree.SetPopupMenu(&menu);
        tree.OnHeaderClick = [this](TVTHeader&, const TVTHeaderHitInfo& hit) {
            events += "click " + std::to_string(hit.Column) + " ";
        };
        tree.OnHeaderDragged = [this](TVTHeader&, TColumnIndex column, uint32_t) {
            events += "dragged " + std::to_string(column) + " ";
        };
    }
    // A point of the tree's client area (the header above it) on the screen, as the tree lies now:
    // a sized header moves the client area.
    QPoint Screen(ui::TPoint at) { return widget()->mapToGlobal(InWindow(at.X, at.Y)); }
    void Send(QEvent::Type type, Qt::MouseButton button, QPoint screen) {
        uitest::SendMouseToWindow(widget(), type, button, screen);
    }
    // What the tracking may change: widths, order, header height, selection, row heights.
    std::string State() {
        auto& header = tree.Header();
        std::string state = "height " + std::to_string(header.Height()) + " columns";
        for (uint32_t position = 0; position < 3; ++position) {
            const TColumnIndex column = header.Columns().ColumnFromPosition(position);
            state += " " + std::to_string(column) + ":" + std::to_string(header.Columns()[column].Width());
        }
        state += " rows";
        for (int i = 0; i < 5; ++i)
            state += " " + std::to_string(Top(i)->NodeHeight) + (model().IsSelected(Top(i)) ? "s" : "");
        return state;
    }

    ui::TPopupMenu menu{nullptr};
    std::string events;
};

// The tracking ends as Escape ends it, a row's sizing (which Escape leaves alone) where it stands: the
// mouse is let go, no menu opens, and the left button's further moves and release change nothing.
TEST_F(TrackingButtonsTest, AnotherButtonEndsTheTrackingOfTheLeftOneAndOpensNoMenu) {
    const int header = tree.Header().Height();
    const struct {
        const char* name;
        ui::TPoint press, pull;
    } cases[] = {
        {"column sized", {161, 8 - header}, {200, 8 - header}},
        {"column dragged", {100, 8 - header}, {230, 8 - header}},
        {"header height sized", {120, 0}, {120, 10}},
        {"selection rectangle", {230, 5}, {170, 3 * kRow + 5}},
        {"row sized", {50, 2 * kRow - 1}, {50, 60}},
    };
    for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (other == Qt::RightButton ? ", right" : ", middle"));
            events.clear();
            const QPoint press = Screen(c.press), pull = Screen(c.pull), further = pull + QPoint(-40, 30);
            Send(QEvent::MouseButtonPress, Qt::LeftButton, press);
            Send(QEvent::MouseMove, Qt::NoButton, (press + pull) / 2);
            Send(QEvent::MouseMove, Qt::NoButton, pull);
            const std::string pulled = State();
            ASSERT_EQ(ui::GetCaptureControl(), &tree);

            Send(QEvent::MouseButtonPress, other, pull);
            EXPECT_EQ(ui::GetCaptureControl(), nullptr) << "the tracking went on";
            Send(QEvent::MouseButtonRelease, other, pull);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            Send(QEvent::MouseMove, Qt::NoButton, further);
            Send(QEvent::MouseButtonRelease, Qt::LeftButton, further);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            EXPECT_EQ(State(), pulled);
            EXPECT_EQ(events, "");
            EXPECT_EQ(tree.Header().DropTargetColumn(), NoColumn);
            // Back to the start for the next case.
            for (TColumnIndex i = 0; i < 3; ++i) {
                tree.Header().Columns()[i].SetPosition(i);
                tree.Header().Columns()[i].SetWidth(80);
            }
            tree.Header().Columns().UpdatePositions();
            tree.Header().SetHeight(header);
            for (int i = 0; i < 5; ++i)
                model().ChangeNodeHeight(Top(i), kRow);
            model().UnselectAll();
        }
    }
}

} // namespace
} // namespace lazytree::test
