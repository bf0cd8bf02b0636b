// Hints through the application: a column's hint over the header, and a node's tooltip in the
// tree's own hint window, exactly over the text it repeats.
#include "GoldenImage.h"
#include "StringTreeFixture.h"

#include "lazytree/control/LazyTreeHintWindow.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/windows/Application.h"

#include <QMouseEvent>

#include <functional>
#include <string>

namespace lazytree {
namespace {

using test::InkOf;
using test::TInk;

class HintWindowTest : public test::StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        AddColumns({u"Name", u"Type"}, 100);
        Fill(3);
        tree.Header().SetOptions(tree.Header().Options() + TVTHeaderOptions{hoVisible, hoShowHint});
        tree.Header().Columns()[1].SetHint(u"What the routine returns");
        tree.SetShowHint(true);
        // A tree has hints for a window that is active; no test leans on one before it for that.
        // The mouse the activation may have brought in starts no hint a test does not ask for.
        Activate();
        app.CancelHint();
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
    EXPECT_EQ(window->Width(), text.Width() + 2 + TLazyTreeHintWindow::kShadowSize);
    const QImage image = Keep(window->Widget()->grab().toImage());
    EXPECT_GT(
        CountColor(image, {1, 1, image.width() - 1, image.height() - 1}, ui::ColorToRGB(ui::clInfoText)), 20);
}

// Tooltips in the tree's own window, which the test keeps hold of while it animates.
class TooltipAnimationTest : public HintWindowTest {
protected:
    void SetUp() override {
        HintWindowTest::SetUp();
        tree.SetHintMode(hmTooltip);
        tree.Header().Columns()[0].SetWidth(40); // "item 1" is cut
        app.OnShowHint = [this](std::string&, bool&, ui::THintInfo& info) {
            info.HintWindowClass = [this](ui::TComponent* owner) {
                return hint = new TLazyTreeHintWindow(owner);
            };
        };
    }
    // The mouse over "item 1"; the hint shows at once, and the time it took is the clock's.
    uint64_t ShowTooltip() {
        const uint64_t start = clock->Now();
        MoveTo(30, tree.Header().Height() + 18 + 8);
        return clock->Now() - start;
    }
    // The hint window's picture `after` ms into its animation.
    void GrabAt(uint64_t after, QImage& image) {
        ui::Timers().SetTimer(&form, 7, static_cast<uint32_t>(after), [this, &image] {
            ui::Timers().KillTimer(&form, 7);
            if (hint) image = hint->Widget()->grab().toImage();
        });
    }
    static int Lightness(const QImage& image, int x, int y) { return image.pixelColor(x, y).lightness(); }

