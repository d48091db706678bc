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

// Corners, both included.
QRect Span(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

// A frame one pixel inside the area (down to its bottom row with
// `toBottom`), the text centred inside the frame.
TLabel Framed(const skin::THit& h, QSize picture, bool toBottom = false) {
  const QRect hit = HitIn(h, 0, picture);
  return {h.Label, hit, hit.adjusted(1, 1, -1, toBottom ? 0 : -1), hit.adjusted(3, 2, -3, -2), Qt::AlignCenter, 11,
          false};
}

// The upper row's frames run down to its bottom row, so the ink buttons keep
// room for a label below their pictures.
TLabel UpperLabel(const skin::THit& h, QSize picture) {
  using C = skin::TCommand;
  TLabel label = Framed(h, picture, true);
  const int inkTop = skin::kInkButtonY, inkBottom = skin::kInkButtonY + 45 - 1;
  const int checkTop = skin::kSampleCheckY, checkBottom = skin::kSampleCheckY + 16 - 1;
  switch (h.Command) {
    case C::PenSize: {
      // The pen preview fills the area's left, from its left edge: the frame
      // goes round it, its top in line with the ink buttons', and the label
      // stands upright in the strip beside it.
      const int previewRight = skin::kPenPreviewX + 45 - 1;
      label.Frame = Span(skin::kPenPreviewX - 3, inkTop - 3, previewRight + 13, h.Bottom);
      label.Room = Span(previewRight + 1, inkTop - 2, previewRight + 12, h.Bottom - 1);
      label.FontPx = 8;
      label.Upward = true;
      break;
    }
    case C::Black:
    case C::Red:
    case C::Yellow: {
      // Framed round the ink picture, the label in the strip below it.
      const int x = skin::kInkButtonX[int(h.Command) - int(C::Black)];
      label.Frame = Span(x - 3, inkTop - 3, x + 45 + 2, h.Bottom);
      label.Room = Span(x - 2, inkBottom + 2, x + 45 + 1, h.Bottom);
      label.Align = Qt::AlignHCenter | Qt::AlignBottom;
      label.FontPx = 8;
      break;
    }
    case C::SampleSwitch:
    case C::GridSwitch: {
      // The frame's top clears the check indicator drawn over the area's
      // top; the label lines up with the indicator.
      const int check = h.Command == C::SampleSwitch ? skin::kSampleCheckX : skin::kGridCheckX;
      label.Frame = Span(h.Left + 1, checkTop - 2, h.Right - 1, h.Bottom);
      label.Room = Span(check + 16 + 2, checkTop, h.Right - 2, checkBottom);
      label.Align = Qt::AlignLeft | Qt::AlignVCenter;
      break;
    }
    case C::GridChooser:
      label.Frame = Span(h.Left + 1, checkTop - 2, h.Right - 1, h.Bottom);
      label.Room = Span(h.Left + 2, checkTop, h.Right - 2, checkBottom);
      break;
    case C::OpenSample:
    case C::Stamp:
      // Lined up with the switch label above.
      label.Room.setLeft((h.Command == C::OpenSample ? skin::kSampleCheckX : skin::kGridCheckX) + 16 + 2);
      label.Align = Qt::AlignLeft | Qt::AlignVCenter;
      break;
    default:
      break;
  }
  return label;
}

TFace ControlFace() {
  const char* file = "B_Gnd.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  for (const skin::THit& h : skin::kControlLower) face.Labels.push_back(Framed(h, size));
  for (const skin::THit& h : skin::kControlUpper) face.Labels.push_back(UpperLabel(h, size));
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
    if (*h.Label) face.Labels.push_back(Framed(h, size));
  face.Covers.push_back(QRect(QPoint(skin::kPlayBarLeft, skin::kPlayBarTop),
                              QSize(skin::kPlayBarWidth, skin::kPlayBarBottom - skin::kPlayBarTop)));
  return face;
}

// The zoom panel's body starts below its 13-pixel title bar.
constexpr int kZoomBodyTop = 13;

// Only the strip below the overview shows of the zoom buttons' areas, and
// their indicators stand 60 pixels apart, one pixel into the areas of the
// last three: each button is drawn round its indicator and label, centred
// on them, so the four look alike.
TFace ZoomFace() {
  const char* file = "B_Zoom.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  const int indicatorTop = skin::kZoomButtonY - kZoomBodyTop, indicatorBottom = indicatorTop + 16 - 1;
  for (int i = 0; i < 4; ++i) {
    const skin::THit& h = skin::kZoomButtons[i];
    const int x = skin::kZoomButtonX[i];
    const QRect frame = Span(x - 3, indicatorTop - 3, x + 53, indicatorBottom + 3);
    const QRect room = Span(x + 16 + 3, indicatorTop, x + 52, indicatorBottom);
    face.Labels.push_back({h.Label, HitIn(h, kZoomBodyTop, size), frame, room, Qt::AlignCenter, 10, false});
    face.Covers.push_back({x, indicatorTop, 16, 16});
  }
  face.Covers.push_back(Box(skin::kOverviewBox).translated(0, -kZoomBodyTop));
  return face;
}

// The split toggles' buttons are framed round the toggle and its label, the
// navigation and OK buttons in the same band.
TFace GridFace() {
  using C = skin::TCommand;
  const char* file = "GridPanel.bmp";
  const QSize size = PictureSize(file);
  TFace face{file, {}, {}};
  const int toggleTop = skin::kSplitToggleY, toggleBottom = toggleTop + 16 - 1;
  for (const skin::THit& h : skin::kGridHits) {
    TLabel label = Framed(h, size);
    const QRect hit = label.Hit;
    label.Frame = Span(hit.left() + 1, toggleTop - 3, hit.right() - 1, toggleBottom + 3);
    label.Room = Span(hit.left() + 2, toggleTop, hit.right() - 2, toggleBottom);
    if (h.Command == C::SplitCols || h.Command == C::SplitRows) {
      const int toggle = skin::kSplitToggleX[h.Command == C::SplitCols ? 0 : 1];
      label.Frame.setLeft(toggle - 3);
      label.Room.setLeft(toggle + 16 + 2);
      label.Align = Qt::AlignLeft | Qt::AlignVCenter;
      label.FontPx = 9;
      if (h.Command == C::SplitCols) label.Frame.setRight(toggle + 16 + 2 + 26);
      else label.Frame.setRight(hit.right());
    }
    face.Labels.push_back(label);
  }
  for (int x : skin::kSplitToggleX) face.Covers.push_back({x, toggleTop, 16, 16});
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
