/*
 * Holds the switch for visual styles and draws themed controls through Qt's Fusion style. Each
 * drawing function starts from MakeOption, turns its own state enum into QStyle flags and palette
 * changes, and then draws inside WithPainter. None of them looks at the switch, so the caller
 * decides when to use them. SetThemesEnabled flips the switch and tells the existing windows.
 */
#include "platform/ui/widgets/Themes.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/windows/WidgetBridge.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace ui {

namespace {

bool themesEnabled = false;

// One style for every desktop, whatever the platform would choose.
QStyle& Style() {
    // Made on the first call and kept for the rest of the run.
    static const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    return *style;
}

QPalette FixedPalette() {
    QPalette palette;
    // Sets a role in all three colour groups, because the style picks the group from the option's
    // state and would otherwise meet a default colour there.
    const auto set = [&palette](QPalette::ColorRole role, TColor color) {
        palette.setColor(QPalette::Active, role, ToQColor(color));
        palette.setColor(QPalette::Inactive, role, ToQColor(color));
        palette.setColor(QPalette::Disabled, role, ToQColor(color));
    };
    set(QPalette::Window, clBtnFace);
    set(QPalette::Button, clBtnFace);
    set(QPalette::Base, clWindow);
    set(QPalette::WindowText, clWindowText);
    set(QPalette::ButtonText, clBtnText);
    set(QPalette::Text, clWindowText);
    set(QPalette::Light, clBtnHighlight);
    set(QPalette::Dark, clBtnShadow);
    set(QPalette::Shadow, cl3DDkShadow);
    set(QPalette::Highlight, clHighlight);
    set(QPalette::HighlightedText, clHighlightText);
    // A selection without the focus shows in the face colour.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, ToQColor(clBtnFace));
    return palette;
}

// The palette is the option's own copy, so callers may recolour roles for one drawing.
// State_Enabled is set here and has to be cleared for a disabled part.
template <class Option>
Option MakeOption(const TRect& rect) {
    Option option;
    option.rect = ToQRect(rect);
    option.palette = FixedPalette();
    option.state |= QStyle::State_Enabled;
    return option;
}

template <class Draw>
void WithPainter(TCanvas& canvas, const TRect& rect, Draw draw) {
    // A canvas without a painter or an empty rectangle draws nothing. The save and restore keep
    // the style's pen and brush out of the caller's next drawing.
    QPainter* p = canvas.Painter();
    if (!p || rect.IsEmpty()) return;
    p->save();
    draw(*p);
    p->restore();
}

} // namespace

bool ThemesEnabled() {
    return themesEnabled;
}

void SetThemesEnabled(bool on) {
    if (on == themesEnabled) return;
    // Set before the messages go out, so that a handler asking ThemesEnabled gets the new answer.
    themesEnabled = on;
    // Before the application object exists there are no widgets to tell.
    if (!qApp) return;
    // As the desktop tells every window; a window the message frees is passed over.
    std::vector<QPointer<QWidget>> widgets;
    // The list is copied first, since a handler may create or destroy widgets while the loop below
    // runs.
    for (QWidget* widget : QApplication::allWidgets())
        widgets.emplace_back(widget);
    for (const QPointer<QWidget>& widget : widgets)
        if (TWinControl* control = widget ? ControlOfWidget(widget) : nullptr)
            control->Perform(WM_THEMECHANGED, 0, 0);
}

void DrawThemedTreeGlyph(TCanvas& canvas, const TRect& rect, bool expanded, bool hot) {
    auto option = MakeOption<QStyleOption>(rect);
    // Without State_Children the style draws no glyph; State_Open turns it from collapsed to
    // expanded.
    option.state |= QStyle::State_Children;
    if (expanded) option.state |= QStyle::State_Open;
    if (hot) {
        option.state |= QStyle::State_MouseOver;
        // Both text roles change, so the glyph lights up whichever of them the style paints it
        // with.
        option.palette.setColor(QPalette::WindowText, ToQColor(clHighlight));
        option.palette.setColor(QPalette::ButtonText, ToQColor(clHighlight));
    }
    WithPainter(canvas, rect,
                [&](QPainter& p) { Style().drawPrimitive(QStyle::PE_IndicatorBranch, &option, &p); });
}

