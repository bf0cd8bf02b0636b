/*
 * Draws shapes, text and images through a QPainter that is either lent between BeginPaint and
 * EndPaint or opened on demand on the bound image. Painter() chooses between them and returns null
 * when there is no surface, which the drawing methods treat as nothing to do. The chosen painter
 * carries one saved level under the canvas's clip and origin, and ApplyState returns to it before
 * applying them anew. The canvas's own painter stays open between calls, so Flush must end it
 * before the image is read or replaced.
 */
#include "platform/ui/canvas/Canvas.h"

#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Graphic.h"
#include "platform/ui/canvas/QtBridge.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdlib>

namespace ui {

namespace {

// Black, white and no-operation pens take the default here, because ToQPen expresses them through
// the pen itself.
QPainter::CompositionMode PenComposition(TPenMode mode) {
    switch (mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

Qt::PenStyle QtPenStyle(TPenStyle style) {
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style) {
    switch (style) {
    case bsClear:
        return Qt::NoBrush;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

QPen ToQPen(const TPen& pen) {
    if (pen.Style() == psClear || pen.Mode() == pmNop) return QPen(Qt::NoPen);
    QColor color = ToQColor(pen.Color());
    if (pen.Mode() == pmBlack) color = Qt::black;
    if (pen.Mode() == pmWhite) color = Qt::white;
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation. Square caps and
    // mitred joins keep the ends and corners of wide lines angular.
    QPen result(color, pen.Width() <= 1 ? 0 : pen.Width(), QtPenStyle(pen.Style()), Qt::SquareCap,
                Qt::MiterJoin);
    return result;
}

// A non-empty bitmap takes precedence over style and colour. Its tiles start at `origin` and not
// at the shape's corner, so neighbouring areas continue the same pattern.
QBrush ToQBrush(const TBrush& brush, TPoint origin) {
    if (const TBitmap* pattern = brush.Bitmap(); pattern && !pattern->Empty()) {
        QBrush result(pattern->Image());
        result.setTransform(QTransform::fromTranslate(origin.X, origin.Y));
        return result;
    }
    return QBrush(ToQColor(brush.Color()), QtBrushStyle(brush.Style()));
}

// The last pixel a line from `from` to `to` covers before reaching `to` (which it excludes).
QPoint LineEnd(QPoint from, QPoint to) {
    // The longer axis gives the number of pixel steps, and the end moves back by one of them. From
    // (0,0) to (4,2) there are 4 steps, t = 0.75, and the result is (3,2). A line of one step ends
    // where it starts.
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // Equal points would divide by zero below.
    if (steps == 0) return from;
    const double t = (steps - 1.0) / steps;
    return QPoint(from.x() + static_cast<int>(std::lround(dx * t)),
                  from.y() + static_cast<int>(std::lround(dy * t)));
}

// Restores the painter's state when a drawing call ends.
class PainterState {
public:
    explicit PainterState(QPainter* painter) : painter_(painter) {
        if (painter_) painter_->save();
    }
    ~PainterState() {
        if (painter_) painter_->restore();
    }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter* painter_;
};

} // namespace

// Holds copies of the font, pen and brush, so changes made after saving don't reach the saved
// values.
struct TCanvas::SavedState {
    State state;
    std::unique_ptr<TFont> font = std::make_unique<TFont>();
    std::unique_ptr<TPen> pen = std::make_unique<TPen>();
    std::unique_ptr<TBrush> brush = std::make_unique<TBrush>();
};

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() {
    Flush();
}

// ---- Binding ----

void TCanvas::SetImage(QImage* image) {
    // Ends the painter on the old image before the pointer changes. The canvas doesn't own the
    // image: it must outlive the binding, or be unbound with null first.
    Flush();
    image_ = image;
}

// The lent painter takes precedence over a bound image until EndPaint. It is not owned here, and
// null leaves the canvas without one.
void TCanvas::BeginPaint(QPainter* painter) {
    Flush();
    paintPainter_ = painter;
    paintClip_.reset();
    if (!painter) return;
    // Remembered before the canvas adds its own clip, so DeviceClip can still tell what the lender
    // allowed.
    if (painter->hasClipping()) paintClip_ = TRegion(painter->clipRegion());
    // The painter's own state lies under one saved level; ApplyState rebuilds the canvas's on top.
    painter->save();
    ApplyState();
}

void TCanvas::EndPaint() {
    // Takes off the level saved in BeginPaint, so the lender gets the painter back without this
    // canvas's clip and origin.
    if (paintPainter_) paintPainter_->restore();
    paintPainter_ = nullptr;
}

QPainter* TCanvas::Painter() {
    if (paintPainter_) return paintPainter_;
    if (!ownPainter_ && image_) {
        // Must run before the painter opens, since a bitmap may rebuild its pixels here and marks
        // the image as about to change.
        PrepareImage(true);
        if (image_->isNull()) return nullptr;
        ownPainter_ = std::make_unique<QPainter>(image_);
        // QPainter can fail to start on an image; the object is dropped so that a later call tries
        // again.
        if (!ownPainter_->isActive()) {
            ownPainter_.reset();
            return nullptr;
        }
        // Gives ApplyState the level that its restore expects.
        ownPainter_->save();
        ApplyState();
    }
    return ownPainter_.get();
}

// Ends the canvas's own painter and does nothing to a lent one. The next Painter() call opens a
// new painter and applies clip and origin again, so flushing loses no canvas state.
void TCanvas::Flush() {
    if (ownPainter_) {
        ownPainter_->restore();
        ownPainter_->end();
        ownPainter_.reset();
    }
}

QImage* TCanvas::Image() {
    // While a painter is lent, drawing goes to its device, so there is no image to hand out.
    if (paintPainter_) return nullptr;
    Flush();
    if (image_) PrepareImage(false);
    return image_;
}

bool TCanvas::HandleAllocated() const {
    return paintPainter_ || (image_ && !image_->isNull());
}

// ---- Clipping, origin and saved states ----

void TCanvas::ApplyState() {
    QPainter* p = paintPainter_ ? paintPainter_ : ownPainter_.get();
    if (!p) return;
    // Going back to the saved level first keeps settings from adding up: origin 10 followed by 20
    // shifts by 20, not by 30. This must not run inside a PainterState, whose level it would take
    // off instead.
    p->restore();
    p->save();
    // Set before the translation, because the region is in device coordinates. Intersecting keeps
    // the lender's own clip in force.
    if (state_.clip) p->setClipRegion(state_.clip->Native(), Qt::IntersectClip);
    // The origin is the logical point shown at the device's corner: with X = 10, a shape at x = 10
    // lands at 0.
    if (state_.origin != TPoint{}) p->translate(-state_.origin.X, -state_.origin.Y);
}

// The selected clip comes first, then the lender's, then the whole surface. An empty region means
// there is nothing to draw on.
TRegion TCanvas::DeviceClip() const {
    if (state_.clip) return *state_.clip;
    if (paintClip_) return *paintClip_;
    if (paintPainter_ && paintPainter_->device())
        return TRegion(Rect(0, 0, paintPainter_->device()->width(), paintPainter_->device()->height()));
    if (image_) return TRegion(Rect(0, 0, image_->width(), image_->height()));
    return TRegion();
}

TRect TCanvas::ClipRect() const {
    // Converts from device to logical coordinates: a surface 100 wide with origin X = 10 reports
    // 10 to 110.
    return OffsetRect(DeviceClip().BoundingRect(), state_.origin.X, state_.origin.Y);
}

// The region is in device coordinates and is copied; null removes the clip and leaves the
// painter's own.
void TCanvas::SelectClipRegion(const TRegion* region) {
    if (region) {
        state_.clip = *region;
    } else {
        state_.clip.reset();
    }
    ApplyState();
}

void TCanvas::IntersectClipRect(const TRect& rect) {
    // The rectangle is logical, so the origin is subtracted before it meets the device clip: with
    // origin X = 10, a left edge of 15 becomes 5.
    const TRegion clipped = DeviceClip() & TRegion(OffsetRect(rect, -state_.origin.X, -state_.origin.Y));
    SelectClipRegion(&clipped);
}

void TCanvas::ExcludeClipRect(const TRect& rect) {
    const TRegion clipped = DeviceClip() - TRegion(OffsetRect(rect, -state_.origin.X, -state_.origin.Y));
    SelectClipRegion(&clipped);
}

void TCanvas::SetWindowOrg(TPoint origin) {
    state_.origin = origin;
    ApplyState();
}

// Pushes the clip and origin with copies of font, pen and brush. The pen position, brush origin
// and copy mode are not part of it.
void TCanvas::SaveState() {
    SavedState saved;
    saved.state = state_;
    saved.font->Assign(font_.get());
    saved.pen->Assign(pen_.get());
    saved.brush->Assign(brush_.get());
    saved_.push_back(std::move(saved));
}

void TCanvas::RestoreState() {
    // A restore without a matching save does nothing.
    if (saved_.empty()) return;
    SavedState saved = std::move(saved_.back());
    saved_.pop_back();
    state_ = saved.state;
    // Assigned into the existing objects, so pointers callers hold to the canvas's font, pen or
    // brush stay valid.
    font_->Assign(saved.font.get());
    pen_->Assign(saved.pen.get());
    brush_->Assign(saved.brush.get());
    ApplyState();
}

// ---- Shapes ----

void TCanvas::LineTo(int x, int y) {
    const QPoint from = ToQPoint(penPos_);
    const QPoint to(x, y);
    // The position moves even if nothing can be drawn, so a later line starts from the right
    // point.
    penPos_ = {x, y};
    QPainter* p = Painter();
    if (!p || from == to) return;
    PainterState state(p);
    p->setCompositionMode(PenComposition(pen_->Mode()));
    p->setPen(ToQPen(*pen_));
    // The end pixel is left out, so joined lines don't draw their shared point twice. With an xor
    // pen a second pass would erase it.
    p->drawLine(from, LineEnd(from, to));
}

// Chains LineTo calls, so the pen ends at the last point and that pixel stays undrawn. A single
// point just moves the pen.
void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    MoveTo(points.front().X, points.front().Y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].X, points[i].Y);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    QPainter* p = Painter();
    if (!p || points.empty()) return;
    QPolygon polygon;
    for (TPoint point : points)
        polygon << ToQPoint(point);
    PainterState state(p);
    p->setCompositionMode(PenComposition(pen_->Mode()));
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_, brushOrigin_));
    p->drawPolygon(polygon);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    QPainter* p = Painter();
    // Empty and reversed rectangles draw nothing; for 0 to 10 the outline covers pixels 0 to 9.
    if (!p || right <= left || bottom <= top) return;
    PainterState state(p);
    p->setCompositionMode(PenComposition(pen_->Mode()));
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_, brushOrigin_));
    // A one-pixel outline covers left..right-1; QPainter's outline covers x..x+width.
    p->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    QPainter* p = Painter();
    if (!p || right <= left || bottom <= top) return;
    PainterState state(p);
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_, brushOrigin_));
    // The corner sizes are full diameters, while Qt wants radii: a cornerWidth of 12 becomes 6.
    p->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), cornerWidth / 2.0,
                       cornerHeight / 2.0);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    QPainter* p = Painter();
    if (!p || right <= left || bottom <= top) return;
    PainterState state(p);
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_, brushOrigin_));
    p->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::FillRect(const TRect& r) {
    QPainter* p = Painter();
    // A clear brush fills nothing, unless it has a bitmap to tile.
    if (!p || r.IsEmpty() || (brush_->Style() == bsClear && !brush_->Bitmap())) return;
    p->fillRect(ToQRect(r), ToQBrush(*brush_, brushOrigin_));
}

