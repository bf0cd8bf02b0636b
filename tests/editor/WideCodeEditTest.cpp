/*
 * Drives a real editor control, hosted in a shown form, and checks its painting, caret, keyboard,
 * mouse, text dragging and scrolling from the outside. A test sets up text, options and selection
 * through the model, sends synthetic input to the widget, and then compares the model's state or
 * pixels of a grabbed image with the expected result. The fixture's helpers turn text cells into
 * pixels by the model's own metrics, so hardly a test depends on a particular font size. Tests of
 * timed behaviour replace the clock with a manual one before the first press, so that scrolling
 * and click intervals advance only when told to. Lines and columns are counted from 0 in the
 * coordinates, whereas the model's top line is counted from 1, and the conversions allow for that.
 */
#include "editor/WideCodeEdit.h"

#include "editor/WCESQLHighlighter.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "platform/ui/messages/WindowNotices.h"
#include "platform/ui/windows/Application.h"
#include "support/UiTest.h"
#include "support/WindowMouse.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace editor {
namespace {

using ui::TColor;

// SetUp gives the editor these two colours explicitly, so the pixel tests compare with fixed
// values and not with whatever selection colours the desktop theme supplies.
constexpr TColor kSelectedBack = 0xA56D53;
constexpr TColor kSelectedText = 0xFFFFFF;

// Each test gets a fresh form and editor. The mouse helpers take points in the coordinates of the
// editor's widget, whereas the cell helpers CellCorner and CellCentre give points of the client
// area, which is what Grab returns; only AtCell adds the client's offset and may be passed to the
// mouse helpers.
class WideCodeEditTest : public uitest::UiTest {
protected:
    // The order matters: the window must be shown and active before the editor can really hold the
    // keyboard focus. A failed ASSERT here makes googletest skip the test body, so a desktop that
    // refuses activation shows up as a failed set-up and not as a puzzling key or caret failure.
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        edit.SetParent(&form);
        edit.SetBounds(0, 0, 400, 300);
        edit.Font()->SetSize(10);
        form.Show();
        form.HandleNeeded();
        form.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
        edit.SetFocus();
        // The extra width gives the gutter room even without line numbers, so gutter clicks a few
        // pixels from its left edge hit it.
        edit.Model().SetGutterExtraWidth(20);
        edit.Model().SelectedColor().SetForeground(kSelectedText);
        edit.Model().SelectedColor().SetBackground(kSelectedBack);
        // Selections show without the focus, so pixel tests need no active window.
        edit.Model().SetOptions(edit.Model().Options() - TWideCodeEditOptions{eoHideSelection});
    }

    TWideCodeEditModel& model() { return edit.Model(); }
    QWidget* widget() { return edit.Widget(); }

    // Paints the whole widget into an image and cuts out the client area, so pixel (0, 0) is the
    // top-left of the gutter, without border or scroll bars. Each call paints anew and so shows
    // the model as it is at that moment; a test that changes something must grab again.
    QImage Grab() {
        const QImage window = edit.Widget()->grab().toImage();
        const ui::TRect c = edit.ClientRectInWindow();
        QImage client = window.copy(c.Left, c.Top, c.Width(), c.Height());
        // With the variable set, the picture is also saved under the test's name. A test that
        // grabs several times overwrites its file, so the last picture remains. The result of save
        // is not looked at: a missing directory does not fail the test.
        if (const char* dir = std::getenv("EDITOR_TEST_PNG_DIR"))
            client.save(QString::fromUtf8(dir) + "/" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        return client;
    }
    static TColor Pixel(const QImage& image, int x, int y) { return ui::FromQColor(image.pixelColor(x, y)); }

    // The client x of column 0: the text keeps a margin from the gutter.
    int TextLeft() { return model().GutterWidth() + TCustomWideCodeEdit::kTextMargin; }
    // The client point of a cell's top-left corner (column, line), one pixel inside it.
    QPoint CellCorner(int column, int line) {
        return {TextLeft() + column * model().CharWidth() + 1,
                (line - model().TopLine() + 1) * model().LineHeight() + 1};
    }
    QPoint CellCentre(int column, int line) {
        return {TextLeft() + column * model().CharWidth() + model().CharWidth() / 2,
                (line - model().TopLine() + 1) * model().LineHeight() + model().LineHeight() / 2};
    }
    // The pointer on a cell, in window coordinates of the editor's widget.
    QPoint AtCell(int column, int line) {
        const ui::TRect c = edit.ClientRectInWindow();
        // Taking off the half cell that CellCentre added, less one pixel, puts the point one pixel
        // inside the cell's left edge, at half the line's height. A click there falls in the
        // cell's left half and so gives exactly this column; the exact centre would leave the
        // rounding to chance.
        return CellCentre(column, line) + QPoint(c.Left - model().CharWidth() / 2 + 1, c.Top);
    }
    // A left-button event at a point of the editor's widget, with the screen's cursor there as well:
    // drags follow the cursor.
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        // Moves the real cursor before sending the event, since code that asks the screen for the
        // pointer during a drag must see the same place as the event does.
        const QPoint global = widget()->mapToGlobal(at);
        QCursor::setPos(global);
        // Qt reports the buttons held after the event, so a release of the only button carries
        // none, while a press and a move carry the left one.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(widget(), &event);
    }
    // A mouse event at a point of the editor's widget as the window system delivers it.
    void SendToWindow(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        // Unlike Mouse, this goes through the window and not straight to the widget, so Qt itself
        // decides who receives the event: an open popup menu, for instance, takes it before the
        // editor does.
        uitest::SendMouseToWindow(widget(), type, button, widget()->mapToGlobal(at));
    }
    // Presses at `from`, moves to `to` and releases there with `modifiers`.
    void DragText(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        // The press carries no modifiers on purpose: a press with Shift or Ctrl could mean
        // something else to the editor. The keys count from the move on, as when a user presses
        // them during the drag.
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, to, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, modifiers);
    }
    // A delta of 120 is one notch of an ordinary wheel; negative values scroll towards the end of
    // the text. Smaller values stand for the partial steps of finer wheels.
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint pos(50, 50);
        QWheelEvent event(pos, widget()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget(), &event);
    }
    // The bars are child widgets of the editor's widget, so they are found by type and
    // orientation. The result is null if there is no vertical bar, which callers check before use.
    QScrollBar* VerticalBar() {
        for (QScrollBar* bar : widget()->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical) return bar;
        return nullptr;
    }
    void SetLines(int count) {
        std::u16string text;
        for (int i = 0; i < count; ++i)
            text += u"line " + rtl::Utf8ToUtf16(std::to_string(i)) + u"\r\n";
        model().SetText(text);
    }

    // Members are destroyed in reverse order, so the editor goes before the form that is its
    // parent. Keep the form declared first.
    ui::TWinControl form{nullptr};
    TCustomWideCodeEdit edit{nullptr};
};

// ---- painting

TEST_F(WideCodeEditTest, GutterIsAGradientWithThreeEdgeLines) {
    // Three lines leave the lower part of the 300 pixel client empty, so the row sampled near the
    // bottom holds only the plain gutter and no number or bullet.
    SetLines(3);
    const QImage image = Grab();
    const int gw = model().GutterWidth();
    const int y = image.height() - 5; // below the text
    EXPECT_EQ(Pixel(image, 0, y), TCustomWideCodeEdit::kGutterLeft);
    EXPECT_EQ(Pixel(image, gw - 3, y), TCustomWideCodeEdit::kGutterShadow);
    EXPECT_EQ(Pixel(image, gw - 2, y), TCustomWideCodeEdit::kGutterLeft);
    EXPECT_EQ(Pixel(image, gw - 1, y), TCustomWideCodeEdit::kGutterRight);
    EXPECT_EQ(Pixel(image, gw, y), ui::clWhite) << "the text area starts right of the gutter";
    for (int x = gw; x < gw + TCustomWideCodeEdit::kTextMargin; ++x)
        for (int row = model().LineHeight(); row < 2 * model().LineHeight(); ++row) // below the caret's line
            ASSERT_EQ(Pixel(image, x, row), ui::clWhite) << "no character touches the gutter's edge";
    // The last gradient band lies just left of the edge lines.
    const TColor nearRight = Pixel(image, gw - 4, y);
    // Looks at the low byte alone: the gradient must have nearly reached its light end here, but
    // the exact value of the last band depends on how the width divides.
    EXPECT_GT(nearRight & 0xFF, 0xF0u);
}

