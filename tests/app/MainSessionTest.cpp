/*
 * Checks what the program keeps between runs and hands from one process to the next: the editor's
 * switches, a connection's session with its breakpoints, and the place of a new window. The
 * storage tests write a settings file through the save functions or directly by key, then load it
 * and compare whole values. A session travels in two parts, a TSessionState and a separate
 * breakpoint list, and is filed under a key derived from the connection's description. The stamp
 * that a save returns is what later tells one process's save from another's. The window test needs
 * no file, only rectangles and an environment variable.
 */
#include "app/shell/fuMainSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/completion/uCodeCompletionOptions.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "engine/debugger/uBreakPoints.h"
#include "platform/rtl/Settings.h"

namespace app {
namespace {

const std::string kDescription = "db1 at localhost";

// Gives each test a settings path named after the test, so that no test reads what another stored.
class MainSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("session-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                   .string();
        // A file left by a run that ended before TearDown would make a first run look like a later
        // one.
        std::filesystem::remove(path);
    }
    void TearDown() override { std::filesystem::remove(path); }

    std::string path;
};

// Loads into a fresh state, so a field the load leaves alone shows its initial value. If the load
// throws, the partly filled state is lost with it; a test that needs that state calls LoadSession
// itself.
TSessionState Loaded(rtl::TSettings& settings, const std::string& description,
                     engine::TBreakPoints& breakpoints) {
    TSessionState state;
    LoadSession(settings, description, state, breakpoints);
    return state;
}

// The options dialog's switches outlive the program, for every connection alike; a switch with no
// stored value keeps the value it has.
TEST_F(MainSessionTest, TheEditorOptionsComeBackFromTheirOwnKey) {
    // The order here fixes the digits that values() returns: TooltipExpressionEvaluation is the
    // third and AllowKeywords the eighth, hence "11011110" once both are off.
    bool* const switches[] = {
        &AutoCodeCompletion,  &AutoCodeParameters, &TooltipExpressionEvaluation, &AllowJoins,
        &AllowJoinConditions, &AllowDatabases,     &AllowEmbeddedFunctions,      &AllowKeywords};
    const auto values = [&] {
        std::string bits;
        for (bool* value : switches)
            bits += *value ? '1' : '0';
        return bits;
    };
    // The switches are globals that outlive the test. The destructor puts them back even when a
    // failed ASSERT leaves the test early, and touches only as many as were saved.
    struct TRestore {
        std::vector<bool> saved;
        bool* const* switches;
        ~TRestore() {
            for (std::size_t i = 0; i < saved.size(); ++i)
                *switches[i] = saved[i];
        }
    } restore{{}, switches};
    for (bool* value : switches)
        restore.saved.push_back(*value);

    rtl::TSettings settings(path);
    LoadEditorOptions(settings);
    EXPECT_EQ(values(), "11111111") << "nothing stored: the defaults stay";
    TooltipExpressionEvaluation = false;
    AllowKeywords = false;
    SaveEditorOptions(settings);
    // With every switch on again, the two zeros expected below can only come from the file.
    for (bool* value : switches)
        *value = true;
    rtl::TSettings reread(path);
    LoadEditorOptions(reread);
    EXPECT_EQ(values(), "11011110");
    ASSERT_TRUE(reread.OpenKey("Software\\Veltrane\\Options\\Editor\\CodeCompletion", false));
    EXPECT_EQ(reread.ReadInteger("TooltipExpressionEvaluation"), 0);
}

TEST_F(MainSessionTest, AFirstRunGetsTheDefaults) {
    rtl::TSettings settings(path);
    engine::TBreakPoints breakpoints;
    // Added before the load to show that loading replaces the list: even with nothing stored, the
    // count must drop to 0.
    breakpoints.Add("", 0, 2);
    const TSessionState state = Loaded(settings, kDescription, breakpoints);
    // The fields in order: main text, watches, open routines with their kinds, active module, SQL
    // window's text.
    EXPECT_EQ(state, (TSessionState{DefaultMainText(), "", {}, 0, u""}));
    EXPECT_EQ(breakpoints.Count(), 0);
    EXPECT_EQ(DefaultMainText().substr(0, 7), u"BEGIN\r\n");
}

TEST_F(MainSessionTest, ASavedSessionComesBackWholeAndPerConnection) {
    // Values that a careless round trip would damage: characters outside ASCII, CR LF breaks, and
    // a watch list whose quoted entries hold a comma and doubled quotes. The active module is 2
    // with two routines listed, as tabs count when the main block is tab 0.
    const TSessionState saved{u"BEGIN\r\n  SET @s = 'Grüße ✓';\r\nEND",
                              "a,\"b,c\",\"say \"\"hi\"\"\"",
                              {{"`db1`.`p1`", 1}, {"`db1`.`f1`", 2}},
                              2,
                              u"SELECT 'ü'"};
    engine::TBreakPoints breakpoints;
    breakpoints.Add("", 0, 3);
    breakpoints.Add("`db1`.`p1`", 1, 7).SetCondition(u"x > 'é'");
    // Breakpoints load as enabled when nothing says otherwise, so only a disabled one proves that
    // the flag is stored.
    breakpoints.Items(1).SetEnabled(false);
    {
        // This object is gone before the next one opens the path, so the values compared below
        // come from the file and not from its memory.
        rtl::TSettings settings(path);
        SaveSession(settings, kDescription, saved, breakpoints);
        settings.OpenKey(SessionKey(kDescription), false);
        EXPECT_EQ(settings.ReadString("ActiveModule"), "2");
        EXPECT_EQ(settings.ReadString("Main"), "BEGIN\r\n  SET @s = 'Grüße ✓';\r\nEND") << "UTF-8 bytes";
    }

    rtl::TSettings settings(path);
    engine::TBreakPoints loaded;
    EXPECT_EQ(Loaded(settings, kDescription, loaded), saved);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Items(0).RoutineName(), "");
    EXPECT_EQ(loaded.Items(0).Line(), 3);
    EXPECT_TRUE(loaded.Items(0).Enabled());
    EXPECT_EQ(loaded.Items(1).RoutineName(), "`db1`.`p1`");
    EXPECT_EQ(loaded.Items(1).RoutineKind(), 1);
    EXPECT_EQ(loaded.Items(1).Condition(), u"x > 'é'");
    EXPECT_FALSE(loaded.Items(1).Enabled());

