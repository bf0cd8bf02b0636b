// The output window, the data view and the floating tool form over a real run.
#include <gtest/gtest.h>

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/common/fuToolForm.h"
#include "app/DataViewTesting.h"
#include "app/VeltraneServerFixture.h"
#include "app/views/fruDataView.h"
#include "app/views/fruOutput.h"
#include "core/uDBAConnection.h"
#include "engine/model/uDebugger.h"
#include "imaging/uPngImageList.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldClasses.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"
#include "support/Screenshots.h"
#include "support/UiTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <iterator>

namespace app {
namespace {

using testing::GridTitles;

// Whether any pixel of the rectangle has the colour.
bool HasColour(const QImage& image, const ui::TRect& rect, ui::TColor colour) {
    // A TColor keeps red in its lowest byte and blue in its third, the reverse of a QRgb, so the
    // bytes are taken apart and put together again: 0x0080FF gives red 255, green 128, blue 0.
    const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    // Right and Bottom are exclusive and pixels outside the image are skipped, so an empty
    // rectangle has no colour. The masks drop the alpha byte, which qRgb sets to 255 and a grabbed
    // image need not match.
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) return true;
    return false;
}

// Tests hand the inherited debugger to the frame as a plain pointer, run a routine or push
// messages in directly, and then read the frame's public controls.
class OutputFrameTest : public VeltraneServerTest {
protected:
    // Runs once, before the first test of the suite, because Qt cannot create a widget until its
    // application object exists.
    static void SetUpTestSuite() { uitest::EnsureApplication(); }

    // Runs even when SetUp failed, hence the null check. The locals of the test body, output
    // frames included, are already destroyed by now.
    void TearDown() override {
        // A failed ASSERT leaves a test early, possibly in the middle of a run, which has to end
        // before the fixture goes.
        if (veltrane && veltrane->IsRunning()) veltrane->Stop(true);
    }

    // A copy of the captions in list order, so it keeps its contents when the list changes later.
    std::vector<std::string> Captions(TfrmOutput& output) {
        std::vector<std::string> captions;
        for (int i = 0; i < output.lvItems->Items().Count(); ++i)
            captions.push_back(output.lvItems->Items()[i]->Caption());
        return captions;
    }

    // Same order as Captions: entry i of both vectors describes the same line of the list.
    std::vector<int> ImageIndexes(TfrmOutput& output) {
        std::vector<int> images;
        for (int i = 0; i < output.lvItems->Items().Count(); ++i)
            images.push_back(output.lvItems->Items()[i]->ImageIndex());
        return images;
    }

    // Gives five messages: the start, one for each statement, and the end. The SELECT stands on
    // the third line of the source and covers a NULL, a text of 80 characters and a short one; the
    // tests rely on these positions and lengths.
    void RunThreeStatements() {
        CompileMain("BEGIN\n"
                    "  CREATE TEMPORARY TABLE output_t (a INT, t TEXT);\n"
                    "  SELECT 1 AS a, NULL AS n, REPEAT('x', 80) AS t UNION SELECT 2, 'y', 'short';\n"
                    "  DROP TEMPORARY TABLE output_t;\n"
                    "END");
        // Callers read the list as soon as this returns, so events still queued by the run are
        // handled first.
        veltrane->Start(false);
        uitest::ProcessEvents();
    }

