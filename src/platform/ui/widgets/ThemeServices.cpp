/*
 * Paints theme parts with QPainter in a fixed set of colours. OpenThemeData turns a class name
 * into a small number, and DrawThemeBackground hands that number, the part and the state to
 * DrawPart, which picks the routine for the class. The routines leave pen, brush and hints changed
 * and rely on the save and restore around DrawPart. The content rectangle and region functions
 * draw nothing but repeat measures of the artwork, so a change to a tab's outline has to be made
 * in both places.
 */
#include "platform/ui/widgets/ThemeServices.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/widgets/Themes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cctype>

namespace ui {

namespace {

using namespace themeparts;

// These values are the handles themselves. The underlying type is HTHEME, so they convert without
// a cast, and tcNone is 0, the handle for no theme.
enum TThemeClass : HTHEME { tcNone, tcButton, tcCombobox, tcExplorerbar, tcSpin, tcTab, tcToolbar, tcWindow };

bool SameName(std::string_view a, std::string_view b) {
    // Giving both ends of both ranges makes names of different length unequal. The casts are
    // needed because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Our theme's colours: soft blue-grey faces, blue when hot or pressed.
struct TFace {
    QColor top, bottom, edge;
};
const QColor kEdge(0x8E, 0x9B, 0xAA);
const QColor kGlyph(0x2B, 0x34, 0x40);
const QColor kInactiveGlyph(0x7C, 0x87, 0x94);
const QColor kDisabledGlyph(0xB4, 0xBB, 0xC3);
const QColor kFrame(0xC5, 0xCE, 0xD8);
const QColor kCloseHot(0xD9, 0x53, 0x4F);
const QColor kClosePressed(0xA9, 0x3A, 0x37);

// TS_NORMAL, TS_INACTIVE and unknown states share the default face. The disabled one has equal top
// and bottom colours and so comes out flat.
TFace FaceOf(int state) {
    switch (state) {
    case TS_HOT:
        return {QColor(0xF1, 0xF7, 0xFD), QColor(0xCC, 0xE2, 0xF7), QColor(0x5B, 0x9B, 0xD5)};
    case TS_PRESSED:
        return {QColor(0xC4, 0xDC, 0xF3), QColor(0xA9, 0xCB, 0xEB), QColor(0x3C, 0x7F, 0xB1)};
    case TS_DISABLED:
        return {QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xF0, 0xF0), QColor(0xC2, 0xC8, 0xCF)};
    default:
        return {QColor(0xFD, 0xFD, 0xFD), QColor(0xE4, 0xE8, 0xEE), kEdge};
    }
}

QLinearGradient Vertical(const QRect& r, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// A face with a one-pixel edge and cut corners.
void Face(QPainter& p, const QRect& r, const TFace& face) {
    // Below three pixels no interior is left between two edges, so the whole area takes the edge
    // colour.
    if (r.width() < 3 || r.height() < 3) {
        p.fillRect(r, face.edge);
        return;
    }
    p.fillRect(r.adjusted(1, 1, -1, -1), Vertical(r, face.top, face.bottom));
    p.setPen(face.edge);
    // QRect's right() and bottom() are the last pixels inside. For left 0 and width 10 the top
    // line runs from 1 to 8, which leaves the corner pixels 0 and 9 as they were.
    p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    p.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    p.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
}

QColor GlyphColor(int state) {
    return state == TS_DISABLED ? kDisabledGlyph : state == TS_INACTIVE ? kInactiveGlyph : kGlyph;
}

// A filled triangle pointing along (dx, dy), centred in r.
void Arrow(QPainter& p, const QRect& r, int dx, int dy, const QColor& color) {
    // The base is twice side and the height equals side: in an 18 by 20 rectangle side is 6, so a
    // vertical arrow is 12 wide and 6 high.
    const int side = std::max(2, std::min(r.width(), r.height()) / 3);
    const QPointF c = QRectF(r).center();
    const double h = side / 2.0;
    QPolygonF triangle;
    if (dy != 0)
        triangle << QPointF(c.x() - side, c.y() - dy * h) << QPointF(c.x() + side, c.y() - dy * h)
                 << QPointF(c.x(), c.y() + dy * h);
    else
        triangle << QPointF(c.x() - dx * h, c.y() - side) << QPointF(c.x() - dx * h, c.y() + side)
                 << QPointF(c.x() + dx * h, c.y());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPolygon(triangle);
}

void DrawTab(QPainter& p, const QRect& r, int part, int state) {
    switch (part) {
    case TABP_TABITEM:
    case TABP_TABITEMLEFTEDGE:
    case TABP_TABITEMRIGHTEDGE: {
        // A selected tab is as white as the pane it joins.
        TFace face = FaceOf(state == TS_PRESSED ? TS_NORMAL : state);
        // For tabs state 3 means selected, so the blue pressed face is avoided: the edge comes
        // from the normal face and the fill turns white.
        if (state == TS_PRESSED) face.top = face.bottom = Qt::white;
        p.fillRect(r.adjusted(1, 1, -1, 0), Vertical(r, face.top, face.bottom));
        p.setPen(face.edge);
        p.drawLine(r.left() + 2, r.top(), r.right() - 2, r.top());
        // These two points step the outline round the cut corners; GetThemeBackgroundRegion
        // removes exactly the pixels left outside.
        p.drawPoint(r.left() + 1, r.top() + 1);
        p.drawPoint(r.right() - 1, r.top() + 1);
        p.drawLine(r.left(), r.top() + 2, r.left(), r.bottom());
        p.drawLine(r.right(), r.top() + 2, r.right(), r.bottom());
        return;
    }
    case TABP_PANE:
        p.fillRect(r, Qt::white);
        p.setPen(kEdge);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    case TABP_BODY:
        p.fillRect(r, Vertical(r, Qt::white, QColor(0xE9, 0xED, 0xF2)));
        return;
    default:
        return;
    }
}

// The window buttons' pictures, drawn in r's middle square.
void WindowGlyph(QPainter& p, const QRect& r, int part, const QColor& color) {
    // Five ninths of the shorter side: an 18 by 18 button gives a 10 pixel glyph starting 4 pixels
    // in, with strokes 1 pixel thick.
    const int side = std::max(4, std::min(r.width(), r.height()) * 5 / 9);
    const QRect g(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    const int thick = std::max(1, side / 6);
    const auto window = [&](const QRect& w) {
        p.setPen(color);
        p.setBrush(Qt::NoBrush);
        p.drawRect(w.adjusted(0, 0, -1, -1));
        p.fillRect(QRect(w.left(), w.top(), w.width(), thick), color);
    };
    switch (part) {
    case WP_SYSBUTTON:
    case WP_MDISYSBUTTON:
        // With side 10 the bars start 1, 4 and 7 pixels below the glyph's top.
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRect(g.left(), g.top() + i * side / 3 + side / 9, side, thick), color);
        return;
    case WP_MINBUTTON:
    case WP_MDIMINBUTTON:
        p.fillRect(QRect(g.left(), g.bottom() - thick + 1, side, thick), color);
        return;
    case WP_MAXBUTTON:
        window(g);
        return;
    case WP_RESTOREBUTTON:
    case WP_MDIRESTOREBUTTON: {
        // The back window is drawn first, then the front one's area is wiped with the painter's
        // background colour so that the back lines do not show through. DrawWindowButton sets that
        // colour beforehand.
        const int small = side * 2 / 3;
        window(QRect(g.right() - small + 1, g.top(), small, small));
        p.fillRect(QRect(g.left(), g.bottom() - small + 1, small, small), p.background());
        window(QRect(g.left(), g.bottom() - small + 1, small, small));
        return;
    }
    case WP_HELPBUTTON:
    case WP_MDIHELPBUTTON: {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(std::max(6, r.height() * 3 / 4));
        p.setFont(font);
        p.setPen(color);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        return;
    }
    default: { // the close buttons
        QPen pen(color, std::max(1.5, side / 5.0), Qt::SolidLine, Qt::RoundCap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        p.drawLine(QPointF(g.left() + 0.5, g.top() + 0.5), QPointF(g.right() + 0.5, g.bottom() + 0.5));
        p.drawLine(QPointF(g.left() + 0.5, g.bottom() + 0.5), QPointF(g.right() + 0.5, g.top() + 0.5));
        return;
    }
    }
}

void DrawWindowButton(QPainter& p, const QRect& r, int part, int state) {
    const bool close = part == WP_CLOSEBUTTON || part == WP_SMALLCLOSEBUTTON || part == WP_MDICLOSEBUTTON;
    QColor glyph = GlyphColor(state);
    if (state == TS_HOT || state == TS_PRESSED) {
        if (close) {
            p.fillRect(r, state == TS_HOT ? kCloseHot : kClosePressed);
            glyph = Qt::white;
        } else {
            Face(p, r, FaceOf(state));
        }
    }
    // Tells the restore glyph what to wipe with. The face is a gradient, and its bottom colour
    // suits the front window, which sits low in the button.
    p.setBackground(state == TS_HOT || state == TS_PRESSED ? (close ? p.background() : FaceOf(state).bottom)
                                                           : p.background());
    WindowGlyph(p, r, part, glyph);
}

// A pin lying on its side, its point to the left, in a 16 by 16 design scaled to r.
void DrawPin(QPainter& p, const QRect& r, int state) {
    // Drawn before the scaling below, so that its edge stays one pixel wide.
    if (state == TS_HOT || state == TS_PRESSED) Face(p, r, FaceOf(state));
    const QColor ink = GlyphColor(state);
    p.save();
    p.translate(r.topLeft());
    // From here on units are sixteenths of r: at 32 pixels wide one unit is 2 pixels, and the pen
    // grows along with the shape.
    p.scale(r.width() / 16.0, r.height() / 16.0);
    p.setPen(QPen(ink, 1.2));
    p.drawLine(QPointF(1.5, 8), QPointF(6, 8));
    p.drawLine(QPointF(6, 3.5), QPointF(6, 12.5));
    p.setBrush(QColor(0xF7, 0xF9, 0xFB));
    p.drawRect(QRectF(6.5, 5, 6, 6));
    p.setBrush(ink);
    p.drawRect(QRectF(12.5, 4, 2, 8));
    p.restore();
}

// The tool bar's own background; a flat button shows a face only under the mouse or when down.
void DrawToolbar(QPainter& p, const QRect& r, int part, int state) {
    if (part == TP_BACKGROUND) {
        p.fillRect(r, Vertical(r, QColor(0xFA, 0xFB, 0xFC), QColor(0xE3, 0xE8, 0xEE)));
        p.setPen(kFrame);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        return;
    }
    if (state == TS_HOT || state == TS_PRESSED) Face(p, r, FaceOf(state));
}

void DrawPart(QPainter& p, HTHEME theme, const QRect& r, int part, int state) {
    switch (theme) {
    case tcButton:
        // A group box gets a frame without a fill, whatever its state, so what lies behind stays
        // visible; the half pixels centre the line on its pixels.
        if (part == BP_GROUPBOX) {
            p.setPen(kFrame);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        } else {
            Face(p, r, FaceOf(state));
        }
        return;
    case tcCombobox:
        if (state == TS_HOT || state == TS_PRESSED) Face(p, r, FaceOf(state));
        Arrow(p, r, 0, 1, GlyphColor(state));
        return;
    case tcSpin: {
        Face(p, r, FaceOf(state));
        // dx is 1 for right, -1 for left and 0 for the vertical parts; when it is 0, SPNP_UP
        // points up and any other part down.
        const int dx = part == SPNP_UPHORZ ? 1 : part == SPNP_DOWNHORZ ? -1 : 0;
        Arrow(p, r, dx, dx ? 0 : part == SPNP_UP ? -1 : 1, GlyphColor(state));
        return;
    }
    case tcExplorerbar:
        if (part == EBP_HEADERPIN) DrawPin(p, r, state);
        return;
    case tcTab:
        DrawTab(p, r, part, state);
        return;
    case tcToolbar:
        DrawToolbar(p, r, part, state);
        return;
    case tcWindow:
        DrawWindowButton(p, r, part, state);
        return;
    default:
        return;
    }
}

bool IsTabItem(HTHEME theme, int part) {
    return theme == tcTab &&
           (part == TABP_TABITEM || part == TABP_TABITEMLEFTEDGE || part == TABP_TABITEMRIGHTEDGE);
}

} // namespace

bool IsAppThemed() {
    return ThemesEnabled();
}

HTHEME OpenThemeData(std::string_view className) {
    // Checked only here: a handle opened earlier still draws after styles are switched off, so
    // holders have to open it again on a change.
    if (!IsAppThemed()) return tcNone;
    static constexpr std::array<std::pair<std::string_view, TThemeClass>, 7> kClasses = {{
        {"Button", tcButton},
        {"Combobox", tcCombobox},
        {"Explorerbar", tcExplorerbar},
        {"Spin", tcSpin},
        {"Tab", tcTab},
        {"Toolbar", tcToolbar},
        {"Window", tcWindow},
    }};
    for (const auto& [name, theme] : kClasses)
        if (SameName(name, className)) return theme;
    return tcNone;
}

// Nothing to release: a handle is only a number.
void CloseThemeData(HTHEME) {}

void DrawThemeBackground(HTHEME theme, TCanvas& canvas, int part, int state, const TRect& rect,
                         const TRect* clip) {
    QPainter* p = canvas.Painter();
    if (!p || theme == tcNone || rect.IsEmpty()) return;
    p->save();
    // Narrows the clip already on the canvas instead of replacing it.
    if (clip) p->setClipRect(ToQRect(*clip), Qt::IntersectClip);
    DrawPart(*p, theme, ToQRect(rect), part, state);
    p->restore();
}

TRect GetThemeBackgroundContentRect(HTHEME theme, int part, int, const TRect& rect) {
    // Three pixels clear the tab's edge and cut corners, and one is kept at the open bottom: 0, 0,
    // 60, 20 gives 3, 3, 57, 19.
    if (IsTabItem(theme, part)) return {rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 1};
    if (theme == tcButton || theme == tcSpin || (theme == tcTab && part == TABP_PANE))
        return {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    return rect;
}

TRegion GetThemeBackgroundRegion(HTHEME theme, int part, int, const TRect& rect) {
    TRegion region(rect);
    // Under 4 wide the left and right cuts would overlap, and under 2 high there is no second row
    // to cut.
    if (!IsTabItem(theme, part) || rect.Width() < 4 || rect.Height() < 2) return region;
    // The rounded corners at the tab's top stay the background's.
    for (const TRect& corner : {TRect{rect.Left, rect.Top, rect.Left + 2, rect.Top + 1},
                                TRect{rect.Left, rect.Top + 1, rect.Left + 1, rect.Top + 2},
                                TRect{rect.Right - 2, rect.Top, rect.Right, rect.Top + 1},
                                TRect{rect.Right - 1, rect.Top + 1, rect.Right, rect.Top + 2}})
        region = region - TRegion(corner);
    // A tab 60 wide keeps pixels 2 to 57 of its top row and 1 to 58 of the second, as DrawTab
    // paints them.
    return region;
}

} // namespace ui
