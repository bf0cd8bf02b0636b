/*
 * Sends Qt mouse, key, wheel and input method events to the widgets of controls and checks what
 * the controls report, in which order and in which coordinates. A log hooked to one control's
 * handlers turns each event into a short line, so a test can compare a whole sequence at once;
 * tests that need more replace single handlers or wrap WindowProc. The fixture holds a form with
 * two controls that do not overlap, which lets capture, focus and enter or leave be seen from both
 * sides. The last two tests need no form and check the drag threshold and the key mapping.
 */
#include "platform/ui/controls/Controls.h"

#include "platform/ui/controls/Mouse.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

// Records the input events of a control as short lines.
class TInputLog {
public:
    // Takes over the control's input handlers. They hold a pointer to this log, so the log must
    // outlive them, and a test that assigns a handler of its own afterwards removes that event
    // from the log.
    void Attach(TWinControl& c) {
        c.OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Add("down " + Button(b) + Shift(s) + At(x, y));
        };
        c.OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Add("up " + Button(b) + Shift(s) + At(x, y));
        };
        c.OnClick = [this](TObject*) { Add("click"); };
        c.OnDblClick = [this](TObject*) { Add("dblclick"); };
        // The key comes by reference and is left unchanged here, so logging a key does not stop
        // the character that follows it.
        c.OnKeyDown = [this](TObject*, uint16_t& key, TShiftState s) {
            Add("keydown " + Hex(key) + Shift(s));
        };
        c.OnKeyUp = [this](TObject*, uint16_t& key, TShiftState s) { Add("keyup " + Hex(key) + Shift(s)); };
        c.OnKeyPress = [this](TObject*, char16_t& key) { Add("char " + Hex(key)); };
        c.OnMouseWheel = [this](TObject*, TShiftState s, int delta, TPoint, bool& handled) {
            Add("wheel " + std::to_string(delta) + Shift(s));
            // Marks the wheel as dealt with, so it goes no further than this control. A test about
            // the parent must remove this handler first.
            handled = true;
        };
    }
    void Add(const std::string& line) { lines.push_back(line); }
    std::vector<std::string> lines;

private:
    static std::string Button(TMouseButton b) {
        return b == mbLeft ? "left" : b == mbRight ? "right" : "middle";
    }
    static std::string Shift(TShiftState s) {
        std::string text;
        const std::pair<TShiftStateMember, const char*> names[] = {{ssShift, "shift"}, {ssCtrl, "ctrl"},
                                                                   {ssAlt, "alt"},     {ssLeft, "lbtn"},
                                                                   {ssRight, "rbtn"},  {ssDouble, "double"}};
        // The names follow the order of the table, not the order of pressing, and each brings its
        // own leading space, so an empty state adds nothing to the line.
        for (auto [member, name] : names)
            if (s.Contains(member)) text += std::string(" ") + name;
        return text;
    }
    static std::string At(int x, int y) { return " @" + std::to_string(x) + "," + std::to_string(y); }
    // Writes at least two upper-case digits, so 1 becomes "01". The callers pass 16-bit values, at
    // most four digits, which fit the buffer with its terminator.
    static std::string Hex(unsigned value) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02X", value);
        return buffer;
    }
};

// The position is in the widget's own coordinates. `button` is the one that changed and `buttons`
// those still held after the event, so the release of a single button passes NoButton for the
// latter. sendEvent delivers at once: the handlers have run when this returns.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Typed text as an input method without keys would deliver it: one key event per character.
void SendText(QWidget* widget, const QString& text) {
    // Going by code points keeps a character outside the basic plane in one event, whose text then
    // holds both of its UTF-16 units.
    for (char32_t c : text.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QApplication::sendEvent(widget, &press);
    }
}

// The delta is passed as Qt's vertical angle delta, in which 120 is one notch of a common wheel.
void SendWheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers = {}) {
    const QPoint pos(5, 5);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

class InputTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 200, 100);
        control.SetParent(&form);
        control.SetBounds(10, 10, 50, 50);
        other.SetParent(&form);
        other.SetBounds(100, 10, 50, 50);
        log.Attach(control);
        // Creates the windows without showing the form, which is enough for events sent straight
        // to a widget. The focus test shows the form itself, as it needs an active window.
        form.HandleNeeded();
    }

    // Declared first and so destroyed last: the control's handlers point to the log. For the same
    // reason of order, both children are destroyed before their form.
    TInputLog log;
    TWinControl form{nullptr};
    TCustomControl control{nullptr};
    TCustomControl other{nullptr};
};