    // One request to jump to code, as the frame's callback received it; the routine kind is not
    // kept.
    struct TWhere {
        std::string routine;
        int line = 0;
    };
};

// A message of any kind with text and no statement, of another class than the debugger's own.
class TTextMessage : public engine::IDebuggMessageEvent {
public:
    // The kind is taken as an int so that a test can also pass a value that is none of the
    // enumerators.
    explicit TTextMessage(int kind, std::u16string text = u"strange") : kind_(kind), text_(std::move(text)) {}
    void* GetSender() const override { return nullptr; }
    // Returns a reference into the message, so the text is valid only as long as the message
    // lives.
    const std::u16string& GetText() const override { return text_; }
    std::string GetRoutineName() const override { return ""; }
    std::uint8_t GetRoutineKind() const override { return 0; }
    int GetLine() const override { return 0; }
    // Without a result there are no rows to show, so the image of a line can depend only on the
    // kind.
    std::shared_ptr<core::IQueryResult> GetQueryResult() const override { return nullptr; }
    engine::TDebugMessageKind GetKind() const override {
        return static_cast<engine::TDebugMessageKind>(kind_);
    }

private:
    int kind_;
    std::u16string text_;
};

// A note (a DROP TABLE IF EXISTS of no table) or a warning must not look like a failure.
TEST(OutputLineTest, ErrorsWarningsNotesAndInformationEachHaveTheirOwnImage) {
    // Image is the index in the frame's image list. The remaining indexes seen in these tests, 3
    // and 4, belong to statements with and without rows and are checked with a real run below.
    const struct {
        engine::TDebugMessageKind kind;
        int image;
    } cases[] = {
        {engine::mkError, 1}, {engine::mkInformation, 2}, {engine::mkWarning, 5}, {engine::mkNote, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(OutputLine(TTextMessage(c.kind, u"Note code: 1051")),
                  (TOutputLine{"Note code: 1051", c.image}))
            << int(c.kind);
}

TEST_F(OutputFrameTest, ARunListsEveryMessageWithItsImageAndTheActionsFollowTheSelection) {
    // Declared before the frame, whose callback holds a reference to it, so that it outlives the
    // frame.
    std::vector<TWhere> jumps;
    TfrmOutput output(nullptr, veltrane.get(), [&](const std::string& routine, std::uint8_t, int line) {
        jumps.push_back({routine, line});
    });
    // The enabled states are read right after an explicit update, here and after each change
    // below, rather than waiting for the application to become idle.
    output.alFrame->UpdateActions();
    EXPECT_FALSE(output.aClear->Enabled());
    EXPECT_FALSE(output.aGoToCode->Enabled());

    RunThreeStatements();
    const auto captions = Captions(output);
    // Has to be an ASSERT, since the lines below index into the vector.
    ASSERT_EQ(captions.size(), 5u);
    EXPECT_EQ(captions[0], "Debugging started");
    // rfind with position 0 tests for a prefix. What follows the bracket is the elapsed time,
    // which differs from run to run, so it is left out of the comparison.
    EXPECT_EQ(captions[1].rfind("0 row(s) affected (", 0), 0u) << captions[1];
    EXPECT_EQ(captions[2].rfind("2 row(s) returned (", 0), 0u) << captions[2];
    EXPECT_NE(
        captions[2].find(" sec) to view the data, use the Show results command from the context menu of the "
                         "element"),
        std::string::npos);
    EXPECT_EQ(captions[4], "Debugging completed");
    // In order: information for the start, CREATE without rows, SELECT with rows, DROP without
    // rows, information for the end.
    EXPECT_EQ(ImageIndexes(output), (std::vector<int>{2, 4, 3, 4, 2}));
    EXPECT_EQ(output.lvItems->SmallImages(), output.ilMessages);
    // The highest index a line uses is 6, that of a note, so seven images cover 0 to 6.
    EXPECT_EQ(output.ilMessages->Count(), 7) << "one per image a line can show";
    EXPECT_EQ(output.lvItems->ItemIndex(), 4) << "the newest line is selected";

    output.lvItems->SetItemIndex(2);
    output.alFrame->UpdateActions();
    EXPECT_TRUE(output.aShowResults->Enabled());
    EXPECT_TRUE(output.aGoToCode->Enabled());
    output.aGoToCode->Execute();
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].line, 3);

    output.lvItems->SetItemIndex(1);
    output.alFrame->UpdateActions();
    EXPECT_FALSE(output.aShowResults->Enabled()) << "a statement without rows";

    EXPECT_EQ(output.lvItems->PopupMenu(), output.pmMessages) << "the list's context menu";
    // The separator counts as an item: it sits at index 2, between Show results and the last
    // entry.
    ASSERT_EQ(output.pmMessages->Items()->Count(), 4);
    EXPECT_TRUE(output.pmMessages->Items()->Items(0)->Default());
    EXPECT_EQ(output.pmMessages->Items()->Items(1)->Caption(), "Show results");
    EXPECT_TRUE(output.pmMessages->Items()->Items(2)->IsLine());

    output.aClear->Execute();
    output.alFrame->UpdateActions();
    EXPECT_EQ(output.lvItems->Items().Count(), 0);
    // The list's lines and the messages kept by the frame are counted separately, and clearing has
    // to empty both.
    EXPECT_EQ(output.MessageCount(), 0);
    EXPECT_FALSE(output.aClear->Enabled());
}

TEST_F(OutputFrameTest, AnUnknownKindIsRefusedAfterItsLineWasAdded) {
    TfrmOutput output(nullptr, veltrane.get(), nullptr);
    // EXPECT_THROW checks just the type, so the inner try compares the text and then throws the
    // exception on for the outer check.
    EXPECT_THROW(
        try {
            // One past mkNote, a value that matches none of the four kinds a plain text message
            // may have.
            output.DebugMessage(std::make_shared<TTextMessage>(engine::mkNote + 1));
        } catch (const rtl::Exception& e) {
            EXPECT_STREQ(e.what(), "Unknown message type");
            throw;
        },
        rtl::Exception);
    // The line and its message are both stored before the kind is refused, so the two counts still
    // agree after the exception.
    EXPECT_EQ(output.lvItems->Items().Count(), 1);
    EXPECT_EQ(output.MessageCount(), 1);
}

// Lines that come together go into the view at once: a run that notes on every pass would otherwise
// have the list laid out and painted line by line, and the window would not answer.
TEST_F(OutputFrameTest, LinesThatComeTogetherChangeTheViewOnce) {
    // The form is shown so that the list has a real, visible view that would have to lay out and
    // paint its lines.
    ui::TForm form{nullptr};
    form.SetBounds(0, 0, 300, 160);
    TfrmOutput output(&form, veltrane.get(), nullptr);
    output.SetParent(&form);
    output.SetAlign(ui::alClient);
    form.Show();
    uitest::ProcessEvents();
    // Watches the Qt model under the list, because that is where a change makes the view work; the
    // list's own Items would not tell how often this happens.
    const QAbstractItemModel* model = qobject_cast<QAbstractItemView*>(output.lvItems->Widget())->model();
    int changes = 0;
    // One counter serves all three signals, so it does not matter by which of them the new lines
    // reach the view.
    const auto count = [&] { ++changes; };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(model, &QAbstractItemModel::dataChanged, count);
    QObject::connect(model, &QAbstractItemModel::modelReset, count);
    constexpr int kLines = 1000;
    // No events are processed inside the loop, so the 1000 lines arrive as one burst.
    for (int i = 0; i < kLines; ++i)
        output.DebugMessage(
            std::make_shared<TTextMessage>(engine::mkNote, u"note " + rtl::Utf8ToUtf16(std::to_string(i))));
    // Checked before any events run: code that reads the list must see the new lines even while
    // the view has not caught up.
    EXPECT_EQ(output.lvItems->Items().Count(), kLines) << "each line is there at once";
    uitest::ProcessEvents();
    // A small bound instead of exactly one, since a single update may raise more than one of the
    // signals. An update per line would count at least 1000.
    EXPECT_LE(changes, 3);
    EXPECT_EQ(model->rowCount(), kLines);
    EXPECT_EQ(output.lvItems->Items()[kLines - 1]->Caption(), "note 999");
    EXPECT_EQ(output.lvItems->ItemIndex(), kLines - 1) << "the newest line is selected";
}

TEST_F(OutputFrameTest, EachShowResultsOpensItsOwnDataWindowThatFreesItselfOnClose) {
    const ui::TApplication application;
    TfrmOutput output(nullptr, veltrane.get(), nullptr);
    RunThreeStatements();
    output.lvItems->SetItemIndex(2);
    // The count is taken first because other forms may exist. New forms go to the end of the
    // screen's list, so the two Data windows are at before and before + 1.
    const int before = ui::Screen->FormCount();
    output.aShowResults->Execute();
    output.aShowResults->Execute();
    ASSERT_EQ(ui::Screen->FormCount(), before + 2);
    auto* first = dynamic_cast<TfmToolForm*>(ui::Screen->Forms(before));
    auto* second = dynamic_cast<TfmToolForm*>(ui::Screen->Forms(before + 1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Caption(), "Data");
    // Two windows for one message must not share a frame, or closing one would take the contents
    // of the other.
    EXPECT_NE(first->Frame(), second->Frame());

    auto* view = dynamic_cast<TfrmDataView*>(first->Frame());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->sbResult->Panels()[0]->Text().rfind("2 row(s) returned (", 0), 0u);
    EXPECT_TRUE(view->dbgResult->ReadOnly());
    EXPECT_EQ(view->dbgResult->DataSource(), view->dsResult);
    // The title row is included in RowCount: 1 + 2 = 3.
    EXPECT_EQ(view->dbgResult->RowCount(), 3) << "titles and two rows";
    EXPECT_EQ(GridTitles(*view->dbgResult), "a | n | t");
    // The longer value has 80 characters, so its own length would give 80; the width stops at 50.
    EXPECT_EQ(view->dsResult->DataSet()->FieldByName("t")->DisplayWidth(), 50) << "cut to 50 characters";
    // The others as wide as what they show, not as their types allow.
    EXPECT_LE(view->dsResult->DataSet()->FieldByName("a")->DisplayWidth(), 3);
    // The column holds NULL and 'y'. The word NULL needs four characters, so the width has to lie
    // between 4 and 7 although the longest real value has one.
    EXPECT_LE(view->dsResult->DataSet()->FieldByName("n")->DisplayWidth(), 7) << "room for NULL";
    EXPECT_GE(view->dsResult->DataSet()->FieldByName("n")->DisplayWidth(), 4);

    // The NULL cell shows a small "NULL" in the NULL colour; the focused first cell keeps its own.
    first->Widget()->grab().save(testsupport::ScreenshotPath("frames-dataview.png"));
    // CellRect takes column, then row, with row 0 the titles. So (1, 1) is n in the first record,
    // (2, 1) its long t, and (1, 2) the 'y' of the second record.
    const QImage grid = view->dbgResult->Handle()->grab().toImage();
    EXPECT_TRUE(HasColour(grid, view->dbgResult->CellRect(1, 1), kNullTextColor));
    EXPECT_FALSE(HasColour(grid, view->dbgResult->CellRect(2, 1), kNullTextColor));
    EXPECT_FALSE(HasColour(grid, view->dbgResult->CellRect(1, 2), kNullTextColor)) << "'y' is no NULL";

    // The form is released by the time the events have been processed, so first and view must not
    // be used after this.
    first->Close();
    uitest::ProcessEvents();
    EXPECT_EQ(ui::Screen->FormCount(), before + 1) << "a Data window frees itself";
    // Esc in its grid closes it too.
    dynamic_cast<TfrmDataView*>(second->Frame())->dbgResult->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
    uitest::ProcessEvents();
    EXPECT_EQ(ui::Screen->FormCount(), before);
}

// The program's connection keeps a statement's rows apart from any data set until a view asks.
TEST_F(OutputFrameTest, AViewOfTheProgramsOwnResultShowsItsRows) {
    const ui::TApplication application;
    // A separate connection made the way the program makes it, instead of the fixture's own
    // connection.
    const auto own = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                         static_cast<int>(settings.port));
    own->Connect();
    const auto result = own->Execute("SELECT 1 AS a, NULL AS n, 'привет' AS t UNION SELECT 2, 'y', NULL");
    // Another statement on the same connection before the view is opened: the rows of the first
    // result must survive it.
    own->ExecSQL("DO 1");
    TfrmDataView view(nullptr, result);
    EXPECT_EQ(view.sbResult->Panels()[0]->Text().rfind("2 row(s) returned (", 0), 0u);
    EXPECT_EQ(view.dbgResult->RowCount(), 3) << "titles and two rows";
    EXPECT_EQ(GridTitles(*view.dbgResult), "a | n | t");
    data::TDataSet& rows = *view.dsResult->DataSet();
    // Text outside ASCII shows that the character set is kept all the way from the server to the
    // field.
    EXPECT_EQ(rows.FieldByName("t")->Value().AsWideString(), u"привет");
    view.Handle()->grab().save(testsupport::ScreenshotPath("frames-dataview-own.png"));
    const QImage grid = view.dbgResult->Handle()->grab().toImage();
    // The NULLs are in n of the first record and in t of the second, cells (1, 1) and (2, 2). The
    // Cyrillic text at (2, 1) must not have their colour.
    EXPECT_TRUE(HasColour(grid, view.dbgResult->CellRect(1, 1), kNullTextColor));
    EXPECT_TRUE(HasColour(grid, view.dbgResult->CellRect(2, 2), kNullTextColor));
    EXPECT_FALSE(HasColour(grid, view.dbgResult->CellRect(2, 1), kNullTextColor));
}

