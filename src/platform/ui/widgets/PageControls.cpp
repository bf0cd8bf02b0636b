/*
 * Runs tabbed controls on top of a Qt tab bar that only draws: mouse events on the bar are
 * filtered out, turned into window messages and sent to the control, whose WndProc decides whether
 * the tab changes. The base control rebuilds the bar from what its descendants report as count,
 * captions and images, and lays out children in the area the tabs leave free. One descendant takes
 * its tabs from a string list, the other from its sheets, where sheets with hidden tabs make page
 * indexes and tab indexes differ. Sheets and page control point at each other, so joining and
 * leaving must update both sides.
 */
#include "platform/ui/widgets/PageControls.h"

#include "platform/rtl/Lists.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace ui {

// The tab row: a Qt tab bar whose mouse events become the page control's messages.
class TTabBarHost : public QObject {
public:
    explicit TTabBarHost(TCustomTabControl* control) : control_(control) {}
    // The bar is a child of the control's widget and may already have died with it; the QPointer
    // is null then, and the delete does nothing.
    ~TTabBarHost() override { delete bar_.data(); }

    QTabBar* Bar() const { return bar_.data(); }
    void Create(QWidget* parent) {
        bar_ = new QTabBar(parent);
        bar_->setPalette(SystemPalette());
        bar_->setDrawBase(false);
        bar_->setExpanding(false);
        bar_->setUsesScrollButtons(true);
        bar_->setFocusPolicy(Qt::NoFocus);
        // Without tracking, Qt reports moves only while a button is held down.
        bar_->setMouseTracking(true);
        bar_->installEventFilter(this);
        bar_->show();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only mouse events: the bar may be half destroyed when it sends the others.
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (!mouse || watched != bar_) return false;
        uint32_t msg = WM_NULL;
        // A press of neither the left nor the right button is passed on as one of the middle
        // button.
        const bool left = mouse->button() == Qt::LeftButton, right = mouse->button() == Qt::RightButton;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            msg = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            msg = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
            break;
        case QEvent::MouseButtonDblClick:
            msg = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
            break;
        case QEvent::MouseMove:
            msg = WM_MOUSEMOVE;
            break;
        default:
            return false;
        }
        uintptr_t keys = 0;
        if (mouse->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
        if (mouse->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
        if (mouse->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
        if (mouse->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
        // The messages carry the control's client coordinates, not the bar's: with the bar at y =
        // 170, a press at y = 5 in the bar arrives as 175. IndexOfTabAt maps the point back.
        const TPoint client = FromQPoint(bar_->mapTo(bar_->parentWidget(), mouse->position().toPoint()));
        // An exception must not unwind through the bar's own event handling.
        RunGuarded([&] { control_->Perform(msg, keys, PointToLParam(client)); });
        // The tab control decides what a click on a tab does.
        return msg != WM_MOUSEMOVE;
    }

private:
    TCustomTabControl* control_;
    QPointer<QTabBar> bar_;
};

// ---------------------------------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    SetColor(clBtnFace);
    // A sheet stays hidden until ShowActivePage shows it, so adding pages never puts two on top of
    // each other.
    SetVisible(false);
}

// Leaving the page control here takes the sheet out of pages_; the loop in TPageControl's
// destructor relies on that to come to an end.
TTabSheet::~TTabSheet() {
    Destroying();
    SetPageControl(nullptr);
}

// The old page control is left before the new one is joined: RemovePage clears pageControl_ and
// the parent, which would undo what InsertPage sets if it ran second.
void TTabSheet::SetPageControl(TPageControl* pageControl) {
    if (pageControl == pageControl_) return;
    if (pageControl_) pageControl_->RemovePage(this);
    if (pageControl) pageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const {
    return pageControl_ ? rtl::IndexOf(pageControl_->pages_, this) : -1;
}

// The active page is held by pointer, so it stays active when the order changes.
void TTabSheet::SetPageIndex(int index) {
    if (!pageControl_) return;
    rtl::MoveTo(pageControl_->pages_, this, index);
    pageControl_->UpdateTabs();
}

// Counts the visible tabs before this sheet. With pages A, B (tab hidden) and C, C has page index
// 2 but tab index 1, and B has -1. PageOfTab is the way back.
int TTabSheet::TabIndex() const {
    if (!pageControl_ || !tabVisible_) return -1;
    int tab = 0;
    for (TTabSheet* page : pageControl_->pages_) {
        if (page == this) return tab;
        if (page->tabVisible_) ++tab;
    }
    return -1;
}

void TTabSheet::SetImageIndex(int index) {
    imageIndex_ = index;
    if (pageControl_) pageControl_->UpdateTabs();
}

void TTabSheet::SetTabVisible(bool value) {
    tabVisible_ = value;
    if (pageControl_) pageControl_->UpdateTabs();
}

void TTabSheet::WndProc(TMessage& message) {
    TWinControl::WndProc(message);
    // The bar holds its own copy of each caption, so a new text shows only after a rebuild.
    if (message.Msg == CM_TEXTCHANGED && pageControl_) pageControl_->UpdateTabs();
}

// ---------------------------------------------------------------------------------------------------
// TCustomTabControl

TCustomTabControl::TCustomTabControl(TComponent* owner)
    : TWinControl(owner), imageLink_(std::make_unique<TChangeLink>()),
      tabBar_(std::make_unique<TTabBarHost>(this)) {
    SetTabStop(true);
    SetColor(clBtnFace);
    SetBounds(0, 0, 289, 193);
    imageLink_->OnChange = [this](TObject*) { UpdateTabs(); };
}

// Destroying comes first so that SetImages skips UpdateTabs, which calls virtual methods whose
// descendant versions are gone by now.
TCustomTabControl::~TCustomTabControl() {
    Destroying();
    SetImages(nullptr);
    DestroyTabs();
}

void TCustomTabControl::DestroyTabs() {
    // From here on tabBar_ is null, which is why the methods using the bar test the host as well
    // as the bar.
    tabBar_.reset();
}

void TCustomTabControl::SetTabPosition(TTabPosition position) {
    tabPosition_ = position;
    UpdateTabs();
}

void TCustomTabControl::SetImages(TCustomImageList* images) {
    SetImageListSlot(images_, images, imageLink_.get(), this);
    if (!IsDestroying()) UpdateTabs();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == images_) {
        // Cleared before the rebuild, because UpdateTabs and TabHeight read the size of the list
        // through this pointer.
        images_ = nullptr;
        UpdateTabs();
    }
}

// The taller of text and image decides: a font 15 high gives 23, which beats the 22 of 16-pixel
// images, while 24-pixel images raise the row to 30.
int TCustomTabControl::TabHeight() const {
    const int text = QFontMetrics(ToQFont(*Font())).height() + 8;
    return std::max(text, images_ ? images_->Height() + 6 : 0);
}

TRect TCustomTabControl::DisplayRect() const {
    const TRect client = ClientRect();
    const int tabs = TabHeight();
    TRect r = tabPosition_ == tpTop ? Rect(client.Left, client.Top + tabs, client.Right, client.Bottom)
                                    : Rect(client.Left, client.Top, client.Right, client.Bottom - tabs);
    // With a client area of 289 by 193 and a tab row of 23 on top, (0, 23, 289, 193) shrinks to
    // (4, 27, 285, 189).
    r = InflateRect(r, -4, -4);
    // In a very small control the inset would put the right edge left of the left one; the
    // rectangle becomes empty instead of inverted.
    r.Right = std::max(r.Left, r.Right);
    r.Bottom = std::max(r.Top, r.Bottom);
    return r;
}

int TCustomTabControl::IndexOfTabAt(int x, int y) const {
    QTabBar* bar = tabBar_ ? tabBar_->Bar() : nullptr;
    if (!bar) return -1;
    return bar->tabAt(bar->mapFrom(bar->parentWidget(), QPoint(x, y)));
}

// Gives client coordinates of the control, and an empty rectangle for an unknown tab or while
// there is no bar.
TRect TCustomTabControl::TabRect(int tabIndex) const {
    QTabBar* bar = tabBar_ ? tabBar_->Bar() : nullptr;
    if (!bar || tabIndex < 0 || tabIndex >= bar->count()) return {};
    return FromQRect(bar->tabRect(tabIndex).translated(bar->pos()));
}

QWidget* TCustomTabControl::CreateWidget(QWidget* parentWidget) {
    QWidget* widget = TWinControl::CreateWidget(parentWidget);
    tabBar_->Create(widget);
    return widget;
}

void TCustomTabControl::PlaceTabBar() {
    if (QTabBar* bar = tabBar_ ? tabBar_->Bar() : nullptr) {
        const int height = TabHeight();
        bar->setGeometry(0, tabPosition_ == tpTop ? 0 : Height() - height, Width(), height);
    }
}

void TCustomTabControl::UpdateTabs() {
    if (QTabBar* bar = tabBar_ ? tabBar_->Bar() : nullptr) {
        // Removing and adding tabs shifts the bar's own current index; the blocker keeps these
        // passing changes from being signalled.
        const QSignalBlocker block(bar);
        while (bar->count() > 0)
            bar->removeTab(bar->count() - 1);
        bar->setShape(tabPosition_ == tpTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
        bar->setFont(ToQFont(*Font()));
        if (images_) bar->setIconSize(QSize(images_->Width(), images_->Height()));
        for (int i = 0; i < TabCount(); ++i) {
            const int tab = bar->addTab(ToQString(TabCaption(i)));
            const int image = TabImageIndex(i);
            // An image index outside the list, such as -1, leaves the tab without an icon.
            if (images_ && image >= 0 && image < images_->Count()) {
                TBitmap picture;
                images_->GetBitmap(image, &picture);
                bar->setTabIcon(tab, QIcon(QPixmap::fromImage(picture.Image())));
            }
        }
        PlaceTabBar();
        bar->setCurrentIndex(CurrentTab());
    }
    // The tab row may have a new height or side, which moves the display area, so the children are
    // laid out again.
    Realign();
    Invalidate();
}

// The light counterpart of UpdateTabs, for when the set of tabs is unchanged and just the current
// one moved.
void TCustomTabControl::ShowCurrentTab() {
    if (QTabBar* bar = tabBar_ ? tabBar_->Bar() : nullptr) {
        const QSignalBlocker block(bar);
        bar->setCurrentIndex(CurrentTab());
    }
    Invalidate();
}

// The rectangle passed in is ignored: children are aligned within DisplayRect, clear of tabs and
// frame. The bar is then fitted to the control's present size.
void TCustomTabControl::AlignControls(TControl* changed, TRect&) {
    TRect display = DisplayRect();
    TWinControl::AlignControls(changed, display);
    PlaceTabBar();
}

void TCustomTabControl::PaintWindow(TCanvas& canvas, const TRect& updateRect) {
    // Two pixels outside the display area, so the edge is drawn between the tabs and the children
    // without being covered by them.
    TRect frame = InflateRect(DisplayRect(), 2, 2);
    DrawEdge(canvas, frame, EDGE_RAISED, BF_RECT);
    TWinControl::PaintWindow(canvas, updateRect);
}

void TCustomTabControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CREATE:
        TWinControl::WndProc(message);
        // Tabs defined before the window existed had no bar to go into; they are filled in now.
        UpdateTabs();
        return;
    case WM_LBUTTONDOWN: {
        // The native tab control changes the tab before the control sees the press.
        const TPoint p = PointFromLParam(message.LParam);
        const int tab = IndexOfTabAt(p.X, p.Y);
        // CanChange stands last so that OnChanging is asked only about a press on a different tab.
        // Change follows TabChosen, so OnChange already sees the new tab. The press then still
        // goes through the normal handling below.
        if (tab >= 0 && tab != CurrentTab() && CanChange()) {
            TabChosen(tab);
            Change();
        }
        break;
    }
    case CM_FONTCHANGED:
        TWinControl::WndProc(message);
        // The font determines the height of the tab row as well as its text.
        UpdateTabs();
        return;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

bool TCustomTabControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

// Called after a click on a tab or SelectNextPage; setting the tab index or the active page
// directly does not fire OnChange.
void TCustomTabControl::Change() {
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------------------------------
// TTabControl

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner) {
    tabs_.OnChange = [this](rtl::TStringList&) {
        // Keeps the index within the list: with three tabs and index 2, deleting one gives 1 and
        // clearing the list gives -1. The next line selects the first tab as soon as there is one
        // again.
        if (tabIndex_ >= tabs_.Count()) tabIndex_ = tabs_.Count() - 1;
        if (tabIndex_ < 0 && tabs_.Count() > 0) tabIndex_ = 0;
        UpdateTabs();
    };
}

TTabControl::~TTabControl() {
    Destroying();
    // The handler uses this control, so it is detached before the string list is destroyed.
    tabs_.OnChange = nullptr;
}

void TTabControl::SetTabIndex(int value) {
    tabIndex_ = value >= 0 && value < tabs_.Count() ? value : -1;
    ShowCurrentTab();
}

void TTabControl::TabChosen(int tabIndex) {
    SetTabIndex(tabIndex);
}

// ---------------------------------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

TPageControl::~TPageControl() {
    Destroying();
    SetImages(nullptr);
    // The sheets go first, while the page control can still forget them.
    while (!pages_.empty())
        delete pages_.back();
    DestroyTabs();
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount()) rtl::ListIndexError(index);
    return pages_[index];
}

void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    // Must be set before SetActivePage, which refuses a sheet that belongs to another page
    // control.
    page->pageControl_ = this;
    page->SetParent(this);
    UpdateTabs();
    if (!activePage_) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
    // Looked up while the page is still in the list, since the search starts from its index.
    // Removing the last of three gives the first; a sole page finds itself, and then no page
    // becomes active.
    TTabSheet* next = activePage_ == page ? FindNextPage(page, true, false) : activePage_;
    // Asked before the page loses its parent, after which the focus can no longer be traced to it.
    const bool hadKeyboard = !IsDestroying() && HoldsKeyboard(page);
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    page->pageControl_ = nullptr;
    if (!IsDestroying()) page->SetParent(nullptr);
    if (activePage_ == page) {
        // With no active page left, SetActivePage sees no keyboard to pass on, so it is handed
        // over once, at the end, when the tabs are up to date.
        activePage_ = nullptr;
        if (next != page && !IsDestroying()) SetActivePage(next);
    }
    if (!IsDestroying()) UpdateTabs();
    if (hadKeyboard) HandKeyboardTo(activePage_);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->pageControl_ != this) return;
    // Must be known before ShowActivePage hides the old page, because hiding a widget takes the
    // focus away from it.
    const bool hadKeyboard = page != activePage_ && HoldsKeyboard(activePage_);
    activePage_ = page;
    ShowActivePage();
    if (hadKeyboard) HandKeyboardTo(activePage_);
}