    engine::TBreakPoints other;
    // The file holds a session for db1 only; another description must find none and get the
    // default text.
    EXPECT_EQ(Loaded(settings, "db2 at localhost", other).mainText, DefaultMainText());
}

TEST_F(MainSessionTest, SavingAgainLeavesNothingOfTheOldSessionBehind) {
    rtl::TSettings settings(path);
    engine::TBreakPoints breakpoints;
    breakpoints.Add("", 0, 3);
    breakpoints.Add("", 0, 4);
    // The first save fills the entries 0 and 1 of both lists; the second, with empty lists, has to
    // delete them. A load reads entries from 0 up to the first gap, so leftovers would come back
    // as open routines and breakpoints.
    SaveSession(settings, kDescription, {u"x", "", {{"`db1`.`p1`", 1}, {"`db1`.`p2`", 1}}, 1, u""},
                breakpoints);
    breakpoints.Clear();
    SaveSession(settings, kDescription, {u"x", "", {}, 0, u""}, breakpoints);
    const std::string key = SessionKey(kDescription);
    EXPECT_FALSE(settings.KeyExists(key + "\\Modules\\0"));
    EXPECT_FALSE(settings.KeyExists(key + "\\Breakpoints\\1"));
}

TEST_F(MainSessionTest, StoredListsEndAtTheFirstGapAndMissingValuesTakeDefaults) {
    rtl::TSettings settings(path);
    const std::string key = SessionKey(kDescription);
    for (int i : {0, 2}) {
        settings.OpenKey(key + "\\Breakpoints\\" + std::to_string(i), true);
        settings.WriteString("ModuleIdentifier", "");
        settings.WriteInteger("Line", 10 + i);
        settings.WriteInteger("RoutineType", 0);
    }
    settings.OpenKey(key, true);
    // ActiveModule is stored as text, so a word in it is no error of kind; it falls back to 0, the
    // main block.
    settings.WriteString("ActiveModule", "two");

    engine::TBreakPoints breakpoints;
    EXPECT_EQ(Loaded(settings, kDescription, breakpoints).activeModule, 0);
    ASSERT_EQ(breakpoints.Count(), 1);
    EXPECT_EQ(breakpoints.Items(0).Line(), 10);
    EXPECT_TRUE(breakpoints.Items(0).Enabled());
    EXPECT_EQ(breakpoints.Items(0).Condition(), u"");
}

