// The arithmetic of exported pictures and printed pages: letterbox, chosen
// and proposed names, page shapes and the grid lines of both.
#include <gtest/gtest.h>

#include <set>

#include "mainwin/ExportMath.h"

namespace {

void ExpectRect(const TRect& r, int l, int t, int rt, int b) {
  EXPECT_EQ(r.Left, l);
  EXPECT_EQ(r.Top, t);
  EXPECT_EQ(r.Right, rt);
  EXPECT_EQ(r.Bottom, b);
}

TEST(ExportMath, LetterboxOfEveryOutputShape) {
  const struct {
    int w, h;
    float u, ox, oy;
  } cases[] = {
      {1024, 718, 1, 0, 0},         // natural size
      {2048, 718, 1, 512, 0},       // bands left and right
      {1024, 1024, 1, 0, 153},      // bands above and below
      {2048, 1436, 2, 0, 0},        // equal ratios: no bands
      {512, 512, 0.5f, 0, 76.5f},   //
      {800, 600, 0.78125f, 0, 19.53125f},
  };
  for (const auto& c : cases) {
    const sheet::TLetterbox b = sheet::Letterbox(c.w, c.h);
    EXPECT_FLOAT_EQ(b.U, c.u) << c.w << " x " << c.h;
    EXPECT_FLOAT_EQ(b.OX, c.ox) << c.w << " x " << c.h;
    EXPECT_FLOAT_EQ(b.OY, c.oy) << c.w << " x " << c.h;
  }
}

TEST(ExportMath, ChosenNamesAndTheirKinds) {
  const struct {
    const char* chosen;
    const char* written;
    bool jpeg;
  } cases[] = {
      {"/p/x.JPG", "/p/x.JPG", true},
      {"/p/x.jpg", "/p/x.jpg", true},
      {"/p/x.bmp", "/p/x.bmp", false},
      {"/p/x", "/p/x.BMP", false},
      {"/p/x.jpeg", "/p/x.jpeg.BMP", false},  // listed under JPEG, written as a bitmap
      {"/p.d/x", "/p.d/x.BMP", false},        // a dot of the folder is no extension
  };
  for (const auto& c : cases) {
    const sheet::TPictureChoice choice = sheet::ChosenPicture(c.chosen);
    EXPECT_EQ(choice.Path, c.written) << c.chosen;
    EXPECT_EQ(choice.Jpeg, c.jpeg) << c.chosen;
  }
  EXPECT_EQ(sheet::UpperExtension("/o/out.png"), ".PNG");
  EXPECT_EQ(sheet::UpperExtension("/o/out"), "");
}

TEST(ExportMath, ProposedNameSkipsTakenNumbers) {
  std::set<std::string> taken{"/s/Image01.JPG", "/s/Image02.JPG"};
  auto exists = [&taken](const std::string& p) { return taken.count(p) > 0; };
  EXPECT_EQ(sheet::ProposedPictureName("/s/", exists), "/s/Image03.JPG");
  EXPECT_EQ(sheet::ProposedPictureName("/s", exists), "/s/Image03.JPG");
  for (int n = 3; n <= 99; ++n) taken.insert("/s/Image" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".JPG");
  EXPECT_EQ(sheet::ProposedPictureName("/s/", exists), "/s/Image100.JPG");
}

TEST(ExportMath, PictureGridMovesWithTheLetterbox) {
  const view::TGrid grid{11, 109, 250, 250, 4, 2};
  const auto lines = sheet::PictureGridLines(grid, sheet::Letterbox(1024, 1024));
  ASSERT_EQ(lines.size(), 5u + 3u);
  // First vertical line at x 11, from y 109 + 153 down two cells.
  EXPECT_EQ(lines[0].From.x, 44);
  EXPECT_EQ(lines[0].From.y, 4 * 262);
  EXPECT_EQ(lines[0].To.y, 4 * 762);
  EXPECT_EQ(lines[4].From.x, 4 * 1011);
  // Last horizontal line at the grid's bottom, across its width.
  EXPECT_EQ(lines[7].From.y, 4 * 762);
  EXPECT_EQ(lines[7].To.x, 4 * 1011);
}

TEST(ExportMath, PageShapes) {
  const struct {
    int pw, ph;
    float scale;
    bool landscape;
    int tw, th;
    float k;
    TRect page;
  } cases[] = {
      {6600, 4800, 1.0f, true, 1024, 745, 4, {0, 0, 6600, 4802}},
      {4800, 6600, 1.0f, false, 745, 1024, 4, {0, 0, 4802, 6600}},
      {5000, 5000, 1.0f, false, 1024, 1024, 4, {0, 0, 5000, 5000}},  // square counts as portrait
      {6600, 4800, 1.5f, true, 1536, 1117, 6, {0, 0, 6600, 4800}},
      {6600, 4800, 2.0f, true, 2048, 1489, 8, {0, 0, 6600, 4799}},
      {4800, 6600, 2.0f, false, 1489, 2048, 8, {0, 0, 4799, 6600}},
  };
  for (const auto& c : cases) {
    const sheet::TPageShape s = sheet::PageShape(c.pw, c.ph, c.scale);
    SCOPED_TRACE(std::to_string(c.pw) + " x " + std::to_string(c.ph) + " at " + std::to_string(c.scale));
    EXPECT_FALSE(s.Blank);
    EXPECT_EQ(s.Landscape, c.landscape);
    EXPECT_EQ(s.TargetW, c.tw);
    EXPECT_EQ(s.TargetH, c.th);
    EXPECT_FLOAT_EQ(s.K, c.k);
    EXPECT_FLOAT_EQ(s.Scale, c.scale);
    EXPECT_EQ(s.PaperW, int(1024 * c.scale));
    ExpectRect(s.Page, c.page.Left, c.page.Top, c.page.Right, c.page.Bottom);
  }
}

TEST(ExportMath, PaperTallerThanThePageComesOutWhole) {
  // Legal paper: 14 x 8.5 inches at 600 dpi, both ways round.
  for (bool landscape : {true, false}) {
    const sheet::TPageShape s = landscape ? sheet::PageShape(8400, 5100, 1.0f) : sheet::PageShape(5100, 8400, 1.0f);
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    const int shortSide = landscape ? s.TargetH : s.TargetW, longSide = landscape ? s.TargetW : s.TargetH;
    EXPECT_EQ(shortSide, 668);
    EXPECT_EQ(longSide, 1100);
    // One smaller scale: the paper's short side fills the target's exactly,
    // its long side fits within the target's.
    EXPECT_FLOAT_EQ(s.Scale, 668.0f / 718.0f);
    EXPECT_LE(718.0f * s.Scale, float(shortSide));
    EXPECT_EQ(s.PaperW, 952);
    EXPECT_LE(s.PaperW, longSide);
    EXPECT_FLOAT_EQ(s.K, 4 * s.Scale);
    if (landscape)
      ExpectRect(s.Page, 0, 0, 8400, 5101);
    else
      ExpectRect(s.Page, 0, 0, 5101, 8400);
  }
}

TEST(ExportMath, NoScaleOrNoPageIsABlankPage) {
  for (float scale : {0.0f, -1.0f, 0.0001f}) EXPECT_TRUE(sheet::PageShape(6600, 4800, scale).Blank) << scale;
  EXPECT_TRUE(sheet::PageShape(0, 4800, 1.0f).Blank);
}

TEST(ExportMath, PrintGridAtEachScale) {
  const view::TGrid grid{11, 109, 250, 250, 4, 2};
  const struct {
    float scale;
    int left, top, cell;  // target pixels
  } cases[] = {{1.0f, 11, 109, 250}, {1.5f, 16, 163, 375}, {2.0f, 22, 218, 500}};
  for (const auto& c : cases) {
    const auto landscape = sheet::PrintGridLines(grid, sheet::PageShape(6600, 4800, c.scale));
    ASSERT_EQ(landscape.size(), 8u);
    EXPECT_EQ(landscape[0].From.x, 4 * c.left) << c.scale;
    EXPECT_EQ(landscape[0].From.y, 4 * c.top) << c.scale;
    EXPECT_EQ(landscape[1].From.x, 4 * (c.left + c.cell)) << c.scale;
    // Turned: the grid's rows run up from the paper's left edge at the
    // page's bottom, its top edge along the page's left edge.
    const auto portrait = sheet::PrintGridLines(grid, sheet::PageShape(4800, 6600, c.scale));
    const int W = int(1024 * c.scale);
    ASSERT_EQ(portrait.size(), 8u);
    EXPECT_EQ(portrait[0].From.x, 4 * c.top) << c.scale;
    EXPECT_EQ(portrait[0].From.y, 4 * (W - c.left)) << c.scale;
    EXPECT_EQ(portrait[0].To.y, 4 * (W - c.left - 4 * c.cell)) << c.scale;
    EXPECT_EQ(portrait[3].From.x, 4 * c.top) << c.scale;
    EXPECT_EQ(portrait[3].From.y, 4 * (W - c.left)) << c.scale;
  }
}

}  // namespace