void TCanvas::FrameRect(const TRect& r) {
    QPainter* p = Painter();
    if (!p || r.IsEmpty()) return;
    const QColor color = ToQColor(brush_->Color());
    // Four strips one pixel thick, all inside the rectangle, in the brush's colour; the pen is not
    // used.
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), color);
    p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), color);
    p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), color);
    p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), color);
}

void TCanvas::DrawFocusRect(const TRect& r) {
    QPainter* p = Painter();
    if (!p || r.IsEmpty()) return;
    PainterState state(p);
    // Drawing with xor means that a second call with the same rectangle takes the frame away
    // again.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Every other pixel along the frame, counted from the surface's origin like a pattern brush.
    QBrush dots(Qt::white, Qt::Dense4Pattern);
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), dots);
    // Each pixel may be touched just once, or xor would undo it. One row needs no bottom strip,
    // and the sides leave out the corners: a 5 by 5 frame takes strips of 5, 5, 3 and 3 pixels.
    if (r.Height() > 1) p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), dots);
    if (r.Height() > 2) {
        p->fillRect(QRect(r.Left, r.Top + 1, 1, r.Height() - 2), dots);
        if (r.Width() > 1) p->fillRect(QRect(r.Right - 1, r.Top + 1, 1, r.Height() - 2), dots);
    }
}

