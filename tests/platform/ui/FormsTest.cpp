#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"

#include "platform/data/Component.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/controls/Clock.h"
#include "support/UiTest.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace ui {
namespace {

// A button stand-in: a graphic control that sets its form's modal result when clicked.
class TResultButton : public TGraphicControl {
public:
    TResultButton(TCustomForm* form, TModalResult result) : TGraphicControl(form), result_(result) {
        SetParent(form);
        SetBounds(10, 10, 40, 20);
    }

protected:
    void Click() override {
        TGraphicControl::Click();
        if (result_ != mrNone) GetParentForm(this)->SetModalResult(result_);
    }

private:
    TModalResult result_;
};

// Clicks a control the way the mouse would: press and release at its middle, through the window.
void ClickOn(TControl& control) {
    TWinControl* window = control.Parent() ? control.Parent() : dynamic_cast<TWinControl*>(&control);
    const TPoint middle = control.ClientToScreen({control.Width() / 2, control.Height() / 2});
    const QPoint local = window->Widget()->mapFromGlobal(QPoint(middle.X, middle.Y));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, QPoint(middle.X, middle.Y), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->Widget(), &event);
    }
}

class FormsTest : public uitest::UiTest {
protected:
    TApplication app;
    std::vector<TMessageRequest> messages;
    TDialogAnswers answers{[this](const TMessageRequest& r) {
        messages.push_back(r);
        return ButtonResult(r.defaultButton);
    }};
};

TEST_F(FormsTest, ShowModalReturnsTheResultOfTheButtonPressed) {
    TForm form(nullptr);
    TResultButton ok(&form, mrOk);
    TResultButton neutral(&form, mrNone);
    neutral.SetLeft(60);
    std::vector<std::string> seen;
    form.OnShow = [&](TObject*) { seen.push_back(form.Showing() ? "show (showing)" : "show"); };
    form.OnHide = [&](TObject*) { seen.push_back("hide"); };
    int answered = 0;
    TDialogAnswers modal(nullptr, [&](TCustomForm& shown) {
        ++answered;
        EXPECT_EQ(&shown, &form);
        EXPECT_TRUE(shown.Modal());
        ClickOn(neutral);
        EXPECT_EQ(shown.ModalResult(), mrNone);
        ClickOn(ok);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(seen, (std::vector<std::string>{"show", "hide"}));

    // Unanswered, the form counts as cancelled.
    TDialogAnswers silent(nullptr, [](TCustomForm&) {});
    EXPECT_EQ(form.ShowModal(), mrCancel);

    form.Show();
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, ACloseQueryThatAnswersNoKeepsTheForm) {
    TForm form(nullptr);
    bool allow = false;
    std::vector<TCloseAction> closes;
    TCloseAction next = caHide;
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    form.OnClose = [&](TObject*, TCloseAction& action) {
        closes.push_back(action);
        action = next;
    };
    form.Show();
    form.Close();
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(closes.empty());

    // The window system's close button asks the same way.
    form.Widget()->close();
    EXPECT_TRUE(form.Visible());

    allow = true;
    next = caNone;
    form.Close();
    EXPECT_TRUE(form.Visible());
    next = caHide;
    form.Widget()->close();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(closes, (std::vector<TCloseAction>{caHide, caHide}));

    // A modal form whose close query refuses is asked again.
    int rounds = 0;
    allow = false;
    TDialogAnswers modal(nullptr, [&](TCustomForm& shown) {
        allow = ++rounds == 2;
        shown.SetModalResult(mrAbort);
    });
    EXPECT_EQ(form.ShowModal(), mrAbort);
    EXPECT_EQ(rounds, 2);
}

TEST_F(FormsTest, CloseWithCaFreeFreesTheFormLater) {
    auto* form = new TForm(nullptr);
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    form->Show();
    form->Close();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(Screen->FormCount(), 1);
    app.ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(FormsTest, ClosingTheMainFormEndsRun) {
    auto* main = app.CreateForm<TForm>();
    EXPECT_EQ(app.MainForm(), main);
    bool shown = false;
    main->OnShow = [&](TObject*) {
        shown = true;
        QMetaObject::invokeMethod(
            qApp, [main] { main->Close(); }, Qt::QueuedConnection);
    };
    app.Run();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(app.Terminated());
}

// Nobody is there to answer when the desktop session ends: the dialog and the message box over it
// are cancelled, and the main form closes without being asked whether it may.
TEST_F(FormsTest, EndSessionClosesTheMainFormWithoutAskingAndCancelsWhatWaitsForAnAnswer) {
    auto* main = app.CreateForm<TForm>();
    bool asked = false;
    bool closed = false;
    main->OnCloseQuery = [&](TObject*, bool& canClose) {
        asked = true;
        canClose = false;
    };
    main->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    TDialogAnswers onScreen(nullptr);
    TForm dialog(nullptr);
    TModalResult dialogResult = mrNone;
    TModalResult boxResult = mrNone;
    main->OnShow = [&](TObject*) {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                QTimer::singleShot(0, [&] { app.EndSession(); });
                boxResult = MessageDlg("Save changes?", mtConfirmation, {mbYes, mbNo, mbCancel});
            });
            dialogResult = dialog.ShowModal();
        });
    };
    app.Run();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(closed);
    EXPECT_EQ(boxResult, mrCancel);
    EXPECT_EQ(dialogResult, mrCancel);
    EXPECT_TRUE(app.Terminated());
}

