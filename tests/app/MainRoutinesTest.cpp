/*
 * Tests how routines are looked up, created, named and forgotten on closing, against a real
 * server, and how a lost connection is flagged and worded, without one. Each server case starts
 * with a procedure and a function that share one name, so a lookup has to choose by kind. A case
 * that needs a new routine on the server sends the routine's text there itself through the
 * session.
 */
#include "app/shell/fuMainRoutines.h"

#include <gtest/gtest.h>

#include "app/VeltraneServerFixture.h"
#include "support/ErrorText.h"

namespace app {
namespace {

using testsupport::ErrorMessageOf;

class MainRoutinesTest : public VeltraneServerTest {
protected:
    void SetUp() override {
        VeltraneServerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // statements below would still run.
        if (IsSkipped()) return;
        // MySQL keeps procedures and functions in separate namespaces, so both can be stored under
        // the same name.
        session->Execute("CREATE PROCEDURE " + twin + "()\nBEGIN\n  SET @twin = 'procedure';\nEND");
        session->Execute("CREATE FUNCTION " + twin + "() RETURNS INT\nBEGIN\n  RETURN 2;\nEND");
    }
    void DropObjects() override {
        session->Execute("DROP PROCEDURE IF EXISTS " + twin + "; DROP FUNCTION IF EXISTS " + twin);
    }

    const std::string twin = Unique("twin");