// The rows of a statement as the command-line client prints them (batch, raw): one line per row, the
// columns separated by tabs.
std::vector<std::string> ClientTexts(const testsupport::ServerSettings& server, const std::string& sql) {
    // The option is left out for an empty password, because a bare -p makes the client ask for one
    // and wait.
    const std::string password = server.password.empty() ? "" : " -p'" + server.password + "'";
    // The SQL stands in double quotes for the shell, so the single quotes of its literals pass
    // through unchanged. It must not contain double quotes, backticks or dollar signs itself.
    const std::string command = "mariadb --no-defaults -B -N -r -h '" + server.host + "' -P " +
                                std::to_string(server.port) + " -u '" + server.user + "'" + password + " '" +
                                server.database + "' -e \"" + sql + "\"";
    // Closes the pipe on every way out. If popen fails the pointer is null, pclose is not called
    // and the result is an empty list.
    std::unique_ptr<FILE, int (*)(FILE*)> client(popen(command.c_str(), "r"), pclose);
    std::string output;
    char chunk[4096];
    // A line longer than the buffer simply comes in several pieces, which are joined here.
    while (client && std::fgets(chunk, sizeof chunk, client.get()))
        output += chunk;
    std::vector<std::string> texts;
    std::string::size_type start = 0;
    // Cuts at each tab or newline: "1\tab\n" gives "1" and "ab". Text after the last separator is
    // dropped, and a value that contains a tab or newline would be split, so callers use values
    // without them.
    for (std::string::size_type tab; (tab = output.find_first_of("\t\n", start)) != std::string::npos;
         start = tab + 1)
        texts.push_back(output.substr(start, tab - start));
    return texts;
}

