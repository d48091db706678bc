// The key file reader must take any bytes without crashing, and what it
// reads, from a whole file or from what a damaged one still holds, must come
// back unchanged and whole through the writer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/KeyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  registry::KeyFile key;
  registry::ParseKeyFile(std::string_view(reinterpret_cast<const char*>(data), size), key);
  registry::KeyFile again;
  if (!registry::ParseKeyFile(registry::FormatKeyFile(key), again) || !(again == key)) std::abort();
  return 0;
}
