/*
 * Checks the link label through what a user sees and does: captions are set, mouse messages are
 * sent with Perform, and the result is read from the node tree, the reported clicks and the
 * painted pixels. The fixture puts a label 300 wide on a form of 400 x 200 and records each click.
 * Setting a caption parses it and lays it out, so the link rectangles must be fetched after that.
 * Expected heights are measured from the font and not written as numbers.
 */
#include "imaging/uLinkLabel.h"

#include <gtest/gtest.h>

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/messages/Messages.h"
#include "support/UiTest.h"

#include <utility>
#include <vector>

namespace imaging {
namespace {

using ui::TColor;

// TColor has blue in the high byte and red in the low one.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kPurple = 0x800080;

// Whether a smoothed text pixel has the hue of a pure colour: each of its strong channels well above
// each of its weak ones.
bool HasHue(TColor pixel, TColor hue) {
    const int channels[] = {ui::GetRValue(pixel), ui::GetGValue(pixel), ui::GetBValue(pixel)};
    const int strong[] = {ui::GetRValue(hue), ui::GetGValue(hue), ui::GetBValue(hue)};
    // Smoothing mixes text with its background, so exact colours are rare and channels are
    // compared instead. For blue, the pixel (100, 100, 255) passes since 255 is at least 160,
    // while white, black and greys fail because their channels are equal. Purple (128, 0, 128)
    // does not count as blue either.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (strong[a] > 0 && strong[b] == 0 && channels[a] < channels[b] + 60) return false;
    return true;
}

class LinkLabelTest : public uitest::UiTest {
protected:
    // Declared before the label, so the form outlives the label that has it as parent.
    ui::TWinControl form{nullptr};
    TUxLinkLabel label{nullptr};
    std::vector<std::pair<int, std::string>> clicks;

    void SetUp() override {
        form.SetBounds(0, 0, 400, 200);
        label.SetParent(&form);
        label.SetWidth(300);
        // A fixed font name keeps the text widths from depending on the label's default font.
        label.Font()->SetName("Tahoma");
        label.OnLinkClick = [this](ui::TObject*, int number, const std::string& text) {
            clicks.emplace_back(number, text);
        };
    }

