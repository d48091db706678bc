// The vector forms of the 4 x 4 average and spread against the plain ones,
// on random bytes, for every row length up to a few vectors and every amount
// of readable bytes beyond the last block.
#include "engine/BlockAverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

TEST(BlockAverage, VectorFormsMatchThePlainOnes) {
  std::mt19937 rng(4);
  for (std::size_t count = 0; count <= 41; ++count)
    for (std::size_t extra = 0; extra <= 3; ++extra) {
      const std::size_t readable = count + extra;
      // Rows exactly as long as `readable` blocks, so that a read past them
      // shows under the address sanitizer.
      std::vector<std::vector<std::uint8_t>> rows(4, std::vector<std::uint8_t>(12 * readable));
      for (auto& r : rows)
        for (auto& b : r) b = std::uint8_t(rng());
      std::vector<std::uint8_t> fast(3 * count + 1, 0xAB), plain(3 * count + 1, 0xAB);
      blockavg::Average(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), fast.data(), count, readable);
      blockavg::AveragePlain(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), plain.data(), count);
      ASSERT_EQ(fast, plain) << count << " pixels, " << readable << " readable";

      std::vector<std::uint8_t> in(3 * count);
      for (auto& b : in) b = std::uint8_t(rng());
      std::vector<std::uint8_t> spreadFast(12 * count + 1, 0xCD), spreadPlain(12 * count + 1, 0xCD);
      blockavg::Spread(in.data(), spreadFast.data(), count);
      blockavg::SpreadPlain(in.data(), spreadPlain.data(), count);
      ASSERT_EQ(spreadFast, spreadPlain) << count << " pixels";
    }
}

TEST(BlockAverage, SaturatedAndMixedBlocksAverageTruncated) {
  // One block of sixteen 255s, one of fifteen 255s and a 0 in blue, one of
  // values 0..15 in each channel.
  std::vector<std::uint8_t> rows[4];
  for (int r = 0; r < 4; ++r) {
    rows[r].assign(12 * 3, 255);
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) rows[r][24 + 3 * k + c] = std::uint8_t(4 * r + k);
  }
  rows[2][12 + 3] = 0;
  std::uint8_t out[9];
  blockavg::Average(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), out, 3, 3);
  const std::uint8_t expected[9] = {255, 255, 255, 239, 255, 255, 7, 7, 7};
  EXPECT_EQ(std::memcmp(out, expected, 9), 0);
}

TEST(BlockAverage, StreamCopiesAtAnyAlignment) {
  std::vector<std::uint8_t> row(700), out(760);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(i * 7);
  for (std::size_t offset = 0; offset < 40; ++offset)
    for (std::size_t bytes : {0u, 1u, 31u, 64u, 129u, 700u}) {
      std::fill(out.begin(), out.end(), 0);
      blockavg::Stream(row.data(), out.data() + offset, bytes);
      blockavg::StreamEnd();
      ASSERT_EQ(std::memcmp(out.data() + offset, row.data(), bytes), 0) << offset << " " << bytes;
      ASSERT_EQ(out[offset + bytes], 0);
    }
}

TEST(BlockAverage, SpreadStreamWritesWhatSpreadWrites) {
  std::mt19937 rng(8);
  for (std::size_t count : {0u, 1u, 5u, 6u, 7u, 64u, 257u}) {
    std::vector<std::uint8_t> in(3 * count);
    for (auto& b : in) b = std::uint8_t(rng());
    std::vector<std::uint8_t> expected(12 * count);
    blockavg::SpreadPlain(in.data(), expected.data(), count);
    // Four rows on 16-byte boundaries inside one block, with a guard byte.
    const std::size_t stride = (12 * count + 16 + 15) / 16 * 16;
    std::vector<std::uint8_t> block(4 * stride + 16, 0xEE);
    std::uint8_t* base = block.data() + (16 - reinterpret_cast<std::uintptr_t>(block.data()) % 16) % 16;
    std::uint8_t* const rows[4] = {base, base + stride, base + 2 * stride, base + 3 * stride};
    if (!blockavg::SpreadStream(in.data(), rows, count)) GTEST_SKIP() << "no vector form here";
    blockavg::StreamEnd();
    for (std::uint8_t* r : rows) {
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), r)) << count;
      ASSERT_EQ(r[12 * count], 0xEE) << count;
    }
  }
}