TEST_F(FormsTest, AnExceptionInAnEventHandlerIsShownThroughTheDialogService) {
    app.SetTitle("Veltrane");
    TForm form(nullptr);
    TResultButton button(&form, mrNone);
    form.HandleNeeded();
    button.OnClick = [](TObject*) { throw rtl::Exception("Lost connection to the server"); };
    ClickOn(button);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Lost connection to the server.");
    EXPECT_EQ(messages[0].caption, "Veltrane");
    EXPECT_EQ(messages[0].type, mtError);
    EXPECT_EQ(messages[0].buttons, std::vector<TMsgDlgBtn>{mbOK});

    // A text that ends in punctuation keeps it; the silent exception shows nothing.
    button.OnClick = [](TObject*) { throw rtl::Exception("Done!"); };
    ClickOn(button);
    button.OnClick = [](TObject*) { data::Abort(); };
    ClickOn(button);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Done!");

    // OnException takes the place of the box.
    std::string handled;
    app.OnException = [&](TObject*, const std::exception& e) { handled = e.what(); };
    button.OnClick = [](TObject*) { throw rtl::Exception("handled"); };
    ClickOn(button);
    EXPECT_EQ(handled, "handled");
    EXPECT_EQ(messages.size(), 2u);
}

// What a ready-made Qt control, a view's viewport, a menu or a timer reports through a Qt signal reaches the
// user's code too: its exception is shown as well, where unwinding through Qt would end the program.
TEST_F(FormsTest, AnExceptionFromAStandardControlAMenuOrATimerIsShownToo) {
    const auto fail = [](const char* text) { return [text](TObject*) { throw rtl::Exception(text); }; };
    TForm form(nullptr);
    TButton button(&form);
    button.SetParent(&form);
    button.OnClick = fail("button");
    TCheckBox box(&form);
    box.SetParent(&form);
    box.OnClick = fail("check box");
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.OnChange = fail("edit");
    TMainMenu mainMenu(&form);
    auto* file = new TMenuItem(nullptr);
    mainMenu.Items()->Add(file);
    auto* exit = new TMenuItem(nullptr);
    exit->SetCaption("E&xit");
    exit->OnClick = fail("menu item");
    file->Add(exit);
    form.SetMenu(&mainMenu);
    form.Show();

    qobject_cast<QPushButton*>(button.Widget())->click();
    qobject_cast<QCheckBox*>(box.Widget())->click();
    qobject_cast<QLineEdit*>(edit.Widget())->setText("typed");
    QMenu* drop = form.Widget()->findChild<QMenuBar*>()->actions().at(0)->menu();
    drop->popup(QPoint(0, 0));
    drop->actions().at(0)->trigger();
    drop->hide();
    TTimer timer(&form);
    timer.SetInterval(1);
    timer.OnTimer = [&](TObject*) {
        timer.SetEnabled(false);
        throw rtl::Exception("timer");
    };
    for (int i = 0; i < 200 && timer.Enabled(); ++i)
        QTest::qWait(5);

    TListView view(&form);
    view.SetParent(&form);
    view.Items().Add()->SetCaption("row");
    view.OnDblClick = fail("double click");
    auto* viewport = static_cast<QAbstractScrollArea*>(view.Widget())->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(5, 5));

    std::vector<std::string> shown;
    for (const TMessageRequest& message : messages)
        shown.push_back(message.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"button.", "check box.", "edit.", "menu item.", "timer.",
                                               "double click."}));
}

