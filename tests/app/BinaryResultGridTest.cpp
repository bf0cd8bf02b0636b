// Binary values in a result grid show as the views of locals show them: 0x and every byte's digits,
// where they are no text; text columns show as they are.
#include <gtest/gtest.h>

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/VeltraneServerFixture.h"
#include "app/views/fruDataView.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/windows/Application.h"
#include "support/Screenshots.h"
#include "support/UiTest.h"
#include "widecontrols/uUcDB.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace app {
namespace {

class BinaryResultGridTest : public VeltraneServerTest {
protected:
    static void SetUpTestSuite() { uitest::EnsureApplication(); }
};

// The cells of the view's first row as its grid writes them.
std::vector<std::string> FirstRowCells(TfrmDataView& view) {
    data::TDataSet& rows = *view.dsResult->DataSet();
    rows.First();
    std::vector<std::string> cells;
    for (int i = 0; i < rows.FieldCount(); ++i)
        cells.push_back(rtl::Utf16ToUtf8(widecontrols::GetFieldWideDisplayValue(rows.Fields()[i])));
    return cells;
}

// Both roads of a result to a grid: the SQL window's statement, and a run's statement that Show
// results opens.
TEST_F(BinaryResultGridTest, BinaryValuesShowWholeInHexadecimalAndTextAsItIs) {
    const ui::TApplication application;
    const auto own = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                         static_cast<int>(settings.port));
    own->Connect();
    const std::string table = Unique("binary_grid");
    own->Execute("CREATE TEMPORARY TABLE " + table +
                 " (ip VARBINARY(16), uuid BINARY(16), bytes BLOB, word VARBINARY(8), name VARCHAR(20), "
                 "note TEXT, nothing VARBINARY(4))");
    own->Execute(
        "INSERT INTO " + table +
        " VALUES (INET6_ATON('::1'), UNHEX(REPLACE('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '-', '')), "
        "UNHEX('00FF'), 'abc', 'привет', 'a long text', NULL)");
    const std::string select = "SELECT * FROM " + table;
    const std::vector<std::string> shown = {"0x00000000000000000000000000000001",
                                            "0xA0EEBC999C0B4EF8BB6D6BB9BD380A11",
                                            "0x00FF",
                                            "abc",
                                            "привет",
                                            "a long text",
                                            ""};

    TfrmDataView window(nullptr, own->Execute(select));
    window.SetBounds(0, 0, 1600, 80);
    window.Handle()->grab().save(testsupport::ScreenshotPath("dataview-binary.png"));
    EXPECT_EQ(FirstRowCells(window), shown) << "SQL window";

    TfrmDataView run(nullptr, own->ExecuteQueries(select).front());
    EXPECT_EQ(FirstRowCells(run), shown) << "a run's statement";
}

} // namespace
} // namespace app
