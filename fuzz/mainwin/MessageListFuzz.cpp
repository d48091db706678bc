// The message list reader on arbitrary bytes: every line is reachable by
// index and nothing beyond the list is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mainwin/MessageList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TStringList list;
  list.SetText(std::string(reinterpret_cast<const char*>(data), size));
  std::size_t total = 0;
  for (int i = 0; i < list.Count(); ++i) total += list.Strings(i).size();
  if (total > size) std::abort();
  try {
    list.Strings(list.Count());
    std::abort();
  } catch (const EListError&) {
  }
  return 0;
}