// ---- Text ----

namespace {

void DrawTextCell(QPainter* p, const TCanvas& canvas, int x, int y, const QString& text, const QRect* clip) {
    const QFont font = ToQFont(*canvas.Font());
    const QFontMetrics metrics(font);
    const QRect cell(x, y, metrics.horizontalAdvance(text), metrics.height());
    PainterState state(p);
    if (clip) p->setClipRect(*clip, Qt::IntersectClip);
    const TBrush& brush = *canvas.Brush();
    // The background fills the whole clip rectangle if there is one, else the box the text takes
    // up.
    if (brush.Style() != bsClear) p->fillRect(clip ? *clip : cell, ToQColor(brush.Color()));
    p->setFont(font);
    p->setPen(ToQColor(canvas.Font()->Color()));
    // Callers give the top of the text, but Qt places text by its baseline, which lies one ascent
    // lower.
    p->drawText(QPoint(x, y + metrics.ascent()), text);
}

} // namespace

namespace {

// The layout's view of a Qt font.
class FontMeasurer : public TTextMeasurer {
public:
    explicit FontMeasurer(const QFont& font) : metrics_(font) {}
    int Width(std::u16string_view text) const override { return metrics_.horizontalAdvance(ToQString(text)); }
    int LineHeight() const override { return metrics_.height(); }
    int ExternalLeading() const override { return metrics_.leading(); }
    int AverageCharWidth() const override { return metrics_.averageCharWidth(); }
    const QFontMetrics& Metrics() const { return metrics_; }

private:
    QFontMetrics metrics_;
};

} // namespace