// A grid shows each value as the server sends it, which is what the command-line client prints:
// a DECIMAL with its scale, and the other types the same.
TEST_F(OutputFrameTest, AGridShowsEachValueAsTheClientPrintsIt) {
    // Each case has the column type, the value as an SQL literal with its own quotes, and the text
    // expected from both the client and the grid.
    const struct {
        const char* type;
        const char* value;
        const char* shown;
    } cases[] = {
        {"DECIMAL(10,2)", "120.50", "120.50"},
        {"DECIMAL(10,2)", "75", "75.00"},
        {"DECIMAL(5,0)", "-42", "-42"},
        {"DECIMAL(20,6) UNSIGNED", "0.5", "0.500000"},
        {"DECIMAL(12,4)", "-0.0001", "-0.0001"},
        {"DECIMAL(30,10)", "12345678901234567890.0123456789", "12345678901234567890.0123456789"},
        {"DECIMAL(30,10)", "-12345678901234567890.0123456789", "-12345678901234567890.0123456789"},
        {"DECIMAL(64,30)", "9999999999999999999999999999999999.999999999999999999999999999999",
         "9999999999999999999999999999999999.999999999999999999999999999999"},
        {"DECIMAL(64,30)", "-0.000000000000000000000000000001", "-0.000000000000000000000000000001"},
        {"DECIMAL(64,0) UNSIGNED", "9999999999999999999999999999999999999999999999999999999999999999",
         "9999999999999999999999999999999999999999999999999999999999999999"},
        {"DECIMAL(64,0)", "-9999999999999999999999999999999999999999999999999999999999999999",
         "-9999999999999999999999999999999999999999999999999999999999999999"},
        {"FLOAT(7,3)", "1.5", "1.500"},
        {"DOUBLE(8,2)", "3.1", "3.10"},
        {"FLOAT", "3.14", "3.14"},
        {"DOUBLE", "0.1", "0.1"},
        {"INT", "-7", "-7"},
        {"BIGINT UNSIGNED", "18446744073709551615", "18446744073709551615"},
        {"TINYINT(1)", "1", "1"},
        {"DATE", "'2024-02-29'", "2024-02-29"},
        {"DATETIME", "'2024-02-29 13:45:07'", "2024-02-29 13:45:07"},
        {"DATETIME(3)", "'2024-02-29 13:45:07.120'", "2024-02-29 13:45:07.120"},
        {"DATETIME(6)", "'2024-02-29 13:45:07.123456'", "2024-02-29 13:45:07.123456"},
        {"DATETIME(6)", "'9999-12-31 23:59:59.999999'", "9999-12-31 23:59:59.999999"},
        {"DATETIME(6)", "'1000-01-01 00:00:00.000001'", "1000-01-01 00:00:00.000001"},
        {"TIMESTAMP(3)", "'2024-02-29 13:45:07.001'", "2024-02-29 13:45:07.001"},
        {"TIMESTAMP(6)", "'2024-02-29 13:45:07.999999'", "2024-02-29 13:45:07.999999"},
        {"TIME", "'-12:30:00'", "-12:30:00"},
        {"TIME(6)", "'-838:59:58.999999'", "-838:59:58.999999"},
        {"YEAR", "2024", "2024"},
        {"CHAR(3)", "'ab'", "ab"},
        {"VARCHAR(10)", "'привет'", "привет"},
        {"TEXT", "'long текст'", "long текст"},
        {"ENUM('x','y')", "'y'", "y"},
        {"SET('a','b')", "'a,b'", "a,b"},
        {"INT", "NULL", "NULL"},
    };
    // Every case becomes one column of a single row: "c0 DECIMAL(10,2), c1 DECIMAL(10,2)" with the
    // values "120.50, 75" and so on. Index i therefore means the same case in the table, the
    // client's texts and the fields.
    std::string columns, values;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        columns += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
        values += (i ? ", " : "") + std::string(cases[i].value);
    }
    // The client and the program's connection can both use this name, since a temporary table is
    // visible only in the session that created it.
    const std::string table = Unique("shown");
    const std::string sql = "CREATE TEMPORARY TABLE " + table + " (" + columns + "); INSERT INTO " + table +
                            " VALUES (" + values + "); SELECT * FROM " + table;
    const std::vector<std::string> printed = ClientTexts(settings, sql);
    // A failed statement or an extra row would change the count and shift the indexes, so the test
    // stops here in that case.
    ASSERT_EQ(printed.size(), std::size(cases)) << "the client printed one row";

    const ui::TApplication application;
    const auto own = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                         static_cast<int>(settings.port));
    own->Connect();
    // Creating, filling and reading must go through this one connection, because the temporary
    // table ends with its session.
    own->Execute("CREATE TEMPORARY TABLE " + table + " (" + columns + ")");
    own->Execute("INSERT INTO " + table + " VALUES (" + values + ")");
    TfrmDataView view(nullptr, own->Execute("SELECT * FROM " + table));
    // Wide enough to bring many of the columns into the screenshot; the checks below read the
    // fields and do not depend on it.
    view.SetBounds(0, 0, 2400, 80);
    view.Handle()->grab().save(testsupport::ScreenshotPath("frames-dataview-types.png"));
    data::TDataSet& row = *view.dsResult->DataSet();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const data::TField* field = row.Fields()[static_cast<int>(i)];
        // The client prints a NULL as the word, so a null field is given the same word before the
        // comparison.
        const std::string shown = field->IsNull() ? "NULL" : field->DisplayText();
        // Two comparisons tell failures apart: the first is about what the server and client
        // print, the second about what the field makes of it.
        EXPECT_EQ(printed[i], cases[i].shown) << cases[i].type << " " << cases[i].value;
        EXPECT_EQ(shown, printed[i]) << cases[i].type << " " << cases[i].value;
    }
}