void DrawThemedTreeItem(TCanvas& canvas, const TRect& rect, TThemedTreeItem state) {
    auto option = MakeOption<QStyleOptionViewItem>(rect);
    // Items are light washes of the selection colour over the window, so that their text stays
    // readable in its own colour: stronger when selected, strongest when also hot.
    const auto wash = [](int percent) {
        const QColor highlight = ToQColor(clHighlight), window = ToQColor(clWindow);
        // percent is the share of the selection colour: at 40, a channel of 0 over a window
        // channel of 255 gives (0 * 40 + 255 * 60) / 100 = 153.
        const auto mix = [percent](int a, int b) { return (a * percent + b * (100 - percent)) / 100; };
        return QColor(mix(highlight.red(), window.red()), mix(highlight.green(), window.green()),
                      mix(highlight.blue(), window.blue()));
    };
    switch (state) {
    case TThemedTreeItem::Hot:
        // An unselected item is filled from backgroundBrush, a selected one from the palette's
        // Highlight, hence the two places for the wash.
        option.state |= QStyle::State_Active | QStyle::State_MouseOver;
        option.backgroundBrush = wash(20);
        break;
    case TThemedTreeItem::Selected:
        option.state |= QStyle::State_Active | QStyle::State_Selected;
        option.palette.setColor(QPalette::Active, QPalette::Highlight, wash(40));
        break;
    case TThemedTreeItem::SelectedNotFocus:
        // Without State_Active the style takes the Inactive group, where FixedPalette put the
        // button face colour as Highlight.
        option.state |= QStyle::State_Selected;
        break;
    case TThemedTreeItem::HotSelected:
        option.state |= QStyle::State_Active | QStyle::State_Selected | QStyle::State_MouseOver;
        option.palette.setColor(QPalette::Active, QPalette::Highlight, wash(55));
        break;
    }
    // Spreads the selection over the whole rectangle instead of the text's part alone.
    option.showDecorationSelected = true;
    WithPainter(canvas, rect,
                [&](QPainter& p) { Style().drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &p); });
}

void DrawThemedHeaderItem(TCanvas& canvas, const TRect& rect, TThemedHeaderItem state) {
    auto option = MakeOption<QStyleOptionHeader>(rect);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    switch (state) {
    case TThemedHeaderItem::Pressed:
        option.state |= QStyle::State_Sunken;
        break;
    case TThemedHeaderItem::Hot:
        // The style shades a section from its button colour; a hot one lights up.
        option.state |= QStyle::State_Raised | QStyle::State_MouseOver;
        option.palette.setColor(QPalette::Button, ToQColor(clBtnHighlight));
        break;
    case TThemedHeaderItem::Normal:
    case TThemedHeaderItem::Background:
        option.state |= QStyle::State_Raised;
        break;
    }
    WithPainter(canvas, rect, [&](QPainter& p) {
        // Background shares Normal's flags and differs only in the element drawn here.
        Style().drawControl(state == TThemedHeaderItem::Background ? QStyle::CE_HeaderEmptyArea
                                                                   : QStyle::CE_HeaderSection,
                            &option, &p);
    });
}

void DrawThemedButton(TCanvas& canvas, const TRect& rect, TThemedButtonPart part, TThemedButtonState state,
                      TThemedButtonCheck check) {
    auto option = MakeOption<QStyleOptionButton>(rect);
    switch (state) {
    case TThemedButtonState::Hot:
        option.state |= QStyle::State_MouseOver;
        break;
    case TThemedButtonState::Pressed:
        option.state |= QStyle::State_Sunken;
        break;
    case TThemedButtonState::Disabled:
        // MakeOption switched this flag on, so it has to be taken away again.
        option.state &= ~QStyle::State_Enabled;
        break;
    case TThemedButtonState::Normal:
        break;
    }
    // Exactly one of State_On, State_NoChange and State_Off is added, whatever the part.
    option.state |= check == TThemedButtonCheck::Checked ? QStyle::State_On
                    : check == TThemedButtonCheck::Mixed ? QStyle::State_NoChange
                                                         : QStyle::State_Off;
    WithPainter(canvas, rect, [&](QPainter& p) {
        switch (part) {
        case TThemedButtonPart::RadioButton:
            Style().drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &p);
            break;
        case TThemedButtonPart::CheckBox:
            Style().drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p);
            break;
        case TThemedButtonPart::PushButton:
            // Only the bevel is drawn; the caption is left to the caller.
            Style().drawControl(QStyle::CE_PushButtonBevel, &option, &p);
            break;
        }
    });
}

} // namespace ui