int TCanvas::DrawText(std::string_view text, TRect& rect, TTextFormat format) {
    return DrawText(rtl::Utf8ToUtf16(text), rect, format);
}

int TCanvas::DrawText(std::u16string_view text, TRect& rect, TTextFormat format) {
    const QFont font = ToQFont(*font_);
    const FontMeasurer measurer(font);
    const TTextLayout layout = LayoutText(text, rect.Width(), format, measurer);
    // Measuring returns before Painter() is asked for, so it works without a surface. It changes
    // the right and bottom edges of the caller's rectangle and draws nothing.
    if (format & DT_CALCRECT) {
        rect.Right = rect.Left + layout.width;
        rect.Bottom = rect.Top + layout.Height();
        return layout.Height();
    }
    int top = rect.Top;
    // Vertical alignment counts for single lines alone. In a rectangle 20 high, a line of 13 is
    // centred by (20 - 13) / 2 = 3; if both flags are given, DT_BOTTOM wins.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = rect.Top + (rect.Height() - layout.lineHeight) / 2;
        if (format & DT_BOTTOM) top = rect.Bottom - layout.lineHeight;
    }
    // The distance from the rectangle's top to the text's bottom, including the alignment offset;
    // it is returned even when there is no painter.
    const int result = top - rect.Top + layout.Height();
    QPainter* p = Painter();
    if (!p) return result;
    PainterState state(p);
    if (!(format & DT_NOCLIP)) p->setClipRect(ToQRect(rect), Qt::IntersectClip);
    p->setFont(font);
    const QColor textColor = ToQColor(font_->Color());
    p->setPen(textColor);
    if (format & DT_RTLREADING) p->setLayoutDirection(Qt::RightToLeft);
    const QFontMetrics& metrics = measurer.Metrics();
    int y = top;
    for (const TTextLine& line : layout.lines) {
        int x = rect.Left;
        // Each line is placed by its own width, and DT_RIGHT overrides DT_CENTER when both are
        // set.
        if (format & DT_CENTER) x = rect.Left + (rect.Width() - line.width) / 2;
        if (format & DT_RIGHT) x = rect.Right - line.width;
        if (brush_->Style() != bsClear && !(format & DT_PREFIXONLY))
            p->fillRect(QRect(x, y, line.width, layout.lineHeight), ToQColor(brush_->Color()));
        if (!(format & DT_PREFIXONLY)) {
            if (format & DT_EXPANDTABS) {
                for (const auto& [offset, segment] : TabSegments(line.text, measurer))
                    p->drawText(QPoint(x + offset, y + metrics.ascent()), ToQString(segment));
            } else {
                p->drawText(QPoint(x, y + metrics.ascent()), ToQString(line.text));
            }
        }
        // A negative mnemonic means the line has none. Under DT_PREFIXONLY this underline is the
        // one thing drawn.
        if (line.mnemonic >= 0 && !(format & DT_HIDEPREFIX)) {
            const std::u16string_view before = std::u16string_view(line.text).substr(0, line.mnemonic);
            // Measured with the same tab rule as the drawn text, so the line lies under its
            // character even after a tab.
            const int start = x + MeasureText(before, measurer, format & DT_EXPANDTABS);
            const int width = measurer.Width(std::u16string_view(line.text).substr(line.mnemonic, 1));
            const int thickness = std::max(1, metrics.lineWidth());
            p->fillRect(QRect(start, y + metrics.ascent() + metrics.underlinePos(), width, thickness),
                        textColor);
        }
        y += layout.lineHeight;
    }
    return result;
}

