/*
 * Copies format, replacing each %s with the next text in order and each %% with a single %.
 */
#include "platform/ui/TextFormat.h"

namespace ui {

std::string FillPlaceholders(const std::string& format, const std::vector<std::string>& texts) {
  std::string out;
  out.reserve(format.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A trailing % is paired with '\0' and copied as it is.
    const char after = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c == '%' && after == 's') {
      // A %s past the last text adds nothing, so "%s-%s" with {"a"} gives "a-".
      if (next < texts.size()) out += texts[next];
      ++next;
      ++i;
    } else if (c == '%' && after == '%') {
      out += '%';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ui
