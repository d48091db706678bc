/*
 * Computes the geometry of exporting and printing a sheet: letterboxing the paper into an output
 * picture, choosing and proposing picture file names, placing the paper on a printed page, and
 * laying out grid lines for both. Lines come back in coordinates four times the pixel positions.
 * Float-to-int conversions go through Trunc, which clamps out-of-range values.
 */
#include "mainwin/ExportMath.h"

#include <cmath>
#include <cstdio>

#include "mainwin/PenMath.h"

namespace sheet {

// Truncates toward zero within plus or minus 2^30; NaN and anything at or below the lower bound
// give -2^30.
int Trunc(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);  // also NaN
  if (v > kLimit) return 1 << 30;
  return int(v);
}

TLetterbox Letterbox(int outW, int outH, int paperW, int paperH) {
  TLetterbox box;
  // outW / outH >= paperW / paperH, compared exactly.
  if (std::int64_t(outW) * paperH >= std::int64_t(paperW) * outH) {
    box.U = float(double(outH) / paperH);
    box.OX = (float(outW) - float(paperW) * box.U) * 0.5f;
  } else {
    box.U = float(double(outW) / paperW);
    box.OY = (float(outH) - float(paperH) * box.U) * 0.5f;
  }
  return box;
}

std::string UpperExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // No dot, or a last dot inside a directory name, means no extension; the result keeps its dot,
  // and only ASCII letters are upper-cased.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return ext;
}

TPictureChoice ChosenPicture(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  if (ext == ".JPG") return {fileName, true};
  if (ext == ".BMP") return {fileName, false};
  // Any other extension is kept and .BMP appended: photo.jpeg becomes photo.jpeg.BMP.
  return {fileName + ".BMP", false};
}

std::string ProposedPictureName(const std::string& folder,
                                const std::function<bool(const std::string&)>& exists) {
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Numbers count up from 1 until exists reports a free name; %02lld pads to two digits, so 9
  // gives Image09.JPG and 100 gives Image100.JPG.
  for (long long n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Image%02lld.JPG", n);
    if (!exists(dir + name)) return dir + name;
  }
}

std::vector<view::TLine> PictureGridLines(const view::TGrid& g, const TLetterbox& box) {
  const float u = box.U;
  // Cell sizes are truncated after scaling and the far edges rebuilt from them, so every cell is
  // the same whole number of pixels.
  const int cw = Trunc(float(g.CellW) * u), ch = Trunc(float(g.CellH) * u);
  const int gl = Trunc(float(g.Left) * u + box.OX), gt = Trunc(float(g.Top) * u + box.OY);
  const int gr = g.Cols * cw + gl, gb = g.Rows * ch + gt;
  std::vector<view::TLine> lines;
  for (int i = 0; i <= g.Cols; ++i) lines.push_back({{4 * (i * cw + gl), 4 * gt}, {4 * (i * cw + gl), 4 * gb}});
  for (int j = 0; j <= g.Rows; ++j) lines.push_back({{4 * gl, 4 * (j * ch + gt)}, {4 * gr, 4 * (j * ch + gt)}});
  return lines;
}

namespace {

// The target of a page's shape when the paper is taller than it allows:
// larger by the square root of the excess in both directions, the paper's
// short side then exactly as long as the target's.
void FitTallPaper(TPageShape& s, int paperW, int paperH, int height, int& shortSide, int& longSide) {
  // shortSide must be positive, which both callers check.
  const double g = std::sqrt(double(height) / double(shortSide));
  shortSide = Trunc(double(shortSide) * g);
  longSide = Trunc(double(longSide) * g);
  s.Scale = float(double(shortSide) / paperH);
  s.PaperW = Trunc(double(float(paperW) * s.Scale));
  s.K = 4.0f * s.Scale;
}

}  // namespace

TPageShape PageShape(int pageW, int pageH, float scale, int paperW, int paperH) {
  TPageShape s;
  s.Landscape = pageW > pageH;
  const int W = Trunc(double(float(paperW) * scale)), H = Trunc(double(float(paperH) * scale));
  if (!(scale > 0) || W <= 0 || pageW <= 0 || pageH <= 0) {
    s.Blank = true;
    return s;
  }
  s.Scale = scale;
  s.PaperW = W;
  // K keeps only the whole part of 4 * W / paperW: paper 300 wide at scale 1.1 gives W 330 and K
  // 4, not 4.4.
  s.K = float((4 * std::int64_t(W)) / paperW);
  if (s.Landscape) {
    // Landscape, the paper width W takes the page's width and e is the height that keeps the
    // page's proportions; Page then maps the target back to page coordinates.
    int width = W, e = MulDiv(pageH, W, pageW);
    if (H > e && e > 0) FitTallPaper(s, paperW, paperH, H, e, width);
    s.TargetW = width, s.TargetH = e;
    s.Page = {0, 0, pageW, MulDiv(e, pageW, width)};
  } else {
    // Portrait, the page's long side pageH takes the paper width W, and d is its short side;
    // PrintGridLines turns the grid to match.
    int height = W, d = MulDiv(pageW, W, pageH);
    if (H > d && d > 0) FitTallPaper(s, paperW, paperH, H, d, height);
    s.TargetW = d, s.TargetH = height;
    s.Page = {0, 0, MulDiv(d, pageH, height), pageH};
  }
  // Target sides that come out zero, as for a page far longer than wide, leave the page blank.
  if (s.TargetW <= 0 || s.TargetH <= 0) s.Blank = true;
  return s;
}

std::vector<view::TLine> PrintGridLines(const view::TGrid& g, const TPageShape& page, int viewW) {
  const int W = page.PaperW;
  // Grid measures scale by PaperW / viewW in integer arithmetic, each truncated; viewW must not be
  // zero.
  const int cw = W * g.CellW / viewW, ch = W * g.CellH / viewW;
  const int gl = W * g.Left / viewW, gt = W * g.Top / viewW;
  const int gr = g.Cols * cw + gl, gb = g.Rows * ch + gt;
  std::vector<view::TLine> lines;
  if (page.Landscape) {
    for (int i = 0; i <= g.Cols; ++i) lines.push_back({{4 * (i * cw + gl), 4 * gt}, {4 * (i * cw + gl), 4 * gb}});
    for (int j = 0; j <= g.Rows; ++j) lines.push_back({{4 * gl, 4 * (j * ch + gt)}, {4 * gr, 4 * (j * ch + gt)}});
  } else {
    // Portrait output is turned a quarter: grid y becomes the first coordinate and grid x is
    // mirrored from W, so with W 400, gl 10 and cw 50 the second column line lies at 4 * 340.
    for (int j = 0; j <= g.Rows; ++j)
      lines.push_back({{4 * (j * ch + gt), 4 * (W - gl)}, {4 * (j * ch + gt), 4 * (W - gr)}});
    for (int i = 0; i <= g.Cols; ++i)
      lines.push_back({{4 * gt, 4 * (W - i * cw - gl)}, {4 * gb, 4 * (W - i * cw - gl)}});
  }
  return lines;
}

}  // namespace sheet