TEST_F(FormsTest, MessageBoxesCarryTheirTextsButtonsAndAnswers) {
    app.SetTitle("Veltrane");
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        std::string caption;
        std::vector<TMsgDlgBtn> shown;
        TModalResult answer; // the default button's
    };
    const Case cases[] = {
        {mtConfirmation, mbYesNoCancel, "Confirm", {mbYes, mbNo, mbCancel}, mrYes},
        {mtWarning, mbOKCancel, "Warning", {mbOK, mbCancel}, mrOk},
        {mtError, {mbAbort, mbRetry, mbIgnore}, "Error", {mbAbort, mbRetry, mbIgnore}, mrAbort},
        {mtInformation, {mbOK}, "Information", {mbOK}, mrOk},
        {mtCustom, {mbNoToAll, mbYesToAll}, "Veltrane", {mbNoToAll, mbYesToAll}, mrNoToAll},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(MessageDlg("Save changes?", c.type, c.buttons), c.answer);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, c.caption);
        EXPECT_EQ(messages[0].text, "Save changes?");
        EXPECT_EQ(messages[0].buttons, c.shown);
    }
    EXPECT_EQ(ButtonCaption(mbNoToAll), "N&o to All");
    EXPECT_EQ(ButtonCaption(mbOK), "OK");

    messages.clear();
    EXPECT_EQ(app.MessageBox("Drop it?", "Drop", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(messages[0].type, mtConfirmation);
    EXPECT_EQ(messages[0].buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
    ShowMessage("Hello");
    EXPECT_EQ(messages[1].caption, "Veltrane");
}

TEST_F(FormsTest, KeyPreviewShowsTheFormKeysFirst) {
    TForm form(nullptr);
    TCustomControl edit(nullptr);
    edit.SetParent(&form);
    form.HandleNeeded();
    std::string order;
    form.OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        order += "form ";
        if (key == VK_ESCAPE) key = 0;
    };
    edit.OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { order += "edit "; };
    QTest::keyClick(edit.Widget(), Qt::Key_A);
    EXPECT_EQ(order, "edit ");
    form.SetKeyPreview(true);
    order.clear();
    QTest::keyClick(edit.Widget(), Qt::Key_A);
    QTest::keyClick(edit.Widget(), Qt::Key_Escape);
    EXPECT_EQ(order, "form edit form ");
}

TEST_F(FormsTest, TheScreenKnowsTheFormsAndTheActiveControl) {
    TForm first(nullptr), second(nullptr);
    TCustomControl a(nullptr), b(nullptr);
    a.SetParent(&first);
    b.SetParent(&first);
    ASSERT_EQ(Screen->FormCount(), 2);
    EXPECT_EQ(Screen->Forms(0), &first);
    first.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.Widget())) << "a shown form is activated";
    EXPECT_EQ(Screen->ActiveForm(), &first);
    EXPECT_TRUE(first.Active());
    b.SetFocus();
    EXPECT_EQ(Screen->ActiveControl(), &b);
    EXPECT_EQ(first.ActiveControl(), &b);
    {
        TCustomControl gone(nullptr);
        gone.SetParent(&first);
        gone.SetFocus();
        EXPECT_EQ(first.ActiveControl(), &gone);
    }
    EXPECT_EQ(first.ActiveControl(), nullptr);
    EXPECT_EQ(Screen->ActiveControl(), nullptr);

    // A tool window shown later, as Tools > SQL shows its window, takes the keyboard from the first.
    second.SetFormBorderStyle(bsSizeToolWin);
    second.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.Widget()));
    EXPECT_EQ(Screen->ActiveForm(), &second);
    EXPECT_FALSE(first.Active());
    // Showing a form that shows already brings it back with the keyboard; focusing a control of
    // the other form does not take the keyboard from it (a focus the program sets late must not
    // steal the window the user is in).
    first.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.Widget()));
    EXPECT_EQ(Screen->ActiveForm(), &first);
    TCustomControl onSecond(nullptr);
    onSecond.SetParent(&second);
    TCustomControl alsoOnSecond(nullptr);
    alsoOnSecond.SetParent(&second);
    alsoOnSecond.SetFocus();
    onSecond.SetFocus();
    uitest::ProcessEvents();
    EXPECT_EQ(Screen->ActiveForm(), &first);
    // ... but it is the control the other form focuses once it becomes active.
    EXPECT_EQ(second.ActiveControl(), &onSecond);
    second.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.Widget()));
    uitest::ProcessEvents();
    EXPECT_TRUE(onSecond.Focused());

    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Tab goes through a form's controls in tab order: the order they were put on it, unless a
