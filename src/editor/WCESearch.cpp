// Search and replace of the editor model.
#include "editor/WideCodeEditModel.h"

#include "core/uUnicodeSearch.h"
#include "core/uURESearch.h"

#include <algorithm>
#include <memory>

namespace editor {

namespace {

core::TSearchFlags EngineFlags(TEditSearchOptions options) {
    core::TSearchFlags flags = 0;
    if (options & esoCaseSensitive) flags |= core::sfCaseSensitive;
    if (options & esoIgnoreMarks) flags |= core::sfIgnoreNonSpacing;
    if (options & esoCompressSpaces) flags |= core::sfSpaceCompress;
    if (options & esoWholeWords) flags |= core::sfWholeWordOnly;
    return flags;
}

} // namespace

// Matches are found once per line, as character indexes of the line as it was, and shown as columns.
// Looking again after a replacement would pair the matches up differently ("aaaa" has two "aa", the
// "aaa" left after the first has one) and would meet the replacement's own text; so each later match
// is moved to where the text before it now lies instead.
int TWideCodeEditModel::SearchReplace(const std::u16string& search, const std::u16string& replace,
                                      TEditSearchOptions options) {
    if (search.empty() || content_.Count() == 0) return 0;
    const bool backward = options & esoBackward;
    bool asking = (options & esoPrompt) && OnReplaceText;
    bool replaceAll = options & esoReplaceAll;
    const bool replacing = replaceAll || (options & esoReplace);

    // The range in character indexes.
    TPoint from, to;
    if ((options & esoInSelection) && SelectionAvailable()) {
        from = selStart_;
        to = selEnd_;
    } else {
        from = {0, 0};
        to = {LineColumns(content_.Count() - 1) + 1, content_.Count() - 1};
        if (!(options & esoWholeText)) (backward ? to : from) = caret_;
    }
    from.X = Line(from.Y)->ColumnToChar(from.X);
    to.X = Line(to.Y)->ColumnToChar(to.X);

    std::unique_ptr<core::TSearchEngine> engine;
    if (options & esoPattern)
        engine = std::make_unique<core::TURESearch>(this);
    else
        engine = std::make_unique<core::TUTBMSearch>(this);
    engine->FindPrepare(search, EngineFlags(options));

    int found = 0;
    bool stopped = false;
    bool redrawOff = false;
    int y = backward ? to.Y : from.Y;
    while (!stopped && y >= from.Y && y <= to.Y) {
        engine->FindAll(Line(y)->Text());
        std::vector<core::TSearchResult> matches;
        for (std::size_t i = 0; i < engine->Count(); ++i) {
            const core::TSearchResult& m = engine->GetResult(i);
            if ((y == from.Y && int(m.start) < from.X) || (y == to.Y && int(m.stop) > to.X)) continue;
            matches.push_back(m);
        }
        if (backward) std::reverse(matches.begin(), matches.end());
        // Where the rest of the original line lies now: a forward replacement pushes it right, or down
        // when it brings line breaks. Backwards, the text before a match never moves.
        int at = y;
        int shift = 0;
        for (const core::TSearchResult& m : matches) {
            ++found;
            const TWCELine& line = *Line(at);
            const TPoint start{line.CharToColumn(int(m.start) + shift), at};
            const TPoint stop{line.CharToColumn(int(m.stop) + shift), at};
            SetBlockBegin(start);
            SetBlockEnd(stop);
            caret_ = backward ? start : stop;
            AnnounceCaret();
            if (!replacing) {
                stopped = true;
                break;
            }
            TReplaceAction action = raReplace;
            if (asking) {
                action = raCancel;
                OnReplaceText(*this, search, replace, at, start.X, stop.X, action);
            }
            if (action == raCancel) {
                stopped = true;
                break;
            }
            if (action == raSkip) continue;
            if (action == raReplaceAll) {
                // Later replacements are recorded as usual; only the painting waits.
                asking = false;
                replaceAll = true;
                view_->SetRedraw(false);
                redrawOff = true;
            }
            const int linesBefore = content_.Count();
            ReplaceSelection(replace);
            if (!replaceAll) {
                stopped = true;
                break;
            }
            if (!backward) {
                to.Y += content_.Count() - linesBefore;
                at = caret_.Y;
                shift = Line(at)->ColumnToChar(caret_.X) - int(m.stop);
            }
        }
        y = backward ? y - 1 : at + 1;
    }
    if (redrawOff) {
        view_->SetRedraw(true);
        view_->InvalidateAll();
    }
    return found;
}

} // namespace editor
