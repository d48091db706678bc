#pragma once
// The default skin's command labels: for each panel picture, the frame and
// the text drawn for each command area, and the pictures the window lays
// over that panel while it runs. The skin generator draws from this table,
// and a test holds every label inside its area, clear of its frame line and
// of the pictures laid over it. Coordinates are pixels of the picture.
#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace skin_labels {

struct TLabel {
  QString Text;
  QRect Hit;    // the command's area, cut to the picture
  QRect Frame;  // the frame line runs along this rectangle's edge pixels
  QRect Room;   // the text is aligned in here
  int Align;    // Qt alignment flags
  int FontPx;
  bool Upward;  // written from bottom to top
};

struct TFace {
  const char* File;  // the picture, one of the skin's
  std::vector<TLabel> Labels;
  std::vector<QRect> Covers;  // pictures the window draws over this one
};

// The faces of the control, play and zoom panels and of the grid chooser.
const std::vector<TFace>& Faces();
const TFace* FaceOf(const char* file);

// The skin's label font: a bold sans-serif face of px pixels.
QFont LabelFont(int px);

// The label's text, in its font, where the table puts it.
void DrawText(QPainter& p, const TLabel& label);

}  // namespace skin_labels
