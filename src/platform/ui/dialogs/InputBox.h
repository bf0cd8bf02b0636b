// A modal box that asks for one line of text.
#pragma once

#include <string>

namespace ui {

// Shows `prompt` over an edit holding `value`, with OK and Cancel; on OK `value` takes the text and
// the answer is true. The form is named "InputQuery" and its edit "edValue", for tests to answer.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

} // namespace ui
