// A column's hint, shown by the application's hint window when the mouse rests over its section.
#include "StringTreeFixture.h"

#include "platform/ui/Application.h"

#include <QMouseEvent>

namespace lazytree {
namespace {

class HeaderHintTest : public test::StringTreeWidgetTest {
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

TEST_F(HeaderHintTest, TheHintOfTheColumnUnderTheMouseShowsBelowTheHeader) {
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

} // namespace
} // namespace lazytree
