// A failure of the environment leaves one line on standard error: some text and its line end.
// Shared by the case runner and the fuzz checker, which hold runs to the same rule.
#pragma once

#include <string_view>

inline bool isOneLine(std::string_view text) {
  return text.size() >= 2 && text.find('\n') == text.size() - 1;
}
