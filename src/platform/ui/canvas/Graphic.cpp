/*
 * Holds the change tracking that image classes share, and loads and saves files by handing a file
 * stream to the format's own stream methods.
 */
#include "platform/ui/canvas/Graphic.h"

namespace ui {

void TGraphic::SetTransparent(bool transparent) {
    if (transparent == transparent_) return;
    transparent_ = transparent;
    Changed();
}

void TGraphic::Changed() {
    // Set before the call, so a handler already sees Modified() as true.
    modified_ = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
    rtl::TFileStream stream(fileName, rtl::fmCreate);
    SaveToStream(stream);
}

} // namespace ui
