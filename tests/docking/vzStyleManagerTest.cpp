/*
 * Checks the style manager's list of styles and what it passes on when a style is added, freed,
 * detached or changed. Every manager starts with seven predefined styles, so the counts below are
 * seven plus or minus what a test does. Handlers append to a list of strings, which makes both the
 * events and their order visible. The last two tests look at the themed style alone: its starting
 * values, and its drawing without visual styles.
 */
#include "docking/styles/vzStyleManager.h"
#include "docking/styles/vzDockingUIThemed.h"

#include "platform/ui/canvas/Bitmap.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QImage>

namespace docking::uistyle {
namespace {

using namespace ui;

class StyleManagerTest : public uitest::UiTest {
protected:
    static std::vector<std::string> Names(const TvzStyleManager& manager) {
        std::vector<std::string> names;
        for (int i = 0; i < manager.Items()->Count(); ++i)
            names.push_back(manager.Items()->Names(i));
        return names;
    }
    // The order matters as much as the names, because the lists are compared as a whole, also
    // after the items were reset.
    const std::vector<std::string> predefined{"Default", "Standard", "Enhanced", "Flat",
                                              "VS2005",  "Themed",   "OfficeXP"};
};

TEST_F(StyleManagerTest, ANewManagerHoldsTheSevenPredefinedStylesInOrder) {
    TvzStyleManager manager;
    EXPECT_EQ(Names(manager), predefined);
    for (int i = 0; i < manager.Items()->Count(); ++i) {
        EXPECT_TRUE(manager.Items()->Styles(i)->Predefined());
        EXPECT_EQ(manager.Items()->Styles(i)->ParentManager(), &manager);
    }
    EXPECT_NE(dynamic_cast<TvzThemedUIStyle*>(manager.Items()->Find("Themed")), nullptr);
    // The caption of the predefined style has no number, but its component name is numbered from
    // 1.
    EXPECT_EQ(manager.Items()->Find("Themed")->Name(), "vzThemedUIStyle1");
}

TEST_F(StyleManagerTest, ExtraStylesAreNumberedReusingFreedNumbers) {
    std::vector<std::string> heard; // outlives the manager, which reports its styles leaving
    TvzStyleManager manager;
    // Set after the constructor has added the predefined styles, so only the extra ones are heard.
    manager.OnRegister = [&](TvzDockingUIStyle* s) { heard.push_back("+" + s->Caption()); };
    manager.OnUnRegister = [&](TvzDockingUIStyle* s) { heard.push_back("-" + s->Caption()); };
    auto* first = manager.AddStyle<TvzThemedUIStyle>();
    auto* second = manager.AddStyle<TvzThemedUIStyle>();
    EXPECT_EQ(first->Caption(), "Themed1");
    EXPECT_EQ(second->Caption(), "Themed2");
    EXPECT_EQ(second->Name(), "vzThemedUIStyle3"); // the predefined one holds the first name
    // Freeing the style directly is enough: it leaves the manager's list and is reported. Its
    // number 1 is free again and goes to the next style, although Themed2 still exists.
    delete first;
    auto* third = manager.AddStyle<TvzThemedUIStyle>();
    EXPECT_EQ(third->Caption(), "Themed1");
    EXPECT_EQ(heard, (std::vector<std::string>{"+Themed1", "+Themed2", "-Themed1", "+Themed1"}));
    // Seven predefined styles plus Themed2 and the new Themed1.
    EXPECT_EQ(manager.Items()->Count(), 9);
}

TEST_F(StyleManagerTest, NoItemsBringsBackOnlyThePredefinedStyles) {
    TvzStyleManager manager;
    manager.AddStyle<TvzDefaultUIStyle>();
    // A null source does not empty the list. The added style goes and the seven predefined ones
    // are there afterwards.
    manager.SetItems(nullptr);
    EXPECT_EQ(Names(manager), predefined);
}

TEST_F(StyleManagerTest, AssigningItemsCopiesClassesAndValues) {
    TvzStyleManager source, target;
    auto* extra = source.AddStyle<TvzDefaultUIStyle>();
    extra->SetSplitterColor(clNavy);
    target.SetItems(source.Items());
    // Seven predefined styles and the extra one, which comes last at index 7.
    ASSERT_EQ(target.Items()->Count(), 8);
    EXPECT_EQ(target.Items()->Names(7), "Default1");
    const auto* copy = dynamic_cast<TvzDefaultUIStyle*>(target.Items()->Styles(7));
    // The checks below use the pointer, so the test has to stop here if the copy has another
    // class.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->SplitterColor(), clNavy);
    // The target holds a style of its own with the same values, not the source's object.
    EXPECT_EQ(copy->ParentManager(), &target);
}

TEST_F(StyleManagerTest, StyleChangesReachLinksThenTheManager) {
    std::vector<std::string> heard;
    TvzStyleManager manager;
    TvzStylesChangeLink link;
    link.OnStyleChange = [&](TvzDockingUIStyle* s) { heard.push_back("link " + s->Caption()); };
    manager.RegisterChanges(&link);
    EXPECT_EQ(link.Sender(), &manager);
    manager.OnChange = [&](TvzDockingUIStyle* s) { heard.push_back("manager " + s->Caption()); };
    // One changed property is announced once to the link and once to the manager's handler, in
    // that order.
    manager.Items()->Find("Flat")->SetTabIndent(7);
    EXPECT_EQ(heard, (std::vector<std::string>{"link Flat", "manager Flat"}));
    manager.UnRegisterChanges(&link);
    EXPECT_EQ(link.Sender(), nullptr);
}

TEST_F(StyleManagerTest, ADetachedStyleLeavesTheList) {
    TvzStyleManager manager;
    TvzDockingUIStyle* flat = manager.Items()->Find("Flat");
    // Clearing the parent takes the style off the list just as freeing it does, leaving 7 - 1 = 6.
    // A caption that is not in the list is then found as null.
    flat->SetParentManager(nullptr);
    EXPECT_EQ(manager.Items()->Count(), 6);
    EXPECT_EQ(manager.Items()->Find("Flat"), nullptr);
}

TEST_F(StyleManagerTest, TheThemedStyleStartsFromItsOwnValues) {
    TvzThemedUIStyle style;
    EXPECT_FALSE(style.Themed());
    EXPECT_EQ(style.TabIndent(), 1);
    // GetMetric counts from 0, so metric 2 is the third number here.
    EXPECT_EQ(style.Metrics(), (std::array<int, 11>{4, 1, 2, 2, 3, 2, 1, 1, 1, 1, 14}));
    EXPECT_EQ(style.GetMetric(2), 2); // without visual styles: the stored value
    EXPECT_EQ(style.CaptionButton(dbkHide)->PartIndex(), bwCloseButton);
    EXPECT_EQ(style.CaptionButton(dbkUndoAutoHide)->PartIndex(), bwRotatedPin);
    // The kind that stands for no button still has an entry, with the plain push button as its
    // part.
    EXPECT_EQ(style.CaptionButton(dbkNone)->PartIndex(), bwPushButton);

    int announced = 0;
    style.OnChange = [&](TObject*) { ++announced; };
    // The index is written to the button and to the fallback list, yet the style announces a
    // single change.
    style.CaptionButton(dbkMenu)->SetImageIndex(3);
    EXPECT_EQ(style.CaptionButtons()->Index(dbkMenu), 3); // the fallback shows the same image
    EXPECT_EQ(announced, 1);
    // Reset counts as a change too and brings back -1, the index for no image.
    style.CaptionButton(dbkMenu)->Reset();
    EXPECT_EQ(style.CaptionButton(dbkMenu)->ImageIndex(), -1);
    EXPECT_EQ(announced, 2);
}

// Without visual styles the Themed look paints every element as the Default look does.
TEST_F(StyleManagerTest, WithoutVisualStylesThemedPaintsAsDefault) {
    TvzDefaultUIStyle plain;
    TvzThemedUIStyle themed;
    themed.Assign(&plain); // the same metrics: only the drawing may differ
    const TRect box{4, 4, 76, 36};
    const TvzImage noImage;
    // The callbacks take the base class, so the same call runs against both looks and the
    // difference lies in the overridden methods alone.
    const std::vector<std::pair<const char*, std::function<void(TvzDockingUIStyle&, TCanvas&)>>> elements = {
        {"caption",
         [&](auto& s, auto& c) { s.PaintCaption(c, box, u"Watches", dcsFocused, 60, true, noImage); }},
        {"button",
         [&](auto& s, auto& c) {
             s.PaintCaptionButton(c, {4, 4, 20, 20}, dbsHot, dcsNormal, dbkHide);
         }},
        {"splitter", [&](auto& s, auto& c) { s.PaintSplitter(c, box, spoHorizontal); }},
        {"tab pane", [&](auto& s, auto& c) { s.PaintTabPane(c, box, dtoBottom); }},
        {"tab", [&](auto& s,
                    auto& c) { s.PaintTabItem(c, box, u"Locals", tisSelected, tipLast, orTop, 0, noImage); }},
        {"tab button",
         [&](auto& s, auto& c) {
             s.PaintTabButton(c, {4, 4, 20, 20}, dbsPressed, tbkPopupEx);
         }},
        {"hide zone", [&](auto& s, auto& c) { s.DrawHideZone(c, box, hzoTop, box); }},
        {"hidden tab",
         [&](auto& s, auto& c) {
             s.DrawHiddenTab(c, box, u"Output", tisSelected, tipFirst, hzoRight, true, noImage);
         }},
    };
    for (const auto& [name, paint] : elements) {
        // Both surfaces are new for each element, so a difference is reported under the element
        // that caused it and does not carry over to the next.
        TBitmap a(80, 40, pf24bit), b(80, 40, pf24bit);
        paint(plain, *a.Canvas());
        paint(themed, *b.Canvas());
        EXPECT_TRUE(a.Image() == b.Image()) << name;
    }
}

} // namespace
} // namespace docking::uistyle