// Rendered as the screen gets it: no background is filled for the window before it paints.
TEST_F(WideCodeEditTest, TheScrollBarsAndTheCornerBetweenThemAreNeverLeftUnpainted) {
    edit.SetBounds(0, 0, 200, 120);
    model().SetText(u"select 1;\r\n");
    ASSERT_TRUE(edit.ScrollBarVisible(ui::SB_VERT));
    ASSERT_TRUE(edit.ScrollBarVisible(ui::SB_HORZ));
    // Black marks what nobody painted. Rendering with DrawChildren alone leaves out
    // DrawWindowBackground, which would otherwise fill the gaps first and hide them from this
    // test.
    QImage image(widget()->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    widget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const ui::TRect c = edit.ClientRectInWindow();
    // What lies to the right of the client, less 2 pixels, is taken as a bar's thickness. Half of
    // it beyond the client's right and bottom edges falls in the square where the two bars meet,
    // which belongs to neither.
    const int extent = edit.Width() - 2 - c.Right;
    EXPECT_EQ(Pixel(image, c.Right + extent / 2, c.Bottom + extent / 2), ui::ColorToRGB(ui::clBtnFace))
        << "the corner";
    for (const QWidget* bar : widget()->findChildren<QScrollBar*>()) {
        const QRect r = bar->geometry();
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                ASSERT_NE(Pixel(image, x, y), 0u) << "black at " << x << "," << y;
    }
}

// The margin is measured from the start of the text and not of the gutter: margin 10 stands at the
// left edge of column 10. It is sampled near the bottom, where there is no text, so the line must
// run down the whole client; the pixel to its left shows that it does not spread.
TEST_F(WideCodeEditTest, TheRightMarginIsALineInTheMarginColour) {
    model().SetText(u"abc\r\n");
    model().SetRightMargin(10);
    model().SetMarginColor(0x0000FF);
    const QImage image = Grab();
    const int x = TextLeft() + 10 * model().CharWidth();
    EXPECT_EQ(Pixel(image, x, image.height() - 3), 0x0000FFu);
    EXPECT_EQ(Pixel(image, x - 1, image.height() - 3), ui::clWhite);
}

// Inked columns of a gutter row: where it differs from the empty gutter below the text.
struct TInk {
    int left = -1, right = -1;
    bool grey = false;
    // Both ends are inclusive: ink from column 5 to column 8 is 4 wide. A left of -1 means that
    // nothing was found and gives 0, not the 1 that the formula would yield.
    int Width() const { return left < 0 ? 0 : right - left + 1; }
};

// Scans one row of the gutter, leaving out the three edge lines at its right, and records the
// first and last column holding a foreign pixel. The image must have free space below the text,
// because its third row from the bottom serves as the empty gutter.
TInk GutterInk(const QImage& image, int gutterWidth, int top, int height) {
    TInk ink;
    const int reference = image.height() - 3;
    for (int x = 0; x < gutterWidth - 3; ++x)
        for (int y = top; y < top + height; ++y) {
            const TColor c = ui::FromQColor(image.pixelColor(x, y));
            // The gutter is a horizontal gradient, so each column has its own background and must
            // be compared with itself further down; one fixed background colour would count the
            // gradient as ink.
            if (c == ui::FromQColor(image.pixelColor(x, reference))) continue;
            // Since x runs in the outer loop, the first hit is the leftmost column and every later
            // hit can only move right onwards.
            if (ink.left < 0) ink.left = x;
            ink.right = x;
            ink.grey = ink.grey || c == TCustomWideCodeEdit::kGutterShadow;
        }
    return ink;
}

// Tells numbers from bullets by the width of their ink, without reading digits. Line indexes 0, 4
// and 9 carry the numbers 1, 5 and 10; the others show a bullet, except for the caret's line,
// which shows its number in grey whatever it is.
TEST_F(WideCodeEditTest, LineNumbersInFullForOneFivesAndTheCaretLineBulletsOtherwise) {
    SetLines(12);
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoLineNumbers});
    const int h = model().LineHeight();
    const int digit = model().CharWidth() / 2; // a digit of the smaller number font is wider than this
    // Grabs anew on each call, so moving the caret between calls is seen. A line's row is simply
    // line * h because the text is not scrolled.
    const auto ink = [&](int line) { return GutterInk(Grab(), model().GutterWidth(), line * h, h); };
    model().SetCaretXY({0, 2});
    for (int line : {0, 4, 9})
        EXPECT_GT(ink(line).Width(), digit) << "line " << line + 1;
    EXPECT_GT(ink(9).Width(), ink(4).Width()) << "10 has two digits";
    for (int line : {1, 3, 5, 8, 10, 11}) {
        EXPECT_GT(ink(line).Width(), 0) << "a bullet on line " << line + 1;
        EXPECT_LT(ink(line).Width(), ink(4).Width()) << "a bullet on line " << line + 1;
    }
    EXPECT_GT(ink(2).Width(), ink(1).Width()) << "the caret line 3 in full";
    EXPECT_TRUE(ink(2).grey);
    EXPECT_FALSE(ink(4).grey);
    // Index 11 had only a bullet in the loop above. Moving the caret there must turn it into the
    // two digits of 12, wider than the single 5.
    model().SetCaretXY({0, 11});
    EXPECT_GT(ink(11).Width(), ink(4).Width()) << "12 only on the caret line";
}

// Follows one glyph position through scrolling and through the options. The bookmarks stand on
// line indexes 1 and 150, so no more than one is in view at a time.
TEST_F(WideCodeEditTest, BookmarkGlyphsShowOnVisibleLinesOnlyWhereTheOptionsSay) {
    SetLines(200);
    EXPECT_EQ(TCustomWideCodeEdit::BookmarkGlyphWidth(), 12) << "the width of the drawn glyph";
    model().SetGutterExtraWidth(TCustomWideCodeEdit::BookmarkGlyphWidth() + 20);
    model().SetBookmark(3, 0, 1);
    model().SetBookmark(4, 0, 150);
    const int h = model().LineHeight();
    // The glyph's blue ribbon, just inside its top-left corner; the gutter around it is grey.
    const auto glyphAt = [&](int left, int row) {
        // Compares blue with red instead of expecting an exact colour. In the grey gutter the two
        // are close together, so a lead of more than 60 can only come from the glyph.
        const QColor c = Grab().pixelColor(left + 2, row * h + 2);
        return c.blue() > c.red() + 60;
    };
    const int margin = TCustomWideCodeEdit::kBookmarkLeftMargin;
    EXPECT_FALSE(glyphAt(margin, 0));
    EXPECT_TRUE(glyphAt(margin, 1));
    // TopLine 150 puts index 149 in the first row, so the bookmark on index 150 moves to row 1,
    // the same row where the other bookmark showed before scrolling.
    model().SetTopLine(150); // line 150 is now the second row
    EXPECT_TRUE(glyphAt(margin, 1));
    EXPECT_FALSE(glyphAt(margin, 2));
    TBookmarkOptions options;
    options.LeftMargin = 10;
    model().SetBookmarkOptions(options);
    EXPECT_TRUE(glyphAt(10, 1));
    EXPECT_FALSE(glyphAt(margin, 1));
    options.GlyphsVisible = false;
    model().SetBookmarkOptions(options);
    EXPECT_FALSE(glyphAt(10, 1));
}

// Ten bookmarks, one a line: also a picture to look at (EDITOR_TEST_PNG_DIR).
TEST_F(WideCodeEditTest, TheGutterShowsEachBookmarkWithItsDigit) {
    SetLines(12);
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoLineNumbers});
    model().SetGutterExtraWidth(TCustomWideCodeEdit::BookmarkGlyphWidth() + 4);
    // Bookmark k goes to line k, so the loop below finds the glyph of bookmark k in row k.
    for (int k = 0; k < TWideCodeEditModel::kBookmarkCount; ++k)
        model().SetBookmark(k, 0, k);
    const QImage image = Grab();
    const int h = model().LineHeight();
    const int margin = TCustomWideCodeEdit::kBookmarkLeftMargin;
    for (int k = 0; k < TWideCodeEditModel::kBookmarkCount; ++k) {
        // Each glyph differs from the next one only in its white digit.
        int white = 0;
        for (int y = 0; y < TCustomWideCodeEdit::BookmarkGlyphWidth(); ++y)
            for (int x = 0; x < TCustomWideCodeEdit::BookmarkGlyphWidth(); ++x)
                white += Pixel(image, margin + x, k * h + y) == ui::clWhite;
        // Seven white pixels are a lower bound that even the thinnest digit must reach; a glyph
        // drawn without its digit falls short of it.
        EXPECT_GE(white, 7) << "the digit of bookmark " << k;
    }
}

