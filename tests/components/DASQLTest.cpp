/*
 * Checks how a command component turns its text, macros and parameters into what the server
 * command holds, and how settings reach that server command. Most tests set a text and compare
 * FinalSQL, the component's view, with CoreSQL, the server command's view. No test connects, so
 * Execute and Prepare are seen only in the errors they raise beforehand.
 */
#include "components/uDAConnection.h"
#include "components/uDASQL.h"
#include "components/uMyCommand.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "dataaccess/server/uCRAccess.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace components {
namespace {

using namespace data;
using testsupport::ErrorMessageOf;

// Exposes the server-command hooks.
class OpenCommand : public TMyCommand {
public:
    using TMyCommand::SetICommand;
};

// Reads the text the server command holds at this moment, which may differ from FinalSQL:
// parameters stand in it as question marks.
std::string CoreSQL(const TCustomDASQL& command) {
    return command.ICommand()->SQL();
}

TEST(DASQLTest, FinalTextLosesTrailingControlCharactersAndExpandsMacros) {
    TMyCommand command;
    command.SetSQL("select &cols from t  \r\n\t\r\n");
    // The macro gets its value after the text was set, so the text handed over earlier has to be
    // assembled again.
    command.Macros().MacroByName("cols")->SetValue("a, b");
    EXPECT_EQ(command.FinalSQL(), "select a, b from t");
    EXPECT_EQ(CoreSQL(command), "select a, b from t") << "a macro change rebuilds the text";
}

TEST(DASQLTest, TextSetWholeIsSentByteForByte) {
    TMyCommand command;
    // The three kinds of line break stand inside string literals, where changing one would change
    // the data stored. Split into lines the text has four.
    const std::string text = "insert into t values ('a\nb', 'c\r\nd', 'e\rf')";
    command.SetSQL(text);
    EXPECT_EQ(command.FinalSQL(), text);
    EXPECT_EQ(CoreSQL(command), text);
    // Reading the lines changes nothing sent.
    EXPECT_EQ(std::as_const(command).SQL().Count(), 4);
    EXPECT_EQ(CoreSQL(command), text);
    // A change line by line makes the text the list's lines, joined with its line break.
    command.SQL().Add("-- more");
    // Once the lines are edited, the single \n and the single \r become \r\n like the others, as
    // the original breaks are not kept in the list.
    EXPECT_EQ(command.FinalSQL(), "insert into t values ('a\r\nb', 'c\r\nd', 'e\r\nf')\r\n-- more");
    EXPECT_EQ(CoreSQL(command), command.FinalSQL());
    // A text set whole again replaces the lines.
    command.SetSQL("select 1");
    EXPECT_EQ(command.SQL().Text(), "select 1\r\n");
    EXPECT_EQ(CoreSQL(command), "select 1");
}

TEST(DASQLTest, ParametersAreScannedAndKeepTheirValues) {
    TMyCommand command;
    command.SetSQL("insert into t values (:a, :b)");
    ASSERT_EQ(command.ParamCount(), 2);
    EXPECT_EQ(CoreSQL(command), "insert into t values (?, ?)");
    command.ParamByName("a")->SetAsInteger(1);
    command.ParamByName("b")->SetAsString("two");
    // Values are carried over by name, not by position: b moves from second to first place and
    // keeps "two", a is gone and c starts as null.
    command.SetSQL("insert into t values (:b, :c)");
    ASSERT_EQ(command.ParamCount(), 2);
    EXPECT_EQ(command.Params()[0]->Name(), "b");
    EXPECT_EQ(command.Params()[0]->AsString(), "two");
    EXPECT_TRUE(command.ParamByName("c")->IsNull());
    EXPECT_EQ(ErrorMessageOf([&] { command.ParamByName("a"); }), "Parameter 'a' not found");

    command.ParamByName("c")->SetAsString("kept");
    // Only the line break at the end differs, so the value of c must survive.
    command.SetSQL("insert into t values (:b, :c)\r\n");
    EXPECT_EQ(command.ParamByName("c")->AsString(), "kept") << "the same text changes nothing";
}

TEST(DASQLTest, ParamCheckOffLeavesColonsInTheText) {
    TMyCommand command;
    // The check must be off before the text is set, so that the colon is never taken for a
    // parameter.
    command.SetParamCheck(false);
    command.SetSQL("select :x");
    EXPECT_EQ(command.ParamCount(), 0);
    EXPECT_EQ(CoreSQL(command), "select :x");
}

TEST(DASQLTest, ErrorsBeforeAnythingIsSent) {
    TMyCommand command;
    command.SetSQL("select 1");
    EXPECT_EQ(ErrorMessageOf([&] { command.Execute(); }), "Connection is not defined");
    EXPECT_EQ(ErrorMessageOf([&] { command.Prepare(); }), "Connection is not defined");
    EXPECT_EQ(ErrorMessageOf([&] { command.CreateProcCall("", true, false); }),
              "StoredProcName must be defined");
    // A component with a name puts it in front of its error messages; one without a name gives the
    // bare text.
    command.SetName("cmd");
    EXPECT_EQ(ErrorMessageOf([&] { command.Execute(); }), "cmd: Connection is not defined");
}

TEST(DASQLTest, CommandTimeoutReachesEveryServerCommand) {
    OpenCommand command;
    command.SetCommandTimeout(30);
    EXPECT_EQ(command.MyICommand()->CommandTimeout(), 30);
    // Replaces the server command after the timeout was set. The component has to remember the 30
    // and pass it on again, or the new server command would run with its own default.
    command.SetICommand(std::make_unique<dataaccess::TMySQLCommand>());
    EXPECT_EQ(command.MyICommand()->CommandTimeout(), 30) << "a server command made later";
    EXPECT_TRUE(command.AutoCommit());
    EXPECT_TRUE(command.ICommand()->AutoCommit());
}

TEST(DASQLTest, AssignCopiesTextParametersAndOptions) {
    TMyCommand source, target;
    source.SetSQL("select :p");
    source.ParamByName("p")->SetAsString("v");
    // The flag is turned off because it is on by default, so a copy that skipped it would be
    // noticed.
    source.SetAutoCommit(false);
    source.SetDebug(true);
    int fired = 0;
    source.AfterExecute = [&](TCustomDASQL*, bool) { ++fired; };
    target.Assign(&source);
    EXPECT_EQ(target.SQL().Text(), source.SQL().Text());
    EXPECT_EQ(target.ParamByName("p")->AsString(), "v");
    EXPECT_FALSE(target.AutoCommit());
    EXPECT_TRUE(target.Debug());
    ASSERT_TRUE(target.AfterExecute);
    // Calling the target's handler raises the counter of the source's handler, which shows that
    // events are copied too.
    target.AfterExecute(&target, true);
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace components
