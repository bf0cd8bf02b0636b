/*
 * Turns key presses into tree actions. KeyDown offers a key to the base control first and then to
 * HandleKeyDown, where OnKeyAction can stop the default action and movement keys branch off to
 * HandleNavigationKey. That method moves the focus or scrolls, and a shared tail then brings the
 * selection in line with the new focus. The space bar works in two halves, with the pending check
 * kept in tree_ between press and release. Moves between cells go through FocusableColumn, which
 * passes over columns that refuse the focus.
 */
#include "lazytree/control/BaseLazyTree.h"

#include "platform/ui/messages/Messages.h"
#include "platform/ui/windows/Application.h"

namespace lazytree {

namespace {

constexpr uint16_t kEditKey = ui::VK_F1 + 1; // F2

// The list has to match the cases of HandleNavigationKey: a key added only there would not reach
// it, and one added only here would end in its default branch and come back as unhandled.
bool IsNavigationKey(uint16_t key) {
    switch (key) {
    case ui::VK_BACK:
    case ui::VK_TAB:
    case ui::VK_PRIOR:
    case ui::VK_NEXT:
    case ui::VK_END:
    case ui::VK_HOME:
    case ui::VK_LEFT:
    case ui::VK_UP:
    case ui::VK_RIGHT:
    case ui::VK_DOWN:
        return true;
    default:
        return false;
    }
}

// The main keyboard's "+" and "-" mean what the keypad's do; "=" and "_" on the same keys do not
// (a routine's name typed into the tree must not collapse it).
uint16_t KeypadMeaning(uint16_t key, ui::TShiftState shift) {
    const bool shifted = shift.Contains(ui::ssShift);
    // Shift is part of the mapping, so Ctrl with the main keyboard's plus reaches only the full
    // expansion, and fitting the columns takes the keypad.
    if (key == ui::VK_OEM_PLUS && shifted) return ui::VK_ADD;
    if (key == ui::VK_OEM_MINUS && !shifted) return ui::VK_SUBTRACT;
    return key;
}

} // namespace

void TBaseLazyTree::KeyDown(uint16_t& key, ui::TShiftState shift) {
    ui::TCustomControl::KeyDown(key, shift);
    // A key that the base class has set to 0 is spent. One used here is zeroed in turn, which
    // tells the caller that it was consumed.
    if (key != 0 && HandleKeyDown(key, shift)) key = 0;
}

void TBaseLazyTree::KeyUp(uint16_t& key, ui::TShiftState shift) {
    ui::TCustomControl::KeyUp(key, shift);
    HandleKeyUp(key);
}

void TBaseLazyTree::HandleKeyUp(uint16_t key) {
    if (key != ui::VK_SPACE || !tree_.TreeStates().Contains(tsKeyCheckPending)) return;
    // The check applies only when the pressed node kept the focus.
    tree_.EndCheckPending(tree_.CheckNode() == tree_.FocusedNode());
}

void TBaseLazyTree::PopupFocusedNodeMenu() {
    const PLazyNode focused = tree_.FocusedNode();
    if (!focused) return;
    // The menu opens at the centre of the focused cell: a rectangle from 10 to 110 across and 40
    // to 58 down gives the point (60, 49).
    const ui::TRect r = tree_.GetDisplayRect(focused, tree_.FocusedColumn(), true);
    DoPopupMenu(focused, tree_.FocusedColumn(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

bool TBaseLazyTree::HandleKeyDown(uint16_t key, ui::TShiftState shift) {
    bool doDefault = true;
    if (OnKeyAction) OnKeyAction(*this, key, shift, doDefault);
    // A handler that clears doDefault has dealt with the key itself, so the key counts as used.
    if (!doDefault) return true;
    auto& t = tree_;
    // Another key pressed while the space bar is down ends the pending check without applying it.
    if (t.TreeStates().Contains(tsKeyCheckPending) && key != ui::VK_SPACE) t.EndCheckPending(false);
    if (IsNavigationKey(key)) return HandleNavigationKey(key, shift);

    // During a search the keypad signs are text to look for, so their cases leave the switch and
    // reach the search request at the bottom.
    const bool searching = t.TreeStates().Contains(tsIncrementalSearching);
    const bool ctrl = shift.Contains(ui::ssCtrl);
    PLazyNode focused = t.FocusedNode();
    switch (KeypadMeaning(key, shift)) {
    case ui::VK_ESCAPE:
        // Escape stops a running selection rectangle and cancels an edit only when there is none.
        // The key counts as used either way.
        if (t.IsMouseSelecting()) {
            t.StopDrawSelection();
            Invalidate();
        } else {
            CancelEditNode();
        }
        return true;
    case ui::VK_SPACE:
        if (t.Options().MiscOptions.Contains(toCheckSupport) && focused && focused->CheckType != ctNone) {
            t.StartCheckPending(focused, true);
            return true;
        }
        break;
    case 'A':
        if (ctrl) {
            t.SelectAll(true);
            return true;
        }
        break;
    case ui::VK_APPS:
        PopupFocusedNodeMenu();
        return true;
    case ui::VK_MULTIPLY:
        if (searching) break;
        if (focused) t.FullExpand(focused);
        return true;
    case ui::VK_ADD:
        // The Expanded test further down keeps plus from closing a node that is already open,
        // since ToggleNode works in both directions.
        if (searching) break;
        if (ctrl && shift.Contains(ui::ssShift))
            t.FullExpand();
        else if (ctrl)
            AutoFitColumns();
        else if (focused && !t.Expanded(focused))
            t.ToggleNode(focused);
        return true;
    case ui::VK_SUBTRACT:
        if (searching) break;
        if (ctrl && shift.Contains(ui::ssShift)) {
            t.FullCollapse();
        } else if (ctrl) {
            auto& columns = header_.Columns();
            for (int i = 0; i < columns.Count(); ++i)
                columns[i].SetWidth(columns[i].LastWidth());
        } else if (focused && t.Expanded(focused)) {
            t.ToggleNode(focused);
        }
        return true;
    case ui::VK_F1:
        ShowHelp();
        return true;
    case kEditKey:
        // Any modifier makes the shift set non-empty and blocks the edit, yet the key still counts
        // as used.
        if (shift == ui::TShiftState{} && focused && CanEdit(focused, t.FocusedColumn())) {
            editColumn_ = t.FocusedColumn();
            DoEdit();
        }
        return true;
    case ui::VK_DIVIDE:
        if (searching) break;
        if (focused) t.FullCollapse(focused);
        return true;
    default:
        break;
    }
    // Codes below 32 include Enter, Shift and Ctrl, which type no character to search for.
    if (shift.Contains(ui::ssAlt) || ctrl || key < 32) return false;
    // This only requests the search. Returning false leaves the key unconsumed in KeyDown.
    t.DoStateChange({tsIncrementalSearchPending});
    return false;
}

// The next (step 1) or previous (-1) visible column that takes the focus, from a column; a start of
// NoColumn begins at the first or the last column.
TColumnIndex TBaseLazyTree::FocusableColumn(TColumnIndex from, int step) const {
    const auto& columns = header_.Columns();
    TColumnIndex column = from;
    if (from == NoColumn) {
        // The edge column is tested on its own because the loop below steps away before it tests;
        // without this the first or last column would be passed over.
        column = columns.ColumnFromPosition(step > 0 ? 0 : static_cast<uint32_t>(columns.Count() - 1));
        if (columns[column].Visible() && Focusable(column)) return column;
    }
    // Ends with a negative index when the columns run out, which callers read as none. With
    // columns 0, 1 and 2 in order and 1 refusing the focus, a step of 1 from column 0 gives 2.
    do
        column = step > 0 ? columns.GetNextVisibleColumn(column) : columns.GetPreviousVisibleColumn(column);
    while (column >= 0 && !Focusable(column));
    return column;
}

// Shift+PageUp/PageDown: the focused column moves by about a client width, never into the fixed
// columns; an invalid focused column starts at the first visible one.
void TBaseLazyTree::PageFocusedColumn(int step) {
    const auto& columns = header_.Columns();
    if (columns.Count() == 0) return;
    TColumnIndex column = tree_.FocusedColumn();
    // Finding a visible column makes the column valid and so ends the loop. With every column
    // hidden it stays invalid, and the method gives up below.
    for (uint32_t p = 0; !columns.IsValidColumn(column) && p < static_cast<uint32_t>(columns.Count()); ++p)
        if (columns[columns.ColumnFromPosition(p)].Visible()) column = columns.ColumnFromPosition(p);
    if (!columns.IsValidColumn(column)) return;
    // Fixed columns take up part of the client width, so the distance starts with their width
    // already used.
    int passed = columns.GetVisibleFixedWidth();
    for (;;) {
        const TColumnIndex next =
            step > 0 ? columns.GetNextVisibleColumn(column) : columns.GetPreviousVisibleColumn(column);
        // With a client width of 400, fixed columns of 100 and others of 120, passed grows from
        // 100 to 220 and 340. The next step would reach 460, so the focus moves two columns.
        if (next < 0 || columns[next].Fixed() || passed + columns[column].Width() >= ClientWidth()) break;
        passed += columns[column].Width();
        column = next;
    }
    tree_.SetFocusedColumn(column);
}

void TBaseLazyTree::StepFocusedColumn(int step) {
    const TColumnIndex column = FocusableColumn(tree_.FocusedColumn(), step);
    // Past the last column that takes the focus the index is negative and the focus stays put; it
    // does not wrap around.
    if (column >= 0) tree_.SetFocusedColumn(column);
}

// Tab walks the cells row by row: the next column that accepts the focus, else the next row's first.
void TBaseLazyTree::TabToCell(bool back) {
    auto& t = tree_;
    const int step = back ? -1 : 1;
    // Without a focused node both directions begin in the first visible row, Tab from its first
    // column and Shift+Tab from its last.
    PLazyNode node = t.FocusedNode() ? t.FocusedNode() : t.GetFirstVisible();
    TColumnIndex column =
        t.FocusedNode() ? FocusableColumn(t.FocusedColumn(), step) : FocusableColumn(NoColumn, step);
    while (node) {
        if (column >= 0) {
            t.SetFocusedNodeAndColumn(node, column);
            // The tree may refuse the change, so the result is read back. A refused cell counts as
            // passed, and the walk goes on from it.
            if (t.FocusedNode() == node && t.FocusedColumn() == column) return;
            column = FocusableColumn(column, step);
            continue;
        }
        node = back ? t.GetPreviousVisible(node) : t.GetNextVisible(node);
        column = FocusableColumn(NoColumn, step);
    }
}

void TBaseLazyTree::FocusNodeByKey(PLazyNode node) {
    // Callers pass the result of a neighbour or edge lookup unchecked, so null has to mean that
    // nothing moves.
    if (!node) return;
    if (tree_.FocusedColumn() == NoColumn && header_.Columns().Count() > 0)
        tree_.SetFocusedColumn(header_.MainColumn());
    tree_.SetFocusedNode(node);
}

bool TBaseLazyTree::HandleNavigationKey(uint16_t key, ui::TShiftState shift) {
    auto& t = tree_;
    const auto& options = t.Options();
    // Mouse button flags would spoil the comparisons with exact shift sets below, so only the
    // keyboard modifiers are kept.
    shift.Exclude(ui::ssLeft);
    shift.Exclude(ui::ssRight);
    shift.Exclude(ui::ssMiddle);
    shift.Exclude(ui::ssDouble);
    const bool shiftEmpty = shift == ui::TShiftState{};
    const bool ctrl = shift.Contains(ui::ssCtrl);
    const bool onlyShift = shift == ui::TShiftState{ui::ssShift};
    const bool multiSelect = options.SelectionOptions.Contains(toMultiSelect);
    const bool extended = shift.Contains(ui::ssShift) && multiSelect && !t.TreeStates().Contains(tsEditing);
    // Long jumps select the whole run between the old and the new focus in the tail. Single steps
    // adjust the selection node by node in their own cases.
    bool addRange =
        extended && (key == ui::VK_PRIOR || key == ui::VK_NEXT || key == ui::VK_END || key == ui::VK_HOME);
    // Read before the key acts, because the selection may have shrunk to one node by the time the
    // repaint is decided.
    const bool invalidateAll = addRange || t.SelectedCount() > 1;
    const bool grid = options.MiscOptions.Contains(toGridExtensions);
    // The selection survives only with a modifier and multi-selection, and not for Backspace or
    // Tab. With grid extensions the modifier must include Shift, so Ctrl+Down keeps several
    // selected nodes in a plain tree but not in a grid.
    const bool resetSelection = !(!shiftEmpty && (!grid || shift.Contains(ui::ssShift)) && multiSelect &&
                                  key != ui::VK_BACK && key != ui::VK_TAB);
    PLazyNode lastFocused = t.FocusedNode();
    if (!lastFocused && !shiftEmpty) lastFocused = t.GetFirstVisible();
    PLazyNode anchor = t.RangeAnchor()        ? t.RangeAnchor()
                       : t.GetFirstSelected() ? t.GetFirstSelected()
                                              : t.GetFirst();
    // False when either node is missing, so a null anchor or focus never takes a node out of the
    // selection.
    const auto before = [&](PLazyNode a, PLazyNode b) {
        return a && b && t.CompareTreeOrder(a, b, true) < 0;
    };
    PLazyNode focused = t.FocusedNode();
    const int clientHeight = ClientHeight();

    switch (key) {
    case ui::VK_BACK:
        if (t.TreeStates().Contains(tsIncrementalSearching)) {
            t.DoStateChange({tsIncrementalSearchPending});
        } else if (focused && focused->Parent != t.RootNode()) {
            FocusNodeByKey(focused->Parent);
        }
        break;
    case ui::VK_TAB:
        if (!options.SelectionOptions.Contains(toExtendedFocus) || header_.Columns().Count() == 0)
            return false;
        TabToCell(shift.Contains(ui::ssShift));
        break;
    case ui::VK_PRIOR:
    case ui::VK_NEXT: {
        const bool up = key == ui::VK_PRIOR;
        if (ctrl && shift.Contains(ui::ssShift)) {
            // Offsets run from 0 at the start down to negative values, as Ctrl+Home and Ctrl+End
            // show, so paging up adds and paging down subtracts.
            t.SetOffsetX(t.OffsetX() + (up ? 1 : -1) * ClientWidth());
        } else if (onlyShift) {
            PageFocusedColumn(up ? -1 : 1);
        } else if (ctrl) {
            t.SetOffsetY(t.OffsetY() + (up ? 1 : -1) * clientHeight);
        } else if (!focused) {
            FocusNodeByKey(up ? t.GetFirstVisible() : t.GetLastVisible());
        } else {
            PLazyNode node = focused;
            int passed = 0;
            // With rows of 18 and a client height of 100 the focus moves five rows: passed reaches
            // 90, and a sixth row would bring it to 108.
            for (;;) {
                PLazyNode step = up ? t.GetPreviousVisible(node) : t.GetNextVisible(node);
                if (!step || passed + node->NodeHeight >= clientHeight) break;
                passed += node->NodeHeight;
                node = step;
            }
            FocusNodeByKey(node);
        }
        break;
    }
    case ui::VK_HOME:
    case ui::VK_END: {
        const bool home = key == ui::VK_HOME;
        PLazyNode node = home ? t.GetFirstVisible() : t.GetLastVisible();
        if (shift == ui::TShiftState{ui::ssCtrl} && !grid) {
            // Looks without moving the focus.
            if (node) t.ScrollIntoView(node, options.SelectionOptions.Contains(toCenterScrollIntoView));
            t.SetOffsetX(home ? 0 : -t.RangeX());
        } else if (grid && node && header_.Columns().Count() > 0 &&
                   !options.SelectionOptions.Contains(toFullRowSelect)) {
            // The first cell from that side that takes the focus; none: the focus stays.
            const int step = home != t.UseRightToLeftAlignment() ? 1 : -1;
            for (TColumnIndex column = FocusableColumn(NoColumn, step); column >= 0;
                 column = FocusableColumn(column, step)) {
                t.SetFocusedNodeAndColumn(node, column);
                if (t.FocusedNode() == node && t.FocusedColumn() == column) break;
            }
        } else {
            FocusNodeByKey(node);
        }
        break;
    }
    case ui::VK_LEFT:
        if (ctrl) {
            t.SetEffectiveOffsetX(t.EffectiveOffsetX() - header_.Columns().GetScrollWidth());
        } else if (options.SelectionOptions.Contains(toExtendedFocus) && grid) {
            StepFocusedColumn(-1);
        } else if (!focused) {
            FocusNodeByKey(t.GetFirstVisible());
        } else if (t.Expanded(focused) && focused->ChildCount > 0 && shiftEmpty) {
            // An open node is closed first and the next press goes to its parent. With Shift held
            // this branch is skipped, so the focus moves at once.
            t.ToggleNode(focused);
        } else if (focused->Parent != t.RootNode()) {
            if (extended) {
                // A node with an earlier sibling has other nodes between it and its parent, so the
                // move covers a range. A first child sits directly below its parent and is dropped
                // when the anchor lies further up, since the selection is then shrinking.
                if (focused->PrevSibling)
                    addRange = true;
                else if (before(anchor, focused->Parent))
                    t.RemoveFromSelection(focused);
            }
            FocusNodeByKey(focused->Parent);
        }
        break;
    case ui::VK_RIGHT:
        if (ctrl) {
            t.SetEffectiveOffsetX(t.EffectiveOffsetX() + header_.Columns().GetScrollWidth());
        } else if (options.SelectionOptions.Contains(toExtendedFocus) && grid) {
            StepFocusedColumn(1);
        } else if (!focused) {
            FocusNodeByKey(t.GetFirstVisible());
        } else if (!t.Expanded(focused) && focused->States.Contains(nsHasChildren) && shiftEmpty) {
            // Tests the nsHasChildren flag and not ChildCount, so a node can be opened even while
            // its count is still 0.
            t.ToggleNode(focused);
        } else if (PLazyNode child = t.GetFirstVisibleChild(focused)) {
            if (extended && before(child, anchor)) t.RemoveFromSelection(focused);
            FocusNodeByKey(child);
        }
        break;
    case ui::VK_UP:
    case ui::VK_DOWN: {
        const bool up = key == ui::VK_UP;
        if (ctrl) {
            t.SetOffsetY(t.OffsetY() + (up ? 1 : -1) * t.DefaultNodeHeight());
            break;
        }
        PLazyNode node = !focused ? t.GetFirstVisible()
                         : up     ? t.GetPreviousVisible(focused)
                                  : t.GetNextVisible(focused);
        if (!node) {
            // At either end the focus stays, but the tail still runs: a plain arrow key reduces a
            // larger selection to the focused node.
            if (focused) t.InvalidateNode(focused);
            break;
        }
        EndEditNode();
        // Moving towards the anchor gives up the node being left. With the anchor on B and B, C
        // and D selected, Shift+Up from D drops D and keeps B and C.
        if (extended && focused && (up ? before(anchor, lastFocused) : before(lastFocused, anchor)))
            t.RemoveFromSelection(focused);
        FocusNodeByKey(node);
        break;
    }
    default:
        return false;
    }

    PLazyNode now = t.FocusedNode();
    const bool moved = now != focused;
    bool cleared = false;
    // With an unmoved focus and a single selected node there is nothing to reduce, so the
    // selection is left alone.
    if (resetSelection && !(!moved && t.SelectedCount() == 1)) {
        t.UnselectAll();
        cleared = true;
    }
    if (now && shiftEmpty) t.HandleClickSelection(now, {}, false);
    if (addRange && now && lastFocused) t.ToggleSelection(lastFocused, now);
    // Comes last so that a newly focused node ends up selected, whatever the steps above did to
    // it.
    if ((cleared || moved) && now && !t.IsSelected(now)) t.AddToSelection(now);
    if (invalidateAll) Invalidate();
    return true;
}

// The first non-zero context wins: the focused node, then its ancestors, then this control and its
// parents. If all give 0, no help opens.
void TBaseLazyTree::ShowHelp() {
    int context = 0;
    if (OnGetHelpContext)
        for (PLazyNode node = tree_.FocusedNode(); node && node != tree_.RootNode() && context == 0;
             node = node->Parent)
            OnGetHelpContext(*this, node, 0, context);
    for (ui::TControl* control = this; control && context == 0; control = control->Parent())
        context = control->HelpContext();
    if (context != 0 && ui::Application) ui::Application->HelpContext(context);
}

} // namespace lazytree
