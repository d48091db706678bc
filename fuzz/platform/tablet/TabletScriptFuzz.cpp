// The test packet script of the tablet library: any bytes parse into
// packets within their ranges, or into none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/tablet/TabletCore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (const tablet::ScriptPacket& p : tablet::ParseScript(in))
    if (p.delayMs < 0 || p.pressure < 0 || p.pressure > kTabletMaxPressure) std::abort();
  return 0;
}
