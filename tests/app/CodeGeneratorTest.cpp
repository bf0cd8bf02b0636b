/*
 * Pins down, character for character, the MySQL code generated for routines and cursors, including
 * CR LF line ends and indentation. The fixtures create real routines and tables under unique
 * names, and their DropObjects removes them. For cursors, ReadCursorColumns turns a SELECT into
 * pairs of variable name and type, and GenerateCursorLoop turns those pairs into text. The dialog
 * tests take the same path through the form, with callbacks in the user's place. ColumnTypeText is
 * tested on plain strings and needs no fixture.
 */
#include <gtest/gtest.h>

#include "app/dialogs/fuCursorIterationCodeGenerator.h"
#include "app/editors/fruTextEditor.h"
#include "app/editors/fuCodeGenerator.h"
#include "app/FrameServerFixture.h"
#include "core/uMySQLTypes.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/ErrorText.h"
#include "support/SQLMonitorLog.h"

namespace app {
namespace {

class CodeGeneratorTest : public VeltraneServerTest {
protected:
    // A test creates only some of the four objects, so each DROP carries IF EXISTS. A new kind of
    // object needs its own name below and its own DROP here.
    void DropObjects() override {
        session->Execute("DROP PROCEDURE IF EXISTS " + p + "; DROP FUNCTION IF EXISTS " + f +
                         "; DROP PROCEDURE IF EXISTS " + none + "; DROP TABLE IF EXISTS " + table);
    }