// A decimal of 65 digits, one more than an exact field holds, shows the server's text, every digit
// of it, rather than failing the whole result or showing its nearest double.
TEST_F(OutputFrameTest, ADecimalBeyondSixtyFourDigitsShowsEveryDigit) {
    const ui::TApplication application;
    const auto own = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                         static_cast<int>(settings.port));
    own->Connect();
    // 35 digits before the point and 30 after it make the 65 digits of DECIMAL(65,30).
    const std::string wide = "-99999999999999987654321098765432109.987654321099999999999999999999";
    TfrmDataView view(nullptr, own->Execute("SELECT CAST(" + wide +
                                            " AS DECIMAL(65,30)) AS wide, "
                                            "CAST(12.5 AS DECIMAL(64,2)) AS exact"));
    data::TDataSet& row = *view.dsResult->DataSet();
    EXPECT_EQ(row.FieldByName("wide")->DisplayText(), wide);
    // 64 digits is the last precision that still gets an exact field, so the wide column must not
    // change the field type of its neighbour. The scale of 2 turns 12.5 into 12.50.
    EXPECT_NE(dynamic_cast<data::TFMTBCDField*>(row.FieldByName("exact")), nullptr);
    EXPECT_EQ(row.FieldByName("exact")->DisplayText(), "12.50");
}