    TLazyTreeHintWindow* hint = nullptr;
};

TEST_F(TooltipAnimationTest, AHintFadesInOverTwiceTheDurationAndSlidesInOverIt) {
    model().SetAnimationDuration(100);
    struct Case {
        THintAnimationType type;
        uint64_t took;
    };
    for (const Case& c :
         {Case{hatNone, 0}, Case{hatFade, 200}, Case{hatSlide, 100}, Case{hatSystemDefault, 200}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        tree.SetHintAnimation(c.type);
        app.CancelHint();
        EXPECT_EQ(ShowTooltip(), c.took);
        ASSERT_EQ(ShownHint(), "item 1");
        EXPECT_FALSE(model().TreeStates().Contains(tsInAnimation));
    }
}

TEST_F(TooltipAnimationTest, HalfWayAFadeShowsTheHintHalfOverWhatLiesBehind) {
    model().SetAnimationDuration(100);
    tree.SetHintAnimation(hatFade);
    QImage half;
    GrabAt(100, half);
    ShowTooltip();
    ASSERT_FALSE(half.isNull());
    const QImage done = Keep(hint->Widget()->grab().toImage());
    Keep(half);
    // Inside the frame: the info colour at the end, between it and the tree's colour half-way.
    const QColor final = done.pixelColor(3, 3);
    EXPECT_EQ(ui::FromQColor(final), ui::ColorToRGB(ui::clInfoBk));
    const QColor mid = half.pixelColor(3, 3);
    const QColor back = QColor(ui::ToQColor(test::kBack));
    EXPECT_NEAR(mid.red(), (final.red() + back.red()) / 2, 12);
    EXPECT_NEAR(mid.blue(), (final.blue() + back.blue()) / 2, 12);
}

TEST_F(TooltipAnimationTest, ASlideShowsTheHintsBottomRowsAtTheTopFirst) {
    model().SetAnimationDuration(100);
    tree.SetHintAnimation(hatSlide);
    QImage part;
    GrabAt(50, part);
    ShowTooltip();
    ASSERT_FALSE(part.isNull());
    Keep(part);
    // Half-way the hint's bottom part (its black frame line above the shadow) has come down into the
    // upper half; the lower half is still the tree.
    const int h = part.height();
    int frameRow = -1;
    for (int y = 0; y < h / 2 + 2; ++y)
        if (Lightness(part, part.width() / 3, y) < 40) frameRow = y;
    EXPECT_GT(frameRow, 2);
    EXPECT_LT(frameRow, h / 2);
    const QImage done = hint->Widget()->grab().toImage();
    EXPECT_LT(Lightness(done, done.width() / 3, h - TLazyTreeHintWindow::kShadowSize - 1), 40);
}

TEST_F(TooltipAnimationTest, AKeyPressedWhileTheTooltipShowsLeavesItButAClickHidesIt) {
    tree.SetHintAnimation(hatNone);
    Activate();
    ShowTooltip();
    ASSERT_EQ(ShownHint(), "item 1");
    QTest::keyClick(widget(), Qt::Key_Shift);
    EXPECT_EQ(ShownHint(), "item 1");
    Click(200, 150);
    EXPECT_EQ(ShownHint(), "(none)");
}

TEST(HintShadowTest, FiveLayersDarkenTheBottomAndRightBandsDeepestNextToTheHint) {
    ui::TBitmap bitmap(20, 16, ui::pf32bit);
    bitmap.Canvas()->Brush()->SetColor(ui::clWhite);
    bitmap.Canvas()->FillRect({0, 0, 20, 16});
    DrawHintShadow(bitmap, 5);
    const QImage image = bitmap.Image();
    const auto light = [&](int x, int y) { return image.pixelColor(x, y).lightness(); };
    EXPECT_EQ(light(19, 4), 255) << "the shadow starts its size below the top";
    EXPECT_EQ(light(4, 15), 255) << "and its size right of the left";
    EXPECT_EQ(light(14, 10), 255) << "the hint itself";
    for (int x = 15; x < 19; ++x)
        EXPECT_LT(light(x, 8), light(x + 1, 8)) << x;
    for (int y = 11; y < 15; ++y)
        EXPECT_LT(light(8, y), light(8, y + 1)) << y;
    EXPECT_LT(light(19, 8), 255);
    // The inner edge has all five layers: 255 * (251/256)(246/256)(236/256)(221/256)(206/256).
    EXPECT_NEAR(light(15, 8), 148, 6);
}

TEST_F(TooltipAnimationTest, TheHintCastsItsShadowOverTheTree) {
    tree.SetHintAnimation(hatNone);
    ShowTooltip();
    ASSERT_NE(hint, nullptr);
    const QImage image = Keep(hint->Widget()->grab().toImage());
    const QImage behind = Grab();
    const int s = TLazyTreeHintWindow::kShadowSize;
    const auto under = [&](int x, int y) {
        const ui::TPoint p = tree.ScreenToClient({hint->Left() + x, hint->Top() + y});
        return behind.pixelColor(p.X, p.Y).lightness();
    };
    const int x = image.width() - s;
    const int y = image.height() / 2;
    EXPECT_LT(Lightness(image, x, y), under(x, y));
    EXPECT_EQ(Lightness(image, image.width() - 1, 0), under(image.width() - 1, 0)) << "above it: the tree";
}

TEST_F(TooltipAnimationTest, AMultilineNodeShowsItsWholeTextWrappedOnlyWhenTheCellCutsIt) {
    tree.SetHintAnimation(hatNone);
    tree.Header().Columns()[0].SetWidth(110);
    Top(1)->States.Include(nsMultiline);
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode node, TColumnIndex, TVSTTextType,
                        std::u16string& text) {
        text = node->Index == 1 ? u"a routine whose long name wraps over lines" : u"short";
    };
    ShowTooltip();
    ASSERT_EQ(ShownHint(), "a routine whose long name wraps over lines");
    EXPECT_GT(hint->Height() - TLazyTreeHintWindow::kShadowSize, 2 * 18) << "more lines than the row";
    const QImage image = Keep(hint->Widget()->grab().toImage());
    EXPECT_TRUE(test::MatchesGolden(image, "hint_multiline_shadow"));

    // A text the row shows whole gets no hint.
    app.CancelHint();
    hint = nullptr;
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVSTTextType, std::u16string& text) {
        text = u"short";
    };
    model().InvalidateNode(Top(1));
    ShowTooltip();
    EXPECT_EQ(ShownHint(), "(none)");
}

