/*
 * Tests a drawing document that records strokes, stamps and fill commands as a chain of items with
 * a movable current position. Adding points builds strokes until a later point of radius zero or
 * another item ends them. Adding after stepping back drops every item past the current one, like a
 * redo tail. Navigation clamps at both ends, and the background is held as an owned copy. The
 * derived document adds author, password, permission, grid and temp-path fields, with its own
 * Clear and Reset rules. Other tests cover point recycling across threads, deleting very long
 * chains, and how many stored pictures a stamp placement compares.
 */
#include "engine/PenReplay.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A document of n one-point fills, so each item is easy to tell apart by x.
void AddFills(TPenReplay& doc, int n) {
  // Each fill's x is its index, so FillXs shows which items survive.
  for (int i = 0; i < n; ++i) doc.AddFillCmd(0x123456, float(i), 0.0f);
}

std::vector<float> FillXs(TPenReplay& doc) {
  std::vector<float> xs;
  // Walks FNext from FFirst; valid only when every item is a fill.
  for (TVEXAPenData* p = doc.FFirst; p; p = p->FNext) xs.push_back(static_cast<TFillCmdData*>(p)->FX);
  return xs;
}

int ChainLength(const TPenReplay& doc) {
  int n = 0;
  for (TVEXAPenData* p = doc.FFirst; p; p = p->FNext) ++n;
  return n;
}

std::vector<float> Radii(TStrokeData* stroke) {
  std::vector<float> r;
  // NextPoint advances the stroke's own cursor, which FirstPoint resets.
  for (TPenReplayPoint* p = stroke->FirstPoint(); p; p = stroke->NextPoint()) r.push_back(p->FRadius);
  return r;
}

TEST(PenReplay, NewDocumentHoldsItsInitialValues) {
  TPenReplay doc(1024, 718);
  // The magic is four characters with no terminator, so it is read with an explicit length.
  EXPECT_EQ(std::string(doc.FMagic, 4), "ZUmo");
  EXPECT_EQ(doc.FFileSize, 0);
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.GetWidth(), 1024);
  EXPECT_EQ(doc.GetHeight(), 718);
  EXPECT_EQ(doc.FFirst, nullptr);
  EXPECT_EQ(doc.GetCurrent(), nullptr);
  EXPECT_EQ(doc.FLast, nullptr);
  EXPECT_EQ(doc.FPenColor, 0u);
  EXPECT_EQ(doc.FStampColor, 255u);
  EXPECT_FALSE(doc.FInStroke);
  EXPECT_EQ(doc.FBackKind, 0);
  EXPECT_EQ(doc.FBackMode, 0);
  EXPECT_EQ(doc.FBackground, nullptr);

  TPenReplay2 doc2(1024, 718);
  EXPECT_EQ(doc2.FVersion, 0x00010003u);
  EXPECT_EQ(doc2.FPermissions, 0xFFFFFFFFu);
  EXPECT_EQ(doc2.FGridCell | doc2.FGridOrigin | doc2.FGridCount, 0u);
  // Author and password buffers are 256 bytes and must start all zero.
  const char zero[256] = {};
  EXPECT_EQ(std::memcmp(doc2.FAuthor, zero, 256), 0);
  EXPECT_EQ(std::memcmp(doc2.FPassword, zero, 256), 0);
}

TEST(PenReplay, TempPathIsInTheDocumentsFolderElseRelative) {
  // The temp file sits in XDG_DOCUMENTS_DIR when that folder exists.
  const std::string docs = std::filesystem::temp_directory_path() / ("zumo-docs-" + std::to_string(getpid()));
  std::filesystem::create_directories(docs);
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  EXPECT_EQ(std::string(TPenReplay2(10, 10).FTempPath), docs + "/zUmo%%temp");

  const std::string missing = docs + "/not-there";
  setenv("XDG_DOCUMENTS_DIR", missing.c_str(), 1);
  // A missing folder falls back to a bare relative name rather than being created.
  EXPECT_EQ(std::string(TPenReplay2(10, 10).FTempPath), "zUmo%%temp");
  EXPECT_FALSE(std::filesystem::exists(missing)) << "the folder must not be created";
  unsetenv("XDG_DOCUMENTS_DIR");
  std::filesystem::remove_all(docs);
}

