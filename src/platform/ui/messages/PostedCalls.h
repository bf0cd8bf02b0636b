// Calls posted to run later on the user-interface thread, and the guard around what Qt's signals run.
#pragma once

#include <functional>

namespace ui {

// A posted message: `call` runs on the UI thread from the event loop, after the messages being
// handled now. Calls posted for `owner` that have not run yet go when the owner cancels them.
void PostCall(const void* owner, std::function<void()> call);
void CancelPostedCalls(const void* owner);

// Runs what a Qt signal sets off in a control or in the program. An exception must not unwind
// through Qt, where it ends the program: the application shows it, as it shows the exceptions of
// message handlers.
void RunGuarded(const std::function<void()>& handler);

} // namespace ui