// The tree's font as the paint handler sets it for the node: the tooltip's text is as wide as the cell's.
TEST_F(TooltipAnimationTest, ATooltipTakesTheFontThePaintHandlerGivesItsNode) {
    tree.SetHintAnimation(hatNone);
    tree.OnPaintText = [](TCustomLazyStringTree&, ui::TCanvas& canvas, PLazyNode node, TColumnIndex,
                          TVSTTextType) {
        if (node->Index == 1) canvas.Font()->SetSize(14);
    };
    model().InvalidateNode(Top(1)); // its width was measured in the tree's font when it showed
    ShowTooltip();
    ASSERT_EQ(ShownHint(), "item 1");
    ui::TCanvas measure;
    measure.SetFont(tree.Font());
    const int small = measure.TextWidth(u"item 1");
    measure.Font()->SetSize(14);
    const int large = measure.TextWidth(u"item 1");
    ASSERT_GT(large, small + 8);
    const QImage image = Keep(hint->Widget()->grab().toImage());
    const int s = TLazyTreeHintWindow::kShadowSize;
    const TInk ink = InkOf(image, {1, 1, image.width() - s - 1, image.height() - s - 1},
                           [](ui::TColor c) { return c != ui::ColorToRGB(ui::clInfoBk); });
    ASSERT_GE(ink.left, 0);
    EXPECT_GT(ink.right - ink.left + 1, large - 4);
    EXPECT_LE(ink.right - ink.left + 1, large);
}

// A multiline node's text that its cell holds whole has no hint, unless the window cuts the text.
TEST_F(TooltipAnimationTest, AMultilineNodeThatTheWindowCutsShowsItsHint) {
    Activate();
    tree.SetHintAnimation(hatNone);
    tree.Header().Columns()[0].SetWidth(110);
    Top(1)->States.Include(nsMultiline);
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVSTTextType, std::u16string& text) {
        text = u"short";
    };
    ui::TCanvas measure;
    measure.SetFont(tree.Font());
    const int textHeight = measure.TextHeight(u"short");
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "the window's bottom cuts the text" : "the window shows it whole");
        // Row 1 starts at 18; cut, the window ends a few pixels into its text.
        tree.SetHeight(tree.Header().Height() + (cut ? test::kRow + textHeight / 2 : 120));
        app.CancelHint();
        hint = nullptr;
        MoveTo(30, tree.Header().Height() + test::kRow + 3);
        EXPECT_EQ(ShownHint(), cut ? "short" : "(none)");
    }
}

// With horizontal grid lines a cell's text stands above the line at the row's bottom: a tooltip's text
// stands where the cell's does, whatever the row's height.
TEST_F(TooltipAnimationTest, ATooltipsTextStandsWhereTheCellsDoesAboveAGridLine) {
    Activate();
    tree.SetHintAnimation(hatNone);
    // The text's dark ink, not the tree's red lines.
    const auto text = [](ui::TColor color) {
        return (color & 0xFF) < 128 && ((color >> 8) & 0xFF) < 128 && ((color >> 16) & 0xFF) < 128;
    };
    for (const bool lines : {false, true})
        for (const int height : {test::kRow, test::kRow + 1}) {
            SCOPED_TRACE(std::string(lines ? "grid lines, " : "") + std::to_string(height));
            TVTPaintOptions paint = model().Options().PaintOptions;
            if (lines)
                paint.Include(toShowHorzGridLines);
            else
                paint.Exclude(toShowHorzGridLines);
            model().SetPaintOptions(paint);
            for (PLazyNode node = model().GetFirst(); node; node = node->NextSibling)
                model().ChangeNodeHeight(node, height);
            app.CancelHint();
            hint = nullptr;
            const QImage cells = Grab();
            MoveTo(30, tree.Header().Height() + height + 8);
            ASSERT_EQ(ShownHint(), "item 1");
            // Above the row's last line, which holds the grid line.
            const TInk cell = InkOf(cells, {0, height, tree.ClientWidth(), 2 * height - 1}, text);
            const QImage image = Keep(hint->Widget()->grab().toImage());
            const int s = TLazyTreeHintWindow::kShadowSize;
            const TInk shown = InkOf(image, {1, 1, image.width() - s - 1, image.height() - s - 1}, text);
            ASSERT_GE(cell.top, 0);
            ASSERT_GE(shown.top, 0);
            EXPECT_EQ(hint->Top() + shown.top, tree.ClientToScreen({0, cell.top}).Y);
            EXPECT_EQ(hint->Top() + shown.bottom, tree.ClientToScreen({0, cell.bottom}).Y);
        }
}

