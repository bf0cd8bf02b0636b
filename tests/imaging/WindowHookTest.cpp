/*
 * Attaches TUxWindowHook objects to a control and checks who sees a message, in what order, and
 * when the attachment ends. Messages go in through Perform; the hooks' handlers write to `calls`
 * and the control's own WndProc writes to `controlSaw`, so comparing the two lists shows what was
 * let through. Hooking a recreated window waits for a posted message, so that test runs
 * ProcessEvents before it expects the hook back. The last two tests leave messages aside and check
 * IsForm, first as a property and then as stored bytes.
 */
#include "imaging/uUxHook.h"

#include <gtest/gtest.h>

#include "platform/rtl/Streams.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <string>
#include <vector>

namespace imaging {
namespace {

// The handlers and the control note just this message and WM_DESTROY, so whatever else the window
// receives can't disturb the expected lists.
constexpr uint32_t kProbe = 0x0401;

// A control that notes the messages its own processing sees.
class TProbedControl : public ui::TWinControl {
public:
    using TWinControl::TWinControl;
    // Null until SetUp sets it, so nothing is noted while the control is being constructed. It
    // points into the fixture, which outlives the control.
    std::vector<uint32_t>* log = nullptr;
    void WndProc(ui::TMessage& message) override {
        if (log && (message.Msg == kProbe || message.Msg == ui::WM_DESTROY)) log->push_back(message.Msg);
        TWinControl::WndProc(message);
    }
};

class WindowHookTest : public uitest::UiTest {
protected:
    std::vector<std::string> calls;
    std::vector<uint32_t> controlSaw;
    // Freed by TearDown, not by an owner. A test that deletes it must set it to null, or it would
    // be freed twice.
    TProbedControl* control = new TProbedControl(nullptr);
    TUxWindowHook first{nullptr};
    TUxWindowHook second{nullptr};

    void SetUp() override {
        control->log = &controlSaw;
        Watch(first, "first");
        Watch(second, "second");
    }
    void TearDown() override { delete control; }

    // Replaces both handlers of the hook, so it can be called again on an attached hook to change
    // its behaviour. With `handles` true the before handler claims the message.
    void Watch(TUxWindowHook& hook, const std::string& name, bool handles = false) {
        hook.BeforeMessage = [this, name, handles](data::TPersistent*, ui::TMessage& msg, bool& handled) {
            if (msg.Msg != kProbe && msg.Msg != ui::WM_DESTROY) return;
            calls.push_back(name + " before");
            // Reached for the two noted messages alone; for others the flag keeps the value the
            // hook passed in.
            handled = handles;
        };
        hook.AfterMessage = [this, name](data::TPersistent*, ui::TMessage& msg, bool&) {
            if (msg.Msg == kProbe || msg.Msg == ui::WM_DESTROY) calls.push_back(name + " after");
        };
    }
};

TEST_F(WindowHookTest, TheLastAttachedHookSeesEachMessageFirst) {
    first.SetWinControl(control);
    second.SetWinControl(control);
    control->Perform(kProbe);
    // The after handlers run in the same order as the before handlers, not in reverse as nested
    // calls would.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"second before", "first before", "second after", "first after"}));
    EXPECT_EQ(controlSaw, std::vector<uint32_t>{kProbe});
}

TEST_F(WindowHookTest, HandledStopsTheOtherHooksAndTheControlExceptForDestroy) {
    first.SetWinControl(control);
    second.SetWinControl(control);
    Watch(second, "second", true);
    control->Perform(kProbe);
    // A claimed message skips even the after handler of the hook that claimed it.
    EXPECT_EQ(calls, std::vector<std::string>{"second before"});
    EXPECT_TRUE(controlSaw.empty());

    calls.clear();
    control->Perform(ui::WM_DESTROY);
    // For WM_DESTROY the claim still skips the first hook's before handler, but the control and
    // both after handlers run.
    EXPECT_EQ(calls, (std::vector<std::string>{"second before", "second after", "first after"}));
    EXPECT_EQ(controlSaw, std::vector<uint32_t>{ui::WM_DESTROY});
}

TEST_F(WindowHookTest, ARecreatedWindowIsHookedAgainAfterThePostedMessage) {
    first.SetWinControl(control);
    control->RecreateWnd();
    // Recreating the window can itself log the old window's WM_DESTROY, so the list is emptied
    // before the probe.
    calls.clear();
    control->Perform(kProbe);
    EXPECT_TRUE(calls.empty()); // the old window's subclassing ended with it
    uitest::ProcessEvents();
    control->Perform(kProbe);
    EXPECT_EQ(calls, (std::vector<std::string>{"first before", "first after"}));
}

TEST_F(WindowHookTest, AnInactiveHookKeepsItsControlAndAttachesWhenActivated) {
    first.SetActive(false);
    first.SetWinControl(control);
    control->Perform(kProbe);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(first.WinControl(), control);
    first.SetActive(true);
    control->Perform(kProbe);
    // One probe gives two entries, before and after. The count stays at 2 once the hook is
    // inactive again.
    EXPECT_EQ(calls.size(), 2u);

    first.SetActive(false); // detaching gives the control its own procedure back
    control->Perform(kProbe);
    EXPECT_EQ(calls.size(), 2u);
    // Three probes were sent, and the control saw each of them, hooked or not.
    EXPECT_EQ(controlSaw.size(), 3u);
}

TEST_F(WindowHookTest, FreeingTheControlEmptiesEveryHook) {
    first.SetWinControl(control);
    second.SetWinControl(control);
    delete control;
    control = nullptr;
    EXPECT_EQ(first.WinControl(), nullptr);
    EXPECT_EQ(second.WinControl(), nullptr);
    uitest::ProcessEvents(); // the posted release of the unused control hook
}

TEST_F(WindowHookTest, AnExceptionInOneHookReachesTheApplicationAndTheNextHookStillRuns) {
    std::vector<std::string> shown;
    // The handler holds a reference to the local `shown`, so it has to be taken out again before
    // the test returns.
    data::SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            shown.push_back(e.what());
        }
    });
    first.SetWinControl(control);
    second.SetWinControl(control);
    // This hook was attached last and so runs first: the exception comes before the other hook and
    // the control have had their turn.
    second.BeforeMessage = [](data::TPersistent*, ui::TMessage&, bool&) {
        throw rtl::Exception("hook failed");
    };
    control->Perform(kProbe);
    data::SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"hook failed"});
    // The throwing handler replaced the one that logs, so the first entry comes from the other
    // hook.
    EXPECT_EQ(calls.front(), "first before");
    EXPECT_EQ(controlSaw.size(), 1u);
}

