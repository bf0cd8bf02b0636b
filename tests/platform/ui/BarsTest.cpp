/*
 * Puts status bars, tool bars, panels, group boxes, labels and splitters on a form and checks them
 * by their bounds, their events and the pixels they paint. The tests share one fixture form, show
 * it where painting or input is needed, and then grab an image or send synthetic Qt events. Grab
 * renders at once, so what a paint handler recorded can be read right after it. Points in a
 * grabbed form are form coordinates, so a control's own position is added to points inside it.
 */
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/widgets/StatusBars.h"
#include "platform/ui/widgets/ToolBars.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;

QImage Grab(TWinControl& control) {
    return control.Handle()->grab().toImage();
}

TColor PixelAt(const QImage& image, int x, int y) {
    return FromQColor(image.pixelColor(x, y));
}

// A system colour as it shows on the screen.
TColor Shown(TColor color) {
    // Passing through QColor resolves a system colour to the plain form in which PixelAt returns
    // pixels, so the two can be compared.
    return FromQColor(ToQColor(color));
}

// Sends a mouse event to the window of `control` at a client point of `control`.
void Mouse(TControl& control, QEvent::Type type, TPoint client, Qt::MouseButtons buttons) {
    // A control that is no TWinControl is reached through its parent's widget. Going by way of
    // screen coordinates turns the point into that widget's own.
    TWinControl* window = dynamic_cast<TWinControl*>(&control);
    if (!window) window = control.Parent();
    const TPoint screen = control.ClientToScreen(client);
    const QPoint local = window->Widget()->mapFromGlobal(QPoint(screen.X, screen.Y));
    QMouseEvent event(type, local, QPoint(screen.X, screen.Y), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(window->Widget(), &event);
}

// The release carries no buttons, since Qt reports the state after the event, when the left button
// is already up.
void ClickAt(TControl& control, TPoint client) {
    Mouse(control, QEvent::MouseButtonPress, client, Qt::LeftButton);
    Mouse(control, QEvent::MouseButtonRelease, client, Qt::NoButton);
}

class BarsTest : public uitest::UiTest {
protected:
    BarsTest() { form.SetBounds(0, 0, 320, 200); }
    TForm form{nullptr};
};

TEST_F(BarsTest, StatusPanelsPaintTheirTextsOrTheOwnerDrawing) {
    TStatusBar bar(&form);
    bar.SetParent(&form);
    TStatusPanel* first = bar.Panels().Add();
    first->SetText("Ready");
    first->SetWidth(80);
    TStatusPanel* drawn = bar.Panels().Add();
    drawn->SetStyle(psOwnerDraw);
    drawn->SetWidth(40);
    bar.Panels().Add()->SetText("rest");
    std::vector<TRect> drawnAt;
    bar.OnDrawPanel = [&](TStatusBar* sender, TStatusPanel* panel, const TRect& rect) {
        EXPECT_EQ(panel, drawn);
        drawnAt.push_back(rect);
        sender->Canvas()->Brush()->SetColor(clLime);
        sender->Canvas()->FillRect(rect);
    };
    form.Show();
    EXPECT_EQ(bar.Top(), form.ClientHeight() - bar.Height()) << "aligned to the bottom";
    EXPECT_EQ(bar.PanelRect(2).Right, bar.ClientWidth()) << "the last panel takes the rest";
    const QImage shot = Grab(form);
    ASSERT_FALSE(drawnAt.empty());
    // The form may have painted more than once, so the latest rectangle is used. It is relative to
    // the bar, and 3 pixels inward keep clear of the panel's edge.
    const TRect r = drawnAt.back();
    EXPECT_EQ(PixelAt(shot, bar.Left() + r.Left + 3, bar.Top() + r.Top + 3), clLime);
    // Text pixels: something darker than the face inside the first panel.
    bool text = false;
    for (int x = 2; x < 60; ++x)
        for (int y = 3; y < bar.Height() - 2; ++y)
            text |= PixelAt(shot, x, bar.Top() + y) == clBlack;
    EXPECT_TRUE(text);

    bar.SetSimplePanel(true);
    bar.SetSimpleText("Simple");
    drawnAt.clear();
    // Grabbed only to force a repaint; the image is not needed.
    Grab(form);
    EXPECT_TRUE(drawnAt.empty()) << "a simple bar draws no panels";
    // Three panels have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(bar.Panels().Items(3), rtl::EListError);
}

TEST_F(BarsTest, ToolButtonsLineUpClickAndFollowTheirGroup) {
    TToolBar bar(&form);
    bar.SetParent(&form);
    bar.SetButtonWidth(30);
    bar.SetButtonHeight(24);
    std::vector<TToolButton*> buttons;
    for (TToolButtonStyle style : {tbsButton, tbsSeparator, tbsCheck, tbsCheck}) {
        auto* b = new TToolButton(&form);
        b->SetStyle(style);
        b->SetParent(&bar);
        buttons.push_back(b);
    }
    buttons[2]->SetGrouped(true);
    buttons[3]->SetGrouped(true);
    form.Show();
    EXPECT_EQ(bar.ButtonCount(), 4);
    // Buttons are placed side by side: 30 for the first and 8 for the separator, which does not
    // take the button width, so the third starts at 38.
    EXPECT_EQ(buttons[0]->BoundsRect(), Bounds(0, 0, 30, 24));
    EXPECT_EQ(buttons[1]->BoundsRect(), Bounds(30, 0, 8, 24));
    EXPECT_EQ(buttons[2]->Left(), 38);
    EXPECT_EQ(bar.Top(), 0) << "aligned to the top";

    int clicks = 0;
    buttons[0]->OnClick = [&](TObject*) { ++clicks; };
    ClickAt(*buttons[0], {5, 5});
    EXPECT_EQ(clicks, 1);
    ClickAt(*buttons[2], {5, 5});
    EXPECT_TRUE(buttons[2]->Down());
    ClickAt(*buttons[3], {5, 5});
    EXPECT_TRUE(buttons[3]->Down());
    EXPECT_FALSE(buttons[2]->Down()) << "one of a group at a time";
    ClickAt(*buttons[3], {5, 5});
    EXPECT_TRUE(buttons[3]->Down()) << "the group keeps one down";
}

// A tool bar that shows captions clicks a button on its caption's accelerator; one that shows none
// leaves the key alone.
TEST_F(BarsTest, AShownCaptionsAcceleratorClicksItsToolButton) {
    TToolBar bar(&form);
    bar.SetParent(&form);
    bar.SetShowCaptions(true);
    auto* watch = new TToolButton(&form);
    watch->SetParent(&bar);
    watch->SetCaption("&Watch");
    int clicks = 0;
    watch->OnClick = [&](TObject*) { ++clicks; };
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetTop(60);
    form.Show();
    // The edit has the focus, so the key is sent there and must still reach the bar's button.
    edit.SetFocus();
    QTest::keyClick(edit.Widget(), Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(edit.Widget(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(clicks, 1) << "another letter";
    // The button is enabled again before the captions go off, so each of the two refused keys has
    // a single cause.
    watch->SetEnabled(false);
    QTest::keyClick(edit.Widget(), Qt::Key_W, Qt::AltModifier);
    watch->SetEnabled(true);
    bar.SetShowCaptions(false);
    QTest::keyClick(edit.Widget(), Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(clicks, 1) << "disabled, then without captions";
    EXPECT_EQ(edit.Text(), "") << "no letter typed";
}

TEST_F(BarsTest, ToolButtonsDrawTheirImagesHotImagesAndCaptions) {
    TImageList images(16, 16), hot(16, 16);
    // Each list gets one solid 16 x 16 image at index 0, blue for the normal state and red for the
    // hot one, so a single pixel tells which list was drawn.
    for (auto [list, color] : {std::pair{&images, clBlue}, std::pair{&hot, clRed}}) {
        TBitmap bitmap;
        bitmap.SetSize(16, 16);
        bitmap.Canvas()->Brush()->SetColor(color);
        bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
        list->Add(&bitmap, nullptr);
    }
    TToolBar bar(&form);
    bar.SetParent(&form);
    bar.SetFlat(true);
    bar.SetImages(&images);
    bar.SetHotImages(&hot);
    auto* button = new TToolButton(&form);
    button->SetParent(&bar);
    button->SetImageIndex(0);
    form.Show();
    const TPoint middle{bar.Left() + button->Left() + button->Width() / 2, bar.Top() + button->Height() / 2};
    EXPECT_EQ(PixelAt(Grab(form), middle.X, middle.Y), clBlue);
    // The message is sent directly, so the hot state does not depend on where the real pointer is.
    button->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(button->Hot());
    EXPECT_EQ(PixelAt(Grab(form), middle.X, middle.Y), clRed);
    button->Perform(CM_MOUSELEAVE);
    bar.SetShowCaptions(true);
    // A height of 40 leaves room below the 16-pixel image. Only rows 24 to 39 are scanned for
    // black, a colour the images do not contain.
    bar.SetButtonHeight(40);
    bar.SetHeight(44);
    button->SetCaption("Run");
    const QImage shot = Grab(form);
    bool text = false;
    for (int y = 24; y < 40; ++y)
        for (int x = 0; x < button->Width(); ++x)
            text |= PixelAt(shot, bar.Left() + x, bar.Top() + y) == clBlack;
    EXPECT_TRUE(text) << "the caption under the image";
}

TEST_F(BarsTest, AFlatBarsButtonsShowTheBackgroundItsCustomDrawingPaints) {
    TToolBar bar(&form);
    bar.SetParent(&form);
    int draws = 0;
    bar.OnCustomDraw = [&](TToolBar* sender, const TRect& rect) {
        ++draws;
        EXPECT_EQ(rect, sender->ClientRect());
        sender->Canvas()->Brush()->SetColor(clRed);
        sender->Canvas()->FillRect(rect);
    };
    auto* button = new TToolButton(&form);
    button->SetParent(&bar);
    form.Show();
    const TPoint middle{bar.Left() + button->Left() + button->Width() / 2, bar.Top() + button->Height() / 2};
    // The bar is wider than its one button, so 4 pixels from its right edge lies on bare
    // background.
    const TPoint beside{bar.Left() + bar.Width() - 4, middle.Y};
    QImage shot = Grab(form);
    EXPECT_GT(draws, 0);
    EXPECT_EQ(PixelAt(shot, beside.X, beside.Y), clRed);
    EXPECT_EQ(PixelAt(shot, middle.X, middle.Y), Shown(clBtnFace)) << "a raised button has its own face";
    // A flat button leaves its face unpainted, so the red from the handler shows at the point that
    // was covered before.
    bar.SetFlat(true);
    shot = Grab(form);
    EXPECT_EQ(PixelAt(shot, middle.X, middle.Y), clRed);
}

TEST_F(BarsTest, PanelBevelsInsetTheChildrenAndTheCaptionIsCentred) {
    TPanel panel(&form);
    panel.SetParent(&form);
    panel.SetBounds(0, 0, 200, 100);
    // The outer bevel is not set here, so its default of 1 pixel applies. With the border of 3 and
    // the inner bevel's 1 the child is inset by 5, from 5 to 195 across.
    panel.SetBevelInner(bvLowered);
    panel.SetBorderWidth(3);
    panel.SetCaption("Centre");
    TMemo child(&form);
    child.SetParent(&panel);
    child.SetAlign(alClient);
    EXPECT_EQ(child.BoundsRect(), Rect(5, 5, 195, 95)) << "1 + 3 + 1 pixels on each side";
    panel.SetColor(clYellow);
    // The child fills the panel's inside, so it is hidden before the colours are sampled.
    child.SetVisible(false);
    form.Show();
    const QImage shot = Grab(form);
    EXPECT_EQ(PixelAt(shot, 0, 0), Shown(clBtnHighlight)) << "raised outer bevel";
    EXPECT_EQ(PixelAt(shot, 199, 99), Shown(clBtnShadow));
    EXPECT_EQ(PixelAt(shot, 20, 20), clYellow);
    int minX = 200, maxX = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 30; y < 70; ++y)
            if (PixelAt(shot, x, y) == clBlack) minX = std::min(minX, x), maxX = std::max(maxX, x);
    EXPECT_NEAR((minX + maxX) / 2, 100, 3);
}

TEST_F(BarsTest, AGroupBoxFramesItsChildrenBelowTheCaption) {
    TGroupBox group(&form);
    group.SetParent(&form);
    group.SetBounds(0, 0, 200, 100);
    group.SetCaption(" Options ");
    TPanel child(&form);
    child.SetParent(&group);
    child.SetAlign(alClient);
    const int caption = child.Top();
    EXPECT_GT(caption, 8) << "below the caption's line";
    EXPECT_EQ(child.BoundsRect(), Rect(2, caption, 198, 98));
    // Changing the font must move the aligned child at once, before the form is shown, because the
    // caption's height decides where the children start.
    group.Font()->SetSize(20);
    EXPECT_GT(child.Top(), caption) << "a bigger font takes more room";
    child.SetVisible(false);
    form.Show();
    const QImage shot = Grab(form);
    // The frame's top line lies at half the height of the caption's font, so its row is computed
    // from the font set above.
    const int frameY = QFontMetrics(ToQFont(*group.Font())).height() / 2;
    EXPECT_EQ(PixelAt(shot, 2, frameY), Shown(clBtnShadow)) << "the frame runs through the caption's middle";
    EXPECT_EQ(PixelAt(shot, 100, 99), Shown(clBtnShadow));
    EXPECT_EQ(PixelAt(shot, 100, 50), Shown(clBtnFace));
}

TEST_F(BarsTest, LabelsSizeThemselvesAndFocusTheirControlOnTheirKey) {
    TLabel label(&form);
    label.SetParent(&form);
    label.SetCaption("&Host:");
    const int width = label.Width();
    label.SetCaption("&Host name:");
    EXPECT_GT(label.Width(), width) << "auto size";
    label.SetWordWrap(true);
    // Auto size is off while the width is set and then on again. With word wrap the 30 pixels stay
    // and only the height adapts.
    label.SetAutoSize(false);
    label.SetWidth(30);
    label.SetAutoSize(true);
    EXPECT_EQ(label.Width(), 30);
    EXPECT_GT(label.Height(), 20) << "word wrap makes it taller";

    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetTop(50);
    TEdit other(&form);
    other.SetParent(&form);
    other.SetTop(80);
    label.SetFocusControl(&edit);
    form.Show();
    // The focus starts in `other`, so the test passes only if Alt+H, from "&Host name:", moves it
    // to `edit`.
    other.SetFocus();
    QTest::keyClick(other.Widget(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(form.Widget()->focusWidget(), edit.Widget());
}

TEST_F(BarsTest, ATransparentLabelShowsItsParent) {
    TPanel panel(&form);
    panel.SetParent(&form);
    panel.SetBounds(0, 0, 200, 60);
    panel.SetColor(clYellow);
    panel.SetBevelOuter(bvNone);
    TLabel label(&form);
    label.SetParent(&panel);
    label.SetCaption("x");
    label.SetColor(clAqua);
    form.Show();
    // The label's bottom right pixel is sampled as background clear of the short text. Label and
    // panel both lie at the origin, so label coordinates serve as form coordinates.
    EXPECT_EQ(PixelAt(Grab(form), label.Width() - 1, label.Height() - 1), clAqua);
    label.SetTransparent(true);
    EXPECT_EQ(PixelAt(Grab(form), label.Width() - 1, label.Height() - 1), clYellow);
}

TEST_F(BarsTest, DraggingASplitterResizesItsNeighbourWithinMinSize) {
    TPanel left(&form), rest(&form);
    left.SetParent(&form);
    left.SetAlign(alLeft);
    left.SetWidth(100);
    TSplitter splitter(&form);
    splitter.SetParent(&form);
    // Placed at 100, the splitter follows the 100 pixels of `left`, the panel it then resizes, and
    // `rest` takes what remains.
    splitter.SetLeft(100);
    rest.SetParent(&form);
    rest.SetAlign(alClient);
    int moved = 0;
    splitter.OnMoved = [&](TObject*) { ++moved; };
    form.Show();
    EXPECT_EQ(splitter.Left(), 100);
    EXPECT_EQ(splitter.ResizeControl(), &left);

    // Points are relative to the splitter where it stands at that moment. From 1 to 41 is a drag
    // of 40, so the width goes from 100 to 140.
    Mouse(splitter, QEvent::MouseButtonPress, {1, 10}, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseMove, {41, 10}, Qt::LeftButton);
    EXPECT_EQ(left.Width(), 140);
    EXPECT_EQ(splitter.Left(), 140);
    // Towards the far side it stops where the other side keeps MinSize.
    Mouse(splitter, QEvent::MouseMove, {400, 10}, Qt::LeftButton);
    EXPECT_EQ(left.Width(), form.ClientWidth() - splitter.Width() - splitter.MinSize());
    Mouse(splitter, QEvent::MouseMove, {-400, 10}, Qt::LeftButton);
    EXPECT_EQ(left.Width(), splitter.MinSize());
    // OnMoved is counted once for the whole drag, not for each of the three moves.
    Mouse(splitter, QEvent::MouseButtonRelease, {-400, 10}, Qt::NoButton);
    EXPECT_EQ(moved, 1);
}

} // namespace
} // namespace ui
