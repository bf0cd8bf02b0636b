// Check images: the built-in kinds every tree shares, the choice of list, and the boxes in rows and
// in header sections.
#include "GoldenImage.h"
#include "StringTreeFixture.h"

#include <QApplication>
#include <QEvent>

#include <set>

namespace lazytree {
namespace {

using test::kRow;

// Fixture whose rows 0, 1 and 2 hold an unchecked, a checked and a mixed check box, so a row
// number passed to CheckArea also picks the state a test looks at.
class CheckImagesTest : public test::StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        Fill(3);
        // Adds the option to the set already there; assigning a set with toCheckSupport alone
        // would drop the other misc options. The same pattern with minus takes it away again.
        model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toCheckSupport});
        const TCheckState states[] = {csUncheckedNormal, csCheckedNormal, csMixedNormal};
        for (int i = 0; i < 3; ++i) {
            Top(i)->CheckType = ctCheckBox;
            Top(i)->CheckState = states[i];
        }
    }
    // The 25 images of a list side by side on the tree's colour.
    static QImage Strip(ui::TCustomImageList& list) {
        // One row of images, so image i starts at x = i * Width(): with 16 pixel images, image 3
        // covers x 48 to 63.
        ui::TBitmap strip(list.Width() * list.Count(), list.Height(), ui::pf32bit);
        strip.Canvas()->Brush()->SetColor(test::kBack);
        strip.Canvas()->FillRect({0, 0, strip.Width(), strip.Height()});
        for (int i = 0; i < list.Count(); ++i)
            list.Draw(*strip.Canvas(), i * list.Width(), 0, i);
        // Drawing has to be flushed before the pixels are read, and copy() gives the result pixels
        // of its own, as the bitmap ends with this function.
        strip.Canvas()->Flush();
        return strip.Image().copy();
    }
    // The check image's place in a top-level row: after the indent and the margin, before the text.
    static ui::TRect CheckArea(int row) { return {20, row * kRow, 40, (row + 1) * kRow}; }
    // Counts what was drawn as the area less its background pixels, so a box counts whatever
    // colours it uses.
    int Ink(const QImage& image, const ui::TRect& r) {
        return r.Width() * r.Height() - CountColor(image, r, test::kBack);
    }
};

TEST_F(CheckImagesTest, CheckSupportShowsBoxesWithoutAListOfTheOwners) {
    EXPECT_EQ(tree.CheckImageKind(), ckSystemDefault);
    EXPECT_EQ(tree.CheckImages(), CheckImageListFor(ckLightCheck)) << "the list a tree starts with";
    const QImage image = Grab();
    EXPECT_GT(Ink(image, CheckArea(0)), 30) << "an empty box";
    // The mark is told from the frame by colour: the empty box in row 0 has no pixel in the window
    // text colour, while the checked and the mixed box must have some.
    const ui::TColor mark = ui::ColorToRGB(ui::clWindowText);
    EXPECT_EQ(CountColor(image, CheckArea(0), mark), 0);
    EXPECT_GT(CountColor(image, CheckArea(1), mark), 10) << "the checked box has its mark";
    EXPECT_GT(CountColor(image, CheckArea(2), mark), 20) << "the mixed one its square";
}

// Rows are grabbed before the event, after it and after the way back, so the test shows that the
// event, and not the changed system colour itself, redraws the lists.
TEST_F(CheckImagesTest, ADesktopThemeChangeRedrawsTheBoxesInTheNewSystemColours) {
    const ui::TColor oldMark = ui::GetSysColor(ui::COLOR_WINDOWTEXT);
    const ui::TColor newMark = ui::RGB(200, 0, 0);
    ui::SetSysColor(ui::COLOR_WINDOWTEXT, newMark);
    EXPECT_EQ(CountColor(Grab(), CheckArea(1), newMark), 0) << "the lists keep their colours until told";
    // What the application sends every window when the desktop's palette changes.
    QEvent paletteChange(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(widget(), &paletteChange);
    EXPECT_GT(CountColor(Grab(), CheckArea(1), newMark), 10) << "the mark in the desktop's new colour";
    // Both steps are needed to clean up: the system colour outlives this test, and the lists
    // shared by all trees would keep the red mark without a second event.
    ui::SetSysColor(ui::COLOR_WINDOWTEXT, oldMark);
    QApplication::sendEvent(widget(), &paletteChange);
    EXPECT_EQ(CountColor(Grab(), CheckArea(1), newMark), 0);
}

TEST_F(CheckImagesTest, TheKindChoosesTheListAndCustomTakesTheOwners) {
    tree.SetCheckImageKind(ckFlat);
    EXPECT_EQ(tree.CheckImages(), CheckImageListFor(ckFlat));
    tree.SetCheckImageKind(ckCustom);
    EXPECT_EQ(tree.CheckImages(), nullptr) << "no custom list yet";
    const QImage withoutList = Grab();
    // Compares whole grabs with and without check support. They can only be equal if a tree with
    // no list also leaves no gap for a box, since that would shift the text.
    model().SetMiscOptions(model().Options().MiscOptions - TVTMiscOptions{toCheckSupport});
    EXPECT_EQ(withoutList, Grab()) << "no list, no boxes";
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toCheckSupport});
    ui::TCustomImageList own{16, 16};
    tree.SetCustomCheckImages(&own);
    EXPECT_EQ(tree.CheckImages(), &own);
    // With the owner's list still set, another kind wins over it. The lookup by kind knows only
    // the shared lists, so it returns null for ckCustom even now.
    tree.SetCheckImageKind(ckDarkTick);
    EXPECT_EQ(tree.CheckImages(), CheckImageListFor(ckDarkTick));
    EXPECT_EQ(tree.GetCheckImageListFor(ckCustom), nullptr);
    // The list is a local that ends before the fixture's tree, so it is detached first.
    tree.SetCustomCheckImages(nullptr);
}

