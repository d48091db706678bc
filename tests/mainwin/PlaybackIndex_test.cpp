// Redraws that start from a snapshot of the playback index against redraws
// of every item from the first: the pictures, the work bitmaps and the
// renderers' last point and colour must be the same after every command,
// also when layers, items or the view changed behind the index's back.
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "engine/PlaybackIndex.h"
#include "tests/mainwin/PaperViewKit.h"

namespace {

using namespace viewtest;

// A bitmap's pixels, copied and compared as one block in the memory that
// bitmaps take (whole huge pages where the system gives them): a copy of a
// TBitmap goes byte by byte in the unoptimised sanitizer build, and the
// ordinary heap maps the pages of a work bitmap's copy one by one.
class TPixels {
 public:
  explicit TPixels(const TBitmap& b)
      : FWidth(b.Width()), FHeight(b.Height()), FSize(b.ImageSize()),
        FBytes(static_cast<std::uint8_t*>(pixels::Allocate(FSize)), TFree{FSize}) {
    if (FSize) std::memcpy(FBytes.get(), b.Bits(), FSize);
  }
  bool operator==(const TPixels& o) const {
    return FWidth == o.FWidth && FHeight == o.FHeight && FSize == o.FSize &&
           (!FSize || std::memcmp(FBytes.get(), o.FBytes.get(), FSize) == 0);
  }

 private:
  struct TFree {
    std::size_t Size;
    void operator()(std::uint8_t* p) const noexcept { pixels::Free(p, Size); }
  };
  int FWidth, FHeight;
  std::size_t FSize;
  std::unique_ptr<std::uint8_t, TFree> FBytes;
};

// Everything a redraw leaves behind.
struct TPaperState {
  TPixels paper, overview, paperWork, overviewWork;
  float x, y, r, ox, oy, orad;
  TColor colour, overviewColour;
  TVEXAPenData* current;

  ::testing::AssertionResult SameAs(const TPaperState& o) const {
    const std::pair<const TPixels*, const TPixels*> pictures[] = {
        {&paper, &o.paper}, {&overview, &o.overview}, {&paperWork, &o.paperWork}, {&overviewWork, &o.overviewWork}};
    const char* names[] = {"paper", "overview", "paper work bitmap", "overview work bitmap"};
    for (int i = 0; i < 4; ++i)
      if (!(*pictures[i].first == *pictures[i].second)) return ::testing::AssertionFailure() << names[i] << " differs";
    if (x != o.x || y != o.y || r != o.r || ox != o.ox || oy != o.oy || orad != o.orad)
      return ::testing::AssertionFailure() << "last points differ";
    if (colour != o.colour || overviewColour != o.overviewColour)
      return ::testing::AssertionFailure() << "colours differ";
    if (current != o.current) return ::testing::AssertionFailure() << "current items differ";
    return ::testing::AssertionSuccess();
  }
};

// A redraw of the sheet takes many times longer in the unoptimised
// sanitizer build, most of it in the fills of the whole sheet; there the
// walks are shorter, every kind of step still taken: back by one, back
// far, forward, and to before the first snapshot.
#ifdef ZUMO_SANITIZED
constexpr int kStepsBack = 1;
constexpr int kJumps[] = {54, 81};
constexpr int kBudgetJumps[] = {64, 3, 100};
#else
constexpr int kStepsBack = 3;
constexpr int kJumps[] = {54, 45, 31, 81};
constexpr int kBudgetJumps[] = {119, 64, 3, 100};
#endif

class PlaybackIndex : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    A::FPlaybackIndex(*w) = NewIndex();
  }

  // Snapshots close together, so that a short document holds many; or none.
  std::unique_ptr<TPlaybackIndex> NewIndex(std::size_t spacing = 60) {
    auto index = std::make_unique<TPlaybackIndex>(
        std::vector<TFuzzyLine*>{A::FPaperRenderer(*w).get(), A::FOverviewRenderer(*w).get()});
    index->FSpacing = spacing;
    return index;
  }

  // Strokes of every size and colour over the sheet, with stamps, masked
  // stamps and two fills among them (fills of a whole sheet are slow).
  void Fill(int items, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(-20, 1040), y(-20, 730), r(0.2f, 14);
    for (int i = 0; i < items; ++i) {
      const int kind = i % 11 == 9 && i > 30 ? 0 : i % 11;
      switch (kind) {
        case 4: Doc().AddStamp(int(x(rng)), int(y(rng)), Solid(30, 20, TColor(rng() & 0xFFFFFF))); break;
        case 7: Doc().AddStamp2(Solid(16, 16, TColor(rng() & 0xFFFFFF)), x(rng), y(rng), 40.5f, 25.25f); break;
        case 9: Doc().AddFillCmd(TColor(rng() & 0xFFFFFF), x(rng), y(rng)); break;
        default: {
          std::vector<TPt> points;
          float px = x(rng), py = y(rng);
          for (int k = 0; k < 12; ++k, px += 3.5f, py += 1.5f) points.push_back({px, py, r(rng)});
          AddStroke(Doc(), points, TColor(rng() & 0xFFFFFF));
        }
      }
    }
    ShowAll();
  }

  TPaperState State() {
    const TFuzzyLine& p = *A::FPaperRenderer(*w);
    const TFuzzyLine& o = *A::FOverviewRenderer(*w);
    return {TPixels(Paper()), TPixels(Overview()), TPixels(*p.FWork), TPixels(*o.FWork), p.FX, p.FY, p.FRadius,
            o.FX, o.FY, o.FRadius, p.FColor, o.FColor, Doc().GetCurrent()};
  }

  // The same position drawn again from the first item, by an index that
  // holds nothing; the window's own index is kept aside meanwhile.
  TPaperState FullRedraw() {
    std::unique_ptr<TPlaybackIndex> kept = std::move(A::FPlaybackIndex(*w));
    A::FPlaybackIndex(*w) = NewIndex(std::size_t(1) << 40);
    w->RedrawPaper();
    TPaperState s = State();
    A::FPlaybackIndex(*w) = std::move(kept);
    return s;
  }

  void GotoPoint(int t) {
    A::FGotoTarget(*w) = t;
    w->GotoPointExecute(nullptr);
  }

  TPlaybackIndex& Index() { return *A::FPlaybackIndex(*w); }
};