TEST_F(WideCodeEditTest, SelectedCellsUseTheSelectionColoursAndATabStaysInTheText) {
    model().SetText(u"ab\tcdef\r\n");
    // The end of the block is exclusive. "b" is column 1, the tab fills columns 2 to 9, "c" is
    // column 10 and "d" is column 11, so column 10 is still coloured and column 11 is white again.
    model().SetBlockBegin({1, 0});
    model().SetBlockEnd({11, 0}); // "b", the tab (columns 2..9) and "c"
    const QImage image = Grab();
    EXPECT_EQ(Pixel(image, CellCorner(0, 0).x(), CellCorner(0, 0).y()), ui::clWhite);
    EXPECT_EQ(Pixel(image, CellCorner(3, 0).x(), CellCorner(3, 0).y()), kSelectedBack) << "inside the tab";
    EXPECT_EQ(Pixel(image, CellCorner(10, 0).x(), CellCorner(10, 0).y()), kSelectedBack);
    EXPECT_EQ(Pixel(image, CellCorner(11, 0).x(), CellCorner(11, 0).y()), ui::clWhite);
    // The tab is widened to cells only while painting; the stored line must still hold one tab
    // character and no spaces.
    EXPECT_EQ(model().Content().GetLineRaw(0)->Text(), u"ab\tcdef");
}

// Each wide character is drawn inside its two cells, so the grid of the other characters stays aligned.
TEST_F(WideCodeEditTest, WideCharactersArePaintedInTheirTwoCells) {
    const int cw = model().CharWidth();
    // The ink of line 0 between two client x, ignoring the caret's column.
    const auto inked = [&](const QImage& image, int from, int to) {
        // The caret's two columns are skipped because its black line would count as ink of a
        // character although nothing was drawn there.
        for (int x = std::max(from, 0); x < to; ++x)
            for (int y = 1; y < model().LineHeight() - 1; ++y)
                if (x != edit.CaretPos().X && x != edit.CaretPos().X + 1 && Pixel(image, x, y) != ui::clWhite)
                    return true;
        return false;
    };
    const int left = TextLeft();
    // Both runs hold four characters of two cells each, eight cells in all. The second mixes in
    // emoji, which take two UTF-16 units each, so it has six units for the same eight cells:
    // widths must be counted by character and not by unit.
    for (const std::u16string run : {u"\u4E2D\u6587\uD55C\uAE00", u"\U0001F600\uFF21\u3042\U0001F680"}) {
        model().SetText(run + u"\r\n");
        QImage image = Grab();
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(inked(image, left + 2 * k * cw, left + 2 * (k + 1) * cw)) << "glyph " << k;
        EXPECT_FALSE(inked(image, left + 8 * cw, image.width() - 20))
            << "nothing beyond the run's eight cells";
        model().SetText(run + u"W\r\n");
        image = Grab();
        EXPECT_FALSE(inked(image, left + 9 * cw, image.width() - 20));
        // The W starts in its own cell, column 8: its first inked column is as far in as in a plain line.
        int wLeft = left + 8 * cw;
        while (wLeft < left + 9 * cw && !inked(image, wLeft, wLeft + 1))
            ++wLeft;
        // Eight narrow characters put this W in column 8 as well, after as many cells as the four
        // wide ones. Its first inked pixel must be the same in both lines, or the wide run has
        // pushed the grid out of step.
        model().SetText(u"12345678W\r\n");
        const QImage plain = Grab();
        int plainLeft = left + 8 * cw;
        while (plainLeft < left + 9 * cw && !inked(plain, plainLeft, plainLeft + 1))
            ++plainLeft;
        // Both searches stop at the end of the cell if they find no ink, which would make them
        // equal; this check keeps two missing letters from passing as aligned ones.
        EXPECT_LT(plainLeft, left + 9 * cw);
        EXPECT_EQ(wLeft, plainLeft);
    }
}

// A click in the right half of a wide character puts the caret after it; a drag selects whole ones.
TEST_F(WideCodeEditTest, AClickInAWideCharactersRightHalfLandsAfterIt) {
    model().SetText(u"a\u4E2D\u6587b\r\n");
    const ui::TRect c = edit.ClientRectInWindow();
    const int cw = model().CharWidth();
    const auto point = [&](int pixel) {
        return QPoint(c.Left + TextLeft() + pixel, c.Top + model().LineHeight() / 2);
    };
    // "a" is column 0, the wide characters take columns 1 to 2 and 3 to 4, and "b" is column 5.
    // Pixel 2 * cw + 2 lies in column 2, the right half of the first wide character, so the caret
    // goes behind it to column 3, never to column 2 in its middle.
    QTest::mouseClick(widget(), Qt::LeftButton, {}, point(2 * cw + 2));
    EXPECT_EQ(model().GetCaretXY(), (ui::TPoint{3, 0}));
    // Just past the middle of column 1 is still the left half of the two-cell character, so the
    // caret goes to column 1. A rule that rounded by single cells would give 2.
    QTest::mouseClick(widget(), Qt::LeftButton, {}, point(cw + cw / 2 + 1));
    EXPECT_EQ(model().GetCaretXY(), (ui::TPoint{1, 0}));
    // The Shift click lands in column 4, the right half of the second character, and extends the
    // selection from column 1 to column 5, which takes both characters whole.
    QTest::mouseClick(widget(), Qt::LeftButton, Qt::ShiftModifier, point(4 * cw + 1));
    EXPECT_EQ(model().GetSelectedText(), u"\u4E2D\u6587");
}

TEST_F(WideCodeEditTest, ControlCharactersShowAsSymbolsOnlyWithTheOption) {
    model().SetText(u"a b\tc\r\n");
    const auto inked = [&](int column, int columns) {
        const QImage image = Grab();
        for (int x = 0; x < columns * model().CharWidth(); ++x)
            for (int y = 0; y < model().LineHeight() - 2; ++y) {
                // The - 1 takes back the pixel that CellCorner adds, so the scan starts at the
                // very left edge of the cell.
                const QPoint p = CellCorner(column, 0) + QPoint(x - 1, y);
                if (Pixel(image, p.x(), p.y()) != ui::clWhite) return true;
            }
        return false;
    };
    EXPECT_FALSE(inked(1, 1));
    // The cells of "a b", tab, "c" are 0, 1, 2, then 3 to 10 for the tab and 11 for "c". The mark
    // for the line end therefore belongs in column 12, just behind the last character.
    EXPECT_FALSE(inked(3, 8));
    EXPECT_FALSE(inked(12, 1));
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoShowControlChars});
    EXPECT_TRUE(inked(1, 1)) << "space";
    EXPECT_TRUE(inked(3, 8)) << "tab";
    EXPECT_TRUE(inked(12, 1)) << "line end";
    EXPECT_EQ(model().Content().GetLineRaw(0)->Text(), u"a b\tc");
}

TEST_F(WideCodeEditTest, TheSelectionShowsWhenFocusedAndEditableOrWhenAnOptionKeepsIt) {
    // Exists only to take the focus away from the tested editor. It is local to the test and so is
    // destroyed before the form that holds it.
    TCustomWideCodeEdit other(nullptr);
    other.SetParent(&form);
    other.SetBounds(0, 250, 50, 50);
    model().SetText(u"abc\r\n");
    // The cases follow two conditions that must both hold: eoHideSelection requires the focus, and
    // eoReadOnly requires eoReadOnlySelection. The case with eoReadOnly alone is hidden even
    // though eoHideSelection is off, because the second condition fails by itself.
    struct TCase {
        TWideCodeEditOptions options;
        bool focused, shown;
    } cases[] = {
        {{eoHideSelection}, true, true},
        {{eoHideSelection}, false, false},
        {{}, false, true},
        {{eoHideSelection, eoReadOnly}, true, false},
        {{eoHideSelection, eoReadOnly, eoReadOnlySelection}, true, true},
        {{eoReadOnly, eoReadOnlySelection}, false, true},
        {{eoReadOnly}, false, false},
    };
    for (const TCase& c : cases) {
        // Replaces the whole option set, including what SetUp left, so each case runs with exactly
        // the options listed.
        model().SetOptions(c.options);
        model().SetBlockBegin({0, 0});
        model().SetBlockEnd({2, 0});
        (c.focused ? edit : other).SetFocus();
        const QImage image = Grab();
        const TColor cell = Pixel(image, CellCorner(1, 0).x() + 2, CellCorner(1, 0).y());
        EXPECT_EQ(cell == kSelectedBack, c.shown) << "case " << &c - cases;
        // The painted cell and SelectionVisible are checked against the same expectation, so the
        // two cannot drift apart.
        EXPECT_EQ(edit.SelectionVisible(), c.shown) << "case " << &c - cases;
    }
}