    void Mouse(uint32_t message, ui::TPoint p) {
        // The point is in the label's own coordinates, the same as the link rectangles. The button
        // flag goes with the press alone, so moves and releases carry none.
        label.Perform(message, message == ui::WM_LBUTTONDOWN ? ui::MK_LBUTTON : 0, ui::PointToLParam(p));
    }
    // Returns a copy, which stays usable after a new layout, and throws if there is no link with
    // that number.
    TRect LinkRect(std::size_t n) const { return label.Tree().Root().LinkRects.at(n); }
    static ui::TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    int LineStep() {
        // Measures with the label's own font on a separate canvas, so the expected heights fit
        // whatever font the machine supplies.
        ui::TBitmap scratch(1, 1);
        scratch.Canvas()->SetFont(label.Font());
        return scratch.Canvas()->TextHeight(u"fg");
    }
    // Pixels of the hue inside a rectangle of the painted label.
    int PixelsOfHue(const TRect& rect, TColor hue) {
        // Paints into a bitmap of the label's size, so no window has to be visible.
        ui::TBitmap bitmap(label.Width(), label.Height(), ui::pf32bit);
        label.PaintTo(*bitmap.Canvas());
        int count = 0;
        for (int y = rect.Top; y < rect.Bottom; ++y)
            for (int x = rect.Left; x < rect.Right; ++x)
                count += HasHue(bitmap.Canvas()->Pixel(x, y), hue);
        return count;
    }
};

TEST_F(LinkLabelTest, Defaults) {
    // A label of its own, because the fixture has already changed the width and font of the shared
    // one.
    TUxLinkLabel fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 160);
    EXPECT_EQ(fresh.Height(), 17);
    EXPECT_FALSE(fresh.Transparent());
    EXPECT_TRUE(fresh.AutoHeight());
    EXPECT_EQ(fresh.LinkColor(), kBlue);
    EXPECT_EQ(fresh.LinkColorClicked(), kRed);
    EXPECT_EQ(fresh.LinkColorHot(), kPurple);
    EXPECT_EQ(fresh.LinkStyle(), TFontStyles{ui::fsUnderline});
    EXPECT_FALSE(fresh.HotLinks());
    EXPECT_EQ(fresh.AboutMe(), "Version: 2.00");
}

TEST_F(LinkLabelTest, TheSameCaptionParsesOnce) {
    int changes = 0;
    label.OnCaptionChanged = [&](ui::TObject*) { ++changes; };
    label.SetCaption("<b>x</b>");
    // Kept for comparison. A rebuilt tree might happen to get the same address, so the count of
    // change events is checked as well.
    const TNodeTree* tree = &label.Tree();
    label.SetCaption("<b>x</b>");
    EXPECT_EQ(&label.Tree(), tree);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(label.TextLines().Count(), 1);
}

TEST_F(LinkLabelTest, ClicksReportTheLinkAndColourItWhilePressed) {
    label.SetCaption("go <link>one</link> or <link>t&lt;wo</link>");
    ASSERT_EQ(label.Tree().Root().LinkRects.size(), 2u);
    const TRect first = LinkRect(0);
    EXPECT_GT(PixelsOfHue(first, kBlue), 5);

    // Pressing makes the link active and red, with no blue left. The click is reported on release,
    // and the link then turns blue again.
    Mouse(ui::WM_LBUTTONDOWN, Middle(first));
    ASSERT_NE(label.ActiveLink(), nullptr);
    EXPECT_EQ(label.ActiveLink()->State, lsClicked);
    EXPECT_GT(PixelsOfHue(first, kRed), 5);
    EXPECT_EQ(PixelsOfHue(first, kBlue), 0);
    Mouse(ui::WM_LBUTTONUP, Middle(first));
    EXPECT_EQ(label.ActiveLink(), nullptr);
    EXPECT_GT(PixelsOfHue(first, kBlue), 5);

    Mouse(ui::WM_LBUTTONDOWN, Middle(LinkRect(1)));
    Mouse(ui::WM_LBUTTONUP, Middle(LinkRect(1)));
    // Links are numbered from 0 in caption order, and the reported text has its entities decoded,
    // so t&lt;wo arrives as t<wo.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, std::string>>{{0, "one"}, {1, "t<wo"}}));

    // Released elsewhere: nothing fires and the link is normal again.
    Mouse(ui::WM_LBUTTONDOWN, Middle(first));
    // Ten pixels left of the first link lies the plain word before it.
    Mouse(ui::WM_LBUTTONUP, {first.Left - 10, first.Top});
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(label.ActiveLink(), nullptr);
    EXPECT_EQ(static_cast<TLinkNode*>(label.Tree().TopLevelNodes(ntLinkNode)[0])->State, lsNormal);
}

TEST_F(LinkLabelTest, HotLinksFollowTheMouse) {
    label.SetCaption("go <link>one</link>");
    const TRect link = LinkRect(0);
    Mouse(ui::WM_MOUSEMOVE, Middle(link));
    // The hand cursor appears over a link even while HotLinks is off; just the hot state depends
    // on that setting.
    EXPECT_EQ(label.Cursor(), crLinkHand);
    EXPECT_EQ(label.ActiveLink(), nullptr); // not hot without HotLinks

    label.SetHotLinks(true);
    Mouse(ui::WM_MOUSEMOVE, Middle(link));
    ASSERT_NE(label.ActiveLink(), nullptr);
    EXPECT_EQ(label.ActiveLink()->State, lsHot);
    EXPECT_GT(PixelsOfHue(link, kPurple), 5);
    Mouse(ui::WM_MOUSEMOVE, {0, 0});
    EXPECT_EQ(label.Cursor(), ui::crDefault);
    EXPECT_EQ(label.ActiveLink(), nullptr);

    // A pressed link stays pressed while the mouse moves on and off it.
    Mouse(ui::WM_LBUTTONDOWN, Middle(link));
    Mouse(ui::WM_MOUSEMOVE, {0, 0});
    Mouse(ui::WM_MOUSEMOVE, Middle(link));
    EXPECT_EQ(label.ActiveLink()->State, lsClicked);
    // Leaving the label does not cancel a press either, so the release over the link still counts
    // as one click.
    label.Perform(ui::CM_MOUSELEAVE);
    EXPECT_EQ(label.ActiveLink()->State, lsClicked);
    Mouse(ui::WM_LBUTTONUP, Middle(link));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(LinkLabelTest, AutoHeightFitsTheLines) {
    label.SetMarginHeight(2);
    label.SetCaption("a,<br>b,<br>c");
    // Three lines plus the margin above and below. The shorter caption that follows must shrink
    // the label again.
    EXPECT_EQ(label.ClientHeight(), 3 * LineStep() + 2 * 2);
    label.SetCaption("a");
    EXPECT_EQ(label.ClientHeight(), LineStep() + 2 * 2);
}

// The hint window's settings: the whole client area, and the text centred vertically.
TEST_F(LinkLabelTest, LayoutCentresInTheClientArea) {
    label.SetAlign(ui::alClient);
    label.SetLayout(1);
    label.SetCaption("a");
    ASSERT_EQ(label.ClientHeight(), 200);
    // Centring works by setting MarginHeight itself. With a line height of 14 it is 100 - 7 = 93
    // for one line and 100 - 14 = 86 for two. The height stays 200, as the alignment decides it.
    EXPECT_EQ(label.MarginHeight(), 100 - LineStep() / 2);
    EXPECT_EQ(label.TextRect().Top, label.MarginHeight());
    EXPECT_EQ(label.ClientHeight(), 200);
    label.SetCaption("a<br>b");
    EXPECT_EQ(label.MarginHeight(), 100 - LineStep());
}

TEST_F(LinkLabelTest, MarginHeightMovesTheTextAtOnceOnlyFromZero) {
    label.SetMarginHeight(4);
    EXPECT_EQ(label.TextRect().Top, 4);
    // A change from 4 to 6 is stored but waits for the next layout, which the new width then
    // brings about. The first change, from 0 to 4, showed at once.
    label.SetMarginHeight(6);
    EXPECT_EQ(label.TextRect().Top, 4);
    label.SetWidth(250);
    EXPECT_EQ(label.TextRect().Top, 6);
    label.SetMarginWidth(3);
    EXPECT_EQ(label.TextRect().Left, 3);
    // The right edge is the width of 250 less the margin of 3.
    EXPECT_EQ(label.TextRect().Right, 247);
}

TEST_F(LinkLabelTest, TextLinesJoinWithoutSeparator) {
    rtl::TStringList lines;
    lines.Add("one,");
    lines.Add("two");
    label.SetTextLines(lines);
    EXPECT_EQ(label.Caption(), "one,two");
    // The lines are joined into one caption, so afterwards the label holds a single line and not
    // the two that were given.
    EXPECT_EQ(label.TextLines().Count(), 1);
}

TEST_F(LinkLabelTest, TransparentLeavesTheBackground) {
    label.SetCaption("x");
    label.SetColor(kRed);
    // The bitmap is filled with white first, so the bottom right pixel, far from the short text,
    // tells whether the label painted its own background.
    const auto corner = [&] {
        ui::TBitmap bitmap(label.Width(), label.Height(), ui::pf32bit);
        bitmap.Canvas()->Brush()->SetColor(ui::clWhite);
        bitmap.Canvas()->FillRect({0, 0, label.Width(), label.Height()});
        label.PaintTo(*bitmap.Canvas());
        return bitmap.Canvas()->Pixel(label.Width() - 1, label.Height() - 1);
    };
    EXPECT_EQ(corner(), kRed);
    label.SetTransparent(true);
    EXPECT_EQ(corner(), ui::clWhite);
}

TEST_F(LinkLabelTest, DynamicPartsComeFromTheEvent) {
    // The handler must be in place before the caption is set, since parsing calls it for each
    // dynamic tag, numbered from 0. What it leaves in source is parsed as markup, and an empty
    // string gives a node without children.
    label.OnDynamicTagInit = [](ui::TObject*, std::string& source, int number) {
        source = number == 0 ? "<b>zero</b>" : "";
    };
    label.SetCaption("<dynamic>x<dynamic>");
    const auto dynamics = label.Tree().TopLevelNodes(ntDynamicNode);
    ASSERT_EQ(dynamics.size(), 2u);
    EXPECT_EQ(static_cast<TAreaNode*>(dynamics[0])->GetText(), u"zero");
    EXPECT_EQ(static_cast<TAreaNode*>(dynamics[1])->Children().size(), 0u);
}

// A new font measures every word again.
TEST_F(LinkLabelTest, FontChangesRemeasure) {
    // Keeps the label's height out of the test, so that the font size is the one thing that
    // changes.
    label.SetAutoHeight(false);
    label.SetCaption("aaaa bbbb");
    const int narrow = label.Tree().Root().CollectRects().front().Right;
    // The caption is not set again: changing the font object must itself lead to a new layout,
    // seen in the right edge of the first rectangle.
    label.Font()->SetSize(20);
    EXPECT_GT(label.Tree().Root().CollectRects().front().Right, narrow);
}

} // namespace
} // namespace imaging
