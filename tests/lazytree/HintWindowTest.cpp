// Hints through the application: a column's hint over the header, and a node's tooltip in the
// tree's own hint window, exactly over the text it repeats.
#include "GoldenImage.h"
#include "StringTreeFixture.h"

#include "lazytree/control/LazyTreeHintWindow.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/windows/Application.h"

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

} // namespace
} // namespace lazytree