TEST_F(WideCodeEditTest, APluginsLineColoursShowInvertedInsideTheSelection) {
    TWCESQLHighlighter sql;
    model().SetHighLighter(&sql);
    model().SetText(u"aaaa\r\nbbbb\r\ncccc\r\ndddd\r\neeee\r\nffff\r\n");
    // Index 3 gets white text on red. Inside the selection the pair is swapped, not replaced by
    // the selection colours, so its cells become white with red letters.
    model().OnGetLineColors = [](TWideCodeEditModel&, int line, TColor& fg, TColor& bg) {
        if (line == 3) fg = ui::clWhite, bg = ui::clRed;
    };
    model().SetBlockBegin({2, 2});
    model().SetBlockEnd({2, 4});
    const QImage image = Grab();
    const QPoint before = CellCorner(0, 2), selected = CellCorner(1, 3), after = CellCorner(3, 4);
    EXPECT_EQ(Pixel(image, CellCorner(3, 2).x(), CellCorner(3, 2).y()), kSelectedBack);
    EXPECT_EQ(Pixel(image, before.x(), before.y()), ui::clWhite);
    EXPECT_EQ(Pixel(image, selected.x(), selected.y()), ui::clWhite) << "red on white inside the selection";
    bool red = false;
    for (int x = 0; x < model().CharWidth() * 4; ++x)
        for (int y = 0; y < model().LineHeight(); ++y) {
            const QColor c = image.pixelColor(CellCorner(0, 3).x() + x, CellCorner(0, 3).y() + y);
            // Smoothed letters have few pixels of the pure colour, so any clearly reddish pixel
            // counts.
            red = red || (c.red() > 200 && c.green() < 120 && c.blue() < 120);
        }
    EXPECT_TRUE(red) << "the text of line 4 is red";
    EXPECT_EQ(Pixel(image, after.x(), after.y()), ui::clWhite);
    // The highlighter is local to this test while the editor lives on in the fixture, so it is
    // detached before it goes out of scope. The other tests with a local highlighter end the same
    // way.
    model().SetHighLighter(nullptr);
}

TEST_F(WideCodeEditTest, OpeningABlockCommentRecoloursTheFollowingLinesAndClosingRestoresThem) {
    TWCESQLHighlighter sql;
    sql.CommentAttributes().SetForeground(ui::clLime);
    sql.KeyAttributes().SetForeground(ui::clBlue);
    model().SetHighLighter(&sql);
    model().SetText(u"select 1\r\nx\r\nselect 2\r\nselect 3\r\n");
    const auto green = [&](int line) {
        const QImage image = Grab();
        for (int x = 0; x < model().CharWidth() * 6; ++x)
            for (int y = 0; y < model().LineHeight(); ++y) {
                const QColor c =
                    image.pixelColor(CellCorner(0, line).x() + x, CellCorner(0, line).y() - 1 + y);
                if (c.green() > 150 && c.red() < 100 && c.blue() < 100) return true;
            }
        return false;
    };
    EXPECT_FALSE(green(2));
    EXPECT_FALSE(green(3));
    model().SetCaretXY({0, 1});
    QTest::keyClicks(widget(), "/*");
    EXPECT_EQ(model().Content().GetLineRaw(1)->Text(), u"/*x");
    EXPECT_TRUE(green(2));
    EXPECT_TRUE(green(3));
    QTest::keyClick(widget(), Qt::Key_Backspace);
    QTest::keyClick(widget(), Qt::Key_Backspace);
    EXPECT_FALSE(green(2));
    EXPECT_FALSE(green(3));
    model().SetHighLighter(nullptr);
}

TEST_F(WideCodeEditTest, TheCaretStandsAtTheCaretColumn) {
    model().SetText(u"hello\r\n");
    edit.SetFocus();
    ASSERT_TRUE(edit.Focused());
    model().SetCaretXY({3, 0});
    // The caret stands one pixel left of its cell, in the gap between two characters, so that it
    // does not cover the first pixels of the character behind it.
    EXPECT_EQ(edit.CaretPos().X, TextLeft() + 3 * model().CharWidth() - 1);
    EXPECT_EQ(edit.CaretPos().Y, 0);
    const QImage image = Grab();
    EXPECT_EQ(Pixel(image, edit.CaretPos().X, 5), ui::clBlack) << "the caret is drawn";
}

// Insert and overwrite mode each have their shape; the rectangle is relative to the caret cell.
TEST_F(WideCodeEditTest, TheCaretTakesTheShapeOfItsMode) {
    model().SetText(u"hello\r\n");
    model().SetCaretXY({2, 0});
    const int cw = model().CharWidth(), lh = model().LineHeight();
    // The left edge for column 2, again one pixel before the cell. The expected rectangles below
    // are built from it as left, top, right, bottom, with right and bottom exclusive.
    const int left = TextLeft() + 2 * cw - 1;
    struct Case {
        TCaretType type;
        ui::TRect rect;
    };
    // With a line height of 16, the vertical line is 2 wide and runs from 0 to 14, the horizontal
    // line takes 14 to 16, the half block 7 to 14 and the full block 0 to 14. Only the horizontal
    // line uses the two lowest pixel rows.
    const Case cases[] = {
        {ctVerticalLine, {left, 0, left + 2, lh - 2}},
        {ctHorizontalLine, {left, lh - 2, left + cw, lh}},
        {ctHalfBlock, {left, lh - 2 - (lh - 2) / 2, left + cw, lh - 2}},
        {ctBlock, {left, 0, left + cw, lh - 2}},
    };
    for (const Case& c : cases) {
        model().SetInsertCaret(c.type);
        EXPECT_EQ(edit.CaretRect(), c.rect) << int(c.type);
    }
    model().SetOverwriteCaret(ctHorizontalLine);
    // Insert switches the editor to overwriting, and from then on the overwrite shape counts. The
    // insert shape is still the block of the last case, so a wrong choice would show.
    QTest::keyClick(widget(), Qt::Key_Insert);
    ASSERT_FALSE(model().Options().Contains(eoInserting));
    EXPECT_EQ(edit.CaretRect(), (ui::TRect{left, lh - 2, left + cw, lh}));
    // On a wide character the caret covers both its cells.
    model().SetText(u"he\u4E2Dllo\r\n");
    model().SetCaretXY({2, 0});
    EXPECT_EQ(edit.CaretRect(), (ui::TRect{left, lh - 2, left + 2 * cw, lh}));
    // Column 4 is the narrow character after the wide one, which took columns 2 and 3. The caret
    // must shrink back to one cell there.
    model().SetCaretXY({4, 0});
    EXPECT_EQ(edit.CaretRect(), (ui::TRect{left + 2 * cw, lh - 2, left + 3 * cw, lh}));
}

TEST_F(WideCodeEditTest, TheCaretHidesWhileItsLineIsScrolledOutOfView) {
    SetLines(100);
    ASSERT_TRUE(edit.Focused());
    EXPECT_TRUE(edit.CaretVisible());
    model().SetTopLine(50);
    EXPECT_FALSE(edit.CaretVisible());
    model().SetTopLine(1);
    EXPECT_TRUE(edit.CaretVisible());
}

// Painting one screen scans the highlighter only as far as the screen reaches, whatever the length.
TEST_F(WideCodeEditTest, PaintingScansOnlyUpToTheVisibleLines) {
    TWCESQLHighlighter sql;
    model().SetHighLighter(&sql);
    SetLines(100000);
    Grab();
    EXPECT_LE(model().ScannedUpTo(), model().LinesInWindow() + 1);
    model().SetTopLine(50000);
    Grab();
    EXPECT_LE(model().ScannedUpTo(), 50000 + model().LinesInWindow());
    EXPECT_GE(model().ScannedUpTo(), 50000);
    model().SetHighLighter(nullptr);
}

// ---- keyboard and input method