// A tooltip that would reach past the desktop's bottom-right corner moves up and left onto it.
TEST_F(TooltipAnimationTest, ATooltipAtTheDesktopsCornerIsMovedOntoTheDesktop) {
    Activate();
    tree.SetHintAnimation(hatNone);
    const ui::TRect desktop = ui::Screen->DesktopRect();
    // The window reaches past the corner; the desktop ends 10 pixels into row 1 and 10 pixels right of
    // the mouse.
    form.SetBounds(desktop.Right - 40, desktop.Bottom - tree.Header().Height() - test::kRow - 10, 300, 200);
    ShowTooltip();
    ASSERT_EQ(ShownHint(), "item 1");
    const ui::TRect text = tree.HintAt(30, test::kRow + 8).Rect;
    const ui::TPoint at = tree.ClientToScreen({text.Left, text.Top});
    ASSERT_GT(at.X + text.Width(), desktop.Right) << "the text's own place reaches past the desktop";
    ASSERT_GT(at.Y + text.Height(), desktop.Bottom);
    EXPECT_EQ(hint->Left() + hint->Width(), desktop.Right);
    EXPECT_EQ(hint->Top() + hint->Height(), desktop.Bottom);
}

// The tree's window going while a hint fades in stops the fade at its next step, also when the
// window is made again at once.
TEST_F(TooltipAnimationTest, AFadeStopsWhenTheTreesWindowGoes) {
    model().SetAnimationDuration(100); // a fade of 200 ms
    tree.SetHintAnimation(hatFade);
    tree.SetHintMode(hmHint); // shown from the hint timer, outside the tree's own mouse event
    // Nor does a column's hint come at once where the cursor happens to be.
    tree.Header().SetOptions(tree.Header().Options() - TVTHeaderOptions{hoShowHint});
    tree.OnGetHint = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVTTooltipLineBreakStyle&,
                        std::u16string& text) { text = u"a routine"; };
    const struct {
        const char* what;
        std::function<void()> go, back;
    } cases[] = {
        {"made again", [this] { tree.RecreateWnd(); }, [] {}},
        {"taken from its form", [this] { tree.SetParent(nullptr); }, [this] { tree.SetParent(&form); }},
    };
    constexpr uint32_t kInto = 50; // ms into the fade
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.CancelHint();
        hint = nullptr;
        bool fading = false;
        const uint64_t start = clock->Now();
        ui::Timers().SetTimer(&form, 7, static_cast<uint32_t>(app.HintPause()) + kInto, [&] {
            ui::Timers().KillTimer(&form, 7);
            fading = model().TreeStates().Contains(tsInAnimation);
            c.go();
        });
        MoveTo(30, tree.Header().Height() + test::kRow + 8);
        clock->Advance(app.HintPause());
        EXPECT_TRUE(fading) << "the window went while the hint faded in";
        EXPECT_EQ(ShownHint(), "a routine");
        EXPECT_LT(clock->Now() - start, static_cast<uint64_t>(app.HintPause()) + kInto + 10)
            << "not the whole 200 ms";
        EXPECT_FALSE(model().TreeStates().Contains(tsInAnimation));
        c.back();
        form.HandleNeeded();
    }
}

