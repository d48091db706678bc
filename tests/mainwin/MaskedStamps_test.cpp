// Masked stamps read from stroke files, in the window: drawn from their
// bits onto the paper, the overview and the exported picture with the same
// pixels as their 24-bit pictures, and never expanded whole, so that a
// small hostile file opens within bounded memory.
#include <cstring>
#include <fstream>
#include <random>

#include "engine/CodecLibrary.h"
#include "engine/StrokeImage.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/support/HostileFiles.h"

namespace {

using namespace viewtest;
using Bytes = std::vector<std::uint8_t>;

bool Inked(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == TStampMask::kInk) return true;
  return false;
}

class MaskedStamps : public TViewFixture {
 protected:
  // The placements of mask, drawn from its bits, or from its picture
  // placed as the stamp command places one.
  void Place(const std::shared_ptr<const TStampMask>& mask, bool asPicture) {
    Doc().Clear();
    const float places[][4] = {{100, 100, 80, 45}, {300, 200, 31, 17}, {990, 690, 90, 60}, {-20, 600, 200, 120}};
    const auto picture = std::make_shared<TBitmap>(*mask->Picture());
    for (const auto& p : places) {
      if (asPicture)
        Doc().AddStamp2(picture, p[0], p[1], p[2], p[3]);
      else
        Doc().AddStamp2Mask(mask, p[0], p[1], p[2], p[3]);
    }
    ShowAll();
  }
  TBitmap Written() {
    A::FOutWidth(*w) = 1400;
    A::FOutHeight(*w) = 980;
    const std::string path = env->Root + "out.bmp";
    w->WritePicture(path, false);
    TBitmap b;
    b.LoadFromFile(path);
    return b;
  }
};

TEST_F(MaskedStamps, AMaskIsDrawnAsItsPictureWas) {
  // 53 columns in 6 bytes a row: the last 5 columns are white.
  std::mt19937 random(7);
  std::vector<std::uint8_t> bits(6 * 37);
  for (std::uint8_t& b : bits) b = std::uint8_t(random());
  const auto mask = std::make_shared<const TStampMask>(53, 37, bits);
  for (ui::TRadioButton* zoom : {w->RadioButton1, w->RadioButton2}) {
    SCOPED_TRACE(zoom == w->RadioButton1 ? "100 %" : "200 %");
    w->RadioButton1Click(zoom);
    TBitmap seen[2][3];
    for (const bool asPicture : {false, true}) {
      Place(mask, asPicture);
      w->RedrawPaper();
      seen[asPicture][0] = Paper();
      seen[asPicture][1] = Overview();
      seen[asPicture][2] = Written();
    }
    EXPECT_TRUE(SameBitmap(seen[0][0], seen[1][0])) << "the paper";
    EXPECT_TRUE(SameBitmap(seen[0][1], seen[1][1])) << "the overview";
    EXPECT_TRUE(SameBitmap(seen[0][2], seen[1][2])) << "the exported picture";
    EXPECT_TRUE(Inked(seen[0][0]) && Inked(seen[0][1]) && Inked(seen[0][2])) << "the masks are drawn at all";
  }
}

// ---- a small file of large pictures ----

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutF(Bytes& b, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

// An 8192 x 8192 run-length background, two 4096 x 5000 run-length
// stamps and one 8192 x 8192 masked stamp, the pictures padded with zeros
// so that the image's size lets the reader take them all.
Bytes LargePicturesImage() {
  Bytes i = {'Z', 'U', 'm', '3'};
  Put32(i, 0x00010003);
  Put32(i, 0);  // the size, set below
  Put32(i, 4);
  Put32(i, 1024);
  Put32(i, 718);
  i.resize(i.size() + 512, 0);  // author and password
  Put32(i, 0xFFFFFFFF);
  Put32(i, 1);
  for (int k = 0; k < 3; ++k) Put32(i, 0);
  const std::size_t padding = std::size_t(5) << 20;
  for (int k = 0; k < 2; ++k) {
    const Bytes stamp = hostile::RunLengthPicture(4096, 5000, padding + std::size_t(k));  // two pictures, not one
    Put32(i, 1);
    Put32(i, 0);
    Put32(i, 10);
    Put32(i, 10);
    Put32(i, std::uint32_t(stamp.size()));
    i.insert(i.end(), stamp.begin(), stamp.end());
  }
  Put32(i, 2);
  Put32(i, 0xFF);
  for (const float f : {0.0f, 0.0f, 1024.0f, 718.0f}) PutF(i, f);
  Put32(i, 8192);
  Put32(i, 8192);
  const std::size_t mask = i.size();
  i.resize(mask + std::size_t(8192 / 8) * 8192, 0);
  for (std::size_t k = 0; k < 8192; ++k) i[mask + k * 1024 + k / 8] = 0xFF;  // a diagonal of ink
  const Bytes background = hostile::RunLengthPicture(8192, 8192, padding);
  Put32(i, 5);
  Put32(i, 5);
  Put32(i, 2);
  Put32(i, 0);
  Put32(i, std::uint32_t(background.size()));
  i.insert(i.end(), background.begin(), background.end());
  const auto size = std::uint32_t(i.size());
  std::memcpy(&i[8], &size, 4);
  return i;
}

// Such a file, sealed in a kilobyte or two, opens in the window with its
// pictures drawn, its process peaking below 700 MB: the child's address
// space may grow by what is left of that beside what it holds. (The
// address sanitizer's process cannot be limited so; there the peak is
// only printed.)
TEST_F(MaskedStamps, ASmallFileOfLargePicturesOpensWithinBoundedMemory) {
  std::string path = env->Root + "large.stk";
  {
    const Bytes image = LargePicturesImage();
    std::vector<unsigned char> sealed;
    ASSERT_EQ(CodecEncodeImage(image.data(), int(image.size()), sealed), 0);
    ASSERT_LT(sealed.size(), 64u << 10);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(sealed.data()), std::streamsize(sealed.size()));
  }
  constexpr long long kPeak = 700'000'000;
  const long long held = hostile::StatusBytes("VmRSS");
#if !defined(__SANITIZE_ADDRESS__)
  ASSERT_LT(held, kPeak / 2);
#endif
  long long peak = -1;
  // 0 read and drawn, 1 not read whole, 2 something was said.
  const int result = hostile::InBoundedChild(
      (unsigned long long)(kPeak - held),
      [&] {
        A::ProcessCommandLine(*w, {path});
        if (Doc().GetCount() != 3 || !Doc().FBackground || Doc().FBackground->Width() != 8192) return 1;
        return env->Dialogs->Messages().empty() ? 0 : 2;
      },
      &peak);
  std::printf("peak of the open: %lld bytes\n", peak);
  EXPECT_EQ(result, 0) << "-1 out of memory, 1 not read whole, 2 a message";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak, kPeak);
#endif
}

}  // namespace