TEST_F(OutputFrameTest, AViewOfAStatementWithoutRowsIsRefused) {
    // DO runs without producing a result set, which the ASSERT confirms before the view is tried.
    auto result = connection->Execute("DO 1");
    ASSERT_FALSE(result->HasResultSet());
    // The constructor itself has to throw; reaching FAIL means that a view without rows was built.
    try {
        TfrmDataView view(nullptr, result);
        FAIL() << "no rows to show";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Result contains no data");
    }
}

// A tool window stays above the window that owns it, not above every window, so that another window
// of the program asked for comes in front of it.
TEST_F(OutputFrameTest, AToolFormThatKeepsItsFrameOnlyHidesOnClose) {
    // Has no owner, so this test deletes it itself at the end.
    auto* frame = new ui::TFrame(nullptr);
    frame->SetBounds(0, 0, 200, 120);
    ui::TForm owner(nullptr);
    owner.Show();
    TfmToolForm* form = CreateToolForm(&owner, "Evaluate", frame, false, false);
    // The form takes its client size from the frame, 200 by 120, and then aligns the frame to fill
    // it.
    EXPECT_EQ(form->ClientWidth(), 200);
    EXPECT_EQ(form->ClientHeight(), 120);
    EXPECT_EQ(form->FormBorderStyle(), ui::bsSizeToolWin);
    EXPECT_EQ(form->FormStyle(), ui::fsNormal);
    EXPECT_EQ(form->OwnerForm(), &owner);
    EXPECT_EQ(frame->Align(), ui::alClient);
    form->Show();
    EXPECT_TRUE(form->Showing());
    form->Close();
    // Processing events gives a form that frees itself the chance to do so; this one must still
    // exist, as it is read on the next line and deleted by hand.
    uitest::ProcessEvents();
    EXPECT_FALSE(form->Visible());
    // The form goes first: deleting it has to detach the frame, which is then without a parent and
    // still valid.
    delete form;
    EXPECT_EQ(frame->Parent(), nullptr) << "the frame outlives a form that does not own it";
    delete frame;
}