// Checks each built-in list in three ways: against its golden strip, for enough different images
// within the list, and for enough different strips among the eight kinds.
TEST_F(CheckImagesTest, EveryBuiltInKindHasItsOwnPictures) {
    const struct {
        TCheckImageKind kind;
        const char* name;
    } kinds[] = {{ckLightCheck, "light-check"},
                 {ckDarkCheck, "dark-check"},
                 {ckLightTick, "light-tick"},
                 {ckDarkTick, "dark-tick"},
                 {ckFlat, "flat"},
                 {ckXP, "xp"},
                 {ckSystemFlat, "system-flat"},
                 {ckSystemDefault, "system"}};
    std::set<std::string> distinct;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ui::TCustomImageList* list = CheckImageListFor(k.kind);
        // Asserts rather than expects, as the lines below use the list and cut the strip by a
        // fixed count.
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), kCheckImageCount);
        const QImage strip = Keep(Strip(*list));
        EXPECT_TRUE(test::MatchesGolden(strip, std::string("check-images-") + k.name));
        // Image 0 is empty; every other one shows something of its own within its kind.
        EXPECT_EQ(CountColor(strip, {0, 0, 16, 16}, test::kBack), 256);
        // The raw pixels serve as the key, so equal images fall together and the set's size is the
        // number of different ones. Each 16 x 16 cut is copied first, which puts its 1024 bytes in
        // one piece; within the strip its rows lie a whole strip width apart. Of the 24 images
        // from 1 on, up to four may repeat another.
        std::set<std::string> images;
        for (int i = 1; i < kCheckImageCount; ++i)
            images.insert(std::string(
                reinterpret_cast<const char*>(strip.copy(i * 16, 0, 16, 16).constBits()), 16 * 16 * 4));
        EXPECT_GE(images.size(), 20u) << "the states look different";
        distinct.insert(std::string(reinterpret_cast<const char*>(strip.constBits()), strip.sizeInBytes()));
    }
    EXPECT_GE(distinct.size(), 6u) << "the system sets may repeat others, the rest differ";
}

// Column 1 starts at x = 120, after one column of 120 pixels. Its box is clicked twice with a
// click on the caption between them, and each click is checked by the box's state and by the hit
// the event reports.
TEST_F(CheckImagesTest, AHeaderColumnShowsItsCheckBoxAndAClickOnItAdvancesIt) {
    AddColumns({u"Name", u"Type"}, 120);
    tree.Header().SetOptions(tree.Header().Options() + TVTHeaderOptions{hoVisible});
    TLazyTreeColumn& column = tree.Header().Columns()[1];
    column.SetCheckBox(true);
    column.SetCheckType(ctTriStateCheckBox);
    column.SetCheckState(csMixedNormal);
    const QImage header = GrabHeader();
    const ui::TColor mark = ui::ColorToRGB(ui::clWindowText);
    EXPECT_GT(CountColor(header, {120, 0, 150, header.height()}, mark), 20) << "the mixed box leads";
    EXPECT_TRUE(test::MatchesGolden(header, "header-check-box"));

    TVTHeaderHitInfo last;
    tree.OnHeaderClick = [&last](TVTHeader&, const TVTHeaderHitInfo& hit) { last = hit; };
    const ui::TRect box = column.ImageRect();
    ASSERT_TRUE(column.ImageShown());
    // Clicks use the tree's client coordinates, where the header lies above zero. With a header 24
    // high and a box centred at 12, y is 12 - 24 = -12.
    const int y = (box.Top + box.Bottom) / 2 - tree.Header().Height();
    Click((box.Left + box.Right) / 2, y);
    EXPECT_EQ(column.Look().CheckState, csCheckedNormal) << "a mixed box becomes checked";
    EXPECT_EQ(last.Column, 1);
    EXPECT_EQ(last.HitPosition, (TVTHeaderHitPositions{hhiOnColumn, hhiOnIcon, hhiOnCheckbox}));
    // x = 200 is still within column 1, which ends at 240, but right of the box, so the hit loses
    // its icon and check box parts and the state stays.
    Click(200, y);
    EXPECT_EQ(column.Look().CheckState, csCheckedNormal) << "the caption leaves the box alone";
    EXPECT_EQ(last.HitPosition, (TVTHeaderHitPositions{hhiOnColumn}));
    // The second click on the box takes checked to unchecked. Clicks do not bring a tri-state box
    // back to mixed; only the code or the children of a node do that.
    Click((box.Left + box.Right) / 2, y);
    EXPECT_EQ(column.Look().CheckState, csUncheckedNormal);
}

} // namespace
} // namespace lazytree
