// File names as messages show them: every refusal stays one line, whatever bytes the name
// holds.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `name` with its control characters written as escapes: "\n", "\r", "\t" and "\xHH" for
// the other bytes below 20h and 7Fh, the C1 controls U+0080-U+009F and bytes that are not
// UTF-8. Everything else, backslashes included, is shown as it is.
std::string ShownName(std::string_view name);

}  // namespace host