    // The names are fixed when the fixture object is built, and gtest builds a new one for each
    // test, so CREATE, lookup and DROP within a test agree on them.
    const std::string p = Unique("gen_p");
    const std::string f = Unique("gen_f");
    const std::string none = Unique("gen_none");
    const std::string table = Unique("gen_t");
    // The routine must already exist on the server. The database name is handed over in
    // backquotes, the routine name bare, and the kind says whether a procedure or a function is
    // meant.
    std::u16string ScriptOf(const std::string& name, engine::TRoutineKind kind) {
        engine::TRoutine* routine =
            veltrane->Program().GetRoutine(name, "`" + settings.database + "`", true, kind);
        EXPECT_TRUE(routine);
        return GenerateDebugScript(*routine);
    }
    // Database and name are quoted separately, giving `db`.`name`, because one pair of backquotes
    // around both would make a single identifier of them.
    std::u16string Qualified(const std::string& name) {
        return rtl::Utf8ToUtf16("`" + settings.database + "`.`" + name + "`");
    }
};

TEST_F(CodeGeneratorTest, DebugScriptsSetInputsCallAndSelectOutputs) {
    // One parameter of each direction, so that the script shows how each is treated: a and c are
    // set beforehand, b and c are selected afterwards, and all three are passed.
    session->Execute("CREATE PROCEDURE " + p +
                     "(IN a INT, OUT b INT, INOUT c INT)\nBEGIN\n  SET b = a; SET c = c + 1;\nEND");
    session->Execute("CREATE FUNCTION " + f + "(x INT) RETURNS INT\nBEGIN\n  RETURN x;\nEND");
    session->Execute("CREATE PROCEDURE " + none + "()\nBEGIN\n  SET @n = 1;\nEND");
    // The OUT parameter b gets no SET line because the call itself fills it. The INOUT parameter c
    // appears both among the inputs and in the final SELECT.
    EXPECT_EQ(ScriptOf(p, engine::rkProcedure), u"BEGIN\r\n  SET @a = NULL;\r\n  SET @c = NULL;\r\n  CALL " +
                                                    Qualified(p) +
                                                    u"(@a, @b, @c);\r\n  SELECT @b, @c;\r\nEND");
    // A function has no output parameters, so its value goes through @result, which is then the
    // one thing selected.
    EXPECT_EQ(ScriptOf(f, engine::rkFunction), u"BEGIN\r\n  SET @x = NULL;\r\n  SET @result = " +
                                                   Qualified(f) + u"(@x);\r\n  SELECT @result;\r\nEND");
    // Without parameters both the SET lines and the SELECT disappear, but the empty parentheses of
    // the call stay.
    EXPECT_EQ(ScriptOf(none, engine::rkProcedure), u"BEGIN\r\n  CALL " + Qualified(none) + u"();\r\nEND");
}

TEST(ColumnTypeTextTest, UpperCaseOutsideTheParenthesesAndForeignCharacterSets) {
    // The code page stands for the character set the caller already works in. A CHARACTER SET
    // clause is expected only where the column's own set differs from it.
    const int utf8 = core::CharsetCodePages[core::kCharsetUtf8mb4];
    EXPECT_EQ(ColumnTypeText("varchar(20)", "utf8mb4_general_ci", utf8), "VARCHAR(20)");
    EXPECT_EQ(ColumnTypeText("int(10) unsigned", std::nullopt, utf8), "INT(10) UNSIGNED");
    // The labels of an enum are data, so the text between the parentheses keeps its case while the
    // type name is raised.
    EXPECT_EQ(ColumnTypeText("enum('Red','blue')", "utf8mb4_general_ci", utf8), "ENUM('Red','blue')");
    EXPECT_EQ(ColumnTypeText("datetime", std::nullopt, utf8), "DATETIME");
    // The character set is the part of the collation before the first underscore:
    // latin1_swedish_ci gives latin1. It differs from utf8mb4, so it is spelled out.
    EXPECT_EQ(ColumnTypeText("char(3)", "latin1_swedish_ci", utf8), "CHAR(3) CHARACTER SET latin1");
    EXPECT_EQ(ColumnTypeText("blob", "binary", utf8), "BLOB")
        << "no character set in a collation without '_'";
}

TEST_F(CodeGeneratorTest, CursorLoopOverTheColumnsOfASelect) {
    session->Execute("CREATE TABLE " + table + " (a INT, b VARCHAR(10)) DEFAULT CHARSET utf8mb4");
    // The SELECT breaks its line with a bare LF. The loop expected below has CR LF there and
    // indents both lines by four blanks.
    const auto columns = ReadCursorColumns(*connection, rtl::Utf8ToUtf16("SELECT a, b\nFROM " + table), "v_");
    // The column is declared as plain INT, yet INT(11) is expected: the type is the server's
    // description of the column, display width included.
    ASSERT_EQ(columns, (std::vector<TColumnInfo>{{"v_a", "INT(11)"}, {"v_b", "VARCHAR(10)"}}));
    // MySQL demands this order of declarations: variables, then cursors, then handlers. The test
    // of done follows FETCH directly, so the user's code does not run once more after the last
    // row. The blank after CURSOR FOR is part of the expected text.
    EXPECT_EQ(GenerateCursorLoop(columns, "c", rtl::Utf8ToUtf16("SELECT a, b\nFROM " + table)),
              "BEGIN\r\n"
              "  DECLARE v_a INT(11);\r\n"
              "  DECLARE v_b VARCHAR(10);\r\n"
              "  DECLARE done BOOLEAN DEFAULT FALSE;\r\n"
              "  DECLARE c CURSOR FOR \r\n"
              "    SELECT a, b\r\n"
              "    FROM " +
                  table +
                  ";\r\n"
                  "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = TRUE;\r\n"
                  "\r\n"
                  "  OPEN c;\r\n"
                  "  c_loop: LOOP\r\n"
                  "    FETCH c INTO v_a, v_b;\r\n"
                  "    IF done THEN LEAVE c_loop; END IF;\r\n"
                  "\r\n"
                  "    /* Insert code here */\r\n"
                  "\r\n"
                  "  END LOOP;\r\n"
                  "  CLOSE c;\r\n"
                  "END;");
    // Reading the columns goes through a temporary working table, and no table of that name
    // pattern may be listed afterwards.
    EXPECT_EQ(session->Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_name LIKE "
                              "'veltrane_temp_table_%'"),
              "0");
}

// A column whose variable would not read as a bare word gets it in backquotes, so the loop compiles.
TEST_F(CodeGeneratorTest, VariablesOfColumnsThatNeedQuotesAreQuoted) {
    // One name with a blank, one reserved word and one plain name. The prefix is empty below
    // because v_ would turn order into v_order, which needs no quotes.
    session->Execute("CREATE TABLE " + table + " (`my col` INT, `order` INT, k INT)");
    const auto columns = ReadCursorColumns(*connection, rtl::Utf8ToUtf16("SELECT * FROM " + table), "");
    EXPECT_EQ(columns,
              (std::vector<TColumnInfo>{{"`my col`", "INT(11)"}, {"`order`", "INT(11)"}, {"k", "INT(11)"}}));
}

TEST_F(CodeGeneratorTest, EveryUseBuildsItsColumnsInANewTemporaryTable) {
    // The log has to exist before the calls, since the table numbers are read from the SQL it
    // records.
    testsupport::SQLMonitorLog monitor;
    std::vector<int> numbers;
    for (int i = 0; i < 3; ++i)
        ReadCursorColumns(*connection, u"SELECT 1 AS one", "v_");
    const std::string create = "CREATE TEMPORARY TABLE veltrane_temp_table_";
    // rfind with position 0 tests for a prefix. What follows the prefix starts with the number,
    // and stoi stops at the first character that is not a digit.
    for (const std::string& line : monitor.lines)
        if (line.rfind(create, 0) == 0) numbers.push_back(std::stoi(line.substr(create.size())));
    ASSERT_EQ(numbers.size(), 3u);
    // Only the steps between the numbers are compared, since earlier tests in the same process may
    // already have used some up.
    EXPECT_EQ(numbers[1], numbers[0] + 1);
    EXPECT_EQ(numbers[2], numbers[0] + 2);
}

TEST_F(CodeGeneratorTest, CursorColumnsRefuseAStatementWithoutRows) {
    // The table exists, so the UPDATE is valid in itself and is refused for returning no rows, not
    // for a missing table.
    session->Execute("CREATE TABLE " + table + " (a INT)");
    EXPECT_EQ(testsupport::ErrorMessageOf([&] {
                  ReadCursorColumns(*connection, rtl::Utf8ToUtf16("UPDATE " + table + " SET a = 1"), "v_");
              }),
              "Invalid SELECT statement");
}

// The cursor-iteration dialog as the routine editor shows it, offscreen over the test server.
class CursorIterationDialogTest : public FrameServerTest {
protected:
    void DropObjects() override { session->Execute("DROP TABLE IF EXISTS " + table); }