// A value of the wrong kind (a hand-edited file) fails the load with the store's error; what was read
// before it stays, and the value is not taken for a 0.
TEST_F(MainSessionTest, AValueOfTheWrongKindFailsTheLoadAndKeepsWhatWasReadBefore) {
    engine::TBreakPoints breakpoints;
    breakpoints.Add("", 0, 3);
    breakpoints.Add("", 0, 4);
    rtl::TSettings settings(path);
    SaveSession(settings, kDescription, {u"BEGIN END", "w", {}, 0, u"SELECT 1"}, breakpoints);
    settings.OpenKey(SessionKey(kDescription) + "\\Breakpoints\\1", false);
    // Replaces the integer of the second breakpoint with a string; the first stays valid.
    settings.WriteString("Line", "abc");

    TSessionState state;
    engine::TBreakPoints loaded;
    try {
        LoadSession(settings, kDescription, state, loaded);
        // FAIL returns from the test, so the checks after the handler run only when the load has
        // thrown.
        FAIL() << "the load went through";
    } catch (const rtl::ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Invalid data type for 'Line'");
    }
    // These checks fix a part of the load's order: the main text and the watches are read before
    // the breakpoints, and each breakpoint joins the list before the next is read.
    EXPECT_EQ(state.mainText, u"BEGIN END");
    EXPECT_EQ(state.watches, "w");
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Items(0).Line(), 3);
}

// Two processes on one settings file: a save tells whether another process saved the session since
// this one read it.
TEST_F(MainSessionTest, ASaveByAnotherProcessSinceTheLoadIsTold) {
    rtl::TSettings settings(path);
    engine::TBreakPoints breakpoints;
    // An empty stamp stands for "no session stored"; it is also what a window that found none
    // passes on later.
    EXPECT_EQ(SavedSessionStamp(settings, kDescription), "");
    EXPECT_FALSE(SavedElsewhereSince(settings, kDescription, "")) << "nothing stored, nothing lost";

    // The caller keeps the returned stamp as its new point of comparison, otherwise its own save
    // would look like a foreign one.
    const std::string mine = SaveSession(settings, kDescription, {u"BEGIN END", "", {}, 0, u""}, breakpoints);
    EXPECT_EQ(SavedSessionStamp(settings, kDescription), mine);
    EXPECT_FALSE(SavedElsewhereSince(settings, kDescription, mine)) << "its own save";
    EXPECT_TRUE(SavedElsewhereSince(settings, kDescription, "")) << "saved after a load that found none";

    rtl::TSettings otherProcess(path);
    const std::string theirs =
        SaveSession(otherProcess, kDescription, {u"BEGIN SELECT 2; END", "", {}, 0, u""}, breakpoints);
    EXPECT_NE(theirs, mine);
    // settings was opened before the other save, so the check has to notice what reached the file
    // since then.
    EXPECT_TRUE(SavedElsewhereSince(settings, kDescription, mine));
    EXPECT_FALSE(SavedElsewhereSince(settings, "db2 at localhost", "")) << "another connection's session";
}

// A new process's window steps down and right of the one it was started from, and starts over at
// the top left where the step would leave the screen.
TEST_F(MainSessionTest, ANewProcessWindowCascadesFromTheOneThatStartedIt) {
    const ui::TRect work = ui::Rect(0, 0, 1600, 900);
    struct TCase {
        ui::TRect from;
        ui::TRect expected;
    };
    // The step is 32 each way. From 300,100 the window ends at 1332 and 832, inside 1600 x 900.
    // From left 590 it would end at 622 + 1000 = 1622, and from top 190 at 222 + 700 = 922;
    // crossing either edge resets both coordinates, and the size stays.
    for (const TCase& c : {TCase{ui::Bounds(300, 100, 1000, 700), ui::Bounds(332, 132, 1000, 700)},
                           TCase{ui::Bounds(590, 100, 1000, 700), ui::Bounds(0, 0, 1000, 700)},
                           TCase{ui::Bounds(300, 190, 1000, 700), ui::Bounds(0, 0, 1000, 700)}})
        EXPECT_EQ(CascadedBounds(c.from, work), c.expected) << c.from.Left << "," << c.from.Top;

    // What the starting process leaves in the environment is what the new one reads.
    unsetenv("VELTRANE_CASCADE_FROM");
    EXPECT_FALSE(CascadeOrigin());
    setenv("VELTRANE_CASCADE_FROM", "12,34,1000,700", 1);
    // The four numbers are left, top, width and height; an unset variable or text that does not
    // parse gives no origin.
    EXPECT_EQ(CascadeOrigin(), ui::Bounds(12, 34, 1000, 700));
    setenv("VELTRANE_CASCADE_FROM", "nonsense", 1);
    EXPECT_FALSE(CascadeOrigin());
    // The environment belongs to the whole process, so a value left here would reach later callers
    // of CascadeOrigin.
    unsetenv("VELTRANE_CASCADE_FROM");
}

} // namespace
} // namespace app