TEST_F(WideCodeEditTest, ABoundKeyRunsItsCommandAndAnUnboundLetterTypes) {
    model().SetText(u"abc\r\n");
    QTest::keyClick(widget(), Qt::Key_End);
    // End is bound to a command and moves the caret; the unchanged text shows that the key does
    // not type something as well. The Shift+Left that follows then selects "c", and typing q
    // replaces it.
    EXPECT_EQ(model().CaretX(), 3);
    EXPECT_EQ(model().GetText(), u"abc\r\n") << "no character for a bound key";
    QTest::keyClick(widget(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(model().GetSelectedText(), u"c");
    QTest::keyClick(widget(), Qt::Key_Q);
    EXPECT_EQ(model().GetText(), u"abq\r\n");
}

TEST_F(WideCodeEditTest, AnInputMethodCommitIsOneUndoStepAndRespectsReadOnly) {
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoUseUndoRedo});
    model().SetText(u"ab\r\n");
    model().SetCaretXY({1, 0});
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(widget(), &event);
    EXPECT_EQ(model().GetText(), u"a日本b\r\n");
    // The caret started in column 1 and each character takes two cells: 1 + 2 * 2 = 5. The text
    // itself has grown by only two characters.
    EXPECT_EQ(model().CaretX(), 5) << "after two wide characters";
    model().Undo();
    EXPECT_EQ(model().GetText(), u"ab\r\n");
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoReadOnly});
    // The same event object is sent a second time. It still holds its commit string, so only the
    // read-only option can be what keeps the text unchanged.
    QApplication::sendEvent(widget(), &event);
    EXPECT_EQ(model().GetText(), u"ab\r\n");
}

// ---- mouse

TEST_F(WideCodeEditTest, DoubleClickSelectsAWordAndAQuickThirdClickTheLine) {
    // Time stands still unless the test advances it, so a slow machine cannot stretch the pause
    // between the clicks beyond the double-click interval.
    ui::TManualClockScope clock(1000);
    model().SetText(u"one two three\r\nnext\r\n");
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, AtCell(5, 0));
    EXPECT_EQ(model().GetSelectedText(), u"two");
    // Half the interval after the double click, the next click counts as the third and takes the
    // whole line with its line break. Further down, one millisecond more than the full interval
    // makes the same kind of click an ordinary one.
    clock->Advance(ui::TMouse::DoubleClickTime() / 2);
    QTest::mouseClick(widget(), Qt::LeftButton, {}, AtCell(5, 0));
    EXPECT_EQ(model().GetSelectedText(), u"one two three\r\n");

    QTest::mouseDClick(widget(), Qt::LeftButton, {}, AtCell(9, 0));
    EXPECT_EQ(model().GetSelectedText(), u"three");
    clock->Advance(ui::TMouse::DoubleClickTime() + 1);
    QTest::mouseClick(widget(), Qt::LeftButton, {}, AtCell(1, 0));
    EXPECT_FALSE(model().SelectionAvailable()) << "after the interval the click only places the caret";
    EXPECT_EQ(model().GetCaretXY(), (ui::TPoint{1, 0}));
}

TEST_F(WideCodeEditTest, ARightClickInsideTheSelectionKeepsItAndOutsideMovesTheCaret) {
    model().SetText(u"one two three\r\n");
    model().SetBlockBegin({4, 0});
    model().SetBlockEnd({7, 0});
    QTest::mouseClick(widget(), Qt::RightButton, {}, AtCell(5, 0));
    EXPECT_EQ(model().GetSelectedText(), u"two");
    // Column 10 lies outside the selected columns 4 to 6, so this right click acts like a left one
    // in dropping the selection and placing the caret.
    QTest::mouseClick(widget(), Qt::RightButton, {}, AtCell(10, 0));
    EXPECT_FALSE(model().SelectionAvailable());
    EXPECT_EQ(model().CaretX(), 10);
}

// The middle button has no say in the text: caret and selection stay where they were, inside the
// selection or outside it.
TEST_F(WideCodeEditTest, AMiddleButtonPressLeavesCaretAndSelectionAlone) {
    model().SetText(u"one two three\r\nfour\r\n");
    for (const int column : {5, 10}) {
        SCOPED_TRACE(column);
        model().SetCaretXY({7, 0});
        model().SetBlockBegin({4, 0});
        model().SetBlockEnd({7, 0});
        QTest::mouseClick(widget(), Qt::MiddleButton, {}, AtCell(column, 1));
        EXPECT_EQ(model().GetSelectedText(), u"two");
        EXPECT_EQ(model().GetCaretXY(), (TPoint{7, 0}));
        // A capture left behind would send later mouse events to the editor, even those outside
        // it.
        EXPECT_FALSE(edit.MouseCapture());
    }
}

TEST_F(WideCodeEditTest, APressInTheGutterOnlyReportsTheLine) {
    SetLines(100);
    model().SetTopLine(5);
    model().SetCaretXY({2, 6});
    int reported = -1;
    edit.OnGutterMouseDown = [&](TCustomWideCodeEdit&, ui::TMouseButton, ui::TShiftState, int, int,
                                 int line) { reported = line; };
    const ui::TRect c = edit.ClientRectInWindow();
    QTest::mouseClick(widget(), Qt::LeftButton, {}, {c.Left + 3, c.Top + 2 * model().LineHeight() + 2});
    // With TopLine 5 the first row shows index 4. The click is two rows further down, so the
    // reported line is 6, counted from 0 like the model's lines. The caret already stands on that
    // line, in column 2, so even a jump to the start of the line would be noticed.
    EXPECT_EQ(reported, 6);
    EXPECT_EQ(model().GetCaretXY(), (ui::TPoint{2, 6})) << "the caret stays";
}

// The first press into an editor elsewhere focused is a breakpoint click too, selection or none;
// only in the text does a selection make that press just a focusing one.
TEST_F(WideCodeEditTest, AnUnfocusedEditorTakesTheFocusAndReportsAGutterPressAtOnce) {
    TCustomWideCodeEdit other(nullptr);
    other.SetParent(&form);
    other.SetBounds(0, 250, 50, 50);
    SetLines(10);
    int reported = -1;
    edit.OnGutterMouseDown = [&](TCustomWideCodeEdit&, ui::TMouseButton, ui::TShiftState, int, int,
                                 int line) { reported = line; };
    const ui::TRect c = edit.ClientRectInWindow();
    for (const bool selection : {false, true}) {
        model().SetCaretXY({0, 0});
        model().SetBlockBegin({0, 0});
        model().SetBlockEnd(selection ? ui::TPoint{4, 1} : ui::TPoint{0, 0});
        other.SetFocus();
        ASSERT_FALSE(edit.Focused());
        reported = -1;
        QTest::mouseClick(widget(), Qt::LeftButton, {}, {c.Left + 3, c.Top + 3 * model().LineHeight() + 2});
        EXPECT_EQ(reported, 3) << "selection " << selection;
        EXPECT_TRUE(edit.Focused()) << "selection " << selection;
    }
    // In the text the first press only focuses, keeping the selection for the next command.
    other.SetFocus();
    QTest::mouseClick(widget(), Qt::LeftButton, {}, AtCell(1, 5));
    EXPECT_TRUE(edit.Focused());
    EXPECT_EQ(model().GetSelectedText(), u"line 0\r\nline");
}

TEST_F(WideCodeEditTest, DraggingBelowTheWindowScrollsOnTheClockFasterFartherAway) {
    ui::TManualClockScope clock(1000);
    SetLines(200);
    QTest::mousePress(widget(), Qt::LeftButton, {}, AtCell(0, 0));
    const int bottom = edit.ClientRectInWindow().Top + edit.ClientHeight();
    // Two pixels below the client are enough to start scrolling. The move itself is not measured:
    // the top line is read after it, so only what the timer does counts.
    QTest::mouseMove(widget(), {60, bottom + 2});
    const int top = model().TopLine();
    clock->Advance(20);
    const int near = model().TopLine() - top;
    EXPECT_GE(near, 1);
    EXPECT_TRUE(model().SelectionAvailable());
    EXPECT_EQ(model().SelStart(), (ui::TPoint{0, 0}));
    // Ten line heights below the edge, the same 20 milliseconds must bring more lines than close
    // to it. Comparing the two distances leaves the exact speed open.
    QTest::mouseMove(widget(), {60, bottom + 10 * model().LineHeight()});
    const int before = model().TopLine();
    clock->Advance(20);
    EXPECT_GT(model().TopLine() - before, near);
    QTest::mouseRelease(widget(), Qt::LeftButton, {}, {60, bottom + 10 * model().LineHeight()});
    const int stopped = model().TopLine();
    clock->Advance(100);
    EXPECT_EQ(model().TopLine(), stopped) << "the release stops the timer";
}

// ---- drag and drop