// control is given another place, before or after the form's window exists.
TEST_F(FormsTest, TabFollowsTheTabOrder) {
    TForm form(nullptr);
    std::vector<TEdit*> edits;
    for (const char* name : {"first", "second", "third", "fourth"}) {
        auto* edit = new TEdit(&form);
        edit->SetName(name);
        edit->SetParent(&form);
        edits.push_back(edit);
    }
    edits[2]->SetTabOrder(1);
    EXPECT_EQ(edits[1]->TabOrder(), 2);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    const auto tabbedThrough = [&] {
        std::string names;
        for (TEdit* edit : edits)
            if (edit->TabOrder() == 0) edit->SetFocus();
        for (std::size_t i = 0; i < edits.size(); ++i) {
            names += form.ActiveControl()->Name() + " ";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return names;
    };
    EXPECT_EQ(tabbedThrough(), "first third second fourth ");

    edits[3]->SetTabOrder(0);
    EXPECT_EQ(tabbedThrough(), "fourth first third second ") << "once the form's window exists";
    edits[0]->SetTabOrder(0);
    edits[3]->SetTabOrder(1);
    EXPECT_EQ(tabbedThrough(), "first fourth third second ");
    delete edits[2];
    edits.erase(edits.begin() + 2);
    EXPECT_EQ(tabbedThrough(), "first fourth second ") << "a freed control leaves the order";
}

// An owned form's window stays above its owner's: the window system keeps it there by the native
// window's transient parent. A freed owner leaves the form without one.
TEST_F(FormsTest, AnOwnedFormsWindowIsTransientForItsOwners) {
    auto owner = std::make_unique<TForm>(nullptr);
    TForm tool(nullptr);
    tool.SetFormBorderStyle(bsSizeToolWin);
    tool.SetOwnerForm(owner.get());
    owner->Show();
    tool.Show();
    ASSERT_NE(tool.Widget()->windowHandle(), nullptr);
    EXPECT_EQ(tool.Widget()->windowHandle()->transientParent(), owner->Widget()->windowHandle());
    tool.SetFormStyle(fsStayOnTop);
    EXPECT_EQ(tool.Widget()->windowHandle()->transientParent(), owner->Widget()->windowHandle())
        << "new window flags keep it";

    owner.reset();
    EXPECT_EQ(tool.OwnerForm(), nullptr);
    EXPECT_EQ(tool.Widget()->windowHandle()->transientParent(), nullptr);
}

// A window manager takes an owner window it does not manage yet for none: a form shown before the
// form that owns it waits for it.
TEST_F(FormsTest, AnOwnedFormShownBeforeItsOwnerShowsWithIt) {
    TForm owner(nullptr);
    TForm tool(nullptr);
    tool.SetFormBorderStyle(bsSizeToolWin);
    tool.SetOwnerForm(&owner);
    tool.Show();
    EXPECT_TRUE(tool.Visible());
    EXPECT_FALSE(tool.Showing());
    owner.Show();
    EXPECT_TRUE(tool.Showing());
    EXPECT_EQ(tool.Widget()->windowHandle()->transientParent(), owner.Widget()->windowHandle());
}

// Sends a mouse event to a form's window at a screen point.
void MouseOnForm(TCustomForm& form, QEvent::Type type, TPoint screen, Qt::MouseButtons buttons) {
    const QPoint global(screen.X, screen.Y);
    QMouseEvent event(type, form.Widget()->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(form.Widget(), &event);
}

// A form that draws its own frame has none from the window system; its client area lies inside a
// thin frame by which the user sizes it from any side.
TEST_F(FormsTest, AFormThatDrawsItsOwnFrameIsSizedByIt) {
    TForm form(nullptr);
    form.SetFormBorderStyle(bsSizeToolWin);
    form.SetDrawsOwnFrame(true);
    form.SetSizeConstraints(120, 90, 0, 0);
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    uitest::ProcessEvents();
    ASSERT_TRUE(form.Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_GT(form.ClientOrigin().X, form.Left());
    EXPECT_LT(form.ClientWidth(), form.Width());

    struct Case {
        const char* edge;
        TPoint grab;  // relative to the form's top-left
        TPoint moved; // how far the mouse goes
        TRect sized;
        TCursor cursor;
    };
    const Case cases[] = {
        {"bottom-left", {1, 198}, {-30, 20}, Rect(70, 100, 400, 320), crSizeNESW},
        {"right", {299, 100}, {15, 40}, Rect(100, 100, 415, 300), crSizeWE},
        {"top, not below the least height", {150, 0}, {0, 500}, Rect(100, 210, 400, 300), crSizeNS},
    };
    for (const Case& c : cases) {
        form.SetBounds(100, 100, 300, 200);
        const TPoint grab{100 + c.grab.X, 100 + c.grab.Y};
        MouseOnForm(form, QEvent::MouseMove, grab, Qt::NoButton);
        EXPECT_EQ(form.Cursor(), c.cursor) << c.edge;
        MouseOnForm(form, QEvent::MouseButtonPress, grab, Qt::LeftButton);
        MouseOnForm(form, QEvent::MouseMove, {grab.X + c.moved.X, grab.Y + c.moved.Y}, Qt::LeftButton);
        MouseOnForm(form, QEvent::MouseButtonRelease, {grab.X + c.moved.X, grab.Y + c.moved.Y}, Qt::NoButton);
        EXPECT_EQ(form.BoundsRect(), c.sized) << c.edge;
    }
    EXPECT_EQ(GetCaptureControl(), nullptr);

    // Inside the frame the mouse is the client area's.
    form.SetBounds(100, 100, 300, 200);
    MouseOnForm(form, QEvent::MouseButtonPress, {250, 200}, Qt::LeftButton);
    MouseOnForm(form, QEvent::MouseMove, {270, 230}, Qt::LeftButton);
    MouseOnForm(form, QEvent::MouseButtonRelease, {270, 230}, Qt::NoButton);
    EXPECT_EQ(form.BoundsRect(), Rect(100, 100, 400, 300));
}

// A modal form or a message box stays above the window it was opened from, also one that stays on
// top of the others (a tool form): its window is transient for that one.
TEST_F(FormsTest, ADialogStaysAboveTheWindowItWasOpenedFrom) {
    TForm tool(nullptr);
    tool.SetFormBorderStyle(bsSizeToolWin);
    tool.SetFormStyle(fsStayOnTop);
    tool.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tool.Widget()));
    const auto transientParent = [](QWidget* window) { return window->windowHandle()->transientParent(); };

    // Above the tool windows that stay on top too, while it is modal.
    const auto onTop = [](QWidget* window) {
        return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    TForm dialog(nullptr);
    QWindow* above = nullptr;
    bool modalOnTop = false;
    TDialogAnswers modal(nullptr, [&](TCustomForm& shown) {
        above = transientParent(shown.Widget());
        modalOnTop = onTop(shown.Widget());
    });
    dialog.ShowModal();
    EXPECT_EQ(above, tool.Widget()->windowHandle());
    EXPECT_TRUE(modalOnTop);
    EXPECT_FALSE(onTop(dialog.Widget())) << "only while modal";

    // The message box the user answers on the screen.
    TDialogAnswers onScreen(nullptr);
    above = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        above = transientParent(box);
        modalOnTop = onTop(box);
        box->close();
    });
    modalOnTop = false;
    ShowMessage("Shown above the tool form");
    EXPECT_EQ(above, tool.Widget()->windowHandle());
    EXPECT_TRUE(modalOnTop);
}

