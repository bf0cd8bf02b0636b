/*
 * Builds a script that calls a stored routine, reads the name, type and parameters out of a
 * routine's header text, and sets up a dialog with OK and Cancel. The two functions are
 * independent of the dialog and keep no state between calls. In the dialog, both buttons work
 * through actions: CanGenerate decides whether OK is enabled, and Apply does the work when it is
 * executed. The dialog closes with mrOk only after Apply returns without an exception.
 */
#include "app/editors/fuCodeGenerator.h"

#include <memory>

#include "core/uStringUtils.h"
#include "engine/local/uProgram.h"
#include "engine/model/uStatements.h"
#include "engine/server/uDBAExpressions.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "parser/uSQLRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"

namespace app {

// Requires a compiled routine, since the parameters are picked from the symbols of its block. Each
// becomes a session variable, which MySQL lets a script use without declaring it. A procedure p
// with IN a and OUT b gives BEGIN, SET @a = NULL, CALL p(@a, @b), SELECT @b, END, each on its own
// line.
std::u16string GenerateDebugScript(const engine::TRoutine& routine) {
    RTL_ASSERT(routine.Compiled());
    std::string text = "BEGIN";
    std::string arguments;
    std::string outputs;
    const engine::IBlock& block = *routine.Block();
    for (int i = 0; i < block.SymbolCount(); ++i) {
        const auto parameter = std::dynamic_pointer_cast<engine::IDBAParameter>(block.GetSymbol(i));
        // The block's symbols need not all be parameters; the others take no place in the argument
        // list.
        if (!parameter) continue;
        const std::string variable = "@" + parameter->GetName();
        const engine::TParameterScope scope = parameter->GetScope();
        // An OUT parameter needs no starting value, because the procedure does not see what the
        // caller's variable held. IN and INOUT get a NULL line to be edited.
        if (scope != engine::psOut) text += "\r\n  SET " + variable + " = NULL;";
        core::AppendWithDelimiter(arguments, variable, ", ");
        if (scope != engine::psIn) core::AppendWithDelimiter(outputs, variable, ", ");
    }
    if (routine.Kind() == engine::rkFunction) {
        text += "\r\n  SET @result = " + routine.Name() + "(" + arguments + ");";
        // Replaces whatever the loop gathered, so a function's script selects its return value
        // alone.
        outputs = "@result";
    } else {
        text += "\r\n  CALL " + routine.Name() + "(" + arguments + ");";
    }
    // A procedure with only IN parameters has nothing to show and gets no SELECT.
    if (!outputs.empty()) text += "\r\n  SELECT " + outputs + ";";
    return rtl::Utf8ToUtf16(text + "\r\nEND");
}

// Name and type are emptied first, so both stay empty when the text holds no header. The
// parameters are appended without clearing the vector, and null skips them. Parse errors derived
// from std::exception do not reach the caller.
void ParseRoutineHeader(std::u16string_view text, std::string& name, std::string& type,
                        std::vector<std::string>* parameters) {
    name.clear();
    type.clear();
    try {
        parser::TMySqlGrammar grammar;
        grammar.SetParseMode(parser::pmRoutineHeader);
        parser::GrammarParserCache().GetParser<parser::TMySqlGrammar>().Parse(grammar, text);
        for (parser::TSymbol* symbol : grammar.Children()) {
            auto* header = dynamic_cast<parser::TgrmRoutineHeader*>(symbol);
            if (!header) continue;
            name = header->GetRoutineName();
            type = header->GetRoutineType();
            if (parameters) {
                std::vector<parser::TgrmParameterDefinition*> definitions;
                header->GetParameters(&definitions);
                for (const auto* definition : definitions)
                    parameters->push_back(parser::GetSourceText(*definition, true, false));
            }
            // Only the first header among the grammar's children counts.
            return;
        }
    } catch (const std::exception&) {
        // Not a routine header: the outputs stay as far as they were read.
    }
}

TfmCodeGenerator::TfmCodeGenerator(ui::TComponent* owner, std::shared_ptr<core::IDBAConnection> connection)
    : ui::TForm(owner), connection_(std::move(connection)) {
    // Checks the member, as the constructor's argument has already been moved from.
    RTL_ASSERT(connection_);
    SetName("fmCodeGenerator");
    SetFormBorderStyle(ui::bsDialog);
    SetPosition(ui::poOwnerFormCenter);
    Font()->SetName("Tahoma");
    Font()->SetHeight(-11);
    SetClientSize(389, 204);

    alMain = new ui::TActionList(this);
    alMain->SetName("alMain");
    // Re-evaluates OK on each update of the action list, so the button follows the dialog's input
    // without change handlers.
    alMain->OnUpdate = [this](ui::TBasicAction*, bool& handled) {
        aOk->SetEnabled(CanGenerate());
        handled = true;
    };
    const auto addAction = [this](const char* name, const char* caption) {
        auto* action = new ui::TAction(this);
        action->SetName(name);
        action->SetCaption(caption);
        action->SetActionList(alMain);
        return action;
    };
    aOk = addAction("aOk", "&OK");
    aOk->OnExecute = [this](ui::TObject*) { aOkExecute(); };
    aCancel = addAction("aCancel", "&Cancel");
    aCancel->OnExecute = [this](ui::TObject*) { SetModalResult(ui::mrCancel); };

    pnlBottom = new ui::TPanel(this);
    pnlBottom->SetName("pnlBottom");
    pnlBottom->SetParent(this);
    pnlBottom->SetBevelOuter(ui::bvNone);
    pnlBottom->SetCaption("");
    pnlBottom->SetAlign(ui::alBottom);
    pnlBottom->SetHeight(41);
    // The etched line between the generator's own controls and the buttons.
    bvlBottom = new ui::TPanel(this);
    bvlBottom->SetName("bvlBottom");
    bvlBottom->SetParent(this);
    bvlBottom->SetBevelOuter(ui::bvLowered);
    bvlBottom->SetCaption("");
    bvlBottom->SetAlign(ui::alBottom);
    bvlBottom->SetHeight(2);
    // `right` is the distance from the panel's right edge to the button's left edge. With 75 pixel
    // buttons, 166 and 85 leave a gap of 6 between them and a margin of 10.
    const auto addButton = [this](const char* name, ui::TAction* action, int right) {
        auto* button = new ui::TButton(this);
        button->SetName(name);
        button->SetParent(pnlBottom);
        button->SetAction(action);
        button->SetBounds(pnlBottom->ClientWidth() - right, 8, 75, 25);
        button->SetAnchors({ui::akTop, ui::akRight});
        return button;
    };
    buOk = addButton("buOk", aOk, 166);
    buOk->SetDefault(true);
    buCancel = addButton("buCancel", aCancel, 85);
    buCancel->SetCancel(true);
}

void TfmCodeGenerator::aOkExecute() {
    try {
        Apply();
    } catch (const std::exception& error) {
        // The modal result stays unset after a failure, so the dialog remains open and the input
        // can be corrected.
        ui::Application->ShowException(error);
        return;
    }
    SetModalResult(ui::mrOk);
}

} // namespace app
