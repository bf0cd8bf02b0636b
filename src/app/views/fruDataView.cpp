#include "app/views/fruDataView.h"

#include "app/common/fuToolForm.h"

#include "core/uDBAConnection.h"
#include "core/uStringUtils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace app {

namespace {

// The rows a column's width is taken from: as many as a Data window shows and some.
constexpr int kRowsMeasured = 100;

} // namespace

void FitDisplayWidths(data::TDataSet& dataSet, const ui::TFont& font) {
    ui::TCanvas measure;
    measure.Font()->Assign(&font);
    const int digit = std::max(1, measure.TextWidth(std::string_view("0")));
    const int count = dataSet.Fields().Count();
    std::vector<int> widest(count);
    for (int i = 0; i < count; ++i)
        widest[i] = measure.TextWidth(dataSet.Fields()[i]->DisplayName());
    dataSet.First();
    for (int row = 0; row < kRowsMeasured && !dataSet.Eof(); ++row, dataSet.Next())
        for (int i = 0; i < count; ++i) {
            const data::TField* field = dataSet.Fields()[i];
            widest[i] =
                std::max(widest[i], measure.TextWidth(field->IsNull() ? "NULL" : field->DisplayText()));
        }
    dataSet.First();
    // In the grid's unit, digits, with one to spare.
    for (int i = 0; i < count; ++i)
        dataSet.Fields()[i]->SetDisplayWidth(std::min((widest[i] + digit - 1) / digit + 1, kMaxDisplayWidth));
}

TfrmDataView::TfrmDataView(ui::TComponent* owner, std::shared_ptr<core::IQueryResult> result)
    : ui::TFrame(owner), dsResult(new data::TDataSource(this)), dbgResult(new widecontrols::TUcDBGrid(this)),
      sbResult(new ui::TStatusBar(this)), result_(std::move(result)) {
    RTL_ASSERT(result_);
    if (!result_->HasResultSet()) throw rtl::Exception("Result contains no data");
    SetName("frmDataView");
    SetBounds(0, 0, 480, 240);
    sbResult->SetName("sbResult");
    sbResult->SetParent(this);
    sbResult->SetAlign(ui::alBottom);
    sbResult->Panels().Add()->SetWidth(50);

    data::TDataSet* dataSet = result_->GetDataSet();
    dsResult->SetName("dsResult");
    dsResult->SetDataSet(dataSet);
    dbgResult->SetName("dbgResult");
    dbgResult->SetParent(this);
    dbgResult->SetAlign(ui::alClient);
    dbgResult->SetReadOnly(true);
    dbgResult->SetOptions({ui::dgTitles, ui::dgColumnResize, ui::dgColLines, ui::dgRowLines, ui::dgTabs});
    dbgResult->Font()->SetName("MS Sans Serif");
    dbgResult->Font()->SetHeight(-11);
    FitDisplayWidths(*dataSet, *dbgResult->Font());
    dbgResult->OnDrawColumnCell = [this](ui::TObject*, const ui::TRect& rect, int, ui::TColumn* column,
                                         ui::TGridDrawState state) {
        dbgResultDrawColumnCell(rect, column, state);
    };
    dbgResult->SetDataSource(dsResult);
    // A Data window of its own is looked at and put away: Esc closes it, as it closes Evaluate. A
    // view inside another window leaves Esc to that window.
    dbgResult->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) {
        auto* window = dynamic_cast<TfmToolForm*>(ui::GetParentForm(this));
        if (key != ui::VK_ESCAPE || !window) return;
        key = 0;
        window->Close();
    };
    dataSet->First();
    sbResult->Panels()[0]->SetText(std::to_string(result_->RowCount()) + " row(s) returned (" +
                                   core::FormatMilliseconds(result_->ExecutionTime()) + " sec)");
}

void TfrmDataView::dbgResultDrawColumnCell(const ui::TRect& rect, ui::TColumn* column,
                                           ui::TGridDrawState state) {
    const data::TField* field = column->Field();
    if (!field || !field->IsNull()) return;
    ui::TCanvas& canvas = *dbgResult->Canvas();
    canvas.FillRect(rect);
    canvas.Font()->SetName("Small Fonts");
    canvas.Font()->SetSize(6);
    if (!state.Contains(ui::gdFocused)) canvas.Font()->SetColor(kNullTextColor);
    canvas.TextOut(rect.Left + 2, rect.Top + 2, "NULL");
}

} // namespace app