// Esc on the box on the screen: Cancel where there is one, else No, else the one button; a box of
// other buttons stays open (it is then answered with its first button).
TEST_F(FormsTest, EscAnswersAMessageBoxWithItsWayOut) {
    struct TCase {
        TMsgDlgButtons buttons;
        TModalResult escaped;
    };
    const TCase cases[] = {{{mbYes, mbNo, mbCancel}, mrCancel},
                           {{mbYes, mbNo}, mrNo},
                           {{mbOK}, mrOk},
                           {{mbAbort, mbRetry}, mrAbort}};
    TDialogAnswers onScreen(nullptr);
    for (const TCase& c : cases) {
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
            uitest::ProcessEvents();
            // Still open: no way out but a button.
            if (QApplication::activeModalWidget() == box)
                QTest::keyClick(box->findChildren<QPushButton*>().front(), Qt::Key_Space);
        });
        EXPECT_EQ(MessageDlg("Drop it?", mtConfirmation, c.buttons), c.escaped);
    }
}

// A form on its way out hears nothing more of its windows, wherever the keyboard was: its controls'
// handlers may reach parts of it that have gone already. The last control's window goes first and
// hands the keyboard on to the first; the menu bar goes before the controls do.
TEST_F(FormsTest, AFormBeingDestroyedHearsNothingMoreOfItsWindows) {
    enum TKeyboard { kMenuBar, kFirstControl, kLastControl };
    for (TKeyboard keyboard : {kMenuBar, kFirstControl, kLastControl}) {
        SCOPED_TRACE(keyboard);
        std::vector<std::string> heard;
        auto* form = new TForm(nullptr);
        auto* menu = new TMainMenu(form);
        auto* file = new TMenuItem(nullptr);
        file->SetCaption("&File");
        menu->Items()->Add(file);
        form->SetMenu(menu);
        auto* first = new TCustomControl(form);
        auto* last = new TCustomControl(form);
        for (auto [control, name] : {std::pair{first, "first"}, std::pair{last, "last"}}) {
            control->SetParent(form);
            control->SetTabStop(true);
            control->OnEnter = [&heard, name](TObject*) { heard.push_back(std::string(name) + " entered"); };
            control->OnExit = [&heard, name](TObject*) { heard.push_back(std::string(name) + " left"); };
        }
        form->OnDestroy = [&heard](TObject*) { heard.push_back("destroying"); };
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        if (keyboard == kMenuBar) {
            form->Widget()->findChild<QMenuBar*>()->setFocus();
        } else {
            (keyboard == kFirstControl ? first : last)->SetFocus();
        }
        uitest::ProcessEvents();
        heard.clear();
        delete form;
        EXPECT_EQ(heard, std::vector<std::string>{"destroying"});
    }
}