void TCanvas::ExtTextOut(int x, int y, TTextOutOptions options, const TRect* rect, std::u16string_view text,
                         const int* advances) {
    QPainter* p = Painter();
    if (!p) return;
    const QFont font = ToQFont(*font_);
    const QFontMetrics metrics(font);
    PainterState state(p);
    // Filled before the clip is set and whatever the brush's style is; the text's own background
    // is then skipped further down.
    if (rect && (options & ETO_OPAQUE)) p->fillRect(ToQRect(*rect), ToQColor(brush_->Color()));
    if (rect && (options & ETO_CLIPPED)) p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    p->setFont(font);
    p->setPen(ToQColor(font_->Color()));
    const QString s = ToQString(text);
    if (!advances) {
        if (brush_->Style() != bsClear && !(options & ETO_OPAQUE))
            p->fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                        ToQColor(brush_->Color()));
        p->drawText(QPoint(x, y + metrics.ascent()), s);
        return;
    }
    // Each character at its own place; a surrogate pair is one character with the pair's advances.
    int pos = x;
    // `advances` has an entry for each UTF-16 unit. For a surrogate pair with advances 8 and 0,
    // both units are drawn at once, the position moves by 8 and the index skips the second unit.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype length = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
        p->drawText(QPoint(pos, y + metrics.ascent()), s.mid(i, length));
        for (qsizetype k = 0; k < length; ++k)
            pos += advances[i + k];
        i += length - 1;
    }
}

TTextMetric TCanvas::TextMetrics() const {
    const QFont font = ToQFont(*font_);
    const QFontMetrics metrics(font);
    TTextMetric tm;
    tm.tmHeight = metrics.height();
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    // The part of the line height beyond the font's pixel size: a height of 13 at size 11 gives 2,
    // and it never goes below 0.
    tm.tmInternalLeading = std::max(0, metrics.height() - font.pixelSize());
    tm.tmExternalLeading = metrics.leading();
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    tm.fixedPitch = QFontInfo(font).fixedPitch();
    return tm;
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
    TextOut(x, y, rtl::Utf8ToUtf16(text));
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
    const QString s = ToQString(text);
    // The pen moves to the right end of the text, at its top, even without a painter, so callers
    // can continue from there.
    penPos_ = {x + QFontMetrics(ToQFont(*font_)).horizontalAdvance(s), y};
    if (QPainter* p = Painter()) DrawTextCell(p, *this, x, y, s, nullptr);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
    TextRect(rect, x, y, rtl::Utf8ToUtf16(text));
}