TEST_F(PlaybackIndex, StepsBackJumpsAndRedrawsMatchFullRedraws) {
  Fill(90, 5);
  w->RedrawPaper();
  EXPECT_GT(Index().Count(), 8u);
  EXPECT_TRUE(State().SameAs(FullRedraw())) << "redraw";
  for (int i = 0; i < kStepsBack; ++i) {
    w->GotoPrevExecute(nullptr);
    ASSERT_TRUE(State().SameAs(FullRedraw())) << "step back " << i;
  }
  for (int t : kJumps) {
    GotoPoint(t);
    ASSERT_EQ(Position(), t);
    // One full redraw serves both: nothing changes between them but the index.
    const TPaperState jumped = State(), full = FullRedraw();
    ASSERT_TRUE(jumped.SameAs(full)) << "jump to " << t;
    w->RedrawPaper();
    ASSERT_TRUE(State().SameAs(full)) << "redraw at " << t;
  }
}

// Changes made by code that never tells the index: each must show in the
// next redraw exactly as in a redraw from the first item.
TEST_F(PlaybackIndex, ChangesBehindItsBackNeverShowStaleInk) {
  Fill(80, 11);
  w->RedrawPaper();
  const std::size_t held = Index().Count();
  ASSERT_GT(held, 5u);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a layer painted over", [&] {
         A::FGridShown(*w) = true;
         A::FGridLayer(*w)->Canvas().Brush.Color = 0x00FF00;
         A::FGridLayer(*w)->Canvas().FillRect({100, 100, 300, 200});
       }},
      {"another layer chosen", [&] { A::FGridShown(*w) = false; }},
      {"an early point moved", [&] {
         auto* s = static_cast<TStrokeData*>(Doc().GotoIndex(2, false));
         s->FFirstPoint->FNext->FX += 7;
       }},
      {"a colour changed", [&] { Doc().GotoIndex(30, false)->FColor = 0x123456; }},
      {"a stamp picture repainted", [&] {
         auto* s = static_cast<TStampData*>(Doc().GotoIndex(4, false));
         s->FPicture->Canvas().FillRect({0, 0, 10, 10});
       }},
      {"the origin moved", [&] { A::FOriginX(*w) = 12; }},
      {"the zoom changed", [&] { A::FZoom(*w) = 2; }},
      {"the work pen left wide", [&] { A::FPaperRenderer(*w)->FWork->Canvas().Pen.Width = 3; }},
  };
  for (const Case& c : cases) {
    c.change();
    w->GotoPrevExecute(nullptr);
    const TPaperState stepped = State(), full = FullRedraw();
    ASSERT_TRUE(stepped.SameAs(full)) << c.what << ", step back";
    w->RedrawPaper();
    ASSERT_TRUE(State().SameAs(full)) << c.what << ", redraw";
  }
}

