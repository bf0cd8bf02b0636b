// The data view frame: a grid over a result set, with "NULL" shown in a colour of its own.
#pragma once

#include "platform/data/DataLink.h"
#include "platform/ui/widgets/StatusBars.h"
#include "platform/ui/windows/Forms.h"
#include "widecontrols/uUcDBGrids.h"

#include <functional>
#include <memory>
#include <string>

namespace core {
class IQueryResult;
}

namespace app {

// The widest a column is shown until the user widens it.
constexpr int kMaxDisplayWidth = 50;
// The colour of "NULL" in a result cell.
constexpr ui::TColor kNullTextColor = 0xCC6600;

// Each field as wide as its title and the texts of its first rows, in digits of the font, at most
// kMaxDisplayWidth; the data set is left on its first row.
void FitDisplayWidths(data::TDataSet& dataSet, const ui::TFont& font);

// Each field shows its values as the server sends them: floating numbers of a column with a fixed
// count of decimals (FLOAT(7,3), a DECIMAL of 65 digits) with all of them (1.500, not 1.5), a
// TINYINT(1) as 1 or 0, and a TEXT column its text. Other decimals are exact fields that show so. A
// binary string that is no text shows whole in hexadecimal (0x...), as the views of locals show it.
void ShowServerTexts(data::TDataSet& dataSet);

// One statement's rows in a read-only grid, with its row count and time; the result stays open while
// the view lives.
class TfrmDataView : public ui::TFrame {
public:
    TfrmDataView(ui::TComponent* owner, std::shared_ptr<core::IQueryResult> result);

    data::TDataSource* dsResult;
    widecontrols::TUcDBGrid* dbgResult;
    ui::TStatusBar* sbResult;
    // Esc in a view inside another window: that window's to handle.
    std::function<void()> OnEscape;

private:
    // A NULL shows as a small "NULL" instead of an empty cell.
    void dbgResultDrawColumnCell(const ui::TRect& rect, ui::TColumn* column, ui::TGridDrawState state);

    std::shared_ptr<core::IQueryResult> result_;
};

} // namespace app
