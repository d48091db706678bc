#include "engine/ScratchBytes.h"

#include <utility>

namespace {

thread_local std::vector<TImageBytes> tSpares;

}  // namespace

TScratchBytes::TScratchBytes() {
  // Room for every spare now, so giving one back never allocates.
  tSpares.reserve(kMaxSpares);
  if (tSpares.empty()) return;
  // The largest spare, so a big image finds a big buffer.
  auto largest = tSpares.begin();
  for (auto it = tSpares.begin(); it != tSpares.end(); ++it)
    if (it->capacity() > largest->capacity()) largest = it;
  FBytes = std::move(*largest);
  tSpares.erase(largest);
}

TScratchBytes::~TScratchBytes() {
  if (FBytes.capacity() == 0 || FBytes.capacity() > kMaxKept || tSpares.size() >= kMaxSpares) return;
  tSpares.push_back(std::move(FBytes));
}
