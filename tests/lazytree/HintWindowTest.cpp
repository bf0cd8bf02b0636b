// Hints through the application: a column's hint over the header, and a node's tooltip in the
// tree's own hint window, exactly over the text it repeats.
#include "StringTreeFixture.h"

#include "lazytree/LazyTreeHintWindow.h"
#include "platform/ui/Application.h"

#include <QMouseEvent>

namespace lazytree {
namespace {

class HintWindowTest : public test::StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        AddColumns({u"Name", u"Type"}, 100);
        Fill(3);
        tree.Header().SetOptions(tree.Header().Options() + TVTHeaderOptions{hoVisible, hoShowHint});
        tree.Header().Columns()[1].SetHint(u"What the routine returns");
        tree.SetShowHint(true);
    }
    // The mouse at x and at y from the header's top.
    void MoveTo(int x, int y) {
        const QPoint local = InWindow(x, y - tree.Header().Height());
        QMouseEvent event(QEvent::MouseMove, local, widget()->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget(), &event);
    }
    std::string ShownHint() const {
        return app.HintWindow() ? app.HintWindow()->Text() : std::string("(none)");
    }

    ui::TApplication app;
};

TEST_F(HintWindowTest, TheHintOfTheColumnUnderTheMouseShowsBelowTheHeader) {
    MoveTo(150, 8);
    clock->Advance(app.HintPause());
    ASSERT_EQ(ShownHint(), "What the routine returns");
    ui::THintWindow* window = app.HintWindow();
    EXPECT_GE(window->Top(), tree.ClientToScreen({0, 0}).Y) << "not over the header";
    Keep(window->Widget()->grab().toImage());

    MoveTo(50, 8); // a column without a hint
    clock->Advance(app.HintPause());
    EXPECT_EQ(ShownHint(), "(none)");
}

TEST_F(HintWindowTest, ATooltipRepeatsACutTextInTheTreesFontRightOverIt) {
    tree.SetHintMode(hmTooltip);
    tree.Header().Columns()[0].SetWidth(40); // "item 1" is cut
    tree.SetFont(tree.Font());               // the tooltip takes it
    MoveTo(30, tree.Header().Height() + 18 + 8);
    clock->Advance(0);
    ASSERT_EQ(ShownHint(), "item 1");
    auto* window = dynamic_cast<TLazyTreeHintWindow*>(app.HintWindow());
    ASSERT_NE(window, nullptr) << "the tree's own hint window";
    const ui::TRect text = tree.HintAt(30, 18 + 8).Rect;
    const ui::TPoint at = tree.ClientToScreen({text.Left, text.Top});
    EXPECT_EQ(window->Left(), at.X - 1) << "its frame around the text's place";
    EXPECT_EQ(window->Top(), at.Y - 1);
    EXPECT_EQ(window->Width(), text.Width() + 2);
    const QImage image = Keep(window->Widget()->grab().toImage());
    EXPECT_GT(
        CountColor(image, {1, 1, image.width() - 1, image.height() - 1}, ui::ColorToRGB(ui::clInfoText)), 20);
}

} // namespace
} // namespace lazytree
