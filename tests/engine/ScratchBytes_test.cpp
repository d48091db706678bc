// Spare buffers of a thread: a buffer given back is handed out again with
// its memory, the largest first, and only a few are kept.
#include "engine/ScratchBytes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ScratchBytes, GivenBackBuffersAreReusedLargestFirst) {
  const std::uint8_t* big = nullptr;
  const std::uint8_t* small = nullptr;
  {
    TScratchBytes a, b;
    a->resize(1 << 20);
    b->resize(1 << 10);
    big = a->data();
    small = b->data();
  }
  {
    TScratchBytes first;
    EXPECT_EQ(first->data(), big);
    EXPECT_EQ(first->size(), std::size_t(1) << 20) << "handed out as left";
    TScratchBytes second;
    EXPECT_EQ(second->data(), small);
    TScratchBytes third;
    EXPECT_EQ(third->capacity(), 0u) << "nothing spare left";
  }
  // Another thread has spares of its own.
  std::thread([] {
    TScratchBytes other;
    EXPECT_EQ(other->capacity(), 0u);
  }).join();
}

TEST(ScratchBytes, KeepsAFewBuffersOfBoundedSize) {
  {
    TScratchBytes drain[TScratchBytes::kMaxSpares + 2];
    for (auto& s : drain) s->resize(64);
  }
  {
    TScratchBytes taken[TScratchBytes::kMaxSpares + 1];
    std::size_t reused = 0;
    for (auto& s : taken) reused += s->capacity() > 0 ? 1 : 0;
    EXPECT_EQ(reused, TScratchBytes::kMaxSpares);
    for (auto& s : taken) s->clear(), s->shrink_to_fit();
  }
  {
    TScratchBytes huge;
    huge->reserve(TScratchBytes::kMaxKept + 1);
  }
  TScratchBytes after;
  EXPECT_LE(after->capacity(), TScratchBytes::kMaxKept);
}

}  // namespace