TEST_F(WideCodeEditTest, DraggingTheSelectionMovesItWithCtrlCopiesItAndAClickOnItCollapsesIt) {
    // Columns 4 to 6 hold "two", and the drop is at column 13, the end of the line. Moving takes
    // the word out and leaves both of its spaces, hence "one  three" with "two" behind it; copying
    // leaves the word in place; a read-only text stays as it is.
    struct TCase {
        Qt::KeyboardModifiers modifiers;
        bool readOnly;
        std::u16string text;
    } cases[] = {{{}, false, u"one  threetwo\r\n"},
                 {Qt::ControlModifier, false, u"one two threetwo\r\n"},
                 {{}, true, u"one two three\r\n"}};
    for (const TCase& c : cases) {
        // Lifts the option that an earlier case may have set, so that each round starts from an
        // editable text. Read-only is set again only after text and selection are in place.
        model().SetOptions(model().Options() - TWideCodeEditOptions{eoReadOnly});
        model().SetText(u"one two three\r\n");
        model().SetBlockBegin({4, 0});
        model().SetBlockEnd({7, 0});
        if (c.readOnly) model().SetOptions(model().Options() + TWideCodeEditOptions{eoReadOnly});
        DragText(AtCell(5, 0), AtCell(13, 0), c.modifiers);
        EXPECT_EQ(model().GetText(), c.text)
            << "modifiers " << int(c.modifiers) << " read-only " << c.readOnly;
        EXPECT_FALSE(ui::DragActive());
    }
    model().SetOptions(model().Options() - TWideCodeEditOptions{eoReadOnly});
    model().SetText(u"one two three\r\n");
    model().SetBlockBegin({4, 0});
    model().SetBlockEnd({7, 0});
    // The press is on column 0, outside the selection, so the same gesture that moved text above
    // now only makes a new selection.
    DragText(AtCell(0, 0), AtCell(1, 0));
    EXPECT_EQ(model().GetText(), u"one two three\r\n") << "outside the selection a press selects";

    model().SetBlockBegin({4, 0});
    model().SetBlockEnd({7, 0});
    // A press on the selection could become a drag, so the editor cannot collapse it yet. Only the
    // release without movement shows that it was a click, and then the caret goes to the clicked
    // column.
    QTest::mouseClick(widget(), Qt::LeftButton, {}, AtCell(5, 0));
    EXPECT_FALSE(model().SelectionAvailable());
    EXPECT_EQ(model().CaretX(), 5);
}

TEST_F(WideCodeEditTest, TextDroppedBelowTheLastLineLandsOnIt) {
    const struct {
        int column;
        std::u16string text;
    } cases[] = {{2, u" two\r\nthoneree\r\n"}, {20, u" two\r\nthree               one\r\n"}};
    for (const auto& c : cases) {
        model().SetText(u"one two\r\nthree");
        model().SetBlockBegin({0, 0});
        model().SetBlockEnd({3, 0});
        DragText(AtCell(1, 0), AtCell(c.column, 6));
        EXPECT_EQ(model().GetText(), c.text) << "column " << c.column;
        EXPECT_EQ(model().GetSelectedText(), u"one");
    }
}

TEST_F(WideCodeEditTest, EscapeCancelsATextDragAndTheCaretReturns) {
    model().SetText(u"hello world\r\n");
    // The caret is set to column 11, away from both ends of the selection, so that its return can
    // be told from a caret that was merely put at the selection's edge.
    model().SetCaretXY({11, 0});
    model().SetBlockBegin({0, 0});
    model().SetBlockEnd({5, 0});
    Mouse(QEvent::MouseButtonPress, AtCell(2, 0));
    Mouse(QEvent::MouseMove, AtCell(8, 0));
    ASSERT_TRUE(ui::DragActive());
    QTest::keyClick(widget(), Qt::Key_Escape);
    EXPECT_FALSE(ui::DragActive());
    // The button is physically still down after Escape, so a release follows. It must neither drop
    // the text nor collapse the selection as a plain click would.
    Mouse(QEvent::MouseButtonRelease, AtCell(8, 0));
    EXPECT_EQ(model().GetText(), u"hello world\r\n");
    EXPECT_EQ(model().GetSelectedText(), u"hello");
    EXPECT_EQ(model().GetCaretXY(), (TPoint{11, 0}));
}

// Whatever ends a text drag while the button is still down (a key, a menu, a dialog or another window
// taking the mouse), the caret and the selection are where the drag began, and the held button, moved
// and released or never released here at all, selects nothing.
TEST_F(WideCodeEditTest, ATextDragEndedByAKeyOrAWindowPutsCaretAndSelectionBackAndSelectsNoMore) {
    ui::TManualClockScope clock(1000);
    // WM_CANCELMODE is what Windows sends to a window when a dialog or a menu takes over, so
    // performing it stands for both without opening one.
    const auto cancelMode = [this] { edit.Perform(ui::WM_CANCELMODE); };
    const struct {
        const char* endedBy;
        // The ways to end the drag differ only in this call, so the same checks run after each.
        // The lambdas use the fixture through this and must not outlive the test.
        std::function<void()> end;
        bool released; // the release reaches the editor
    } cases[] = {
        {"Escape", [this] { QTest::keyClick(widget(), Qt::Key_Escape); }, true},
        {"F1", [this] { QTest::keyClick(widget(), Qt::Key_F1); }, true},
        {"a dialog or a menu", cancelMode, false},
        {"a dialog, released here", cancelMode, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endedBy);
        model().SetText(u"hello world\r\nsecond line\r\n");
        model().SetCaretXY({11, 0});
        model().SetBlockBegin({0, 0});
        model().SetBlockEnd({5, 0});
        Mouse(QEvent::MouseButtonPress, AtCell(2, 0));
        Mouse(QEvent::MouseMove, AtCell(8, 0));
        ASSERT_TRUE(ui::DragActive());
        c.end();
        EXPECT_FALSE(ui::DragActive());
        // The pointer goes on with the button down (or so the window system still says).
        Mouse(QEvent::MouseMove, AtCell(3, 1));
        clock->Advance(100);
        Mouse(QEvent::MouseMove, AtCell(6, 1));
        clock->Advance(100);
        if (c.released) Mouse(QEvent::MouseButtonRelease, AtCell(6, 1));
        EXPECT_EQ(model().GetSelectedText(), u"hello");
        EXPECT_EQ(model().GetCaretXY(), (TPoint{11, 0}));
        EXPECT_EQ(edit.MouseCapture(), false);
        // In the case without a release, nothing else would clear this state later, so ending the
        // drag has to do it.
        EXPECT_FALSE(edit.ControlState().Contains(ui::csLButtonDown));
    }
    EXPECT_EQ(model().GetText(), u"hello world\r\nsecond line\r\n");
}

// A press on the selection that something ends before it became a drag leaves the caret where it was.
TEST_F(WideCodeEditTest, APressOnTheSelectionThatADialogEndsLeavesCaretAndSelection) {
    model().SetText(u"hello world\r\n");
    model().SetCaretXY({11, 0});
    model().SetBlockBegin({0, 0});
    model().SetBlockEnd({5, 0});
    Mouse(QEvent::MouseButtonPress, AtCell(2, 0));
    ASSERT_FALSE(ui::DragActive());
    // Without the cancel, the release after a press on the selection counts as a click and
    // collapses it. The cancel must therefore also drop this pending click, not only a drag
    // already under way.
    edit.Perform(ui::WM_CANCELMODE);
    Mouse(QEvent::MouseButtonRelease, AtCell(2, 0));
    EXPECT_EQ(model().GetSelectedText(), u"hello");
    EXPECT_EQ(model().GetCaretXY(), (TPoint{11, 0}));
}

// The editor's menu, with an application to run it; its one item counts how often it was chosen.
struct EditorMenu {
    // Hooks the menu to an editor that must outlive this object. The item's handler keeps this
    // object's address, so the object must stay where it was built.
    explicit EditorMenu(TCustomWideCodeEdit& editor) : edit(editor) {
        auto* first = new ui::TMenuItem(&menu);
        first->SetCaption("First");
        first->OnClick = [this](ui::TObject*) { ++chosen; };
        menu.Items()->Add(first);
        edit.SetPopupMenu(&menu);
    }
    // The editor lives longer than the menu, so it is told to forget it here, before the members
    // are destroyed.
    ~EditorMenu() { edit.SetPopupMenu(nullptr); }

    // Declared before the menu, so it is created first and destroyed last, and is there for the
    // whole life of the menu.
    ui::TApplication application;
    ui::TPopupMenu menu{nullptr};
    TCustomWideCodeEdit& edit;
    int chosen = 0;
};

