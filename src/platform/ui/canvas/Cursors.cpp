/*
 * Turns cursor indexes and cursor resources into Qt cursors. Pictures are installed in one
 * process-wide table by index. ToQCursor looks there first and falls back to a standard Qt shape,
 * with the arrow for any index it does not list. SetScreenCursor shows the result as the
 * application's override cursor.
 */
#include "platform/ui/canvas/Cursors.h"

#include "platform/ui/canvas/QtBridge.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace ui {

HCURSOR LoadCursorResource(const TResourceId& name) {
    const auto bytes = FindResource(RT_CURSOR, name);
    if (!bytes) return nullptr;
    auto icon = std::make_shared<TIcon>();
    rtl::TMemoryStream stream;
    stream.WriteString(*bytes);
    // Writing leaves the position at the end, and the icon reads from the current position
    // onwards, so without the rewind it would find no bytes.
    stream.SetPosition(0);
    try {
        icon->LoadFromStream(stream);
    } catch (const EInvalidGraphic&) {
        return nullptr; // a damaged asset shows the default cursor rather than failing
    }
    return icon;
}

void TScreenCursors::Set(TCursor index, HCURSOR cursor) {
    if (cursor) {
        custom_[index] = std::move(cursor);
    } else {
        custom_.erase(index);
    }
}

HCURSOR TScreenCursors::Get(TCursor index) const {
    const auto found = custom_.find(index);
    return found == custom_.end() ? nullptr : found->second;
}

TScreenCursors& ScreenCursors() {
    static TScreenCursors cursors;
    return cursors;
}

QCursor ToQCursor(TCursor cursor) {
    // An installed picture wins over the built-in shape, so the program can replace a standard
    // index, crDefault included.
    if (HCURSOR custom = ScreenCursors().Get(cursor))
        return QCursor(QPixmap::fromImage(custom->Image()), custom->HotSpot().X, custom->HotSpot().Y);
    switch (cursor) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag:
        return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    case crSQLWait:
    case crAppStart:
        return QCursor(Qt::BusyCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

namespace {

TCursor screenCursor = crDefault;

} // namespace

TCursor ScreenCursor() {
    return screenCursor;
}

void SetScreenCursor(TCursor cursor) {
    // Compares indexes only, so a new picture installed under the index already showing is not
    // picked up by this call.
    if (cursor == screenCursor) return;
    const bool wasSet = screenCursor != crDefault;
    screenCursor = cursor;
    // Without an application object only the index is recorded, and ScreenCursor still reports it.
    if (!QGuiApplication::instance()) return;
    // Qt stacks override cursors, so the old one is popped before the next is pushed. Going from
    // crHourGlass to crSQLWait without this would leave the wait cursor underneath, and a later
    // crDefault would uncover it.
    if (wasSet) QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault) QGuiApplication::setOverrideCursor(ToQCursor(cursor));
}

} // namespace ui
