/*
 * Answers a drag from another program with the scroll effect alone, so no data is ever taken.
 * Moves feed the tab hover, which asks the site through OleDragHover, and a leave or drop ends
 * that hover.
 */
#include "docking/docks/vzDockOleDrop.h"

#include "docking/docks/vzDockSite.h"

namespace docking {

TvzOleDropAcceptor::TvzOleDropAcceptor(TvzCustomDockingSite* site)
    : hover_([site](ui::TPoint screen, bool activate) { return site->OleDragHover(screen, activate); }) {}

uint32_t TvzOleDropAcceptor::DragEnter(ui::TPoint, ui::TShiftState) {
    return ui::DROPEFFECT_SCROLL;
}

uint32_t TvzOleDropAcceptor::DragOver(ui::TPoint screen, ui::TShiftState) {
    hover_.Over(screen);
    return ui::DROPEFFECT_SCROLL;
}

void TvzOleDropAcceptor::DragLeave() {
    hover_.Leave();
}

uint32_t TvzOleDropAcceptor::Drop(ui::TPoint, ui::TShiftState) {
    hover_.Leave();
    return ui::DROPEFFECT_SCROLL;
}

} // namespace docking