TEST_F(WindowHookTest, IsFormNamesTheOwnerForm) {
    ui::TForm form(nullptr);
    // The form is the owner and frees the hook, so nothing here deletes it.
    auto* hook = new TUxWindowHook(&form);
    EXPECT_FALSE(hook->IsForm());
    hook->SetIsForm(true);
    EXPECT_EQ(hook->WinControl(), &form);
    EXPECT_TRUE(hook->IsForm());
    EXPECT_TRUE(hook->IsFormStored(nullptr));
    // IsForm follows from the control the hook points at: aiming it at something other than the
    // owner form makes it false.
    hook->SetWinControl(control);
    EXPECT_FALSE(hook->IsForm());
}

TEST_F(WindowHookTest, IsFormTravelsThroughTheStoredFormAsABoolean) {
    ui::TForm form(nullptr);
    auto* hook = new TUxWindowHook(&form);
    // Writes the hook's properties as they differ from `ancestor` and returns the raw bytes.
    auto stored = [&](const TUxWindowHook* ancestor) {
        rtl::TMemoryStream stream;
        data::TWriter writer(stream);
        writer.SetAncestor(ancestor);
        writer.WriteProperties(*hook);
        return stream.Bytes();
    };
    EXPECT_EQ(stored(nullptr), std::string(1, '\0')); // false and no ancestor: nothing but the end
    hook->SetIsForm(true);
    const std::string bytes = stored(nullptr);
    // A length byte, six letters, one value byte and the closing zero make 1 + 6 + 1 + 1 = 9. The
    // count is passed because a plain literal would lose its final zero.
    EXPECT_EQ(bytes, std::string("\x06IsForm\x09\0", 9));
    TUxWindowHook same(nullptr);
    same.SetIsForm(true); // no form owns it: it stays false, so it differs from the hook
    EXPECT_EQ(stored(&same), bytes);

    ui::TForm other(nullptr);
    auto* read = new TUxWindowHook(&other);
    rtl::TMemoryStream stream;
    stream.WriteString(bytes);
    // Writing leaves the position at the end, so it goes back to the start before reading.
    stream.SetPosition(0);
    data::TReader(stream).ReadProperties(*read);
    // Only the boolean was stored, so the hook finds its own owner and not the form it was written
    // from.
    EXPECT_EQ(read->WinControl(), &other);

    rtl::TMemoryStream bad;
    // The same name with a two-byte value of another kind, 1 + 6 + 2 + 1 = 10 bytes. The reader
    // must refuse it, not convert it.
    bad.WriteString(std::string("\x06IsForm\x02\x01\0", 10));
    bad.SetPosition(0);
    EXPECT_THROW(data::TReader(bad).ReadProperties(*read), data::EReadError);
}

} // namespace
} // namespace imaging