// A control that takes every key, as an editor does.
class TAllKeysControl : public TCustomControl {
public:
    explicit TAllKeysControl(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_GETDLGCODE) {
            message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
            return;
        }
        TCustomControl::WndProc(message);
    }
};

// Escape cancels a dialog from every field, also from one that takes all keys; Escape that a field
// uses itself stays the field's, and so does the Return of a field that takes all keys.
TEST_F(FormsTest, EscapeCancelsADialogFromEveryField) {
    TForm dialog(nullptr);
    TEdit edit(&dialog);
    TAllKeysControl editor(&dialog);
    TAllKeysControl keeper(&dialog);
    TButton ok(&dialog), cancel(&dialog);
    for (TWinControl* control : std::initializer_list<TWinControl*>{&edit, &editor, &keeper, &ok, &cancel})
        control->SetParent(&dialog);
    keeper.OnKeyDown = [](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_ESCAPE) key = 0;
    };
    ok.SetDefault(true);
    ok.SetModalResult(mrOk);
    cancel.SetCancel(true);
    cancel.SetModalResult(mrCancel);
    struct TCase {
        const char* field;
        TWinControl* control;
        Qt::Key key;
        TModalResult result; // mrNone: the dialog stays open
    };
    const TCase cases[] = {{"edit", &edit, Qt::Key_Escape, mrCancel},
                           {"editor", &editor, Qt::Key_Escape, mrCancel},
                           {"a field that uses Escape", &keeper, Qt::Key_Escape, mrNone},
                           {"edit", &edit, Qt::Key_Return, mrOk},
                           {"editor", &editor, Qt::Key_Return, mrNone}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.key == Qt::Key_Escape ? ", Escape" : ", Return"));
        TModalResult afterKey = mrNone;
        const TDialogAnswers press(nullptr, [&](TCustomForm& form) {
            c.control->SetFocus();
            QTest::keyClick(c.control->Widget(), c.key);
            afterKey = form.ModalResult();
            if (afterKey == mrNone) form.SetModalResult(mrIgnore);
        });
        dialog.ShowModal();
        EXPECT_EQ(afterKey, c.result);
    }
}

