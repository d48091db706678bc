#include "resources/SkinLabels.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "mainwin/SkinLayout.h"

namespace skin_labels {

namespace {

QSize PictureSize(const char* file) {
  for (const skin::TPicture& pic : skin::kPictures)
    if (std::strcmp(pic.File, file) == 0) return {pic.Width, pic.Height};
  return {};
}

QRect Box(const skin::TBox& b) { return {b.Left, b.Top, b.Width, b.Height}; }

// The command's area in the picture, which starts dy pixels down the panel;
// areas that run on to the panel's edge end at the picture's.
QRect HitIn(const skin::THit& h, int dy, QSize picture) {
  const QRect area(h.Left, h.Top - dy, std::min(h.Right, skin::kOpen / 2) - h.Left + 1,
                   std::min(h.Bottom, skin::kOpen / 2) - h.Top + 1);
  return area.intersected(QRect(QPoint(0, 0), picture));
}

// A frame one pixel inside the area, the text aligned in the frame's inside
// with `inset` more on the left.
TLabel Framed(const skin::THit& h, int dy, QSize picture, int align = Qt::AlignCenter, int inset = 0,
              int fontPx = 11) {
  const QRect hit = HitIn(h, dy, picture);
  return {h.Label, hit, hit.adjusted(1, 1, -1, -1), hit.adjusted(3 + inset, 2, -3, fontPx < 11 ? 0 : -2),
          align, fontPx, false};
}

bool UnderPicture(skin::TCommand c) {
  using C = skin::TCommand;
  return c == C::PenSize || c == C::Black || c == C::Red || c == C::Yellow;
}

TFace ControlFace() {
  const char* file = "B_Gnd.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  for (const skin::THit& h : skin::kControlLower) face.Labels.push_back(Framed(h, 0, size));
  for (const skin::THit& h : skin::kControlUpper) {
    if (UnderPicture(h.Command))
      face.Labels.push_back(Framed(h, 0, size, Qt::AlignHCenter | Qt::AlignBottom, 0, 8));
    else if (h.Bottom - h.Top + 1 > 40)
      face.Labels.push_back(Framed(h, 0, size, Qt::AlignHCenter | Qt::AlignBottom));
    else if (h.Left == 403 || h.Left == 521)
      face.Labels.push_back(Framed(h, 0, size, Qt::AlignVCenter | Qt::AlignLeft, 28));
    else
      face.Labels.push_back(Framed(h, 0, size));
  }
  face.Covers.push_back({skin::kPenPreviewX, skin::kPenPreviewY, 45, 45});
  for (int x : skin::kInkButtonX) face.Covers.push_back({x, skin::kInkButtonY, 45, 45});
  face.Covers.push_back({skin::kSampleCheckX, skin::kSampleCheckY, 16, 16});
  face.Covers.push_back({skin::kGridCheckX, skin::kGridCheckY, 16, 16});
  return face;
}

TFace PlayFace() {
  const char* file = "P_Gnd.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  for (const skin::THit& h : skin::kPlayHits)
    if (*h.Label) face.Labels.push_back(Framed(h, 0, size));
  face.Covers.push_back(QRect(QPoint(skin::kPlayBarLeft, skin::kPlayBarTop),
                              QSize(skin::kPlayBarWidth, skin::kPlayBarBottom - skin::kPlayBarTop)));
  return face;
}

// The zoom panel's body starts below its 13-pixel title bar.
constexpr int kZoomBodyTop = 13;

TFace ZoomFace() {
  const char* file = "B_Zoom.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  for (int i = 0; i < 4; ++i) {
    const skin::THit& h = skin::kZoomButtons[i];
    face.Labels.push_back(
        Framed(h, kZoomBodyTop, size, Qt::AlignVCenter | Qt::AlignLeft, skin::kZoomButtonX[i] - h.Left + 18));
    face.Covers.push_back({skin::kZoomButtonX[i], skin::kZoomButtonY - kZoomBodyTop, 16, 16});
  }
  face.Covers.push_back(Box(skin::kOverviewBox).translated(0, -kZoomBodyTop));
  return face;
}

TFace GridFace() {
  const char* file = "GridPanel.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  for (const skin::THit& h : skin::kGridHits) {
    const bool toggle = h.Command == skin::TCommand::SplitCols || h.Command == skin::TCommand::SplitRows;
    face.Labels.push_back(toggle ? Framed(h, 0, size, Qt::AlignVCenter | Qt::AlignLeft, 18) : Framed(h, 0, size));
  }
  for (int x : skin::kSplitToggleX) face.Covers.push_back({x, skin::kSplitToggleY, 16, 16});
  face.Covers.push_back(Box(skin::kPresetListBox));
  face.Covers.push_back(Box(skin::kGridPreviewBox));
  return face;
}

}  // namespace

const std::vector<TFace>& Faces() {
  static const std::vector<TFace> faces = {ControlFace(), PlayFace(), ZoomFace(), GridFace()};
  return faces;
}

const TFace* FaceOf(const char* file) {
  for (const TFace& face : Faces())
    if (std::strcmp(face.File, file) == 0) return &face;
  return nullptr;
}

QFont LabelFont(int px) {
  QFont f("DejaVu Sans");
  f.setPixelSize(px);
  f.setBold(true);
  return f;
}

void DrawText(QPainter& p, const TLabel& label) {
  p.save();
  p.setFont(LabelFont(label.FontPx));
  if (label.Upward) {
    // The room turned a quarter to the left: its bottom edge becomes the
    // text's left.
    p.translate(label.Room.left(), label.Room.bottom() + 1);
    p.rotate(-90);
    p.drawText(QRect(0, 0, label.Room.height(), label.Room.width()), label.Align, label.Text);
  } else {
    p.drawText(label.Room, label.Align, label.Text);
  }
  p.restore();
}

}  // namespace skin_labels
