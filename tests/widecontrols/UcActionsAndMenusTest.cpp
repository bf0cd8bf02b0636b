/*
 * Tests captions, shortcuts and hints as UTF-16 text: first the functions that find, strip,
 * compare and move the hot key marked by an ampersand, then the shortcut names, and last how an
 * action's texts reach menu items and controls. The last group changes the action and reads the
 * result from the receiver. The menu item test runs under code page 1252, where a detour through
 * 8-bit text would lose the characters.
 */
#include "widecontrols/uUcActions.h"
#include "widecontrols/uUcMenus.h"

#include "platform/ui/controls/Controls.h"
#include "platform/ui/messages/ShortCuts.h"
#include "widecontrols/AnsiCodePageScope.h"

#include <gtest/gtest.h>

namespace widecontrols {
namespace {

// `position` is the 1-based index of the hot key character itself, not of its ampersand, and 0
// means there is none.
struct HotKeyCase {
    std::u16string caption;
    int position;
    std::u16string hotKey;
    std::u16string stripped;
};

class UcHotKeyTest : public testing::TestWithParam<HotKeyCase> {};

TEST_P(UcHotKeyTest, FindsAndStripsTheHotKey) {
    const HotKeyCase& c = GetParam();
    EXPECT_EQ(WideHotKeyPosition(c.caption), c.position);
    EXPECT_EQ(WideGetHotKey(c.caption), c.hotKey);
    EXPECT_EQ(WideStripHotKey(c.caption), c.stripped);
}

// In a&&b&z the doubled ampersand is a literal one, so the key is z, the sixth character, and
// stripping leaves a&bz. An ampersand at the very end marks nothing but is still removed.
INSTANTIATE_TEST_SUITE_P(Table, UcHotKeyTest,
                         testing::Values(HotKeyCase{u"a&&b&z", 6, u"z", u"a&bz"},
                                         HotKeyCase{u"&File", 2, u"F", u"File"},
                                         HotKeyCase{u"Save &\u4E2D", 7, u"\u4E2D", u"Save \u4E2D"},
                                         HotKeyCase{u"&a&b", 4, u"b", u"ab"}, // the last one counts
                                         HotKeyCase{u"a&&b", 0, u"", u"a&b"},
                                         HotKeyCase{u"end&", 0, u"", u"end"}, HotKeyCase{u"", 0, u"", u""}));

TEST(UcMenuTextTest, CaptionsCompareWithoutHotKeys) {
    // Both strip to the same word but for the case of its first letter, which only the exact
    // comparison heeds.
    EXPECT_TRUE(WideSameCaption(u"&\u00C4rger", u"\u00E4r&ger"));
    EXPECT_FALSE(WideSameCaptionExact(u"&\u00C4rger", u"\u00E4r&ger"));
    EXPECT_TRUE(WideSameCaptionExact(u"&\u00C4rger", u"\u00C4r&ger"));
    EXPECT_FALSE(WideSameCaption(u"&Open", u"&Opens"));
}

TEST(UcMenuTextTest, TheHotKeyMovesWhereTheSourceHasIt) {
    // Source and target both strip to U+4E2D followed by x, so only the ampersand moves. A second
    // call finds it in place and changes nothing; &ab strips to other text and is an error.
    WideString target = u"\u4E2D&x";
    SyncHotKeyPosition(u"&\u4E2Dx", target);
    EXPECT_EQ(target, u"&\u4E2Dx");
    SyncHotKeyPosition(u"&\u4E2Dx", target);
    EXPECT_EQ(target, u"&\u4E2Dx");
    try {
        SyncHotKeyPosition(u"&ab", target);
        ADD_FAILURE() << "no error";
    } catch (const EUcInternalError& error) {
        EXPECT_EQ(error.Message(),
                  "Internal Error: SyncHotKeyPosition Failed (\"&ab\" <> \"&\xE4\xB8\xADx\").");
    }
}

TEST(UcMenuTextTest, ShortCutTexts) {
    using namespace ui;
    EXPECT_EQ(WideShortCutToText(scCtrl | 'V'), u"Ctrl+V");
    EXPECT_EQ(WideShortCutToText(scShift | scCtrl | scAlt | '5'), u"Shift+Ctrl+Alt+5");
    EXPECT_EQ(WideShortCutToText(scCtrl | 0x65), u"Ctrl+5"); // numeric pad 5 types a 5
    EXPECT_EQ(WideShortCutToText(0x78), u"F9");
    EXPECT_EQ(WideShortCutToText(scShift | 0x2E), Utf8ToWide(ShortCutToText(scShift | 0x2E)));
    EXPECT_EQ(WideShortCutToText(0), u"");
    EXPECT_EQ(VirtualKeyToWideChar('Q'), u'Q');
    // A function key types no character, so it has a name but the character 0.
    EXPECT_EQ(VirtualKeyToWideChar(0x70), 0);
    EXPECT_EQ(WideKeyName(0x70), u"F1");
}

TEST(UcMenuItemTest, AWideActionsTextsReachItsMenuItemExactly) {
    const AnsiCodePageScope latin(1252); // where both captions below would be "?"
    TUcAction action(nullptr);
    TUcMenuItem item(nullptr);
    item.SetAction(&action);
    action.SetWideCaption(u"\u4E2D\u6587");
    EXPECT_EQ(item.WideCaption(), u"\u4E2D\u6587");
    // Compared as 1252 text this caption would look like the one before, and the change could be
    // taken for none.
    action.SetWideCaption(u"\u6587\u4E2D");
    EXPECT_EQ(item.WideCaption(), u"\u6587\u4E2D");
    action.SetWideHint(u"\u03A9|long \u03A9");
    EXPECT_EQ(item.WideHint(), u"\u03A9|long \u03A9");
    EXPECT_EQ(MenuItemWideHint(item), u"\u03A9|long \u03A9");

    // An item whose caption differs only in the hot key stays linked.
    item.SetWideCaption(u"&\u6587\u4E2D");
    action.SetWideCaption(u"\u4E00");
    EXPECT_EQ(item.WideCaption(), u"\u4E00");
}

TEST(UcActionTest, AControlTakesTheCaptionOfAWideActionUnlessItHasItsOwn) {
    TUcAction action(nullptr);
    action.SetWideCaption(u"\u4E2D\u6587");
    action.SetWideHint(u"\u03A9|long");

    ui::TGraphicControl named(nullptr);
    named.SetName("btnRun");
    // A caption equal to the control's name counts as not set, so the action replaces it even when
    // the control's own texts are to be kept.
    named.SetCaption("btnRun");
    ApplyActionToControl(named, &action, true);
    EXPECT_EQ(Utf8ToWide(named.Caption()), u"\u4E2D\u6587");
    EXPECT_EQ(Utf8ToWide(named.Hint()), u"\u03A9|long");

    ui::TGraphicControl own(nullptr);
    own.SetCaption("Own");
    own.SetHint("mine");
    ApplyActionToControl(own, &action, true);
    EXPECT_EQ(own.Caption(), "Own");
    EXPECT_EQ(own.Hint(), "mine");
    // With false the action's texts replace the control's own as well.
    ApplyActionToControl(own, &action, false);
    EXPECT_EQ(Utf8ToWide(own.Caption()), u"\u4E2D\u6587");
    EXPECT_EQ(Utf8ToWide(own.Hint()), u"\u03A9|long");

    // A framework action is the framework's business.
    ui::TAction plain(nullptr);
    plain.SetCaption("plain");
    ApplyActionToControl(own, &plain, false);
    EXPECT_EQ(Utf8ToWide(own.Caption()), u"\u4E2D\u6587");
    EXPECT_EQ(GetActionWideCaption(&plain), u"plain");
    SetActionWideHint(&plain, u"\u6587");
    EXPECT_EQ(GetActionWideHint(&plain), u"\u6587");
}

} // namespace
} // namespace widecontrols