// A key handler that serves messages, as the SQL window does while its statement runs, meets a close
// of the windows around it: its own form, the panel it sits in, or the floating form its panel was
// moved to. What closes goes from the screen at once; nothing of it is deleted before the handler
// has returned, which then goes on with its control.
TEST_F(FormsTest, AKeyHandlersNestedLoopMayCloseTheWindowsAroundIt) {
    enum TClosed { kOwnForm, kParent, kFloatingForm };
    for (TClosed closed : {kOwnForm, kParent, kFloatingForm}) {
        SCOPED_TRACE(closed);
        bool homeGone = false, floatingGone = false;
        auto* home = new TForm(nullptr);
        home->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
        home->OnDestroy = [&](TObject*) { homeGone = true; };
        auto* panel = new TCustomControl(home);
        panel->SetParent(home);
        panel->SetAlign(alClient);
        auto* editor = new TAllKeysControl(home);
        editor->SetParent(panel);
        editor->SetAlign(alClient);
        TForm* floating = nullptr;
        if (closed == kFloatingForm) {
            floating = new TForm(nullptr);
            floating->SetFormBorderStyle(bsSizeToolWin);
            // The panel goes home, hidden, and the form that held it goes.
            floating->OnClose = [panel, home](TObject*, TCloseAction& action) {
                panel->SetVisible(false);
                panel->SetParent(home);
                action = caFree;
            };
            floating->OnDestroy = [&](TObject*) { floatingGone = true; };
            panel->SetParent(floating);
            floating->Show();
        }
        home->Show();
        editor->SetFocus();
        QPointer<QWidget> closing = closed == kOwnForm  ? home->Widget()
                                    : closed == kParent ? panel->Widget()
                                                        : floating->Widget();
        QPointer<QWidget> editorWindow = editor->Widget();
        bool goneAtOnce = false;
        int handled = 0;
        editor->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) {
            PostCall(&handled, [&] {
                if (closed == kOwnForm) home->Close();
                if (closed == kParent) panel->SetParent(nullptr);
                if (closed == kFloatingForm) floating->Close();
            });
            for (int i = 0; i < 5; ++i)
                app.ProcessMessages();
            goneAtOnce = !closing || !closing->isVisible();
            // The handler goes on with its control, whose window is still there to hear of it.
            editor->Invalidate();
            ++handled;
        };
        QTest::keyClick(editorWindow.data(), Qt::Key_Return);
        EXPECT_EQ(handled, 1);
        EXPECT_TRUE(goneAtOnce);
        uitest::ProcessEvents();
        EXPECT_TRUE(editorWindow.isNull()) << "the window the key was handled in went once it was done";
        EXPECT_EQ(homeGone, closed == kOwnForm);
        EXPECT_EQ(floatingGone, closed == kFloatingForm);
        if (!homeGone) delete home;
    }
}

// A form that never activates (a hint beside an editor) leaves the keyboard where it is, shown and
// shown again.
TEST_F(FormsTest, ANoActivateFormLeavesTheActiveFormActive) {
    TForm main(nullptr);
    main.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.Widget()));
    TForm hint(nullptr);
    hint.SetFormBorderStyle(bsNone);
    hint.SetNoActivate(true);
    for (int shown = 0; shown < 2; ++shown) {
        hint.Show();
        uitest::ProcessEvents();
        EXPECT_TRUE(hint.Widget()->isVisible());
        EXPECT_EQ(Screen->ActiveForm(), &main);
        EXPECT_FALSE(hint.Active());
    }
}

// A pop-up (a completion list) opened from a tool window gives the keyboard back to that window when
// it hides, not to the main form, which would take the next keys out of sight; one whose opener has
// gone meanwhile gives it to the main form, and a pop-up that lost the keyboard already takes it from
// nobody.
TEST_F(FormsTest, AHiddenFormGivesTheKeyboardBackToTheFormItWasOpenedFrom) {
    auto* main = app.CreateForm<TForm>();
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    TForm popup(nullptr);
    popup.SetFormBorderStyle(bsSizeToolWin);
    popup.SetDrawsOwnFrame(true);
    popup.SetFormStyle(fsStayOnTop);
    for (const bool openerGoes : {false, true}) {
        auto tool = std::make_unique<TForm>(nullptr);
        tool->SetFormBorderStyle(bsSizeToolWin);
        tool->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tool->Widget()));
        popup.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup.Widget()));
        if (openerGoes) tool.reset();
        popup.Hide();
        TCustomForm* expected = openerGoes ? main : tool.get();
        ASSERT_TRUE(QTest::qWaitForWindowActive(expected->Widget())) << "opener gone: " << openerGoes;
        EXPECT_EQ(Screen->ActiveForm(), expected);
    }
    TForm other(nullptr);
    popup.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup.Widget()));
    other.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.Widget()));
    popup.Hide();
    uitest::ProcessEvents();
    EXPECT_EQ(Screen->ActiveForm(), &other) << "the window the user went to keeps the keyboard";
    main->Hide();
}