// The hint handler chooses how a tooltip wraps: forced multi-line, the hint's lines show one under
// the other; forced single-line or by default for a single-line node, on the row's one line.
TEST_F(TooltipAnimationTest, TheHintHandlerChoosesHowATooltipWraps) {
    tree.SetHintAnimation(hatNone);
    TVTTooltipLineBreakStyle chosen = hlbDefault;
    tree.OnGetHint = [&chosen](TCustomLazyStringTree&, PLazyNode, TColumnIndex,
                               TVTTooltipLineBreakStyle& lineBreakStyle, std::u16string& text) {
        lineBreakStyle = chosen;
        text = u"first line\nsecond line";
    };
    const struct {
        TVTTooltipLineBreakStyle chosen, shown;
    } cases[] = {
        {hlbDefault, hlbForceSingleLine},
        {hlbForceSingleLine, hlbForceSingleLine},
        {hlbForceMultiLine, hlbForceMultiLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.chosen));
        chosen = c.chosen;
        app.CancelHint();
        hint = nullptr;
        ShowTooltip();
        ASSERT_NE(hint, nullptr);
        ASSERT_EQ(ShownHint(), "first line\nsecond line");
        EXPECT_EQ(hint->HintData().LineBreakStyle, c.shown);
        const int height = hint->Height() - TLazyTreeHintWindow::kShadowSize;
        if (c.shown == hlbForceMultiLine)
            EXPECT_GT(height, 2 * test::kRow) << "a line each, and more";
        else
            EXPECT_LE(height, test::kRow + 2) << "the row's one line";
    }
}

// A node's hint starts where its column's reading order does, whatever the column's alignment: the
// short second line of the hint shows on that side.
TEST_F(TooltipAnimationTest, ANodeHintStartsOnTheSideOfItsColumnsReadingOrder) {
    tree.SetHintAnimation(hatNone);
    tree.SetHintMode(hmHint);
    tree.OnGetHint = [](TCustomLazyStringTree&, PLazyNode, TColumnIndex, TVTTooltipLineBreakStyle&,
                        std::u16string& text) { text = u"the whole first line\nx"; };
    enum TSide { sLeft, sRight };
    const struct {
        TAlignment alignment;
        TBiDiMode bidi;
        TSide side;
    } cases[] = {
        {taLeftJustify, bdLeftToRight, sLeft},
        {taRightJustify, bdLeftToRight, sLeft},
        {taCenter, bdLeftToRight, sLeft},
        {taLeftJustify, bdRightToLeft, sRight},
        {taRightJustify, bdRightToLeftNoAlign, sRight},
    };
    TLazyTreeColumn& column = tree.Header().Columns()[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.alignment) + " " + std::to_string(c.bidi));
        column.SetAlignment(c.alignment);
        column.SetBiDiMode(c.bidi);
        app.CancelHint();
        hint = nullptr;
        ShowTooltip();
        clock->Advance(app.HintPause());
        ASSERT_NE(hint, nullptr);
        ASSERT_EQ(ShownHint(), "the whole first line\nx");
        EXPECT_EQ(hint->HintData().BiDiMode, c.bidi);
        const QImage image = Keep(hint->Widget()->grab().toImage());
        const int s = TLazyTreeHintWindow::kShadowSize;
        const int middle = (image.height() - s) / 2;
        const auto inkIn = [&](int top, int bottom) {
            return InkOf(image, {1, top, image.width() - s - 1, bottom},
                         [](ui::TColor color) { return color != ui::ColorToRGB(ui::clInfoBk); });
        };
        const TInk first = inkIn(1, middle), second = inkIn(middle, image.height() - s - 1);
        ASSERT_GE(second.left, 0);
        ASSERT_GT(first.right - first.left, 4 * (second.right - second.left));
        if (c.side == sLeft)
            EXPECT_LE(second.left - first.left, 2);
        else
            EXPECT_LE(first.right - second.right, 2);
    }
}

// The text a tooltip stands for may be cut by the window as well as by its cell: at the window's right
// or left edge once the tree has scrolled, or below its bottom. Without columns the cell is as wide as
// the tree's horizontal range, so only the window cuts a long line.
class TooltipCutTest : public test::StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        tree.SetHintMode(hmTooltip);
        tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode node, TColumnIndex column, TVSTTextType,
                            std::u16string& text) {
            text = node->Index == 0 && column <= 0 ? kLong : u"short";
        };
        model().SetRootNodeCount(15);
    }
    static constexpr const char16_t* kLong = u"a line of output far too long for this window to show whole";
    static constexpr int kBottomRow = -1; // y of the row the window's bottom edge cuts
};

