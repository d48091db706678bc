#pragma once
// The arithmetic of pictures and printed pages, free of any window: the
// letterbox of an exported picture, the names the picture command takes and
// proposes, the shape of a printed page and the grid lines of both.
#include <functional>
#include <string>
#include <vector>

#include "mainwin/ViewMath.h"
#include "platform/graphics/Graphics.h"

namespace sheet {

// Truncation toward zero that stays defined for values no int holds (items
// of a hostile file): those land far outside any bitmap.
int Trunc(double v);

// Where the paper lies in an exported picture: paper (x, y) lands at
// (x·U + OX, y·U + OY).
struct TLetterbox {
  float U = 1, OX = 0, OY = 0;
};
TLetterbox Letterbox(int outW, int outH, int paperW = view::kPaperW, int paperH = view::kPaperH);

// The file's extension from the last dot of its name, dot included, upper
// case; "" without one.
std::string UpperExtension(const std::string& path);
// What the picture command writes for a chosen name: ".JPG" is JPEG, every
// other name becomes a bitmap with ".BMP" added unless it ends with ".BMP".
struct TPictureChoice {
  std::string Path;
  bool Jpeg = false;
};
TPictureChoice ChosenPicture(const std::string& fileName);
// The first folder/ImageNN.JPG that does not exist yet.
std::string ProposedPictureName(const std::string& folder,
                                const std::function<bool(const std::string&)>& exists);

// The grid of an exported picture, in work pixels (4 per picture pixel).
std::vector<view::TLine> PictureGridLines(const view::TGrid& grid, const TLetterbox& box);

// One printed page. The paper is drawn at Scale target pixels per paper
// pixel onto a surface 4 times finer than a target of the page's shape:
// upright at the top-left corner of a landscape page, turned a quarter turn
// to the left on a portrait or square one.
struct TPageShape {
  bool Landscape = true;
  bool Blank = false;     // a print scale of 0 or below: nothing to draw
  int TargetW = 0, TargetH = 0;
  float Scale = 0;        // paper to target pixels
  int PaperW = 0;         // trunc(paper width · Scale): the grid's and the turn's length
  float K = 0;            // the background's scale, paper to surface pixels
  TRect Page;             // where the surface goes, device pixels of the page
};
// pageW x pageH: the printable area in device pixels; scale: the print scale.
// A paper taller than the page-shaped target is given a larger target of the
// same shape and a smaller scale, so it comes out whole.
TPageShape PageShape(int pageW, int pageH, float scale, int paperW = view::kPaperW, int paperH = view::kPaperH);

// The grid of a printed page, in surface pixels.
std::vector<view::TLine> PrintGridLines(const view::TGrid& grid, const TPageShape& page,
                                        int viewW = view::kPaperW);

}  // namespace sheet