// Going back and writing anew drops the items after the position; the
// snapshots that held them must not come back with the new items.
TEST_F(PlaybackIndex, NewItemsAfterAStepBackReplaceTheOldOnes) {
  Fill(60, 17);
  w->RedrawPaper();
  GotoPoint(20);
  Fill(40, 18);  // discards items 21 to 60, then adds 40 others
  ASSERT_EQ(Doc().GetCount(), 60);
  w->RedrawPaper();
  ASSERT_TRUE(State().SameAs(FullRedraw()));
  GotoPoint(55);
  ASSERT_TRUE(State().SameAs(FullRedraw()));
}

// Over its memory budget the index thins itself out and still gives the
// same pixels.
TEST_F(PlaybackIndex, StaysWithinItsBudget) {
  Index().FBudget = std::size_t(200) << 10;
  Fill(120, 23);
  w->RedrawPaper();
  EXPECT_LE(Index().SnapshotBytes(), Index().FBudget);
  EXPECT_GT(Index().Count(), 0u);
  for (int t : kBudgetJumps) {
    GotoPoint(t);
    ASSERT_TRUE(State().SameAs(FullRedraw())) << "jump to " << t;
  }
}

}  // namespace

namespace {

// Stamps set no colour: a snapshot of stamps alone leaves the renderers'
// colours as they were before the redraw, as drawing the stamps would.
TEST_F(PlaybackIndex, StampsAloneLeaveTheColoursAsTheyWere) {
  Index().FSpacing = 1;
  for (int i = 0; i < 12; ++i) Doc().AddStamp(20 * i, 10 * i, Solid(30, 20, TColor(0x101010 * (i + 1))));
  ShowAll();
  w->RedrawPaper();
  ASSERT_GT(Index().Count(), 5u);
  for (TFuzzyLine* r : {A::FPaperRenderer(*w).get(), A::FOverviewRenderer(*w).get()}) r->SetColor(0x00AA00);
  w->GotoPrevExecute(nullptr);
  for (TFuzzyLine* r : {A::FPaperRenderer(*w).get(), A::FOverviewRenderer(*w).get()}) {
    EXPECT_EQ(r->FColor, 0x00AA00u);
    EXPECT_EQ(r->FWork->Canvas().Pen.Color, 0x00AA00u);
    EXPECT_EQ(r->FWork->Canvas().Brush.Color, 0x00AA00u);
  }
  EXPECT_TRUE(State().SameAs(FullRedraw()));
}

// The open draws the whole sheet from its first item, so its drawing leaves
// the snapshots a first step back starts from: that step draws only the
// items after the nearest one, and what it leaves is a full redraw's.
TEST_F(PlaybackIndex, AnOpenLeavesTheSnapshotsOfItsFirstStepBack) {
  Fill(90, 29);
  const std::string path = env->Root + "sheet.stk";
  ASSERT_EQ(Doc().SaveToFile(path, 1, nullptr, nullptr), 0);
  env->Dialogs->FileAnswers.push_back(path);
  w->DataOpenExecute(nullptr);
  ASSERT_EQ(Doc().GetCount(), 90);
  ASSERT_EQ(Position(), 90);
  EXPECT_GT(Index().Count(), 8u) << "snapshots of the open's drawing";
  w->GotoPrevExecute(nullptr);
  EXPECT_GT(Index().Resumed(), 70) << "the first step back drew the sheet again from its start";
  ASSERT_TRUE(State().SameAs(FullRedraw()));
}

}  // namespace
