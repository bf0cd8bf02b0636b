/*
 * Checks how the plug-in cuts an editor's text into SQL statements, for the one at the caret and
 * for those in a selection. TScript attaches a plug-in to a fixture's editor and loads lines;
 * fetching a line makes the plug-in parse it and keep the result in the line's data. Parsing
 * starts from the state in which the line above ended, so an edit that changes this end makes the
 * lines below due for parsing again. Two tables cover the lookups, and the single tests cover line
 * data, flags, tab columns, edits and detaching.
 */
#include "editor/uSQLScriptEditorPlugin.h"

#include <gtest/gtest.h>

#include "editor/WCEContent.h"
#include "EditorModelTesting.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <vector>

namespace editor {
namespace {

// An editor with the plug-in attached, loaded with lines.
class TScript {
public:
    // The plug-in is declared after the fixture and is therefore destroyed before it, while the
    // editor it detaches from still exists.
    testing::TEditorFixture fixture;
    TWideCodeEditModel& editor = fixture.editor;
    TSQLScriptEditorPlugin plugin;

    explicit TScript(const std::vector<std::u16string>& lines) {
        // Attaching comes before loading, so the plug-in's hooks are in place when the lines
        // arrive.
        plugin.Attach(&editor);
        std::u16string text;
        // Every line break adds two characters to the offsets the tests expect. The break after
        // the last line does not produce a further, empty line.
        for (const std::u16string& line : lines)
            text += line + u"\r\n";
        fixture.Load(text);
    }