bool TPageControl::HoldsKeyboard(const TTabSheet* page) const {
    // The window's focus child, which it keeps while another window is active.
    const QWidget* focused = HandleAllocated() ? Widget()->window()->focusWidget() : nullptr;
    return focused && page && page->HandleAllocated() && page->Widget()->isAncestorOf(focused);
}

// Falls back to the control itself when there is no page or nothing on it takes the focus.
void TPageControl::HandKeyboardTo(TTabSheet* page) {
    if (page && page->SelectFirst()) return;
    if (CanFocus()) SetFocus();
}

void TPageControl::ShowActivePage() {
    for (TTabSheet* page : pages_)
        if (page != activePage_) page->SetVisible(false);
    if (activePage_) {
        // Bounds are set before the page is shown, so it appears in its place at once.
        activePage_->SetBoundsRect(DisplayRect());
        activePage_->SetVisible(true);
        activePage_->BringToFront();
    }
    ShowCurrentTab();
}

int TPageControl::ActivePageIndex() const {
    return activePage_ ? activePage_->PageIndex() : -1;
}

// An index out of range leaves no page active.
void TPageControl::SetActivePageIndex(int index) {
    SetActivePage(index >= 0 && index < PageCount() ? pages_[index] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    if (pages_.empty()) return nullptr;
    const int count = PageCount();
    int start = current ? current->PageIndex() : -1;
    // Without a starting page the search begins one step before the end it should reach first, so
    // going forward tries page 0 first and going back tries the last one.
    if (start < 0) start = goForward ? count - 1 : 0;
    int i = start;
    for (int n = 0; n < count; ++n) {
        // Adding count - 1 is a step back that never goes negative: with three pages, from 0 it
        // gives (0 + 2) % 3 = 2. The starting page is tried last, so it can be the result.
        i = (i + (goForward ? 1 : count - 1)) % count;
        if (!checkTabVisible || pages_[i]->TabVisible()) return pages_[i];
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
    TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
    if (!page || page == activePage_ || !CanChange()) return;
    SetActivePage(page);
    Change();
}

int TPageControl::TabCount() const {
    return static_cast<int>(std::count_if(pages_.begin(), pages_.end(),
                                          [](const TTabSheet* page) { return page->TabVisible(); }));
}

// The index counts down on visible tabs only. With A, B (hidden) and C, tab 1 passes A, skips B
// and finds C at zero. An index out of range gives null.
TTabSheet* TPageControl::PageOfTab(int tabIndex) const {
    for (TTabSheet* page : pages_)
        if (page->TabVisible() && tabIndex-- == 0) return page;
    return nullptr;
}

void TPageControl::TabChosen(int tabIndex) {
    SetActivePage(PageOfTab(tabIndex));
}

void TPageControl::AlignControls(TControl* changed, TRect& rect) {
    TCustomTabControl::AlignControls(changed, rect);
    // Only the active page follows a resize here; the others get their bounds when ShowActivePage
    // brings them up.
    if (activePage_) activePage_->SetAlignedBounds(DisplayRect());
}

void TPageControl::WndProc(TMessage& message) {
    // Ctrl+Tab (a dialog key, whichever control has the keyboard) turns the page while the keyboard
    // is on this control or its page; Ctrl+Shift+Tab turns it back.
    if (message.Msg == CM_DIALOGKEY && message.WParam == VK_TAB &&
        (Focused() || HoldsKeyboard(activePage_))) {
        SelectNextPage(!KeyboardShiftState().Contains(ssShift));
        // The key counts as handled even when no page was turned, for instance because OnChanging
        // refused.
        message.Result = 1;
        return;
    }
    TCustomTabControl::WndProc(message);
}

} // namespace ui
