#pragma once
// The stamp chooser: the BMP pictures of the stamp folder as thumbnails, the
// one clicked last as a preview of the size the user sets, a quarter-turn
// button, and the chosen picture handed to the owner turned, with the
// preview's size on the screen. Its face is the skin picture "S_Gnd.bmp";
// four areas of it act as buttons. One instance lives for the whole run.
#include <QImage>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/shell/ShellFolders.h"
#include "platform/ui/Form.h"
#include "platform/ui/ImageControl.h"

class QPainter;
class QScrollArea;

// Width and height of a w x h picture whose larger side becomes `side`
// (the height when both are equal); the scale is kept in single precision
// and the other side truncated, so 7 x 7 at 50 gives 49 x 50.
struct TStampSize {
  int Width = 0;
  int Height = 0;
};
TStampSize FitStampSide(int w, int h, int side);

// Names of the regular files (links followed) in folder whose names end in
// ".bmp" in any case, compared first without regard to case and then byte
// for byte, so every machine lists them alike.
std::vector<std::string> ListStampFiles(const std::string& folder);

// Reads the override file: a first line "[Zumo3 Option]", then lines of a
// key and a value ("Path_Stamp", "Path_Skin") read in pieces of at most 98
// characters. Each value found is stored in the settings; the skin folder
// is also returned through skinPath.
void ReadOverrideFile(const std::string& path, std::string& skinPath);

// A thumbnail or the preview: a stamp file shown at the image's size. It
// keeps only what it shows; the stamp is read whole when it is taken.
class TStampImage : public ui::TImageControl {
  Q_OBJECT
 public:
  TStampImage(QWidget* parent, std::string path, int stampWidth, int stampHeight);
  const std::string& Path() const { return FPath; }
  int StampWidth() const { return FStampWidth; }
  int StampHeight() const { return FStampHeight; }
  // The stamp at the image's size.
  const QImage& Shown() const { return FShown; }
  void Show(QImage shown);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string FPath;
  int FStampWidth, FStampHeight;
  QImage FShown;
};

// Tells a stamp file from what stood at its path before.
struct TStampFileId {
  std::uint64_t Device = 0, Inode = 0;
  std::int64_t Size = -1, ModifiedNs = 0;
  bool operator==(const TStampFileId&) const = default;
};

class TStampDlg : public ui::TForm {
  Q_OBJECT
 public:
  // programDir: the folder of the override file and of the default
  // folders, the running program's own unless a test says otherwise.
  // Raises the picture error when "S_Gnd.bmp" cannot be read.
  explicit TStampDlg(QWidget* owner = nullptr, std::string programDir = shell::ProgramFolder());
  ~TStampDlg() override;

  // Components.
  ui::TImageControl* Image1;  // the rotation button's pictures, hidden
  ui::TImageControl* Image2;
  ui::TImageControl* Image3;
  ui::TImageControl* Image4;
  ui::TImageControl* ImageStamp;  // the rotation button
  QScrollArea* ScrollBox1;        // thumbnails
  QScrollArea* ScrollBox2;        // preview

  // Event handlers.
  void FormActivate() override;
  void FormPaint(QPainter& Canvas);
  void FormMouseUp(Qt::MouseButton Button, int X, int Y);
  void ImageStampClick(QObject* Sender);
  void SelectStamp(QObject* Sender);  // a thumbnail
  void ChooseStamp(QObject* Sender);  // the preview

  int FRotation = 0;
  int FPreviewSize = 40;
  ui::TImageControl* FPreview = nullptr;  // owned through ScrollBox2
  std::deque<ui::TImageControl*> FThumbnails;
  std::string FSkinPath;
  std::unique_ptr<TBitmap> FSkinPicture;
  std::unique_ptr<TBitmap> FChosen;
  float FResultWidth = 0.0f;
  float FResultHeight = 0.0f;
  // FChosen once a stamp is taken; the caller clears it before each showing.
  TBitmap* FResult = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void BuildComponents();
  void ShowRotation();
  void SizePreview();
  void FitPreview(TStampImage& preview);
  // A stamp's thumbnail and size, kept from one showing to the next while
  // its file stays as it was: the folder is not read again at every showing.
  struct TKeptStamp {
    TStampFileId Id;
    int Width = 0, Height = 0;
    QImage Thumbnail;
  };
  const TKeptStamp& KeptStamp(const std::string& path);
  ui::TImageControl* AddThumbnail(const std::string& path);
  std::map<std::string, TKeptStamp> FKept;
  ui::TImageControl* FRotationPictures[4] = {};
  QImage FSkinImage;  // FSkinPicture as the screen takes it
  std::string FProgramDir;
  // The thumbnails' next place: x, y and the height of the row so far.
  int FNextX = 4, FNextY = 4, FRowHeight = 0;
};

// The program's stamp chooser while it exists.
extern TStampDlg* StampDlg;