TEST(PenReplay, StrokeEndsAtALaterPointOfRadiusZeroOnly) {
  TPenReplay doc(100, 100);
  doc.SetPenColor(0x00FF00);
  // Radius zero ends a stroke only on a later point; the first point of radius zero starts a
  // stroke.
  doc.AddPoint(1, 1, 0.0f);  // a first point never ends the stroke
  EXPECT_TRUE(doc.FInStroke);
  doc.AddPoint(2, 2, 3.0f);
  // This point is kept as the stroke's last point, so the stroke has three points.
  doc.AddPoint(3, 3, 0.0f);
  EXPECT_FALSE(doc.FInStroke);
  doc.AddPoint(4, 4, 2.0f);  // a new stroke

  // The point after the end opens a second stroke of one point.
  ASSERT_EQ(doc.GetCount(), 2);
  auto* first = static_cast<TStrokeData*>(doc.FFirst);
  EXPECT_EQ(first->FType, 0);
  EXPECT_EQ(first->FColor, 0x00FF00u);
  EXPECT_EQ(first->FPointCount, 3);
  EXPECT_EQ(Radii(first), (std::vector<float>{0.0f, 3.0f, 0.0f}));
  EXPECT_EQ(first->FLastPoint->FX, 3.0f);
  EXPECT_EQ(doc.GetCurrent(), doc.FLast);
  EXPECT_EQ(static_cast<TStrokeData*>(doc.FLast)->FPointCount, 1);
}

TEST(PenReplay, PointCursorWalksAndStopsAtTheEnd) {
  TStrokeData stroke;
  // An empty stroke's cursor yields null from both calls.
  EXPECT_EQ(stroke.FirstPoint(), nullptr);
  EXPECT_EQ(stroke.NextPoint(), nullptr);
  stroke.AppendPoint(new TPenReplayPoint(1, 2, 3));
  stroke.AppendPoint(new TPenReplayPoint(4, 5, 6));
  EXPECT_EQ(stroke.FirstPoint()->FX, 1.0f);
  EXPECT_EQ(stroke.NextPoint()->FX, 4.0f);
  EXPECT_EQ(stroke.NextPoint(), nullptr);
  // The cursor stays past the end and keeps returning null.
  EXPECT_EQ(stroke.NextPoint(), nullptr);
}

TEST(PenReplay, AddingBeforeTheFirstItemDiscardsAllButKeepsTheBackground) {
  TPenReplay doc(100, 100);
  TBitmap picture(4, 3);
  doc.SetBackground(&picture, 2, 3);
  AddFills(doc, 3);
  doc.GotoFirst();
  // Stepping back from the first item leaves no current item, before the whole chain.
  EXPECT_EQ(doc.GotoPrev(), nullptr);
  EXPECT_EQ(doc.GetCurrent(), nullptr);

  // Adding with no current item drops all three fills; the new stroke then grows normally.
  doc.AddPoint(10, 10, 2);
  doc.AddPoint(11, 11, 2);
  EXPECT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(ChainLength(doc), 1);
  EXPECT_EQ(doc.FFirst->FType, 0);
  EXPECT_EQ(static_cast<TStrokeData*>(doc.FFirst)->FPointCount, 2) << "the stroke goes on collecting";
  // Discarding items leaves the background and its kind and mode intact.
  ASSERT_NE(doc.FBackground, nullptr);
  EXPECT_EQ(doc.FBackground->Width(), 4);
  EXPECT_EQ(doc.FBackKind, 2);
  EXPECT_EQ(doc.FBackMode, 3);
}

TEST(PenReplay, AddingAfterSteppingBackRemovesExactlyThatTail) {
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    TPenReplay doc(100, 100);
    AddFills(doc, 5);
    // Stepping back k times from the fifth fill leaves 5 - k items up to the current one.
    for (int i = 0; i < k; ++i) doc.GotoPrev();
    EXPECT_EQ(doc.GetCount(), 5) << "navigation keeps the redo tail";
    doc.AddFillCmd(0, 99, 0);
    // The k later items are dropped and the new fill is appended, giving 5 - k + 1.
    EXPECT_EQ(doc.GetCount(), 5 - k + 1);
    EXPECT_EQ(ChainLength(doc), doc.GetCount());
    std::vector<float> expect;
    for (int i = 0; i < 5 - k; ++i) expect.push_back(float(i));
    expect.push_back(99);
    EXPECT_EQ(FillXs(doc), expect);
    EXPECT_EQ(doc.GetCurrent(), doc.FLast);
  }
}

