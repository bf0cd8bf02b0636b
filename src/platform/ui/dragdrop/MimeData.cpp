/*
 * Converts the program's clipboard-style format map to Qt mime data and back, and runs an outgoing
 * drag on top of that. DoSystemDrag turns the allowed effects into Qt actions, has ToMimeData
 * build the payload, and maps the action Qt reports back to an effect. Registered formats travel
 * under a private mime type built from their name, because format numbers are looked up again by
 * name on the way in. FromMimeData rebuilds such a map from text and those private types.
 */
#include "platform/ui/dragdrop/MimeData.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Controls.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace ui {

namespace {

// How a registered format travels in Qt's mime data.
QString MimeTypeOf(TClipboardFormat format) {
    return QStringLiteral("application/x-veltrane-clipboard;format=\"%1\"")
        .arg(QString::fromStdString(GetClipboardFormatName(format)));
}

// Copies the UTF-16 units as raw bytes, two per unit, with no terminator added.
std::string Utf16Bytes(const QString& text) {
    const std::u16string units = ToUtf16(text);
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
}

// The length is passed explicitly, so embedded nulls survive. A trailing odd byte is dropped: 5
// bytes give 2 units.
QString FromUtf16Bytes(const std::string& bytes) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size() / sizeof(char16_t)));
}

// The document inside the clipboard's HTML envelope, found by its StartHTML and EndHTML offsets.
std::string HtmlDocument(const std::string& envelope) {
    // A key first found beyond byte 200 counts as missing, so the same words further into the
    // document are not taken for an offset.
    const auto offset = [&](const std::string& key) -> std::size_t {
        const std::size_t at = envelope.find(key);
        if (at == std::string::npos || at > 200) return std::string::npos;
        // Base 10 is given explicitly because the offsets are usually zero-padded, and "00000105"
        // must read as 105.
        return std::strtoul(envelope.c_str() + at + key.size(), nullptr, 10);
    };
    const std::size_t start = offset("StartHTML:"), end = offset("EndHTML:");
    // Offsets that are absent, reversed or past the end give back the whole envelope. With
    // StartHTML 105 and EndHTML 200 in a 240-byte envelope, the 95 bytes from 105 are returned.
    if (start == std::string::npos || end == std::string::npos || start > end || end > envelope.size())
        return envelope;
    return envelope.substr(start, end - start);
}

// Registered formats other programs know under a standard type too.
void AddStandardType(QMimeData& mime, TClipboardFormat format, const std::string& bytes) {
    const std::string name = GetClipboardFormatName(format);
    if (name == "HTML Format")
        mime.setHtml(QString::fromStdString(HtmlDocument(bytes)));
    else if (name == "Rich Text Format")
        mime.setData(QStringLiteral("text/rtf"),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    else if (name == "CSV")
        mime.setData(QStringLiteral("text/csv"),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// DROPEFFECT_SCROLL has no Qt action, so a mask holding only that flag comes out empty and
// DoSystemDrag refuses it.
Qt::DropActions ToDropActions(uint32_t effects) {
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    return actions;
}

uint32_t FromDropAction(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

QPixmap DragPixmap(const TBitmap& picture) {
    QImage image = picture.Image();
    // Converting to RGB32 makes the picture opaque, so ignored alpha bytes cannot turn it
    // transparent.
    if (picture.AlphaFormat() == afIgnored)
        return QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
    // This only relabels the pixels; converting them would multiply the colours by alpha a second
    // time.
    if (picture.AlphaFormat() == afPremultiplied)
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image);
}

} // namespace

// The caller owns the returned object; DoSystemDrag hands it to the QDrag.
QMimeData* ToMimeData(const TFormatData& data) {
    auto* mime = new QMimeData;
    if (const auto wide = data.find(CF_UNICODETEXT); wide != data.end())
        mime->setText(FromUtf16Bytes(wide->second));
    else if (const auto text = data.find(CF_TEXT); text != data.end())
        mime->setText(ToQString(text->second));
    for (const auto& [format, bytes] : data)
        if (format >= kFirstRegisteredFormat) {
            mime->setData(MimeTypeOf(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
            AddStandardType(*mime, format, bytes);
        }
    return mime;
}

TFormatData FromMimeData(const QMimeData& mime) {
    TFormatData data;
    if (mime.hasText()) data[CF_UNICODETEXT] = Utf16Bytes(mime.text());
    // Registered formats are numbered without gaps, so the first number with no name ends the
    // search. Only formats registered in this program are found.
    for (TClipboardFormat format = kFirstRegisteredFormat; !GetClipboardFormatName(format).empty(); ++format)
        if (mime.hasFormat(MimeTypeOf(format))) data[format] = mime.data(MimeTypeOf(format)).toStdString();
    return data;
}

uint32_t DoSystemDrag(TWinControl& source, const TFormatData& data, uint32_t allowedEffects,
                      const TSystemDragPicture& picture) {
    const Qt::DropActions actions = ToDropActions(allowedEffects);
    // Checked before anything is allocated, so a refused drag leaves no QDrag behind.
    if (!source.Widget() || !actions) return DROPEFFECT_NONE;
    auto* drag = new QDrag(source.Widget());
    drag->setMimeData(ToMimeData(data));
    if (picture.Image && !picture.Image->Empty()) {
        drag->setPixmap(DragPixmap(*picture.Image));
        drag->setHotSpot(ToQPoint(picture.HotSpot));
    }
    // exec returns only when the drag is over, so the picture and payload must be set before it.
    return FromDropAction(drag->exec(actions));
}

} // namespace ui
