/*
 * Keeps the clipboard's content in memory, as bytes by format plus one picture, and exchanges it
 * with Qt's clipboard as mime data. Readers call Refresh first, which takes over the desktop's
 * content only when its mime object is not the one remembered in `published`. Setters run Open,
 * Adding, their change and Close; the outermost Close hands the whole content to Publish, which
 * remembers the resulting mime object so that it is not read back. While the desktop's clipboard
 * is unavailable, both directions are skipped and settings stay within this process.
 */
#include "platform/ui/dragdrop/Clipboard.h"

#include "platform/data/NameCompare.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/dragdrop/MimeData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <map>

namespace ui {

namespace {

// A name's index is its format id less kFirstRegisteredFormat, so names are only appended:
// removing or reordering one would change ids already handed out.
std::vector<std::string>& RegisteredNames() {
    static std::vector<std::string> names;
    return names;
}

bool& TakenAway() {
    static bool taken = false;
    return taken;
}

} // namespace

bool ClipboardAvailable() {
    return QGuiApplication::instance() && !TakenAway();
}

void SetClipboardUnavailable(bool unavailable) {
    TakenAway() = unavailable;
}

TClipboardFormat RegisterClipboardFormat(const std::string& name) {
    auto& names = RegisteredNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (data::SameName(names[i], name)) return kFirstRegisteredFormat + static_cast<TClipboardFormat>(i);
    // The first name gets 0xC000, the second 0xC001. The spelling of the first registration is the
    // one kept.
    names.push_back(name);
    return kFirstRegisteredFormat + static_cast<TClipboardFormat>(names.size() - 1);
}

std::string GetClipboardFormatName(TClipboardFormat format) {
    const auto& names = RegisteredNames();
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size()) return {};
    return names[format - kFirstRegisteredFormat];
}

struct TClipboard::Content {
    std::map<TClipboardFormat, std::string> data;
    QImage image;
    // The mime data last read or published; another object means new content. Another program's
    // content may come in the same object, refilled (X11 does), so a change the desktop reports
    // while this program owns nothing forgets it as well.
    const QMimeData* published = nullptr;
    QMetaObject::Connection changes;

    // The handler captures this object, so the connection must end before the object does.
    ~Content() { QObject::disconnect(changes); }
    void WatchChanges() {
        if (changes) return;
        changes = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
            // Publish raises this signal too, but then this program owns the clipboard and the
            // remembered object still stands for `data` and `image`.
            if (!QGuiApplication::clipboard()->ownsClipboard()) published = nullptr;
        });
    }
};

TClipboard::TClipboard() : content_(std::make_unique<Content>()) {}
TClipboard::~TClipboard() = default;

void TClipboard::Open() {
    // Only the outermost Open starts a new content; a nested one joins the changes under way.
    if (openCount_++ == 0) {
        // What the desktop holds now is what the changes replace, not newer content to read after them.
        Refresh();
        emptied_ = false;
        changed_ = false;
    }
}

void TClipboard::Close() {
    if (openCount_ == 0) return;
    // An Open and Close without a setting between them publishes nothing, so another program's
    // content stays in place.
    if (--openCount_ == 0 && changed_) Publish();
}

// Marks the content as emptied, so that settings later in the same Open add to it. Outside an Open
// the empty content is published at once.
void TClipboard::Clear() {
    Open();
    content_->data.clear();
    content_->image = QImage();
    emptied_ = true;
    changed_ = true;
    Close();
}

// `emptied_` tells the first setting of an Open from later ones. A text and then a picture set
// inside one Open are both kept; without it the picture replaces the text, because each setting's
// own Open resets the flag.
void TClipboard::Adding() {
    if (!emptied_) {
        content_->data.clear();
        content_->image = QImage();
        emptied_ = true;
    }
    changed_ = true;
}

void TClipboard::Refresh() const {
    if (!ClipboardAvailable()) return;
    content_->WatchChanges();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == content_->published) return;
    // Another program's content: its text and picture.
    content_->data.clear();
    content_->image = QImage();
    // Remembered so that later queries do not convert the same content again, which would also
    // overwrite changes made since Open.
    content_->published = mime;
    if (!mime) return;
    content_->data = FromMimeData(*mime);
    if (mime->hasImage()) content_->image = qvariant_cast<QImage>(mime->imageData());
}

