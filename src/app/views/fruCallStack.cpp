/*
 * Builds the text lines of a paused session's call stack and shows them in a list box. Refresh
 * reads the stack anew through CallStackLines and fills the list in the order of lines_, so a list
 * index is also an index into lines_. A double click or Enter looks the line up there and passes
 * its routine and line number to OnEntry. The constructor fills the list once; later stops show
 * after another Refresh.
 */
#include "app/views/fruCallStack.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/messages/Messages.h"

#include "engine/debugger/uVeltrane.h"

namespace app {
namespace {

TCallStackLine EntryLine(engine::TVeltrane& veltrane, engine::TRoutine& routine, int line,
                         const std::string& arguments) {
    std::string text = veltrane.Program().RoutineDisplayName(routine);
    if (!arguments.empty()) text += "(" + arguments + ")";
    return {std::move(text), &routine, line};
}

} // namespace

std::vector<TCallStackLine> CallStackLines(engine::TVeltrane& veltrane) {
    engine::TRoutine* current = veltrane.CurrentRoutine();
    // The placeholder has no routine, so OpenSelected ignores it.
    if (!veltrane.IsRunning() || veltrane.Busy() || !current) return {{"<Process is not accessible>"}};

    const engine::TCallStack& stack = veltrane.Program().CallStack();
    const int count = stack.Count();
    if (count == 0) return {EntryLine(veltrane, *current, veltrane.CurrentLine(), {})};

    std::vector<TCallStackLine> lines;
    lines.push_back(EntryLine(veltrane, *current, veltrane.CurrentLine(), stack.GetEntry(0).Arguments));
    // An entry's arguments belong to the routine it entered, its Line to the caller, so each
    // caller takes its arguments from the next entry. If main calls A(1) and A calls B(2), entry 0
    // holds "2" and caller A, entry 1 holds "1": the lines are B(2), A(1), main.
    for (int i = 0; i + 1 < count; ++i) {
        const engine::TStackEntry& entry = stack.GetEntry(i);
        lines.push_back(EntryLine(veltrane, *entry.Caller, entry.Line, stack.GetEntry(i + 1).Arguments));
    }
    lines.push_back(EntryLine(veltrane, veltrane.MainRoutine(), stack.GetEntry(count - 1).Line, {}));
    return lines;
}

TfrmCallStack::TfrmCallStack(ui::TComponent* owner, engine::TVeltrane* veltrane)
    : ui::TFrame(owner), lbEntries(new ui::TListBox(this)), veltrane_(veltrane) {
    RTL_ASSERT(veltrane_);
    SetName("frmCallStack");
    SetBounds(0, 0, 240, 160);
    lbEntries->SetName("lbEntries");
    lbEntries->SetParent(this);
    lbEntries->SetAlign(ui::alClient);
    lbEntries->OnDblClick = [this](ui::TObject*) { OpenSelected(); };
    lbEntries->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) {
        if (key == ui::VK_RETURN) OpenSelected();
    };
    Refresh();
}

void TfrmCallStack::Refresh() {
    lines_ = CallStackLines(*veltrane_);
    auto& items = lbEntries->Items();
    items.Clear();
    for (const auto& line : lines_)
        items.Add(line.text);
}

void TfrmCallStack::OpenSelected() {
    const int index = lbEntries->ItemIndex();
    if (index < 0 || !OnEntry) return;
    const TCallStackLine& line = lines_[static_cast<std::size_t>(index)];
    if (line.routine) OnEntry(line.routine, line.line);
}

} // namespace app