TEST_F(FormsTest, PositionCentresTheFormOnShow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.SetPosition(poScreenCenter);
    form.Show();
    const TRect area = Screen->WorkAreaRect();
    EXPECT_EQ(form.Left(), area.Left + (area.Width() - 200) / 2);
    EXPECT_EQ(form.Top(), area.Top + (area.Height() - 100) / 2);
}

TEST_F(FormsTest, SynchronizeRunsOnTheUiThreadInOrderWhileTheWorkerWaits) {
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<int> ran;          // written on the UI thread only
    std::vector<int> seenByWorker; // written on the worker only, read after join
    bool allOnUiThread = true;
    bool done = false;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            int value = 0;
            rtl::Synchronize([&, i] {
                allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
                ran.push_back(i);
                value = i * 2;
            });
            // The call has run when Synchronize returns.
            seenByWorker.push_back(value);
        }
        rtl::Synchronize([&] { done = true; });
    });
    while (!done)
        app.HandleMessage();
    worker.join();
    EXPECT_TRUE(allOnUiThread);
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ran[i], i);
        EXPECT_EQ(seenByWorker[i], i * 2);
    }
}

// A call queued just after the loop took one wakes nobody: the loop's own look an interval later
// runs it, with no other event to wake the loop.
TEST_F(FormsTest, TheLoopLooksForQueuedCallsAnIntervalAfterItTookSome) {
    rtl::SetQueuedWakeInterval(200);
    const rtl::ScopeExit restore([] { rtl::SetQueuedWakeInterval(rtl::kQueuedWakeIntervalMs); });
    std::atomic<bool> firstRan = false, secondRan = false;
    std::thread worker([&] {
        rtl::Queue([&] { firstRan = true; });
        while (!firstRan)
            std::this_thread::yield();
        // Queued once the loop waits again, well within the interval.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rtl::Queue([&] { secondRan = true; });
    });
    while (!firstRan)
        app.HandleMessage();
    // Only so that a loop that misses its look fails the test instead of waiting for ever.
    QTimer::singleShot(3000, [] {});
    const auto start = std::chrono::steady_clock::now();
    while (!secondRan)
        app.HandleMessage();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(FormsTest, IdleRunsOnIdleAndTheActionUpdatesOfShowingForms) {
    struct TActionClient : TGraphicControl {
        using TGraphicControl::TGraphicControl;
        int updates = 0;
        void InitiateAction() override { ++updates; }
    };
    TForm shown(nullptr), hidden(nullptr);
    TActionClient onShown(nullptr), onHidden(nullptr);
    onShown.SetParent(&shown);
    onHidden.SetParent(&hidden);
    shown.Show();
    int idles = 0, listUpdates = 0;
    app.OnIdle = [&](TObject*, bool&) { ++idles; };
    app.AddIdleUpdate(&listUpdates, [&] { ++listUpdates; });
    app.Idle();
    app.RemoveIdleUpdate(&listUpdates);
    app.Idle();
    EXPECT_EQ(idles, 2);
    EXPECT_EQ(onShown.updates, 2);
    EXPECT_EQ(onHidden.updates, 0);
    EXPECT_EQ(listUpdates, 1);
}

TEST_F(FormsTest, SizeLimitsComeFromGetMinMaxInfo) {
    TForm form(nullptr);
    form.SetSizeConstraints(100, 80, 0, 0);
    auto previous = form.WindowProc;
    form.WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_GETMINMAXINFO) reinterpret_cast<TMinMaxInfo*>(m.LParam)->MaxTrackSize = {500, 400};
        previous(m);
    };
    form.Show();
    EXPECT_EQ(form.Widget()->minimumSize(), QSize(100, 80));
    EXPECT_EQ(form.Widget()->maximumSize(), QSize(500, 400));
    form.WindowProc = previous;
}

} // namespace
} // namespace ui
