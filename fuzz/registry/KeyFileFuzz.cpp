// The key file reader must take any bytes without crashing, and what it
// reads must come back unchanged through the writer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/KeyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  registry::KeyFile key;
  if (!registry::ParseKeyFile(std::string_view(reinterpret_cast<const char*>(data), size), key))
    return 0;
  registry::KeyFile again;
  if (!registry::ParseKeyFile(registry::FormatKeyFile(key), again) || !(again == key)) std::abort();
  return 0;
}
