/*
 * Downloads a version text, compares it with the program's own and keeps the outcome in two
 * variables that the getters read. CheckUpdates replaces both on each call, so the getters tell of
 * the latest check.
 */
#include "app/dialogs/uCheckUpdates.h"

#include "app/dialogs/uInternet.h"
#include "app/common/uWindowFileHelpers.h"
#include "components/uDASQLHelpers.h"
#include "core/uRegExpr.h"

#include <exception>
#include <optional>
#include <utility>

namespace app {

namespace {

TCheckUpdatesState state = cusNotRun;
std::string reply;

// "major.minor." at the start of the text, or nothing.
std::optional<std::pair<std::string, std::string>> MajorMinor(const std::string& version) {
    // The second dot is required: "5.12.3" gives 5 and 12, while "5.12" gives nothing.
    core::TRegExpr expression;
    expression.SetExpression(R"(^(\d+)\.(\d+)\.)");
    if (!expression.Exec(version)) return std::nullopt;
    return std::pair{expression.SubMatchText(1), expression.SubMatchText(2)};
}

} // namespace

void CheckUpdates(const std::string& url) {
    reply.clear();
    try {
        reply = components::TrimBlanks(DownloadText(url));
    } catch (const std::exception&) {
        // No failure of the check reaches the user; the empty reply says "no reply".
    }
    if (reply.empty())
        state = cusNoReply;
    else
        state = SameMajorMinorVersion(reply, GetAppVersionString()) ? cusSameVersion : cusOtherVersion;
}

TCheckUpdatesState GetCheckUpdatesState() {
    return state;
}

const std::string& GetCheckUpdatesReply() {
    return reply;
}

bool SameMajorMinorVersion(const std::string& a, const std::string& b) {
    const auto first = MajorMinor(a);
    // A text without a version equals nothing, not even another such text.
    if (!first) return false;
    const auto second = MajorMinor(b);
    return second && *second == *first;
}

} // namespace app
