/*
 * Defines the completion switches, each on until other code changes it.
 */
#include "app/completion/uCodeCompletionOptions.h"

namespace app {

bool AllowJoins = true;
bool AllowJoinConditions = true;
bool AllowDatabases = true;
bool AllowEmbeddedFunctions = true;
bool AllowKeywords = true;

} // namespace app