// The help and evaluate windows: Escape hides them from any of their controls, not only their edits.
TEST_F(OutputFrameTest, EscapeHidesAToolFormWhereverTheKeyboardIsInIt) {
    auto* frame = new ui::TFrame(nullptr);
    frame->SetBounds(0, 0, 200, 120);
    // Owned by the frame and placed on it, so it is a control nested below the form, not the form
    // itself.
    auto* button = new ui::TButton(frame);
    button->SetParent(frame);
    const std::unique_ptr<TfmToolForm> form(CreateToolForm(nullptr, "Help", frame, true, false));
    // Hiding on Escape has to be asked for on each form, and comes before the form is shown here.
    form->HideOnEscape();
    form->Show();
    button->SetFocus();
    uitest::ProcessEvents();
    // Both keys are sent to the button's widget, so the form has to notice Escape although the key
    // is aimed at a child.
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    EXPECT_TRUE(form->Visible()) << "other keys go to the control";
    QTest::keyClick(button->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Visible());
}

// The mouse moving onto a line of the list and resting there, as the window system delivers it: to
// the list's viewport, in one move or more.
void RestOn(ui::TListView& list, int row, int moves = 2) {
    // A failing ASSERT in this helper leaves just the helper, not the test that called it.
    auto* view = qobject_cast<QAbstractItemView*>(list.Widget());
    ASSERT_NE(view, nullptr);
    const QRect line = view->visualRect(view->model()->index(row, 0));
    for (int i = 0; i < moves; ++i) {
        // Each further move is 3 pixels right and 1 down from the last, so it is a real change of
        // position: a centre of (150, 8) is followed by (153, 9).
        const QPoint at = line.center() + i * QPoint(3, 1);
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Delivered at once and without moving the real pointer. No time passes here; the caller
        // advances the clock to make it a rest.
        QApplication::sendEvent(view->viewport(), &move);
    }
}

// An Output frame filling a small shown form, and the hint the application shows, on a manual clock.
struct THintedOutput {
    // Members are built in this order and destroyed in reverse. The clock comes first so that the
    // application's hint timing runs on it, and the frame comes after the form that owns it and
    // goes before it.
    ui::TManualClockScope clock;
    ui::TApplication application;
    ui::TForm form{nullptr};
    TfrmOutput output;

    explicit THintedOutput(engine::TVeltrane* veltrane) : output(&form, veltrane, nullptr) {
        form.SetBounds(0, 0, 300, 160);
        output.SetParent(&form);
        output.SetAlign(ui::alClient);
        form.Show();
    }
    // The hint shown once the mouse came onto the line and rested there for the hint pause.
    std::string HintAt(int row, int moves = 2) {
        RestOn(*output.lvItems, row, moves);
        // Moves the manual clock by exactly the hint pause, so the test neither sleeps nor depends
        // on the speed of the machine.
        clock->Advance(application.HintPause());
        return Shown();
    }
    std::string Shown() {
        // The placeholder keeps "no hint window" apart from a window with an empty text.
        return application.HintWindow() ? application.HintWindow()->Text() : std::string("(none)");
    }
};

TEST_F(OutputFrameTest, TheHintOfALineIsTheWholeLine) {
    THintedOutput hinted(veltrane.get());
    TfrmOutput& output = hinted.output;
    // Far wider than the 300 pixel form, so the list cannot show the whole text and the hint has
    // to supply the rest.
    const std::u16string longLine = u"Error code: 1146, SQLState: 42S02, Message: Table '" +
                                    std::u16string(120, u'x') + u"' doesn't exist";
    output.DebugMessage(std::make_shared<TTextMessage>(engine::mkError, longLine));
    output.DebugMessage(std::make_shared<TTextMessage>(engine::mkInformation, u"Debugging completed"));
    uitest::ProcessEvents();

    EXPECT_EQ(hinted.HintAt(0), rtl::Utf16ToUtf8(longLine));
    EXPECT_EQ(hinted.HintAt(1), "Debugging completed") << "the hint follows the line under the mouse";
}