void TClipboard::Publish() {
    if (!ClipboardAvailable()) return;
    // The text goes in its UTF-16 form, converted from the 8-bit one when only that was set.
    TFormatData data = content_->data;
    // True with either text form: a CF_TEXT of "Hi", 2 bytes, also goes out as 4 bytes of UTF-16.
    if (HasFormat(CF_UNICODETEXT)) {
        const std::u16string text = AsWideText();
        data[CF_UNICODETEXT].assign(reinterpret_cast<const char*>(text.data()),
                                    text.size() * sizeof(char16_t));
    }
    QMimeData* mime = ToMimeData(data);
    if (!content_->image.isNull()) mime->setImageData(content_->image);
    QGuiApplication::clipboard()->setMimeData(mime);
    // Asked back from Qt, because Refresh compares with what mimeData() returns, and that need not
    // be the object handed over.
    content_->published = QGuiApplication::clipboard()->mimeData();
}

bool TClipboard::HasFormat(TClipboardFormat format) const {
    Refresh();
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        // Either text form answers for both, as the readers convert the missing one.
        return content_->data.contains(CF_TEXT) || content_->data.contains(CF_UNICODETEXT);
    case CF_BITMAP:
    case CF_DIB:
        return !content_->image.isNull();
    default:
        return content_->data.contains(format);
    }
}

std::vector<TClipboardFormat> TClipboard::Formats() const {
    Refresh();
    std::vector<TClipboardFormat> formats;
    for (TClipboardFormat f : {CF_TEXT, CF_BITMAP, CF_DIB, CF_UNICODETEXT})
        if (HasFormat(f)) formats.push_back(f);
    // The map is ordered by id, so registered formats follow the predefined ones in the order of
    // their registration.
    for (const auto& entry : content_->data)
        if (entry.first >= kFirstRegisteredFormat) formats.push_back(entry.first);
    return formats;
}

std::optional<std::string> TClipboard::GetData(TClipboardFormat format) const {
    Refresh();
    if (format == CF_TEXT && !content_->data.contains(CF_TEXT) && content_->data.contains(CF_UNICODETEXT))
        return AsText();
    if (format == CF_UNICODETEXT && !content_->data.contains(CF_UNICODETEXT) &&
        content_->data.contains(CF_TEXT)) {
        const std::u16string wide = AsWideText();
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
    }
    const auto found = content_->data.find(format);
    if (found == content_->data.end()) return std::nullopt;
    return found->second;
}

void TClipboard::SetData(TClipboardFormat format, std::string_view bytes) {
    Open();
    Adding();
    content_->data[format] = std::string(bytes);
    Close();
}

std::string TClipboard::AsText() const {
    Refresh();
    if (const auto found = content_->data.find(CF_TEXT); found != content_->data.end()) return found->second;
    if (const auto found = content_->data.find(CF_UNICODETEXT); found != content_->data.end()) {
        const std::string& bytes = found->second;
        // The division drops an odd last byte: 5 bytes give 2 UTF-16 units.
        return rtl::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()),
                                                    bytes.size() / sizeof(char16_t)));
    }
    return {};
}

void TClipboard::SetAsText(std::string_view text) {
    SetData(CF_TEXT, text);
}

std::u16string TClipboard::AsWideText() const {
    Refresh();
    if (const auto found = content_->data.find(CF_UNICODETEXT); found != content_->data.end()) {
        const std::string& bytes = found->second;
        return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()),
                              bytes.size() / sizeof(char16_t));
    }
    if (const auto found = content_->data.find(CF_TEXT); found != content_->data.end())
        return rtl::Utf8ToUtf16(found->second);
    return {};
}

void TClipboard::SetAsWideText(std::u16string_view text) {
    SetData(CF_UNICODETEXT,
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
}

bool TClipboard::GetBitmap(TBitmap& bitmap) const {
    Refresh();
    if (content_->image.isNull()) return false;
    bitmap.SetImage(content_->image);
    return true;
}

void TClipboard::SetBitmap(const TBitmap& bitmap) {
    Open();
    Adding();
    // QImage::copy gives the clipboard pixels of its own, shared with no bitmap.
    content_->image = bitmap.Image().copy();
    Close();
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

} // namespace ui