TEST_F(TooltipCutTest, ATextCutByTheWindowShowsItsTooltipOverIt) {
    const struct {
        const char* what;
        std::function<void()> setUp;
        int x, y;
        bool shown;
    } cases[] = {
        {"a long line at the right edge", [] {}, 40, 5, true},
        {"a short line", [] {}, 30, test::kRow + 5, false},
        {"a long line scrolled out at the left", [this] { model().SetEffectiveOffsetX(30); }, 40, 5, true},
        {"a short line cut by the bottom", [] {}, 30, kBottomRow, true},
        {"a column partly beyond the right edge",
         [this] {
             tree.Header().Columns().Add().SetWidth(280);
             tree.Header().Columns().Add().SetWidth(100);
         },
         290, test::kRow + 5, true},
        {"a whole column", [] {}, 30, test::kRow + 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model().SetEffectiveOffsetX(0);
        c.setUp();
        Grab(); // the horizontal range is current, as on the screen
        ASSERT_GT(model().RangeX(), tree.ClientWidth());
        // The row the window's bottom edge cuts.
        const int y = c.y == kBottomRow ? tree.ClientHeight() - 1 : c.y;
        if (c.y == kBottomRow) {
            ASSERT_NE(tree.ClientHeight() % test::kRow, 0);
        }
        const TVTNodeHitInfo hit = tree.HitTestAt(c.x, y);
        ASSERT_TRUE(hit.HitPositions.Contains(nhOnText));
        const auto hint = tree.HintAt(c.x, y);
        EXPECT_EQ(!hint.Text.empty(), c.shown);
        if (!c.shown) continue;
        // The whole text, exactly where the tree has it.
        EXPECT_EQ(hint.Text, tree.GetText(hit.HitNode, hit.HitColumn));
        const ui::TRect text = model().GetDisplayRect(hit.HitNode, hit.HitColumn, true, true);
        EXPECT_EQ(hint.Rect.Left, text.Left);
        EXPECT_EQ(hint.Rect.Width(), text.Width() + 1);
    }
}

// With toAutoSpanColumns a text runs on over the empty columns after its own, as the paint shows it:
// a text shown whole that way has no tooltip, also under the mouse in the empty column, while a text
// that a filled column cuts still has one.
TEST_F(TooltipCutTest, ATextRunningOnOverEmptyColumnsHasATooltipOnlyWhereItIsCut) {
    model().SetRootNodeCount(1);
    auto& columns = tree.Header().Columns();
    for (int width : {60, 160, 60})
        columns.Add().SetWidth(width);
    tree.Header().SetMainColumn(0);
    std::u16string second; // what column 1 shows
    tree.OnGetText = [&second](TCustomLazyStringTree&, PLazyNode, TColumnIndex column, TVSTTextType,
                               std::u16string& text) {
        text = column == 0 ? u"a routine's longer name" : column == 1 ? second : u"end";
    };
    ui::TCanvas measure;
    measure.SetFont(tree.Font());
    ASSERT_GT(measure.TextWidth(u"a routine's longer name"), 60);
    ASSERT_LT(measure.TextWidth(u"a routine's longer name"), 140);
    const struct {
        const char* what;
        bool span;
        const char16_t* second;
        int x;
        bool shown;
    } cases[] = {
        {"spanning, over its own column", true, u"", 30, false},
        {"spanning, over the empty column", true, u"", 80, false},
        {"without spanning", false, u"", 30, true},
        {"spanning, the next column filled", true, u"int", 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVTAutoOptions autoOptions = model().Options().AutoOptions;
        if (c.span)
            autoOptions.Include(toAutoSpanColumns);
        else
            autoOptions.Exclude(toAutoSpanColumns);
        model().SetAutoOptions(autoOptions);
        second = c.second;
        model().InvalidateNode(model().GetFirst());
        const QImage shown = Grab();
        const TVTNodeHitInfo hit = tree.HitTestAt(c.x, 5);
        ASSERT_EQ(hit.HitColumn, 0);
        ASSERT_TRUE(hit.HitPositions.Contains(nhOnText));
        EXPECT_EQ(!tree.HintAt(c.x, 5).Text.empty(), c.shown);
        if (!second.empty()) continue;
        // The paint agrees: the text runs on past its own column exactly where it has no tooltip.
        const TInk ink =
            InkOf(shown, {0, 0, 220, test::kRow}, [](ui::TColor color) { return color != test::kBack; });
        EXPECT_EQ(ink.right >= 60, !c.shown) << ink.right;
    }
}

} // namespace
} // namespace lazytree