// Unlike TextOut, this leaves the pen position alone. Text outside the rectangle is cut off.
void TCanvas::TextRect(const TRect& rect, int x, int y, std::u16string_view text) {
    QPainter* p = Painter();
    if (!p) return;
    const QRect clip = ToQRect(rect);
    DrawTextCell(p, *this, x, y, ToQString(text), &clip);
}

TSize TCanvas::TextExtent(std::string_view text) const {
    // Needs no surface. The height is that of one line whatever the text holds, so an empty string
    // has width 0 but full height.
    const QFontMetrics metrics(ToQFont(*font_));
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

TSize TCanvas::TextExtent(std::u16string_view text) const {
    const QFontMetrics metrics(ToQFont(*font_));
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

// ---- Images ----

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    // Null and empty graphics are skipped; others are drawn at their natural size with the corner
    // at (x, y).
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& destRect, TCanvas& source, const TRect& sourceRect) {
    // Taken first: the source may be this canvas.
    QImage* sourceImage = source.Image();
    // The image knows nothing of the source canvas's origin, so the logical rectangle is moved
    // into device coordinates first.
    const TRect area = OffsetRect(sourceRect, -source.state_.origin.X, -source.state_.origin.Y);
    const QImage copy = sourceImage ? sourceImage->copy(ToQRect(area)) : QImage();
    QPainter* p = Painter();
    // Asked for after the copy, because source.Image() ends the source's painter, which may be
    // this canvas's own. A source without an image draws nothing, whatever the copy mode.
    if (!p || copy.isNull()) return;
    PainterState state(p);
    // These three modes don't use the source's pixels, just the destination rectangle.
    switch (copyMode_) {
    case cmBlackness:
        p->fillRect(ToQRect(destRect), Qt::black);
        return;
    case cmWhiteness:
        p->fillRect(ToQRect(destRect), Qt::white);
        return;
    case cmDstInvert:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(ToQRect(destRect), Qt::black);
        return;
    default:
        break;
    }
    p->setCompositionMode(CopyModeComposition(copyMode_));
    // Stretches to the destination if the sizes differ. Converting to RGB32 drops alpha, so the
    // copy is opaque.
    p->drawImage(ToQRect(destRect), copy.convertToFormat(QImage::Format_RGB32));
}

// ---- Pixels ----

TColor TCanvas::Pixel(int x, int y) {
    // Ends the canvas's own painter, so code that mixes reading and drawing pixels opens a new one
    // each time.
    QImage* image = Image();
    x -= state_.origin.X;
    y -= state_.origin.Y;
    // Points outside the image, and canvases without an image or with a lent painter, give clNone.
    if (!image || !image->valid(x, y)) return clNone;
    return FromQColor(QColor(image->pixel(x, y)).toRgb());
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    QPainter* p = Painter();
    if (!p) return;
    PainterState state(p);
    // Replaces the pixel instead of blending with it. The painter is already translated, so the
    // origin isn't subtracted here as it is in Pixel.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

TRect MeasureText(const TFont& font, std::string_view text, TRect rect, TTextFormat format) {
    // A tiny surface is enough, since DT_CALCRECT draws nothing. The width of `rect` goes into the
    // layout and the measured size comes back in it.
    QImage surface(1, 1, QImage::Format_ARGB32);
    TCanvas canvas;
    canvas.SetImage(&surface);
    canvas.SetFont(&font);
    canvas.DrawText(text, rect, format | DT_CALCRECT);
    canvas.SetImage(nullptr);
    return rect;
}

} // namespace ui
