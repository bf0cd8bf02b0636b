/*
 * Shows a query's result set in a read-only grid and prepares how its fields are displayed. The
 * constructor first lets ShowServerTexts install the field texts, then has FitDisplayWidths
 * measure those texts, and connects the grid to the data source after that. Both functions work on
 * the data set's own fields, so their settings hold for whatever displays it. Cells that are NULL
 * are painted over by the frame's draw handler.
 */
#include "app/views/fruDataView.h"

#include "app/common/fuToolForm.h"
#include "components/uMemDataSet.h"
#include "dataaccess/mysql/uMySQLFieldDesc.h"
#include "dataaccess/store/uFieldDesc.h"

#include "core/uDBAConnection.h"
#include "core/uStringUtils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldClasses.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Canvas.h"
#include "widecontrols/uUcDB.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace app {

namespace {

// The rows a column's width is taken from: as many as a Data window shows and some.
constexpr int kRowsMeasured = 100;
// The most decimals a column declares; the server marks a number without a fixed count above it.
constexpr int kMaxScale = 30;

} // namespace

namespace {

// Whether the field holds a binary string's bytes: no text of a character set, and no number or date
// (whose columns the server marks binary too).
bool HoldsBinaryString(const components::TMemDataSet* described, data::TField* field) {
    // A memo field can pass the blob cast too, so it is ruled out here: its content is text.
    const bool bytes = dynamic_cast<data::TBytesField*>(field) ||
                       (dynamic_cast<data::TBlobField*>(field) && !dynamic_cast<data::TMemoField*>(field));
    if (!bytes || !described) return false;
    // A field without a description, or one described by another class, gives null here and counts
    // as not binary.
    const auto* column = dynamic_cast<const dataaccess::TMySQLFieldDesc*>(described->GetFieldDesc(field));
    return column && column->IsBinary;
}

} // namespace

void ShowServerTexts(data::TDataSet& dataSet) {
    // Null for another kind of data set. Its boolean and memo fields are still set up below, but
    // binary and floating fields keep their default text, as nothing describes their columns.
    const auto* described = dynamic_cast<const components::TMemDataSet*>(&dataSet);
    for (int i = 0; i < dataSet.Fields().Count(); ++i) {
        data::TField* field = dataSet.Fields()[i];
        if (HoldsBinaryString(described, field)) {
            // As the views of locals show a binary value.
            field->OnGetText = [](data::TField* sender, std::string& text, bool) {
                text = rtl::Utf16ToUtf8(core::BinaryDisplayText(sender->AsString()));
            };
        } else if (auto* flag = dynamic_cast<data::TBooleanField*>(field)) {
            // The text for true comes first, the one for false second.
            flag->SetDisplayValues("1;0");
        } else if (dynamic_cast<data::TMemoField*>(field)) {
            field->OnGetText = [](data::TField* sender, std::string& text, bool) {
                text = rtl::Utf16ToUtf8(widecontrols::GetFieldWideValue(sender));
            };
        } else if (auto* number = dynamic_cast<data::TFloatField*>(field)) {
            const dataaccess::TFieldDesc* desc = described ? described->GetFieldDesc(number) : nullptr;
            // Without a fixed count of decimals the field keeps its default text.
            if (!desc || desc->DecimalPlaces > kMaxScale) continue;
            const int scale = desc->DecimalPlaces;
            // The scale is captured by value because the handler runs long after this loop has
            // ended.
            number->OnGetText = [number, scale](data::TField*, std::string& text, bool) {
                double value = 0;
                // A NULL has no number to format and gives an empty text.
                if (!number->GetValue(value)) return text.clear();
                // Large enough for any finite double: sign, 309 digits before the point, the point
                // and 30 decimals make 341 characters, so to_chars does not run out of room.
                char digits[400];
                const auto written =
                    std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, scale);
                // to_chars writes no terminating zero, so its end pointer sets the length. With a
                // scale of 3, 1.5 becomes "1.500".
                text.assign(digits, written.ptr);
            };
        }
    }
}

void FitDisplayWidths(data::TDataSet& dataSet, const ui::TFont& font) {
    ui::TCanvas measure;
    measure.Font()->Assign(&font);
    // The divisor of the widths below, kept at 1 or more so that a font without a measurable digit
    // cannot cause a division by zero. With a digit of 6 pixels, a text of 43 pixels needs (43 +
    // 5) / 6 = 8 digits and gets 9; one of 300 gets 51, cut to 50.
    const int digit = std::max(1, measure.TextWidth(std::string_view("0")));
    const int count = dataSet.Fields().Count();
    std::vector<int> widest(count);
    for (int i = 0; i < count; ++i)
        widest[i] = measure.TextWidth(dataSet.Fields()[i]->DisplayName());
    dataSet.First();
    // Longer texts after the measured rows do not widen a column. DisplayText goes through the
    // handlers of ShowServerTexts, so those must be in place by now.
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
    // A statement that returned no rows to show, such as an update, is refused before its data set
    // is asked for.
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
    // The order matters: the widths are measured on the texts this call installs.
    ShowServerTexts(*dataSet);
    FitDisplayWidths(*dataSet, *dbgResult->Font());
    dbgResult->OnDrawColumnCell = [this](ui::TObject*, const ui::TRect& rect, int, ui::TColumn* column,
                                         ui::TGridDrawState state) {
        dbgResultDrawColumnCell(rect, column, state);
    };
    // Connected after the measuring, so the grid does not follow the cursor through the measured
    // rows.
    dbgResult->SetDataSource(dsResult);
    // A Data window of its own is looked at and put away: Esc closes it, as it closes Evaluate. A
    // view inside another window leaves Esc to that window.
    dbgResult->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) {
        auto* window = dynamic_cast<TfmToolForm*>(ui::GetParentForm(this));
        if (key != ui::VK_ESCAPE || (!window && !OnEscape)) return;
        // Zero marks the key as handled. When neither a tool window nor OnEscape can take Esc, the
        // return above leaves the key as it was.
        key = 0;
        if (window)
            window->Close();
        else
            OnEscape();
    };
    dataSet->First();
    sbResult->Panels()[0]->SetText(std::to_string(result_->RowCount()) + " row(s) returned (" +
                                   core::FormatMilliseconds(result_->ExecutionTime()) + " sec)");
}

void TfrmDataView::dbgResultDrawColumnCell(const ui::TRect& rect, ui::TColumn* column,
                                           ui::TGridDrawState state) {
    const data::TField* field = column->Field();
    // Cells with a value are left as they are.
    if (!field || !field->IsNull()) return;
    ui::TCanvas& canvas = *dbgResult->Canvas();
    // Clears the cell before the small text goes in.
    canvas.FillRect(rect);
    canvas.Font()->SetName("Small Fonts");
    canvas.Font()->SetSize(6);
    // The focused cell keeps the colour the canvas already has, so that the text suits its
    // highlight.
    if (!state.Contains(ui::gdFocused)) canvas.Font()->SetColor(kNullTextColor);
    canvas.TextOut(rect.Left + 2, rect.Top + 2, "NULL");
}

} // namespace app