TEST_F(InputTest, KeysArriveWithVirtualKeyShiftStateAndCharacters) {
    // The modifiers are pressed before the letter and released after it, which is why "keydown 10"
    // lists shift alone and the following "keydown 11" lists both. With Ctrl held, A (41 hex)
    // gives the control character 01.
    QTest::keyClick(control.Widget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(control.Widget(), Qt::Key_F5);
    // The keypad star has a virtual key of its own, 6A, but types the ordinary character 2A. F5
    // above leaves a key down and a key up with no character between them.
    QTest::keyClick(control.Widget(), Qt::Key_Asterisk, Qt::KeypadModifier, -1);
    QTest::keyClick(control.Widget(), Qt::Key_X, Qt::AltModifier);
    // The modifier keys come as keys of their own, as they do natively; a letter typed with Alt is
    // no character for the control (only for the accelerators).
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"keydown 10 shift", "keydown 11 shift ctrl", "keydown 41 shift ctrl",
                                        "char 01", "keyup 41 shift ctrl", "keyup 11 shift", "keyup 10",
                                        "keydown 74", "keyup 74", "keydown 6A", "char 2A", "keyup 6A",
                                        "keydown 12 alt", "keydown 58 alt", "keyup 58 alt", "keyup 12"}));
}

TEST_F(InputTest, TypedTextIsUtf16AndAHandlerCanSwallowOrChangeIt) {
    std::u16string typed;
    // Called once for each UTF-16 unit, so the emoji takes two calls. A swallowed key is noted as
    // an underscore, which makes the x visible in the result as "_" and the y as "z".
    control.OnKeyPress = [&](TObject*, char16_t& key) {
        if (key == u'x') key = 0;
        if (key == u'y') key = u'z';
        typed += key ? key : u'_';
    };
    SendText(control.Widget(), QString::fromUtf8("aé😀xy"));
    EXPECT_EQ(typed, u"aé😀_z");
}

// Shift+Tab is Tab too: it moves the focus back, or types a tab where Tab would.
TEST_F(InputTest, TabMovesTheFocusUnlessTheControlAsksForIt) {
    int tabs = 0;
    std::u16string typed;
    control.OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { tabs += key == VK_TAB; };
    control.OnKeyPress = [&](TObject*, char16_t& key) { typed += key; };
    // Until the control asks for tabs, neither handler hears of the key, in either direction.
    QTest::keyClick(control.Widget(), Qt::Key_Tab);
    QTest::keyClick(control.Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tabs, 0);
    EXPECT_EQ(typed, u"");
    auto previous = control.WindowProc;
    control.WindowProc = [&](TMessage& m) {
        // Answers this one question and passes all other messages on, so the control otherwise
        // behaves as before.
        if (m.Msg == WM_GETDLGCODE) {
            m.Result = DLGC_WANTTAB;
            return;
        }
        previous(m);
    };
    QTest::keyClick(control.Widget(), Qt::Key_Tab);
    QTest::keyClick(control.Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Backtab arrives as VK_TAB as well, so the two clicks count as two tabs and type two tab
    // characters.
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(typed, u"\t\t");
    // The replacement refers to locals of this test, while the control lives until the fixture is
    // destroyed. Without this line a late message would reach variables that are gone.
    control.WindowProc = previous;
}

TEST_F(InputTest, ClickAndDoubleClickComeInTheNativeOrder) {
    QWidget* w = control.Widget();
    const QPoint p(7, 8);
    SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
    // The click comes before the button-up line, and the double click before its own button-down
    // line, whose state carries "double". The second release clicks once more, while the right
    // button gives no click at all. Shift appears only in the first line because the release was
    // sent without it.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"down left shift lbtn @7,8", "click", "up left @7,8",
                                                   "dblclick", "down left lbtn double @7,8", "click",
                                                   "up left @7,8", "down right rbtn @7,8", "up right @7,8"}));
}

