// What the program writes it reads back: a save that the reader would
// refuse is refused before its target changes, and the commands count what
// the reader counts, on the sheet as it will stand after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"
#include "tests/support/FullSheet.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

class ReadBack : public testing::Test {
 protected:
  void SetUp() override {
    FDir = testfolder::Fresh("zumo-readback");
    FRun = testfolder::Fresh("zumo-readback-run");
    FRunEnv = std::make_unique<testenv::TScopedEnv>("XDG_RUNTIME_DIR", FRun.string().c_str());
    ASSERT_EQ(LoadCodecLibrary(), 1) << GetCodecErrorText();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FDir, ignored);
    FRunEnv.reset();
    fs::remove_all(FRun, ignored);
  }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }
  static Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Store(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // Saves doc over a file of kOld: 0 saved, or the save's refusal, which
  // must leave that file as it was and nothing beside it.
  int SaveOverAnOldFile(TPenReplay2& doc, const std::string& name, int step) {
    Store(Path(name), kOld);
    const int result = doc.SaveToFile(Path(name), step, nullptr, nullptr);
    if (result != 0) {
      EXPECT_EQ(result, TPenReplay2::kSaveRefused);
      EXPECT_EQ(Load(Path(name)), kOld) << "a refused save leaves its target alone";
      EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1) << "and makes nothing";
    }
    return result;
  }
  // Opens name: its count, or -1 when it is refused.
  int Open(const std::string& name) {
    TPenReplay2 back(1024, 718);
    try {
      return back.LoadFromFile(Path(name)) == 0 ? back.GetCount() : -1;
    } catch (const EPictureError& e) {
      ADD_FAILURE() << e.what();
      return -1;
    }
  }

  fs::path FDir, FRun;
  std::unique_ptr<testenv::TScopedEnv> FRunEnv;
};

// A full sheet saved at each step opens; saved again from there at each
// other step it either opens too or is refused with its target untouched.
// Step 1 writes the points that were read, so it is never refused. Taps
// gain points at step 4 then 3, long strokes at step 3 then 4.
TEST_F(ReadBack, EverySaveOfAFullSheetAtAnyStepOpens) {
  const struct Case {
    const char* name;
    int points;
  } cases[] = {{"taps", 2}, {"strokes of 32 points", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(1024, 718);
    const std::int64_t strokes = fullsheet::FillWithStrokes(doc, c.points);
    ASSERT_GT(strokes, 100000 / c.points) << "-1: the sheet never filled";
    int refused = 0;
    for (int first = 1; first <= 4; ++first) {
      SCOPED_TRACE("first saved at step " + std::to_string(first));
      ASSERT_EQ(SaveOverAnOldFile(doc, "first.stk", first), 0) << "what the document took saves at any step";
      TPenReplay2 opened(1024, 718);
      ASSERT_EQ(opened.LoadFromFile(Path("first.stk")), 0);
      ASSERT_EQ(opened.GetCount(), strokes);
      fs::remove(Path("first.stk"));
      for (int again = 1; again <= 4; ++again) {
        if (again == first) continue;
        SCOPED_TRACE("saved again at step " + std::to_string(again));
        if (SaveOverAnOldFile(opened, "again.stk", again) != 0) {
          EXPECT_NE(again, 1);
          ++refused;
        } else {
          EXPECT_EQ(Open("again.stk"), strokes);
        }
        fs::remove(Path("again.stk"));
      }
    }
    EXPECT_GT(refused, 0) << "some saves at another step would not open";
  }
}

// A masked stamp is saved as a mask of whole bytes, and read as a picture
// of that width: a picture that fits the picture budget only at its own
// width is no placement, and a sheet holding one is not saved.
TEST_F(ReadBack, AMaskWiderThanThePictureBudgetIsNeitherPlacedNorSaved) {
  const struct Case {
    int width, height;
    bool fits;
  } cases[] = {{8184, 8198, true}, {8185, 8198, false}, {8198, 8185, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    TPenReplay2 doc(1024, 718);
    auto picture = std::make_shared<TBitmap>(c.width, c.height);
    picture->SetPixel(c.width - 1, 0, clBlack);
    EXPECT_EQ(doc.CanAddStamp2(*picture), c.fits);
    doc.AddStamp2(picture, 0, 0, 512, 512);  // as a command that does not ask would
    picture.reset();
    const int saved = SaveOverAnOldFile(doc, "mask.stk", 1);
    EXPECT_EQ(saved == 0, c.fits);
    if (saved == 0) {
      EXPECT_EQ(Open("mask.stk"), 1);
    }
  }
}

// A command that cuts the items after the current one counts what stays:
// a full sheet stepped back a hundred items takes a new stroke, a fill
// and a stamp.
TEST_F(ReadBack, AFullSheetSteppedBackTakesNewItems) {
  TPenReplay2 doc(1024, 718);
  const std::int64_t strokes = fullsheet::FillWithStrokes(doc, 2);
  ASSERT_GT(strokes, 100000);
  ASSERT_FALSE(doc.CanAddPoint());
  const TBitmap picture(64, 32);
  ASSERT_FALSE(doc.CanAddStamp2(picture));
  for (int i = 0; i < 100; ++i) doc.GotoPrev();
  EXPECT_TRUE(doc.CanAddPoint());
  EXPECT_TRUE(doc.CanAddFillCmd());
  EXPECT_TRUE(doc.CanAddStamp2(picture));
  doc.AddPoint(5, 5, 3);
  ASSERT_TRUE(doc.CanAddPoint());
  doc.AddPoint(9, 9, 0);
  EXPECT_EQ(doc.GetCount(), strokes - 100 + 1);
  EXPECT_EQ(SaveOverAnOldFile(doc, "cut.stk", 4), 0);
  EXPECT_EQ(Open("cut.stk"), strokes - 99);
}

// A background counts with the items: beside 31 placements of an 8192 x
// 8192 stamp, whose masks fill the plain image nearly to its limit, a
// 2400 x 1800 picture does not fit, a small one does.
TEST_F(ReadBack, ABackgroundIsCountedWithTheItems) {
  TPenReplay2 doc(1024, 718);
  auto picture = std::make_shared<TBitmap>(8192, 8192);
  const std::int64_t placed = fullsheet::FillWhile([&] { return doc.CanAddStamp2(*picture); },
                                                   [&] { doc.AddStamp2(picture, 0, 0, 1024, 718); }, 1000);
  ASSERT_EQ(placed, 31);
  const TBitmap large(2400, 1800), small(64, 64);
  EXPECT_FALSE(doc.CanSetBackground(&large));
  EXPECT_TRUE(doc.CanSetBackground(&small));
  EXPECT_TRUE(doc.CanSetBackground(nullptr));
}

}  // namespace