TEST(PenReplay, StampsAndFillsEndAnOpenStroke) {
  struct Case {
    const char* name;
    void (*add)(TPenReplay&);
    int type;
  } cases[] = {
      {"stamp2", [](TPenReplay& d) { d.AddStamp2(std::make_unique<TBitmap>(2, 2), 1, 2, 3, 4); }, 2},
      {"fill", [](TPenReplay& d) { d.AddFillCmd(0xABCDEF, 5, 6); }, 3},
      {"stamp", [](TPenReplay& d) { d.AddStamp(7, 8, std::make_unique<TBitmap>(2, 2)); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay doc(100, 100);
    doc.SetStampColor(0x0000AA);
    doc.AddPoint(1, 1, 2);
    c.add(doc);
    EXPECT_FALSE(doc.FInStroke);
    EXPECT_EQ(doc.FLast->FType, c.type);
    // Stamps take the document's stamp colour; a fill keeps the colour it is given.
    EXPECT_EQ(doc.FLast->FColor, c.type == 3 ? 0xABCDEFu : 0x0000AAu);
    doc.AddPoint(2, 2, 2);
    EXPECT_EQ(doc.GetCount(), 3);
    // The open stroke was closed at one point, so the next point begins a third item.
    EXPECT_EQ(static_cast<TStrokeData*>(doc.FFirst)->FPointCount, 1);
    EXPECT_EQ(doc.FLast->FType, 0);
  }
}

TEST(PenReplay, StampFieldsAreKept) {
  TPenReplay doc(100, 100);
  doc.AddStamp2(std::make_unique<TBitmap>(5, 6), 1.5f, 2.5f, 30, 40);
  auto* s2 = static_cast<TStampData2*>(doc.FLast);
  EXPECT_EQ(s2->FX, 1.5f);
  EXPECT_EQ(s2->FY, 2.5f);
  // Width and height are the placement's size, stored as floats apart from the picture's own size.
  EXPECT_EQ(s2->FWidth, 30.0f);
  EXPECT_EQ(s2->FHeight, 40.0f);
  EXPECT_EQ(s2->FPicture->Width(), 5);
  doc.AddStamp(-3, 9, std::make_unique<TBitmap>(7, 1));
  auto* s1 = static_cast<TStampData*>(doc.FLast);
  EXPECT_EQ(s1->FX, -3);
  EXPECT_EQ(s1->FY, 9);
  EXPECT_EQ(s1->FPicture->Width(), 7);
}

TEST(PenReplay, GotoIndexCoversEveryRange) {
  struct Case {
    int index;
    bool makeCurrent;
    int returned;  // x of the returned fill, -1 for null
    int current;   // x of the current fill afterwards, -1 for null
  } cases[] = {
      {-5, false, 0, 2}, {-5, true, 0, 0}, {0, true, 0, 0}, {1, false, 1, 2},
      {2, true, 2, 2},   {3, false, -1, 2}, {3, true, -1, -1}, {4, true, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.makeCurrent);
    TPenReplay doc(100, 100);
    AddFills(doc, 3);
    TVEXAPenData* got = doc.GotoIndex(c.index, c.makeCurrent);
    const auto x = [](TVEXAPenData* p) { return p ? int(static_cast<TFillCmdData*>(p)->FX) : -1; };
    EXPECT_EQ(x(got), c.returned);
    EXPECT_EQ(x(doc.GetCurrent()), c.current);
  }
}

TEST(PenReplay, StepsStopAtBothEnds) {
  TPenReplay empty(100, 100);
  EXPECT_EQ(empty.GotoNext(), nullptr);
  EXPECT_EQ(empty.GetCurrent(), nullptr);
  EXPECT_EQ(empty.GotoPrev(), nullptr);
  EXPECT_EQ(empty.GotoFirst(), nullptr);
  EXPECT_EQ(empty.GotoIndex(0, true), nullptr);

  TPenReplay doc(100, 100);
  AddFills(doc, 2);
  TVEXAPenData* last = doc.GetCurrent();
  // GotoNext at the last item returns null but keeps the current item.
  EXPECT_EQ(doc.GotoNext(), nullptr);
  EXPECT_EQ(doc.GetCurrent(), last) << "stays at the last item";
  EXPECT_EQ(doc.GotoPrev(), doc.FFirst);
  // A second step back from the first item gives null, and further steps stay there.
  EXPECT_EQ(doc.GotoPrev(), nullptr);
  EXPECT_EQ(doc.GotoPrev(), nullptr);
  EXPECT_EQ(doc.GetCurrent(), nullptr);
  // From before the first item, GotoNext returns the first.
  EXPECT_EQ(doc.GotoNext(), doc.FFirst);
}

TEST(PenReplay, BackgroundIsAnOwnedCopyAndNullGivesAnEmptyPicture) {
  TPenReplay doc(100, 100);
  TBitmap picture(3, 2);
  picture.SetPixel(0, 0, 0x010203);
  doc.SetBackground(&picture, 1, 2);
  // Changing the source afterwards leaves the stored copy unchanged.
  picture.SetPixel(0, 0, 0);
  ASSERT_NE(doc.FBackground, nullptr);
  EXPECT_EQ(doc.FBackground->Pixel(0, 0), 0x010203u);

  // Null stores an empty picture, not null, while still taking the new kind and mode.
  doc.SetBackground(nullptr, 2, 1);
  ASSERT_NE(doc.FBackground, nullptr);
  EXPECT_TRUE(doc.FBackground->Empty());
  EXPECT_EQ(doc.FBackKind, 2);
  EXPECT_EQ(doc.FBackMode, 1);
}

TEST(PenReplay, ClearEmptiesButKeepsSizeColoursAndMagic) {
  TPenReplay doc(100, 50);
  doc.SetPenColor(7);
  doc.SetStampColor(8);
  doc.SetBackground(nullptr, 2, 3);
  doc.AddPoint(1, 1, 1);
  doc.FFileSize = 99;
  // The magic is changed before Clear to show that Clear leaves it alone.
  std::memcpy(doc.FMagic, "ZUm3", 4);
  doc.Clear();
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.FFirst, nullptr);
  EXPECT_EQ(doc.FLast, nullptr);
  EXPECT_EQ(doc.GetCurrent(), nullptr);
  EXPECT_FALSE(doc.FInStroke);
  EXPECT_EQ(doc.FBackground, nullptr);
  EXPECT_EQ(doc.FBackKind + doc.FBackMode + doc.FFileSize, 0);
  EXPECT_EQ(doc.FPenColor, 7u);
  EXPECT_EQ(doc.FStampColor, 8u);
  EXPECT_EQ(std::string(doc.FMagic, 4), "ZUm3");
  EXPECT_EQ(doc.GetWidth(), 100);

  // Reset changes the size, which Clear keeps.
  doc.Reset(30, 20);
  EXPECT_EQ(doc.GetWidth(), 30);
  EXPECT_EQ(doc.GetHeight(), 20);
}

TEST(PenReplay, DocumentClearResetsFileFieldsButKeepsVersionAndPaths) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    TPenReplay2 doc(100, 100);
    std::strcpy(doc.FAuthor, "author");
    std::strcpy(doc.FPassword, "secret");
    std::strcpy(doc.FTempPath, "/somewhere/zUmo%%temp");
    doc.FVersion = 0x00010002;
    doc.FPermissions = 1;
    doc.FGridCell = 5;
    doc.FGridOrigin = 6;
    doc.FGridCount = 7;
    if (reset) {
      doc.Reset(40, 30);
      EXPECT_EQ(doc.GetWidth(), 40);
    } else {
      doc.Clear();
    }
    EXPECT_EQ(doc.FAuthor[0], 0);
    EXPECT_EQ(doc.FPassword[0], 0);
    EXPECT_EQ(doc.FPermissions, 0xFFFFFFFFu);
    EXPECT_EQ(doc.FGridCell, 0u);
    // Grid origin and count survive Clear and Reset; only the grid cell is zeroed.
    EXPECT_EQ(doc.FGridOrigin, 6u);
    EXPECT_EQ(doc.FGridCount, 7u);
    EXPECT_EQ(doc.FVersion, 0x00010002u);
    EXPECT_STREQ(doc.FTempPath, "/somewhere/zUmo%%temp");
  }
}

