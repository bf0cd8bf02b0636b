// The editor window's focus reports and the character of a key its key map took.
#include "editor/WideCodeEdit.h"

#include "support/UiTest.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace editor {
namespace {

class WCEFocusAndKeyTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        for (TCustomWideCodeEdit* edit : {&first, &second}) {
            edit->SetParent(&form);
            edit->SetBounds(0, edit == &first ? 0 : 150, 400, 150);
        }
        form.Show();
        form.HandleNeeded();
        form.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    }

    using TReports = std::vector<std::pair<TCustomWideCodeEdit*, bool>>;
    // Declared first: the editors report their focus leaving while they go.
    TReports reports;
    ui::TWinControl form{nullptr};
    TCustomWideCodeEdit first{nullptr};
    TCustomWideCodeEdit second{nullptr};
};

TEST_F(WCEFocusAndKeyTest, FocusInAndOutAreReportedWithTheEditor) {
    second.SetFocus();
    ASSERT_TRUE(second.Focused());
    for (TCustomWideCodeEdit* edit : {&first, &second})
        edit->OnFocusChanged = [this](TCustomWideCodeEdit& sender, bool focused) {
            reports.emplace_back(&sender, focused);
        };
    first.SetFocus();
    ASSERT_TRUE(first.Focused());
    EXPECT_EQ(reports, (TReports{{&second, false}, {&first, true}}));
    reports.clear();
    second.SetFocus();
    EXPECT_EQ(reports, (TReports{{&first, false}, {&second, true}}));
}

// A key the key map translates runs its command, and the character the same key types is dropped:
// a printable key bound to a command types nothing, while its neighbour still types.
TEST_F(WCEFocusAndKeyTest, AKeyTheKeyMapTookTypesNoCharacter) {
    first.SetFocus();
    TWideCodeEditModel& model = first.Model();
    model.Keystrokes().Add(ecLineEnd, 'Q', 0);
    model.SetText(u"abc\r\n");
    model.SetCaretXY({0, 0});
    QTest::keyClick(first.Widget(), Qt::Key_Q);
    EXPECT_EQ(model.CaretX(), 3) << "the command ran";
    EXPECT_EQ(model.GetText(), u"abc\r\n") << "and no q was typed";
    QTest::keyClick(first.Widget(), Qt::Key_W);
    EXPECT_EQ(model.GetText(), u"abcw\r\n") << "an unbound key types after it";
    QTest::keyClick(first.Widget(), Qt::Key_Q);
    EXPECT_EQ(model.GetText(), u"abcw\r\n");
}

} // namespace
} // namespace editor