    const std::string table = Unique("gen_dialog_t");
};

TEST_F(CursorIterationDialogTest, TheFormOffersOKForAStatementAndGivesTheLoop) {
    session->Execute("CREATE TABLE " + table + " (a INT, b VARCHAR(10)) DEFAULT CHARSET utf8mb4");
    TfmCursorIterationCodeGenerator dialog(nullptr, connection);
    EXPECT_EQ(dialog.Caption(), "CURSOR Iteration");
    EXPECT_EQ(dialog.ClientWidth(), 669);
    EXPECT_EQ(dialog.ClientHeight(), 436);
    EXPECT_EQ(dialog.lbSelectStatement->Caption(), "SELECT statement:");
    EXPECT_EQ(dialog.gbOptions->Caption(), " Options ");
    EXPECT_EQ(dialog.edCursorName->Text(), "c");
    EXPECT_EQ(dialog.edVariablesPrefix->Text(), "v_");
    EXPECT_EQ(dialog.buOk->Caption(), "&OK");
    EXPECT_TRUE(dialog.buOk->Default());
    EXPECT_EQ(dialog.buCancel->Caption(), "&Cancel");
    EXPECT_TRUE(dialog.buCancel->Cancel());

    dialog.Editor().SetText(u"  \r\n ");
    // The action's state is refreshed by hand, so that Enabled reflects the text just set.
    dialog.alMain->UpdateActions();
    EXPECT_FALSE(dialog.aOk->Enabled()) << "nothing but blanks";
    dialog.Editor().SetText(rtl::Utf8ToUtf16("SELECT a, b\r\nFROM " + table));
    dialog.alMain->UpdateActions();
    EXPECT_TRUE(dialog.aOk->Enabled());
    // The new name has to reach every place that uses it: the declaration, OPEN, the label
    // cur_loop, FETCH and CLOSE. The prefix v_ is left at the form's default.
    dialog.edCursorName->SetText("cur");
    dialog.Show();
    Grab(dialog, "cursor-iteration.png");
    dialog.Hide();

    // The callback plays the user once the dialog is modal. The answers object must outlive
    // ShowModal, so it is a named local and not a temporary.
    const ui::TDialogAnswers answers(
        nullptr, [](ui::TCustomForm& form) { dynamic_cast<TfmCodeGenerator&>(form).aOk->Execute(); });
    ASSERT_EQ(dialog.ShowModal(), ui::mrOk);
    EXPECT_EQ(dialog.GenerateCode(),
              rtl::Utf8ToUtf16("BEGIN\r\n"
                               "  DECLARE v_a INT(11);\r\n"
                               "  DECLARE v_b VARCHAR(10);\r\n"
                               "  DECLARE done BOOLEAN DEFAULT FALSE;\r\n"
                               "  DECLARE cur CURSOR FOR \r\n"
                               "    SELECT a, b\r\n"
                               "    FROM " +
                               table +
                               ";\r\n"
                               "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = TRUE;\r\n"
                               "\r\n"
                               "  OPEN cur;\r\n"
                               "  cur_loop: LOOP\r\n"
                               "    FETCH cur INTO v_a, v_b;\r\n"
                               "    IF done THEN LEAVE cur_loop; END IF;\r\n"
                               "\r\n"
                               "    /* Insert code here */\r\n"
                               "\r\n"
                               "  END LOOP;\r\n"
                               "  CLOSE cur;\r\n"
                               "END;"));
}

// A refused statement is reported and the dialog stays open for the user to put it right.
TEST_F(CursorIterationDialogTest, AnErrorKeepsTheDialogOpenAndCancelGivesNoCode) {
    session->Execute("CREATE TABLE " + table + " (a INT)");
    std::vector<std::string> shown;
    bool okTried = false;
    // The first callback collects the message boxes, the second acts on the modal dialog. Both
    // capture locals by reference, so those are declared before the dialog runs.
    const ui::TDialogAnswers answers(
        [&](const ui::TMessageRequest& request) {
            shown.push_back(request.text);
            return ui::mrOk;
        },
        [&](ui::TCustomForm& form) {
            auto& dialog = dynamic_cast<TfmCursorIterationCodeGenerator&>(form);
            dialog.Editor().SetText(rtl::Utf8ToUtf16("UPDATE " + table + " SET a = 1"));
            dialog.aOk->Execute();
            // Reached only if the refused statement raises nothing out of the action; the check
            // after the dialog also proves that the callback ran at all.
            okTried = true;
            // Checked before Cancel, which sets a result of its own and would hide a dialog that
            // OK had wrongly closed.
            EXPECT_EQ(dialog.ModalResult(), ui::mrNone);
            dialog.aCancel->Execute();
        });
    // A marker value: still finding it afterwards shows that a cancelled run leaves the caller's
    // string alone.
    std::u16string code = u"untouched";
    EXPECT_FALSE(RunCodeGenerator<TfmCursorIterationCodeGenerator>(nullptr, connection, code));
    EXPECT_TRUE(okTried);
    EXPECT_EQ(code, u"untouched");
    // The message box ends with a full stop that the exception text from ReadCursorColumns does
    // not have.
    EXPECT_EQ(shown, std::vector<std::string>{"Invalid SELECT statement."});
}

} // namespace
} // namespace app