TEST_F(InputTest, AReleaseOutsideTheControlIsNoClick) {
    QWidget* w = control.Widget();
    SendMouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The control is 50 pixels wide, so x = 80 lies outside. The release is still reported there,
    // with its coordinates unclipped, but makes no click.
    SendMouse(w, QEvent::MouseButtonRelease, QPoint(80, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"down left lbtn @5,5", "up left @80,5"}));
}

TEST_F(InputTest, CaptureKeepsMouseMovesComingOutsideTheControl) {
    std::vector<TPoint> moves, otherMoves;
    control.OnMouseMove = [&](TObject*, TShiftState, int x, int y) { moves.push_back({x, y}); };
    other.OnMouseMove = [&](TObject*, TShiftState, int x, int y) { otherMoves.push_back({x, y}); };
    // The press alone takes the capture, and the release ends it even though it arrives through
    // the other control's widget.
    SendMouse(control.Widget(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(control.MouseCapture());
    // Over the other control: the move still belongs to the captured one, in its own coordinates.
    SendMouse(other.Widget(), QEvent::MouseMove, QPoint(2, 3), Qt::NoButton, Qt::LeftButton);
    SendMouse(other.Widget(), QEvent::MouseButtonRelease, QPoint(2, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(control.MouseCapture());
    SendMouse(other.Widget(), QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    // Point (2, 3) of the other control is (102, 13) on the form, and taking off the captured
    // control's origin (10, 10) gives (92, 3). The move after the release is back with the control
    // under the mouse, as (4, 4).
    EXPECT_EQ(moves, (std::vector<TPoint>{{92, 3}}));
    EXPECT_EQ(otherMoves, (std::vector<TPoint>{{4, 4}}));
    EXPECT_EQ(log.lines.back(), "up left @92,3");
}

TEST_F(InputTest, HalfNotchWheelDeltasAddUpToOneNotch) {
    SendWheel(control.Widget(), 60);
    EXPECT_TRUE(log.lines.empty());
    SendWheel(control.Widget(), 60, Qt::ControlModifier);
    SendWheel(control.Widget(), -240);
    // The first 60 is held back; the second completes 120 and is reported with the modifiers of
    // that second event. The -240 arrives as one event of two notches, not as two events.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"wheel 120 ctrl", "wheel -240"}));
}

TEST_F(InputTest, AnUnhandledWheelGoesToTheParent) {
    int notches = 0;
    // The log's handler would mark the wheel as handled and keep it from the form.
    control.OnMouseWheel = nullptr;
    // Counts the call and sets handled to true in one expression, since the count is at least 1
    // after the increment.
    form.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) { handled = ++notches > 0; };
    SendWheel(control.Widget(), -120);
    EXPECT_EQ(notches, 1);
}

TEST_F(InputTest, TheInputMethodCommitsTextAndAsksWhereTheCaretIs) {
    std::u16string committed;
    auto previous = control.WindowProc;
    control.WindowProc = [&](TMessage& m) {
        // LParam carries the address of the committed string. The text is appended during the
        // message, so the pointer is not kept beyond it.
        if (m.Msg == WM_IME_COMPOSITION) committed += *reinterpret_cast<const std::u16string*>(m.LParam);
        previous(m);
    };
    control.SetImeEnabled(true);
    EXPECT_TRUE(control.Widget()->testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8("日本😀"));
    QApplication::sendEvent(control.Widget(), &event);
    EXPECT_EQ(committed, u"日本😀");

    control.CreateCaret(2, 12);
    control.SetCaretPos(8, 3);
    QInputMethodQueryEvent query(Qt::ImCursorRectangle | Qt::ImEnabled);
    QApplication::sendEvent(control.Widget(), &query);
    // The rectangle joins both caret calls: the position (8, 3) from SetCaretPos and the size 2 by
    // 12 from CreateCaret.
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect(), QRect(8, 3, 2, 12));
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    control.WindowProc = previous;
}

TEST_F(InputTest, FocusEntersAndLeaves) {
    std::vector<std::string> focus;
    control.OnEnter = [&](TObject*) { focus.push_back("enter"); };
    control.OnExit = [&](TObject*) { focus.push_back("exit"); };
    form.Show();
    form.Widget()->activateWindow();
    // Focus is given within an active window, so the test stops here if the window system does not
    // activate the form in time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    control.SetFocus();
    EXPECT_TRUE(control.Focused());
    other.SetFocus();
    EXPECT_FALSE(control.Focused());
    EXPECT_EQ(focus, (std::vector<std::string>{"enter", "exit"}));
    control.SetVisible(false);
    // A hidden control refuses the focus with an exception rather than ignoring the call.
    EXPECT_THROW(control.SetFocus(), EInvalidOperation);
}

TEST_F(InputTest, AnAltCharacterNobodyTookGoesToTheFormsControlsAsAnAccelerator) {
    // A label-like control with the accelerator "o".
    struct TAccelerated : TGraphicControl {
        using TGraphicControl::TGraphicControl;
        int hits = 0;
        void WndProc(TMessage& m) override {
            // Takes the letter in either case. A result of 1 claims the character; other messages
            // go on to the base class.
            if (m.Msg == CM_DIALOGCHAR && (m.WParam == u'o' || m.WParam == u'O')) {
                ++hits;
                m.Result = 1;
                return;
            }
            TGraphicControl::WndProc(m);
        }
    };
    TForm dialog(nullptr);
    // A graphic control has no widget to receive keys, so it can hear of the accelerator only
    // through the form it shares with the edit.
    TAccelerated label(nullptr);
    TCustomControl edit(nullptr);
    label.SetParent(&dialog);
    edit.SetParent(&dialog);
    dialog.HandleNeeded();
    QTest::keyClick(edit.Widget(), Qt::Key_O, Qt::AltModifier);
    QTest::keyClick(edit.Widget(), Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(edit.Widget(), Qt::Key_O);
    // Only Alt+O counts. Alt+X is not the label's letter, and O without Alt is an ordinary
    // character for the edit.
    EXPECT_EQ(label.hits, 1);
}

TEST_F(InputTest, TheMouseEntersAndLeavesControlsAndGraphicChildren) {
    std::vector<std::string> seen;
    TGraphicControl child(nullptr);
    child.SetParent(&control);
    child.SetBounds(20, 20, 10, 10);
    control.OnMouseEnter = [&](TObject*) { seen.push_back("enter control"); };
    control.OnMouseLeave = [&](TObject*) { seen.push_back("leave control"); };
    child.OnMouseEnter = [&](TObject*) { seen.push_back("enter child"); };
    child.OnMouseLeave = [&](TObject*) { seen.push_back("leave child"); };
    std::vector<std::string> childMoves;
    child.OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        childMoves.push_back(std::to_string(x) + "," + std::to_string(y));
    };
    // The graphic child has no widget of its own, so moves over it are sent to the control's
    // widget too, and the control has to find the child at the point.
    SendMouse(control.Widget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    SendMouse(control.Widget(), QEvent::MouseMove, QPoint(22, 23), Qt::NoButton, Qt::NoButton);
    SendMouse(control.Widget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    SendMouse(other.Widget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    // Moving onto the child counts as leaving the control, and each leave is reported before the
    // matching enter.
    EXPECT_EQ(seen, (std::vector<std::string>{"enter control", "leave control", "enter child", "leave child",
                                              "enter control", "leave control"}));
    // The child hears the move in its own coordinates: (22, 23) less its origin (20, 20) is (2,
    // 3).
    EXPECT_EQ(childMoves, std::vector<std::string>{"2,3"});
}

TEST_F(InputTest, AWindowChoosesItsCursorBeforeEachMoveNobodyCaptured) {
    struct TPointer : TCustomControl {
        using TCustomControl::TCustomControl;
        std::vector<std::string> seen;
        bool own = false;
        void WndProc(TMessage& m) override {
            if (m.Msg == WM_SETCURSOR) {
                // Turns the message's screen position back into the control's coordinates. Getting
                // 3,4 here shows that the position is already up to date when the cursor is asked
                // for, before the move itself arrives.
                const TPoint at = ScreenToClient(TMouse::MessagePos());
                seen.push_back("cursor " + std::to_string(LoWord(m.LParam)) + " " +
                               std::to_string(HiWord(m.LParam) == WM_MOUSEMOVE) + " " + std::to_string(at.X) +
                               "," + std::to_string(at.Y));
                if (own) {
                    ShowWindowCursor(crHandPoint);
                    // Returning without the base call keeps the hand; the base would show the
                    // control's own cursor instead.
                    return;
                }
            } else if (m.Msg == WM_MOUSEMOVE) {
                seen.push_back("move");
            }
            TCustomControl::WndProc(m);
        }
    };
    TPointer pointer(nullptr);
    pointer.SetParent(&form);
    pointer.SetBounds(100, 60, 40, 30);
    pointer.SetCursor(crIBeam);
    SendMouse(pointer.Widget(), QEvent::MouseMove, QPoint(3, 4), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(pointer.seen, (std::vector<std::string>{"cursor 1 1 3,4", "move"}));
    pointer.own = true;
    SendMouse(pointer.Widget(), QEvent::MouseMove, QPoint(5, 4), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(pointer.Widget()->cursor().shape(), Qt::PointingHandCursor);
    // ShowWindowCursor changes what the widget shows and leaves the Cursor property alone, so the
    // I-beam can return on the next move.
    EXPECT_EQ(pointer.Cursor(), crIBeam);
    pointer.own = false;
    SendMouse(pointer.Widget(), QEvent::MouseMove, QPoint(6, 4), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(pointer.Widget()->cursor().shape(), Qt::IBeamCursor) << "the default shows the control's own";
    pointer.seen.clear();
    TMouse::SetCapture(&pointer);
    SendMouse(pointer.Widget(), QEvent::MouseMove, QPoint(7, 4), Qt::NoButton, Qt::NoButton);
    // The capture is shared state of TMouse, not of this test. It is released before the local
    // control it points to is destroyed.
    TMouse::SetCapture(nullptr);
    EXPECT_EQ(pointer.seen, std::vector<std::string>{"move"}) << "the capture keeps the cursor";
}

TEST(Mouse, TheDragThresholdCountsEitherAxis) {
    uitest::EnsureApplication();
    const int t = TMouse::DragThreshold();
    EXPECT_GT(t, 0);
    // Each axis is one pixel short of the threshold, in opposite directions, and the distances are
    // not added together. The next two lines reach it on one axis alone, where exactly t is
    // enough.
    EXPECT_FALSE(TMouse::DragThresholdPassed({10, 10}, {10 + t - 1, 10 - t + 1}));
    EXPECT_TRUE(TMouse::DragThresholdPassed({10, 10}, {10, 10 + t}));
    EXPECT_TRUE(TMouse::DragThresholdPassed({10, 10}, {10 - t, 10}));
    EXPECT_GT(TMouse::DoubleClickTime(), 0u);
}

TEST(KeyCodes, QtKeysMapToVirtualKeys) {
    struct Case {
        int key;
        // Tells keys with the same Qt code apart: 7 and minus each have one virtual key on the
        // main block and another on the keypad.
        bool keypad;
        uint16_t vk;
    };
    // Also covers keys without a virtual key of their own: the exclamation mark maps to the 1 key,
    // Backtab to Tab, and an unknown key to 0.
    const Case cases[] = {
        {Qt::Key_A, false, 'A'},
        {Qt::Key_7, false, '7'},
        {Qt::Key_7, true, VK_NUMPAD0 + 7},
        {Qt::Key_F12, false, VK_F1 + 11},
        {Qt::Key_Return, false, VK_RETURN},
        {Qt::Key_Enter, true, VK_RETURN},
        {Qt::Key_PageDown, false, VK_NEXT},
        {Qt::Key_Minus, true, VK_SUBTRACT},
        {Qt::Key_Minus, false, VK_OEM_MINUS},
        {Qt::Key_Backtab, false, VK_TAB},
        {Qt::Key_Exclam, false, '1'},
        {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.keypad), c.vk) << std::hex << c.key;
}

} // namespace
} // namespace ui
