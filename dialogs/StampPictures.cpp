/*
 * Reduces a BMP to one or more smaller pictures while the file is read row by row.
 * ReadStampPictures hands a TSampler to ReadBmpRows, which calls Begin with the stamp's size, asks
 * Wants about each row and passes wanted rows to Take. Begin asks the caller's sizes function
 * which pictures to make and records which file rows each picture row samples. Take adds two
 * columns of each such row into running sums, and Result turns each sum of four samples into one
 * shown pixel.
 */
#include "dialogs/StampPictures.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics/Bitmap.h"

namespace {

// Sample `half` (0 or 1) of shown pixel i lies at (i + 1/4 + half/2) / to of
// the picture's side `from`.
int SampleAt(int i, int half, int from, int to) {
  // Example: from 400 and to 100 give samples at 1 and 3 for i = 0. The 64-bit product keeps 4 * i
  // * from from overflowing, and min keeps an enlarged picture's last sample inside the stamp.
  return std::min(from - 1, int((std::int64_t(4 * i + 1 + 2 * half) * from) / (4 * std::int64_t(to))));
}

class TSampler : public TBmpRows {
 public:
  explicit TSampler(const std::function<std::vector<QSize>(int, int)>& sizes) : FSizes(sizes) {}

  void Begin(int width, int height) override {
    FResult.Width = width, FResult.Height = height;
    if (width <= 0 || height <= 0) return;
    FUses.assign(std::size_t(height), {});
    for (const QSize& size : FSizes(width, height)) {
      // Negative sizes count as 0. Such a target keeps empty Sums and still takes its place in
      // FTargets, so indices follow the order of the sizes asked for; it later yields a null
      // image.
      TTarget t{std::max(size.width(), 0), std::max(size.height(), 0), {}, {}};
      if (t.W > 0 && t.H > 0) {
        t.Columns.resize(2 * std::size_t(t.W));
        for (int x = 0; x < t.W; ++x)
          for (int half = 0; half < 2; ++half) t.Columns[2 * x + half] = 3 * SampleAt(x, half, width, t.W);
        t.Sums.assign(std::size_t(t.W) * std::size_t(t.H) * 3, 0);
        const int index = int(FTargets.size());
        for (int y = 0; y < t.H; ++y)
          for (int half = 0; half < 2; ++half) FUses[std::size_t(SampleAt(y, half, height, t.H))].push_back({index, y});
      }
      FTargets.push_back(std::move(t));
    }
  }
  // Rows that no target lists are skipped, so a small stamp needs only about twice its shown
  // height in rows read.
  bool Wants(int y) const override { return !FUses[std::size_t(y)].empty(); }
  void Take(int y, const std::uint8_t* pixels) override {
    for (const TUse& use : FUses[std::size_t(y)]) {
      TTarget& t = FTargets[std::size_t(use.Target)];
      std::uint32_t* sum = &t.Sums[std::size_t(use.Row) * std::size_t(t.W) * 3];
      for (int x = 0; x < t.W; ++x, sum += 3) {
        const std::uint8_t *a = pixels + t.Columns[2 * x], *b = pixels + t.Columns[2 * x + 1];
        // Each row adds two of a shown pixel's four samples and the other sampled row adds the
        // other two, so a sum ends at most at 1020.
        for (int k = 0; k < 3; ++k) sum[k] += std::uint32_t(a[k]) + b[k];
      }
    }
  }

  TStampPictures Result() {
    for (const TTarget& t : FTargets) {
      if (t.Sums.empty()) {
        FResult.Shown.emplace_back();
        continue;
      }
      QImage image(t.W, t.H, QImage::Format_RGB32);
      const std::uint32_t* sum = t.Sums.data();
      for (int y = 0; y < t.H; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < t.W; ++x, sum += 3)
          line[x] = qRgb(int((sum[2] + 2) / 4), int((sum[1] + 2) / 4), int((sum[0] + 2) / 4));
      }
      FResult.Shown.push_back(std::move(image));
    }
    return std::move(FResult);
  }

 private:
  struct TTarget {
    int W, H;
    std::vector<int> Columns;         // byte offsets of each shown pixel's two samples in a row
    std::vector<std::uint32_t> Sums;  // blue, green, red of each shown pixel, four samples summed
  };
  struct TUse {  // a shown row that takes two of its samples from a picture row
    int Target, Row;
  };
  const std::function<std::vector<QSize>(int, int)>& FSizes;
  std::vector<TTarget> FTargets;
  std::vector<std::vector<TUse>> FUses;  // by picture row
  TStampPictures FResult;
};

}  // namespace

TStampPictures ReadStampPictures(const std::string& path,
                                 const std::function<std::vector<QSize>(int width, int height)>& sizes) {
  TSampler sampler(sizes);
  ReadBmpRows(path, sampler);
  return sampler.Result();
}