TEST(PenReplay, EachDocumentRecordsItsOwnStroke) {
  TPenReplay a(100, 100), b(100, 100);
  a.AddPoint(1, 1, 1);
  b.AddPoint(2, 2, 1);
  a.AddPoint(3, 3, 1);
  // Radius zero on b's second point ends b's stroke without touching a's.
  b.AddPoint(4, 4, 0);
  EXPECT_EQ(static_cast<TStrokeData*>(a.FLast)->FPointCount, 2);
  EXPECT_EQ(static_cast<TStrokeData*>(b.FLast)->FPointCount, 2);
  EXPECT_TRUE(a.FInStroke);
  EXPECT_FALSE(b.FInStroke);
}

// Points are recycled when others are freed: the survivors must keep their
// values and chains, also when a point made on one thread dies on another.
TEST(PenReplay, PointsKeepTheirValuesWhileOthersComeAndGo) {
  const auto addStroke = [](TPenReplay& doc, int n, float tag) {
    // Only each stroke's final point has radius zero, which closes it.
    for (int i = 0; i < n; ++i) doc.AddPoint(tag, float(i), i + 1 == n ? 0.0f : 1.0f);
  };
  const auto intact = [](TPenReplay& doc, int n, float tag) {
    auto* stroke = static_cast<TStrokeData*>(doc.FLast);
    int i = 0;
    for (TPenReplayPoint* p = stroke->FirstPoint(); p; p = stroke->NextPoint(), ++i)
      if (p->FX != tag || p->FY != float(i)) return false;
    return i == n && stroke->FPointCount == n;
  };
  auto kept = std::make_unique<TPenReplay>(10, 10);
  addStroke(*kept, 7000, 1);
  std::unique_ptr<TPenReplay> elsewhere;
  // The second document's points are made on another thread, which then ends.
  std::thread([&] {
    elsewhere = std::make_unique<TPenReplay>(10, 10);
    addStroke(*elsewhere, 5000, 2);
  }).join();
  // Strokes made and freed in turn on this thread recycle points while kept and elsewhere still
  // hold theirs.
  for (int round = 0; round < 3; ++round) {
    TPenReplay passing(10, 10);
    addStroke(passing, 9000 + round, 3);
    ASSERT_TRUE(intact(passing, 9000 + round, 3));
  }
  // Freeing here sends points made on the other thread back on this one.
  elsewhere.reset();  // freed here, made on the other thread
  TPenReplay after(10, 10);
  addStroke(after, 12000, 4);
  EXPECT_TRUE(intact(after, 12000, 4));
  EXPECT_TRUE(intact(*kept, 7000, 1));
}