// Another button pressed during a text drag cancels it: caret and selection are back where the drag
// began, and no menu opens. Neither that button's release nor the left one's, moved on and released
// where the menu's first item would be, moves text or chooses anything. The events go through the
// window as the window system's do, so that the right press asks for the menu as it does on the desktop.
// A right click while the left button selects text opens the menu, which ends the selecting; the
// buttons that were down, released over the menu's first item, choose nothing there.
TEST_F(WideCodeEditTest, TheMenuOfARightClickWhileSelectingEndsItAndTheHeldButtonsChooseNoItem) {
    EditorMenu menu(edit);
    model().SetText(u"hello world\r\nsecond line\r\n");
    // Column 2 with nothing selected, so this press starts a selection and not a text drag. The
    // left button stays down while the right one is pressed.
    SendToWindow(QEvent::MouseButtonPress, Qt::LeftButton, AtCell(2, 0));
    SendToWindow(QEvent::MouseMove, Qt::NoButton, AtCell(4, 1));
    SendToWindow(QEvent::MouseButtonPress, Qt::RightButton, AtCell(4, 1));
    // The cast gives null both when no popup is open and when the popup is not a menu; the
    // assertion keeps the following lines from using it then.
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(shown);
    // Read after the menu has opened, because the selecting before it may move the caret. From
    // here on it must stay, although the pointer moves with the left button held.
    const TPoint caret = model().GetCaretXY();
    // SendToWindow expects a point of the editor's widget, so the centre of the item is converted
    // by way of screen coordinates. The point may well lie outside the editor.
    const QPoint item =
        widget()->mapFromGlobal(shown->mapToGlobal(shown->actionGeometry(shown->actions().at(0)).center()));
    SendToWindow(QEvent::MouseMove, Qt::NoButton, item);
    SendToWindow(QEvent::MouseButtonRelease, Qt::RightButton, item);
    SendToWindow(QEvent::MouseButtonRelease, Qt::LeftButton, item);
    EXPECT_EQ(menu.chosen, 0) << "a held button's release chose the first item";
    // The menu must survive both releases. Had one of them closed it, the count would be 0 as
    // well, but the user would have lost the menu.
    ASSERT_EQ(QApplication::activePopupWidget(), shown);
    // A click of its own chooses it.
    SendToWindow(QEvent::MouseButtonPress, Qt::LeftButton, item);
    SendToWindow(QEvent::MouseButtonRelease, Qt::LeftButton, item);
    EXPECT_EQ(menu.chosen, 1);
    EXPECT_EQ(model().GetCaretXY(), caret) << "the editor selected no more under the menu";
    EXPECT_EQ(model().GetText(), u"hello world\r\nsecond line\r\n");
}

TEST_F(WideCodeEditTest, ThePointerIsAnIBeamOverTextAndAnArrowOverTheGutterAndTheSelection) {
    model().SetText(u"hello world\r\n");
    model().SetBlockBegin({0, 0});
    model().SetBlockEnd({5, 0});
    const ui::TRect c = edit.ClientRectInWindow();
    const QPoint gutter(c.Left + 2, c.Top + 3);
    // The order of the cases is part of the test: the last one goes back into the text after the
    // gutter, so the arrow must also be taken away again.
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {{AtCell(8, 0), Qt::IBeamCursor},
                 {AtCell(2, 0), Qt::ArrowCursor},
                 {gutter, Qt::ArrowCursor},
                 {AtCell(9, 0), Qt::IBeamCursor}};
    for (const auto& k : cases) {
        QTest::mouseMove(widget(), k.at);
        EXPECT_EQ(widget()->cursor().shape(), k.shape) << k.at.x();
    }
}

TEST_F(WideCodeEditTest, DroppingIntoAnotherEditorCopiesOrWithShiftMovesButNeverCutsAReadOnlySource) {
    TCustomWideCodeEdit other(nullptr);
    other.SetParent(&form);
    edit.SetBounds(0, 0, 200, 300);
    other.SetBounds(200, 0, 200, 300);
    other.Model().SetGutterExtraWidth(20);
    // The left edge of the second editor plus its extra gutter width, set just above. The first
    // editor fills the form from its top-left corner, so a point of its widget is also a point of
    // the form, and 200 and beyond lies over the other editor.
    const int intoOther = 200 + 20; // column 0 of the other editor's first line, in the form
    struct TCase {
        Qt::KeyboardModifiers modifiers;
        bool readOnly;
        // Dropped at column 0, "two" goes in front of "x". Between editors a plain drag copies and
        // Shift moves, which leaves "one " behind; from a read-only source Shift still inserts,
        // but nothing is cut.
        std::u16string source, target;
    } cases[] = {{{}, false, u"one two\r\n", u"twox\r\n"},
                 {Qt::ShiftModifier, false, u"one \r\n", u"twox\r\n"},
                 {Qt::ShiftModifier, true, u"one two\r\n", u"twox\r\n"}};
    for (const TCase& c : cases) {
        model().SetOptions(model().Options() - TWideCodeEditOptions{eoReadOnly});
        model().SetText(u"one two\r\n");
        other.Model().SetText(u"x\r\n");
        model().SetBlockBegin({4, 0});
        model().SetBlockEnd({7, 0});
        if (c.readOnly) model().SetOptions(model().Options() + TWideCodeEditOptions{eoReadOnly});
        const QPoint drop(intoOther + edit.ClientRectInWindow().Left, AtCell(0, 0).y());
        edit.SetFocus(); // the drop gave it to the other editor; a press would only take it back
        DragText(AtCell(5, 0), drop, c.modifiers);
        EXPECT_EQ(model().GetText(), c.source) << int(c.modifiers) << " read-only " << c.readOnly;
        EXPECT_EQ(other.Model().GetText(), c.target) << int(c.modifiers) << " read-only " << c.readOnly;
    }
    // A move is one undo step in each editor.
    for (TWideCodeEditModel* m : {&model(), &other.Model()})
        m->SetOptions(m->Options() - TWideCodeEditOptions{eoReadOnly} + TWideCodeEditOptions{eoUseUndoRedo});
    model().SetText(u"one two\r\n");
    other.Model().SetText(u"x\r\n");
    model().SetBlockBegin({4, 0});
    model().SetBlockEnd({7, 0});
    edit.SetFocus();
    DragText(AtCell(5, 0), QPoint(intoOther + edit.ClientRectInWindow().Left, AtCell(0, 0).y()),
             Qt::ShiftModifier);
    ASSERT_EQ(other.Model().GetText(), u"twox\r\n");
    // The two editors keep separate histories: undoing in the target removes the inserted text
    // only, and the source needs an undo of its own to get the cut text back.
    other.Model().Undo();
    EXPECT_EQ(other.Model().GetText(), u"x\r\n");
    model().Undo();
    EXPECT_EQ(model().GetText(), u"one two\r\n");
}

TEST_F(WideCodeEditTest, TheDragShowsWhetherItMovesOrCopiesAndRefusesItsOwnSelectionAndAReadOnlyEditor) {
    using Editor = TCustomWideCodeEdit;
    ui::TManualClockScope clock(1000);
    TCustomWideCodeEdit other(nullptr);
    other.SetParent(&form);
    edit.SetBounds(0, 0, 200, 300);
    other.SetBounds(200, 0, 200, 300);
    other.Model().SetText(u"xyz\r\n");
    model().SetText(u"one two three\r\n");
    model().SetBlockBegin({4, 0});
    model().SetBlockEnd({7, 0});
    // Ten pixels to the right of the other editor's gutter, which is inside its text, on the
    // height of the first line.
    const QPoint intoOther(200 + other.Model().GutterWidth() + 10 + edit.ClientRectInWindow().Left,
                           AtCell(0, 0).y());
    Mouse(QEvent::MouseButtonPress, AtCell(5, 0));
    // One drag runs through the whole test without a release, so each move shows that the cursor
    // is worked out afresh from the place, the keys and the editor under the pointer.
    Mouse(QEvent::MouseMove, AtCell(10, 0));
    EXPECT_EQ(ui::DragCursorShown(), Editor::crDragMove) << "within one editor the text moves";
    Mouse(QEvent::MouseMove, AtCell(10, 0), Qt::ControlModifier);
    EXPECT_EQ(ui::DragCursorShown(), Editor::crDragCopy);
    Mouse(QEvent::MouseMove, AtCell(6, 0));
    EXPECT_EQ(ui::DragCursorShown(), ui::crNoDrop) << "never onto its own selection";
    Mouse(QEvent::MouseMove, intoOther);
    EXPECT_EQ(ui::DragCursorShown(), Editor::crDragCopy) << "between editors it is copied";
    EXPECT_TRUE(other.Focused()) << "the editor under the drag takes the focus";
    // The caret of the editor under the drag follows the pointer by timer and not by the move
    // itself, so one interval has to pass. It must travel without the selecting that a held button
    // would normally cause.
    clock->Advance(TCustomWideCodeEdit::kScrollInterval);
    EXPECT_GT(other.Model().CaretX(), 0) << "the timer brings the caret to the pointer";
    EXPECT_FALSE(other.Model().SelectionAvailable()) << "and selects nothing";
    Mouse(QEvent::MouseMove, intoOther, Qt::ShiftModifier);
    EXPECT_EQ(ui::DragCursorShown(), Editor::crDragMove);
    other.Model().SetOptions(other.Model().Options() + TWideCodeEditOptions{eoReadOnly});
    // Changing the option alone does not refresh the cursor; the same move is sent again so that
    // the target is asked once more and refuses.
    Mouse(QEvent::MouseMove, intoOther, Qt::ShiftModifier);
    EXPECT_EQ(ui::DragCursorShown(), ui::crNoDrop);
    Mouse(QEvent::MouseButtonRelease, intoOther, Qt::ShiftModifier);
    EXPECT_EQ(other.Model().GetText(), u"xyz\r\n");
    EXPECT_EQ(model().GetText(), u"one two three\r\n");
    EXPECT_EQ(model().GetSelectedText(), u"two") << "a drag that found no taker keeps the selection";
}