// A single move onto another line and a rest bring that line's hint, whatever showed before; the
// hint is the line where the mouse rests when the pause ends, not where it came in.
TEST_F(OutputFrameTest, OneMoveOntoALineAndARestBringItsHint) {
    THintedOutput hinted(veltrane.get());
    TfrmOutput& output = hinted.output;
    for (const char16_t* line : {u"Debugging started", u"1 row(s) affected", u"Debugging completed"})
        output.DebugMessage(std::make_shared<TTextMessage>(engine::mkInformation, line));
    uitest::ProcessEvents();
    ASSERT_EQ(hinted.HintAt(0), "Debugging started");

    // One move only: the hint must not need a second move on the new line to start.
    EXPECT_EQ(hinted.HintAt(1, 1), "1 row(s) affected") << "from a line whose hint shows";
    // Lets the hint run out by itself, and the ASSERT makes sure that the next step really starts
    // with none showing.
    hinted.clock->Advance(hinted.application.HintHidePause());
    ASSERT_EQ(hinted.Shown(), "(none)");
    EXPECT_EQ(hinted.HintAt(2, 1), "Debugging completed") << "from a line whose hint went";
    hinted.application.CancelHint();
    RestOn(*output.lvItems, 0, 1);
    EXPECT_EQ(hinted.HintAt(1, 1), "1 row(s) affected") << "over another line on the way";
}

// The mouse moving along the line whose hint shows, across it and past the end of its text, keeps that
// very hint up: it neither goes nor waits for a new pause; off the line the next line's hint comes.
TEST_F(OutputFrameTest, TheHintOfALineHoldsWhileTheMouseStaysOnTheLine) {
    THintedOutput hinted(veltrane.get());
    TfrmOutput& output = hinted.output;
    const std::u16string longLine = u"Error code: 1146, Message: Table '" + std::u16string(90, u'x') + u"'";
    output.DebugMessage(std::make_shared<TTextMessage>(engine::mkError, longLine));
    output.DebugMessage(std::make_shared<TTextMessage>(engine::mkInformation, u"Debugging completed"));
    uitest::ProcessEvents();
    ASSERT_EQ(hinted.HintAt(0), rtl::Utf16ToUtf8(longLine));
    // The window itself is remembered, not its text, so that closing it and opening an equal one
    // would be noticed.
    const ui::THintWindow* shown = hinted.application.HintWindow();

    auto* view = qobject_cast<QAbstractItemView*>(output.lvItems->Widget());
    ASSERT_NE(view, nullptr);
    const QRect line = view->visualRect(view->model()->index(0, 0));
    for (const QPoint at : {line.topLeft() + QPoint(2, 1), line.center(), line.bottomLeft() + QPoint(40, -1),
                            QPoint(view->viewport()->width() - 3, line.center().y())}) {
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        // Time passes after each move so that a pending hide or a new hint would take effect
        // before the check.
        hinted.clock->Advance(hinted.application.HintShortPause());
        // Fetched again each time, since the application may have dropped its window; the null
        // test below guards the calls on it.
        const ui::THintWindow* now = hinted.application.HintWindow();
        EXPECT_EQ(now, shown) << "at " << at.x() << "," << at.y();
        EXPECT_TRUE(now && now->Widget() && now->Widget()->isVisible());
    }
    EXPECT_EQ(hinted.HintAt(1, 1), "Debugging completed");
}

// The hint would open over the list's own context menu and hide its items.
TEST_F(OutputFrameTest, NoHintShowsWhileTheContextMenuIsOpen) {
    THintedOutput hinted(veltrane.get());
    TfrmOutput& output = hinted.output;
    output.DebugMessage(std::make_shared<TTextMessage>(engine::mkInformation, u"Debugging started"));
    output.DebugMessage(std::make_shared<TTextMessage>(engine::mkInformation, u"Debugging completed"));
    uitest::ProcessEvents();

    // Popup expects screen coordinates, so a point just inside the list is converted first.
    const ui::TPoint corner = output.lvItems->ClientToScreen({10, 10});
    output.pmMessages->Popup(corner.X, corner.Y);
    uitest::ProcessEvents();
    // Without an open menu the next check would prove nothing, and the close further down would be
    // called on a null pointer.
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // The moves go directly to the list's viewport, so they reach it even with the menu open; it
    // is the hint that has to hold back.
    EXPECT_EQ(hinted.HintAt(0), "(none)");

    QApplication::activePopupWidget()->close();
    uitest::ProcessEvents();
    // Uses the other line, so the mouse arrives on a new line after the menu has closed.
    EXPECT_EQ(hinted.HintAt(1), "Debugging completed") << "with the menu gone the hint comes again";
}

} // namespace
} // namespace app