TEST(PenReplay, HugeChainsAreDeletedWithoutExhaustingTheStack) {
  auto doc = std::make_unique<TPenReplay2>(1024, 718);
  // Two million points of radius 1 make one open stroke.
  for (int i = 0; i < 2000000; ++i) doc->AddPoint(float(i % 1024), 1, 1);
  for (int i = 0; i < 300000; ++i) doc->AddFillCmd(0, 1, 1);
  // The fills close the stroke: one stroke plus 300000 fills.
  EXPECT_EQ(doc->GetCount(), 300001);
  doc->GotoFirst();
  // With the first item current, adding drops 300000 fills at once, leaving the stroke and the new
  // fill.
  doc->AddFillCmd(0, 2, 2);  // drops a long tail in one go
  EXPECT_EQ(doc->GetCount(), 2);
  for (int i = 0; i < 300000; ++i) doc->AddFillCmd(0, 1, 1);
  // Destroying the document frees both long chains; reaching SUCCEED shows it finished.
  doc.reset();
  SUCCEED();
}

}  // namespace

// A hundred placements of one picture are one picture to compare a new
// placement with, not a hundred.
TEST(PenReplay, APlacementComparesEachHeldPictureOnce) {
  // Each bottom edge gives a different picture; equal bottoms give equal pixels.
  const auto seal = [](int bottom) {
    TBitmap b(64, 48);
    b.Canvas().Brush.Color = 0x0000C0;
    b.Canvas().FillRect({8, 8, 40, bottom});
    return b;
  };
  TPenReplay doc(1024, 718);
  for (int i = 0; i < 40; ++i) doc.AddStamp2(seal(30), float(i), 2, 64, 48);
  // The sheet now holds two distinct pictures: 40 placements of one, and one of another.
  doc.AddStamp2(seal(31), 5, 6, 64, 48);
  const struct {
    const char* name;
    TBitmap picture;
    std::size_t pictures;  // on the sheet after its placement
  } cases[] = {{"a new picture", seal(32), 3}, {"the first one again", seal(30), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = doc.PicturesCompared();
    ASSERT_TRUE(doc.CanAddStamp2(c.picture));
    doc.AddStamp2(c.picture, 7, 8, 64, 48);
    // CanAddStamp2 and AddStamp2 may each compare each of at most three held pictures once.
    EXPECT_LE(doc.PicturesCompared() - before, 2u * 3u) << "each held picture at most once a call";
    std::set<const TBitmap*> pictures;
    for (TVEXAPenData* item = doc.GotoFirst(); item; item = doc.GotoNext())
      pictures.insert(static_cast<TStampData2*>(item)->FPicture.get());
    EXPECT_EQ(pictures.size(), c.pictures) << "a placement shares the sheet's picture of its pixels";
  }
}