// ---- wheel and scroll bars

TEST_F(WideCodeEditTest, HorizontalScrollCodesMoveByCharactersAndStopAtBothEnds) {
    model().SetText(u"abc\r\n");
    const int cw = model().CharWidth();
    edit.Perform(ui::WM_HSCROLL, ui::SB_LINERIGHT);
    // The offset is zero or negative: scrolling to the right shifts the text to the left. The
    // second step to the left below would go past the start and must stop at 0.
    EXPECT_EQ(model().LeftOffset(), -cw);
    edit.Perform(ui::WM_HSCROLL, ui::SB_LINELEFT);
    edit.Perform(ui::WM_HSCROLL, ui::SB_LINELEFT);
    EXPECT_EQ(model().LeftOffset(), 0);
    edit.Perform(ui::WM_HSCROLL, ui::SB_RIGHT);
    // With a client of 380, a gutter of 30, a text width of 1000 and characters of 8, this is 380
    // - 30 + 1 - 1000 - 8 = -657. The bar then stands at 657, which is its maximum of 1037 less
    // the client's width.
    EXPECT_EQ(model().LeftOffset(),
              edit.ClientWidth() - model().GutterWidth() + 1 - model().WorkWidth() - cw);
    EXPECT_EQ(edit.GetScrollInfo(ui::SB_HORZ).pos, -model().LeftOffset());
}

TEST_F(WideCodeEditTest, TheWheelScrollsByWheelLinesOrWithCtrlByAPageAndSmallDeltasAddUp) {
    SetLines(300);
    Wheel(-120);
    EXPECT_EQ(model().TopLine(), 1 + ui::TMouse::WheelScrollLines());
    Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(model().TopLine(), 1 + ui::TMouse::WheelScrollLines() + model().LinesInWindow());
    const int top = model().TopLine();
    // Half a notch must not scroll yet, but it must be remembered: the second half completes the
    // 120 and moves the text by one full step. Losing the remainder would make finely stepping
    // wheels do nothing.
    Wheel(60);
    EXPECT_EQ(model().TopLine(), top);
    Wheel(60);
    EXPECT_EQ(model().TopLine(), top - ui::TMouse::WheelScrollLines());
}

// Dragging the thumb shows the top line beside it, lower down the farther the text is scrolled.
TEST_F(WideCodeEditTest, DraggingTheThumbShowsTheTopLineInTheScrollHint) {
    SetLines(100);
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoShowScrollHint});
    QScrollBar* bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    // Marks the thumb as held, as a pressed mouse button would. The hint belongs to this state and
    // has to vanish when it ends below.
    bar->setSliderDown(true);
    bar->setSliderPosition(20);
    EXPECT_EQ(model().TopLine(), 21);
    ui::THintWindow* hint = edit.ScrollHintWindow();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->Showing());
    EXPECT_EQ(hint->Caption(), "21");
    const ui::TPoint clientRight = edit.ClientToScreen({edit.ClientWidth(), 0});
    // The hint ends 2 pixels before the client's right edge in screen coordinates, so it stands
    // beside the bar and does not cover it.
    EXPECT_EQ(hint->Left() + hint->Width(), clientRight.X - 2);
    const int top20 = hint->Top();
    bar->setSliderPosition(60);
    EXPECT_GT(hint->Top(), top20);
    if (const char* dir = std::getenv("EDITOR_TEST_PNG_DIR"))
        hint->Widget()->grab().save(QString::fromUtf8(dir) + "/scroll-hint.png");
    bar->setSliderDown(false);
    EXPECT_FALSE(hint->Showing());
}

// The hint's top follows the thumb down the bar: half the arrow and a margin below the client's top
// for the first line, then the top line's share of the track that is left, rounded.
TEST_F(WideCodeEditTest, TheScrollHintStandsBesideTheThumbAtEachTopLine) {
    SetLines(100);
    model().SetOptions(model().Options() + TWideCodeEditOptions{eoShowScrollHint});
    QScrollBar* bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    const int arrow = ui::GetSystemMetrics(ui::SM_CYVSCROLL);
    const int clientTop = edit.ClientToScreen({0, 0}).Y;
    bar->setSliderDown(true);
    // The positions go down to the end and then back to 0, so the hint must also move up again and
    // not just downwards.
    for (const int position : {1, 33, bar->maximum(), 0}) {
        SCOPED_TRACE(position);
        bar->setSliderPosition(position);
        ui::THintWindow* hint = edit.ScrollHintWindow();
        ASSERT_NE(hint, nullptr);
        const int travel = edit.ClientHeight() - arrow - hint->Height() - 8;
        const int expected =
            clientTop + (arrow + 8) / 2 + int(std::lround((model().TopLine() - 1) * double(travel) / 100));
        EXPECT_EQ(hint->Top(), expected) << "top line " << model().TopLine();
    }
    bar->setSliderDown(false);
}

// A window made taller than the lines below the top line fill pulls the top line up: the last line
// stays at the bottom and no blank page shows below it.
TEST_F(WideCodeEditTest, AWindowMadeTallerPullsTheTopLineUpToFillIt) {
    SetLines(100);
    edit.Perform(ui::WM_VSCROLL, ui::SB_BOTTOM);
    const int before = model().LinesInWindow();
    ASSERT_EQ(model().TopLine(), 100 - before + 1);
    edit.SetBounds(0, 0, 400, 600);
    ASSERT_GT(model().LinesInWindow(), before);
    EXPECT_EQ(model().TopLine(), 100 - model().LinesInWindow() + 1);
    EXPECT_EQ(edit.GetScrollInfo(ui::SB_VERT).pos, model().TopLine() - 1);
    const int pulled = model().TopLine();
    edit.SetBounds(0, 0, 400, 300);
    // Shrinking leaves no blank rows, so there is no reason to move the text; it does not return
    // to the earlier top line.
    EXPECT_EQ(model().TopLine(), pulled) << "a smaller window keeps it";
}

TEST_F(WideCodeEditTest, TheVerticalBarCoversTheLinesWithAPageOfTheWindowPlusOne) {
    SetLines(100);
    model().SetTopLine(11);
    const ui::TScrollInfo v = edit.GetScrollInfo(ui::SB_VERT);
    EXPECT_EQ(v.min, 0);
    EXPECT_EQ(v.max, 100);
    EXPECT_EQ(v.page, model().LinesInWindow() + 1);
    EXPECT_EQ(v.pos, 10);
    edit.Perform(ui::WM_VSCROLL, ui::SB_PAGEDOWN);
    EXPECT_EQ(model().TopLine(), 11 + model().LinesInWindow());
    edit.Perform(ui::WM_VSCROLL, ui::SB_TOP);
    EXPECT_EQ(model().TopLine(), 1);
    const ui::TScrollInfo h = edit.GetScrollInfo(ui::SB_HORZ);
    // The horizontal range covers the gutter and the text width, with one character to spare, so
    // that the caret behind the longest line can still be brought into view.
    EXPECT_EQ(h.max, model().WorkWidth() + model().GutterWidth() - 1 + model().CharWidth());
}

} // namespace
} // namespace editor