    engine::TProgram& Program() { return veltrane->Program(); }
    // Puts the name between backticks as it stands, so it suits only names without a backtick of
    // their own; the expected names that hold one are written out with it doubled.
    std::string Quoted(const std::string& name) { return "`" + settings.database + "`.`" + name + "`"; }
};

TEST_F(MainRoutinesTest, FindModuleOpensTheFunctionFirstAndReportsWhatItCannotOpen) {
    const std::string schema = "`" + settings.database + "`";
    // An empty name means the main routine; comparing addresses shows that it is the program's own
    // object and not a copy.
    EXPECT_EQ(&FindModule(Program(), "", ekAny, schema), &Program().MainRoutine());
    EXPECT_EQ(FindModule(Program(), twin, ekAny, schema).Kind(), engine::rkFunction);
    EXPECT_EQ(FindModule(Program(), twin, ekProcedure, schema).Kind(), engine::rkProcedure);
    EXPECT_EQ(FindModule(Program(), twin, EntityKindOfRoutine(engine::rkFunction), schema).Kind(),
              engine::rkFunction);
    EXPECT_EQ(ErrorMessageOf([&] { FindModule(Program(), "nowhere", ekAny, schema); }),
              "Cannot load module nowhere");
    // The name exists, so only the kind can be at fault: an unknown one gets its own message
    // instead of "Cannot load module".
    EXPECT_EQ(ErrorMessageOf([&] { FindModule(Program(), twin, 5, schema); }), "Unknown entity type 5");
}

// A leading blank is part of the entered name, as the server takes it; a trailing one, which the server
// refuses (1458), is dropped.
TEST_F(MainRoutinesTest, ANewRoutineIsQualifiedAndNeverSent) {
    // Unique gives the same name for the same argument within a case, which the comparisons below
    // rely on.
    engine::TRoutine& procedure =
        CreateNewRoutine(Program(), engine::rkProcedure, " " + Unique("pnew") + " ", settings.database);
    EXPECT_EQ(procedure.Name(), Quoted(" " + Unique("pnew")));
    EXPECT_EQ(procedure.Text(), rtl::Utf8ToUtf16("CREATE PROCEDURE " + Quoted(" " + Unique("pnew")) +
                                                 "()\r\nBEGIN\r\n\r\nEND"));
    // The schema written in the name wins over the one passed as the default. A function also gets
    // a RETURNS clause, which a procedure's text lacks.
    engine::TRoutine& function =
        CreateNewRoutine(Program(), engine::rkFunction, "other.f1", settings.database);
    EXPECT_EQ(function.Text(), u"CREATE FUNCTION `other`.`f1`() RETURNS INT\r\nBEGIN\r\n\r\nEND");
    EXPECT_EQ(session->Scalar("SELECT COUNT(*) FROM information_schema.routines WHERE routine_name = '" +
                              Unique("pnew") + "'"),
              "0");

    // Blanks and tabs alone count as no name, although a tab at the end of a real name is kept, as
    // the "tab\t" entry of the next case shows.
    for (const char* blanks : {"   ", " \t "})
        EXPECT_EQ(ErrorMessageOf([&] { CreateNewRoutine(Program(), engine::rkProcedure, blanks, "db"); }),
                  "Routine name cannot be empty");
    EXPECT_EQ(ErrorMessageOf([&] { CreateNewRoutine(Program(), engine::rkAnonymousBlock, "x", "db"); }),
              "Unsupported routine type");
    // The routine made by the first call is enough to make the name taken. The comparison uses the
    // trimmed name, so the message shows no trailing blank.
    EXPECT_EQ(ErrorMessageOf([&] {
                  CreateNewRoutine(Program(), engine::rkProcedure, " " + Unique("pnew") + " ",
                                   settings.database);
              }),
              "PROCEDURE " + Quoted(" " + Unique("pnew")) + " already exists");
}

// What the user types is one name unless it is written as schema.name; the server takes each text.
TEST_F(MainRoutinesTest, ANewRoutinesNameIsOneIdentifierUnlessWrittenWithItsSchema) {
    const std::string db = settings.database;
    // Each entry holds the text as typed, the full name expected from it, and the bare name the
    // server should list. For example, my`quote becomes `my``quote` when quoted and is listed as
    // my`quote again. Two parts joined by a dot split into schema and name, but a.b.c has three,
    // and a blank after the dot also keeps the text whole as one name.
    const struct {
        std::string entered, quoted, serverName;
    } cases[] = {
        {"my proc!", "`" + db + "`.`my proc!`", "my proc!"},
        {"  two  words ", "`" + db + "`.`  two  words`", "  two  words"},
        {"`ends in spaces  `  ", "`" + db + "`.`ends in spaces`", "ends in spaces"},
        {"tab\t", "`" + db + "`.`tab\t`", "tab\t"},
        {"`a.b`", "`" + db + "`.`a.b`", "a.b"},
        {"a.b.c", "`" + db + "`.`a.b.c`", "a.b.c"},
        {"my`quote", "`" + db + "`.`my``quote`", "my`quote"},
        {"`my``quote2`", "`" + db + "`.`my``quote2`", "my`quote2"},
        {"процедура", "`" + db + "`.`процедура`", "процедура"},
        {db + ".plain", "`" + db + "`.`plain`", "plain"},
        {"`" + db + "`.`in quotes`", "`" + db + "`.`in quotes`", "in quotes"},
        {db + ". spaced", "`" + db + "`.`" + db + ". spaced`", db + ". spaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        engine::TRoutine& routine = CreateNewRoutine(Program(), engine::rkProcedure, c.entered, db);
        EXPECT_EQ(routine.Name(), c.quoted);
        // Clears what an interrupted earlier run may have left, which would make the CREATE below
        // fail.
        session->Execute("DROP PROCEDURE IF EXISTS " + c.quoted);
        session->Execute(rtl::Utf16ToUtf8(routine.Text()));
        // Looking the routine up by its bare name proves that the server read the quoting as
        // intended, which comparing strings on this side alone could not show.
        EXPECT_EQ(
            session->Scalar("SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = '" + db +
                            "' AND routine_name = '" + c.serverName + "'"),
            "1");
        session->Execute("DROP PROCEDURE " + c.quoted);
    }
    // Why a name loses the spaces it ends in.
    try {
        session->Execute("CREATE PROCEDURE `" + db + "`.`ends in a space `() BEGIN END");
        ADD_FAILURE() << "the server took a name that ends in a space";
    } catch (const testsupport::ServerError& refused) {
        EXPECT_EQ(refused.code, 1458u) << refused.what();
    }
}

TEST_F(MainRoutinesTest, AClosedStoredRoutineKeepsTheServersTextAndANewOneLeaves) {
    // In the four combinations checked, either of the first two flags is enough for removal; with
    // both false, the third decides, and only true keeps the routine.
    EXPECT_TRUE(RemoveRoutineOnClose(true, false, true));
    EXPECT_TRUE(RemoveRoutineOnClose(false, true, true));
    EXPECT_TRUE(RemoveRoutineOnClose(false, false, false));
    EXPECT_FALSE(RemoveRoutineOnClose(false, false, true));

    engine::TRoutine& stored = FindModule(Program(), twin, ekProcedure, "`" + settings.database + "`");
    stored.Compile();
    // The edit stays in the program and is not stored, so finding 'procedure' in the text after
    // the call shows that closing discarded the edit in favour of the server's text.
    stored.SetText(u"CREATE PROCEDURE twin()\nBEGIN\n  SET @twin = 'edited';\nEND");
    ForgetClosedRoutine(Program(), stored, RemoveRoutineOnClose(false, false, true));
    EXPECT_NE(stored.Text().find(u"'procedure'"), std::u16string::npos);
    EXPECT_TRUE(stored.Compiled());

    engine::TRoutine& fresh = CreateNewRoutine(Program(), engine::rkProcedure, "fresh", settings.database);
    ForgetClosedRoutine(Program(), fresh, RemoveRoutineOnClose(true, false, false));
    // Looks the routine up by name instead of through the reference, since by now it has left the
    // program.
    EXPECT_EQ(Program().FindRoutine(Quoted("fresh"), engine::rkProcedure), nullptr);
}

// Taking the flag also clears it: two calls of Set yield one true, and the next take gives false
// until Set is called again.
TEST(ConnectionLostTest, TwoLossesBeforeTheNextUpdateGiveOneReport) {
    TConnectionLostFlag flag;
    EXPECT_FALSE(flag.TakeIfSet());
    flag.Set();
    flag.Set();
    EXPECT_TRUE(flag.TakeIfSet());
    EXPECT_FALSE(flag.TakeIfSet());
    EXPECT_EQ(ConnectionLostMessage("db1 at localhost"),
              "Connection with 'db1 at localhost' has been lost. The program will now attempt to restore the "
              "connection.\r\n\r\nHint:  the current operation and debug session will be terminated, so try "
              "restarting them once the connection is restored.");
}

} // namespace
} // namespace app