    TWideCodeEditorContent& Content() { return editor.Content(); }
    int LineCount() { return Content().Count(); }
    // GetLine validates the line, which has the plug-in parse it. The helpers built on GetLineRaw
    // only look, so they can show that a line has not been parsed yet.
    void Fetch(int line) { Content().GetLine(line); }
    void FetchAll() {
        for (int k = 0; k < LineCount(); ++k)
            Fetch(k);
    }
    // Null until the plug-in has parsed the line, so fetch this line or one below it before
    // reading a field.
    const TLineData* Data(int line) {
        return static_cast<const TLineData*>(Content().GetLineRaw(line)->Data);
    }
    bool Validated(int line) { return Content().GetLineRaw(line)->Flags & TWCELine::lfValidated; }
    void Edit(int line, std::u16string text) { Content().GetLineRaw(line)->SetText(std::move(text)); }
    // Takes line numbers from 1, while the other helpers count from 0. The start value -1 keeps a
    // call that writes nothing from passing for a result of 0.
    int Flags(int line) {
        int flags = -1;
        plugin.GetLineFlags(line, flags);
        return flags;
    }
    // The caret at a display column.
    TStatementAtCaret At(int column, int line) {
        editor.SetCaretXY({column, line});
        TStatementAtCaret statement;
        plugin.GetStatementAtCaret(statement.Offset, statement.Text);
        return statement;
    }
};

// Caret is a column and a line, both from 0. The texts contain no tabs, so display columns and
// characters agree here. An empty Text goes with Offset 0 and means that no statement was found.
struct TCaretCase {
    const char* Name;
    std::vector<std::u16string> Lines;
    TCharPoint Caret;
    std::u16string Text;
    int Offset;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would list the bytes of the struct instead of the case's name.
void PrintTo(const TCaretCase& c, std::ostream* os) {
    *os << c.Name;
}

// The leading :: is needed: within namespace editor, plain testing means editor::testing, the
// namespace of the fixture.
class StatementAtCaret : public ::testing::TestWithParam<TCaretCase> {};

TEST_P(StatementAtCaret, GivesTheStatementWithoutItsDelimiter) {
    const TCaretCase& c = GetParam();
    TScript script(c.Lines);
    script.FetchAll();
    const TStatementAtCaret statement = script.At(c.Caret.X, c.Caret.Y);
    EXPECT_EQ(rtl::Utf16ToUtf8(statement.Text), rtl::Utf16ToUtf8(c.Text));
    EXPECT_EQ(statement.Offset, c.Offset);
}

// Offsets count from the start of the text. In DelimiterRestored the lines above the statement
// have 12, 42 and 11 characters, each plus two for its break, so it starts at 14 + 44 + 13 = 71.
// Blanks between two statements on one line lead to the next one: column 10 finds the statement at
// 11 in BetweenTwoTakesTheNext. Blanks that open a line after a finished statement lead to none,
// as in BlanksBeforeAStatement.
const TCaretCase kCaretCases[] = {
    {"AfterTheLastCharacter", {u"SELECT 1; SELECT 2;"}, {18, 0}, u"SELECT 2", 10},
    {"AfterTheFinalDelimiter", {u"SELECT 1; SELECT 2;"}, {19, 0}, u"SELECT 2", 10},
    {"InTheFirstOfTwo", {u"SELECT 1; SELECT 2;"}, {3, 0}, u"SELECT 1", 0},
    {"BetweenTwoTakesTheNext", {u"SELECT 1;  SELECT 2;"}, {10, 0}, u"SELECT 2", 11},
    {"MiddleOfThreeLines", {u"SELECT a,", u"  b", u"FROM t;"}, {1, 1}, u"SELECT a,\r\n  b\r\nFROM t", 0},
    {"ProcedureBetweenDelimiterCommands",
     {u"DELIMITER $$", u"CREATE PROCEDURE p() BEGIN SELECT 1; END$$", u"DELIMITER ;", u"SELECT 3;"},
     {30, 1},
     u"CREATE PROCEDURE p() BEGIN SELECT 1; END",
     14},
    {"DelimiterRestored",
     {u"DELIMITER $$", u"CREATE PROCEDURE p() BEGIN SELECT 1; END$$", u"DELIMITER ;", u"SELECT 3;"},
     {2, 3},
     u"SELECT 3",
     71},
    {"SlashesSideBySide", {u"DELIMITER //", u"SELECT 1//"}, {3, 1}, u"SELECT 1", 14},
    {"SlashesApart",
     {u"DELIMITER //", u"SELECT 1 / /", u"SELECT 2//"},
     {3, 1},
     u"SELECT 1 / /\r\nSELECT 2",
     14},
    {"StringAcrossLines", {u"SELECT 'a;", u"b';"}, {2, 0}, u"SELECT 'a;\r\nb'", 0},
    {"UnterminatedLastStatement", {u"SELECT 1;", u"SELECT 2", u"FROM t"}, {0, 1}, u"SELECT 2\r\nFROM t", 11},
    {"EmptyLineBetweenStatements", {u"SELECT 1;", u"", u"SELECT 2;"}, {0, 1}, u"", 0},
    {"BlanksBeforeAStatement", {u"SELECT 1;", u"   SELECT 2;"}, {1, 1}, u"", 0},
    // A word delimiter ends a statement as a whole word only.
    {"WordDelimiter", {u"DELIMITER go", u"SELECT good go"}, {1, 1}, u"SELECT good ", 14},
    // Only a comment after DELIMITER: the old delimiter stays.
    {"DelimiterCommandWithOnlyAComment", {u"DELIMITER # c", u"SELECT 1;"}, {1, 1}, u"SELECT 1", 15},
    {"DelimiterInsideAComment", {u"SELECT /* ; */ 1;"}, {1, 0}, u"SELECT /* ; */ 1", 0},
    {"CommentLineInsideAStatement", {u"SELECT", u"-- x;", u"1;"}, {0, 2}, u"SELECT\r\n-- x;\r\n1", 0},
};

// The case names become parts of test names, so they must be unique and made of letters and digits
// without blanks.
INSTANTIATE_TEST_SUITE_P(Cases, StatementAtCaret, ::testing::ValuesIn(kCaretCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TSelectionCase {
    const char* Name;
    std::vector<std::u16string> Lines;
    TCharPoint From;
    TCharPoint To;
    std::vector<std::u16string> Statements;
};

void PrintTo(const TSelectionCase& c, std::ostream* os) {
    *os << c.Name;
}

class StatementsInSelection : public ::testing::TestWithParam<TSelectionCase> {};

// The test fetches no line beforehand, so the plug-in itself has to see to it that the lines it
// needs are parsed.
TEST_P(StatementsInSelection, GivesEachWholeStatementWithoutItsDelimiter) {
    const TSelectionCase& c = GetParam();
    TScript script(c.Lines);
    script.editor.SetBlockBegin({c.From.X, c.From.Y});
    script.editor.SetBlockEnd({c.To.X, c.To.Y});
    // The entry put in first must be gone afterwards: the call replaces the list, even when it
    // finds no statement, as in OnlyAComment.
    std::vector<std::u16string> statements{u"stale"};
    script.plugin.GetStatementsInSelection(statements);
    std::vector<std::string> got, expected;
    for (const auto& text : statements)
        got.push_back(rtl::Utf16ToUtf8(text));
    for (const auto& text : c.Statements)
        expected.push_back(rtl::Utf16ToUtf8(text));
    EXPECT_EQ(got, expected);
}

// From is included and To is not: in PartOfAStatement, columns 7 to 12 cover "1 + 2" and stop
// before the semicolon at 12. A statement that the selection cuts is given only as far as it is
// selected. Blanks and comments before a statement are dropped, but a blank before the delimiter
// stays, as in "SELECT 2 ". A DELIMITER command gives no entry, yet it governs what follows, even
// from above the selection.
const TSelectionCase kSelectionCases[] = {
    {"OneStatementWithItsDelimiter",
     {u"INSERT INTO t VALUES (7);"},
     {0, 0},
     {25, 0},
     {u"INSERT INTO t VALUES (7)"}},
    {"TheWholeText", {u"SELECT 1;", u"SELECT 2;"}, {0, 0}, {9, 1}, {u"SELECT 1", u"SELECT 2"}},
    {"TwoOnOneLineAndOneOverTwo",
     {u"SELECT 1; SELECT 2;", u"SELECT 3,", u"4;"},
     {0, 0},
     {2, 2},
     {u"SELECT 1", u"SELECT 2", u"SELECT 3,\r\n4"}},
    {"LastWithoutDelimiter", {u"SELECT 1;", u"SELECT 2"}, {0, 0}, {8, 1}, {u"SELECT 1", u"SELECT 2"}},
    {"PartOfAStatement", {u"SELECT 1 + 2;"}, {7, 0}, {12, 0}, {u"1 + 2"}},
    {"AcrossABoundary",
     {u"SELECT 'a' AS a;", u"SELECT 'b' AS b;"},
     {7, 0},
     {10, 1},
     {u"'a' AS a", u"SELECT 'b'"}},
    {"InsideAStatementOverLines",
     {u"SELECT a,", u"  b,", u"  c", u"FROM t;"},
     {2, 1},
     {3, 2},
     {u"b,\r\n  c"}},
    {"BlanksCommentsAndEmptyStatementsLeftOut",
     {u"  -- first", u"SELECT 1;;  ;", u"/* c */ SELECT 2 ;"},
     {0, 0},
     {18, 2},
     {u"SELECT 1", u"SELECT 2 "}},
    {"DelimiterCommands",
     {u"DELIMITER //", u"CREATE PROCEDURE p() BEGIN SELECT 1; END//", u"DELIMITER ;", u"SELECT 3;"},
     {0, 0},
     {9, 3},
     {u"CREATE PROCEDURE p() BEGIN SELECT 1; END", u"SELECT 3"}},
    {"UnderADelimiterSetBeforeTheSelection",
     {u"DELIMITER //", u"SELECT 1; SELECT 2//"},
     {0, 1},
     {20, 1},
     {u"SELECT 1; SELECT 2"}},
    {"DelimiterInAString", {u"SELECT ';' AS s;"}, {0, 0}, {16, 0}, {u"SELECT ';' AS s"}},
    {"OnlyAComment", {u"SELECT 1;", u"-- nothing;"}, {0, 1}, {11, 1}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatementsInSelection, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The selection's columns count tab stops; nothing is selected, nothing is given.
TEST(SQLStatementSplitter, SelectionColumnsBecomeCharacters) {
    TScript script({u"\tSELECT 1; SELECT 2;"});
    script.editor.SetTabSize(4);
    std::vector<std::u16string> statements{u"stale"};
    script.plugin.GetStatementsInSelection(statements);
    EXPECT_TRUE(statements.empty());
    // With the tab four columns wide, columns 4 to 14 are characters 1 to 11, which is "SELECT 1;
    // ". Taken as characters, 4 to 14 would be "ECT 1; SEL" and give two pieces.
    script.editor.SetBlockBegin({4, 0});
    script.editor.SetBlockEnd({14, 0});
    script.plugin.GetStatementsInSelection(statements);
    EXPECT_EQ(statements, (std::vector<std::u16string>{u"SELECT 1"}));
}

TEST(SQLStatementSplitter, LineDataOfStatementsDelimitersAndDatabases) {
    TScript script({u"USE `db1`; SELECT 1;", u"SELECT 2;; SELECT", u"USE;", u"DELIMITER go", u"x go"});
    script.FetchAll();
    // A statement holds its first character, the position of its delimiter and the database named
    // by a USE before it on the line. The first delimiter stands at 9, and the second statement
    // runs from 11 to its delimiter at 19.
    EXPECT_EQ(script.Data(0)->Statements, (std::vector<TStatement>{{0, 9, u"db1"}, {11, 19, u"db1"}}));
    // The delimiter right after another one makes an empty statement, {9, 9}. An end of -1 means
    // that the statement is still open when the line ends; a start of -1, as on the next line,
    // means that it began further up.
    EXPECT_EQ(script.Data(1)->Statements, (std::vector<TStatement>{{0, 8, u""}, {9, 9, u""}, {11, -1, u""}}));
    EXPECT_TRUE(script.Data(1)->OpenAtEnd);
    // The delimiter right after USE names no database.
    EXPECT_EQ(script.Data(2)->Statements, (std::vector<TStatement>{{-1, 3, u""}}));
    EXPECT_FALSE(script.Data(2)->OpenAtEnd);
    EXPECT_TRUE(script.Data(3)->Statements.empty());
    EXPECT_EQ(script.Data(3)->Delimiter, u"go");
    EXPECT_EQ(script.Data(4)->Statements, (std::vector<TStatement>{{0, 2, u""}}));
}

TEST(SQLStatementSplitter, LineFlagsMarkTheLinesWhereAStatementStarts) {
    TScript script({u"SELECT 1;", u"SELECT", u"  2;", u"", u"x; SELECT", u"DELIMITER $$"});
    script.FetchAll();
    std::vector<int> flags;
    for (int line = 0; line <= script.LineCount() + 1; ++line)
        flags.push_back(script.Flags(line));
    EXPECT_EQ(flags, (std::vector<int>{0, 8, 8, 0, 0, 8, 0, 0}));
    EXPECT_EQ(script.Content().GetLineRaw(0)->Markers().size(), 2u);
}

// The caret column counts tab stops; the statement is found by character.
TEST(SQLStatementSplitter, CaretColumnsBecomeCharacters) {
    TScript script({u"\t\tSELECT 1; SELECT 2;"});
    script.editor.SetTabSize(4);
    // The two tabs fill columns 0 to 7, so column 12 is character 6, inside the first statement.
    // Character 12 would be the start of the second one.
    const TStatementAtCaret statement = script.At(12, 0);
    EXPECT_EQ(statement.Text, u"SELECT 1");
    EXPECT_EQ(statement.Offset, 2);
}

// Opening a quote changes the line's end: the lines after it are parsed again when next fetched.
TEST(SQLStatementSplitter, AChangedEndInvalidatesTheFollowingLines) {
    TScript script({u"SELECT 1;", u"SELECT 2;", u"SELECT 3;"});
    script.FetchAll();
    // This edit moves the delimiter but the line still ends outside any string or comment, so the
    // line below keeps its result.
    script.Edit(0, u"SELECT 1 ;");
    EXPECT_TRUE(script.Validated(1) && script.Data(1)->Parsed);
    script.Edit(0, u"SELECT 'x");
    // Two marks have to fall together: the validated flag on the line and Parsed in the plug-in's
    // data.
    EXPECT_FALSE(script.Validated(1) || script.Data(1)->Parsed);
    EXPECT_FALSE(script.Validated(2) || script.Data(2)->Parsed);
    script.Fetch(1);
    // The whole line now lies inside the string opened above, so its semicolon ends nothing and no
    // statement starts here.
    EXPECT_TRUE(script.Data(1)->Statements.empty());
    EXPECT_EQ(script.Data(1)->EndState, ssSingleQuoted);
    EXPECT_EQ(script.At(0, 2).Text, u"SELECT 'x\r\nSELECT 2;\r\nSELECT 3;");
}

// Lines below the fetched ones are fetched by the lookup, so the statement ends at its delimiter.
TEST(SQLStatementSplitter, LinesNeverFetchedAreParsedByTheLookup) {
    std::vector<std::u16string> lines;
    for (int k = 0; k < 8; ++k)
        lines.push_back(u"SELECT " + std::u16string(1, char16_t(u'0' + k)) + u";");
    lines.insert(lines.end(), {u"SELECT a,", u"b,", u"c,", u"d", u"FROM t;", u"SELECT 9;", u"SELECT 10;"});
    TScript script(lines);
    for (int k = 0; k < 10; ++k)
        script.Fetch(k);
    // Shows that the line with the closing delimiter is still unparsed, without which the lookup
    // below would prove nothing.
    ASSERT_EQ(script.Data(12), nullptr);
    const TStatementAtCaret statement = script.At(0, 9);
    EXPECT_EQ(statement.Text, u"SELECT a,\r\nb,\r\nc,\r\nd\r\nFROM t");
    // Eight lines of nine characters and a two-character break come before the statement.
    EXPECT_EQ(statement.Offset, 8 * 11);
}

// Lines parsed on the way to a fetched line were never fetched themselves; a change above them still
// reaches the fetched line below.
TEST(SQLStatementSplitter, AChangeReachesLinesBehindUnfetchedOnes) {
    TScript script({u"SELECT 1;", u"SELECT 2;", u"SELECT 3;", u"SELECT 4;"});
    script.Fetch(3);
    ASSERT_TRUE(script.Data(1)->Parsed && !script.Validated(1));
    script.Edit(0, u"SELECT '");
    EXPECT_FALSE(script.Data(3)->Parsed || script.Validated(3));
    EXPECT_EQ(script.At(2, 3).Text, u"SELECT '\r\nSELECT 2;\r\nSELECT 3;\r\nSELECT 4;");
}

// Deleting the line that closed a comment leaves the lines after it inside the comment.
TEST(SQLStatementSplitter, DeletingALineInvalidatesTheLinesItsEndReached) {
    TScript script({u"/* a", u"*/", u"SELECT 1;"});
    script.FetchAll();
    ASSERT_EQ(script.At(1, 2).Text, u"SELECT 1");
    script.Content().DeleteLine(1);
    EXPECT_EQ(script.At(1, 1).Text, u"");
    EXPECT_EQ(script.Data(1)->EndState, ssBlockComment);
}

// A line inserted among parsed lines is parsed at once: its open comment reaches the lines after it.
TEST(SQLStatementSplitter, AnInsertedLineReachesTheLinesAfterIt) {
    TScript script({u"SELECT 1;", u"SELECT 2", u"FROM t;"});
    script.FetchAll();
    script.Content().InsertLine(1, u"/*");
    // Checked before any fetch: the insertion alone must have cleared the old result, which was
    // made without the open comment.
    EXPECT_FALSE(script.Data(2)->Parsed || script.Validated(2));
    EXPECT_EQ(script.At(0, 3).Text, u"");
    EXPECT_EQ(script.Data(3)->EndState, ssBlockComment);
}

// Typing goes through the editor's commands: a quote typed on the first line reaches the others.
TEST(SQLStatementSplitter, FollowsTyping) {
    TScript script({u"SELECT 1;", u"SELECT 2;"});
    script.FetchAll();
    script.fixture.PlaceCaret({7, 0});
    script.fixture.Type(u"'");
    script.FetchAll();
    EXPECT_EQ(script.At(0, 1).Text, u"SELECT '1;\r\nSELECT 2;");
    // Column 9 is the end of "SELECT 2;", so the line break opens a new third line and the closing
    // quote goes there.
    script.fixture.PlaceCaret({9, 1});
    script.fixture.Command(ecLineBreak);
    script.fixture.Type(u"';");
    script.FetchAll();
    EXPECT_EQ(script.At(0, 2).Text, u"SELECT '1;\r\nSELECT 2;\r\n'");
    // The third line only finishes a statement begun on the first, so it carries no mark.
    EXPECT_EQ(script.Flags(3), 0);
}

// Freeing the plug-in frees the lines' data and leaves the text and an editor without hooks.
TEST(SQLStatementSplitter, DetachesWhenFreed) {
    testing::TEditorFixture fixture;
    {
        TSQLScriptEditorPlugin plugin;
        plugin.Attach(&fixture.editor);
        fixture.Load(u"SELECT 1;\r\nSELECT 2;");
        fixture.editor.Content().GetLine(1);
        // Makes sure that there is data to free, since a line never parsed would have a null
        // pointer anyway.
        ASSERT_NE(fixture.editor.Content().GetLineRaw(1)->Data, nullptr);
    }
    EXPECT_EQ(fixture.editor.Content().GetLineRaw(1)->Data, nullptr);
    EXPECT_FALSE(fixture.editor.Content().OnValidateLine);
    EXPECT_EQ(fixture.Text(), u"SELECT 1;\r\nSELECT 2;");
    // Changing a line after the plug-in is gone must not call into it; a hook left behind would
    // run on a destroyed object.
    fixture.editor.Content().GetLineRaw(0)->SetText(u"x");
}

} // namespace
} // namespace editor
