/*
 * Lists the stamp folder's BMP files as thumbnails, previews the last one clicked at an adjustable
 * size and hands the chosen one to the owner, turned by the rotation button. Each activation
 * clears the thumbnail box and lists the folder in order. A kept thumbnail is reused while its
 * file id still matches; other files are read scaled so their larger side is 50. Clicks on the
 * skin face go through the hot areas to take, cancel, enlarge or shrink. Taking reads the whole
 * file, turns it and sets FResult with the preview's on-screen size.
 */
#include "dialogs/StampDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/StampLayout.h"
#include "dialogs/StampPictures.h"
#include "dialogs/StampTurnPictures.h"
#include "engine/RotateBitmap.h"
#include "engine/Settings.h"
#include "platform/shell/Files.h"
#include "platform/ui/Application.h"

TStampDlg* StampDlg = nullptr;

namespace {

using namespace stamp_layout;

// Thumbnails fit in 50 pixels with 6 between them. The preview side moves from 20 to 150 in steps
// of 10, starting at 40.
constexpr int kThumbnailSide = 50;
constexpr int kThumbnailGap = 6;
constexpr int kMinPreview = 20, kMaxPreview = 150, kPreviewStep = 10;

QScrollArea* NewScrollBox(QWidget* parent, const TBox& box) {
  auto* area = new QScrollArea(parent);
  area->setGeometry(box.Left, box.Top, box.Width, box.Height);
  area->setFrameShape(QFrame::NoFrame);
  // The scrolled surface takes the viewport's size, grown to what the images
  // reach; ShowNeededBars decides the bars.
  area->setWidgetResizable(true);
  // White behind both the viewport and the scrolled surface, so the room the images leave shows
  // white.
  QPalette white = area->palette();
  white.setColor(QPalette::Window, Qt::white);
  area->setPalette(white);
  area->viewport()->setAutoFillBackground(true);
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  content->setPalette(white);
  area->setWidget(content);
  return area;
}

// A bar for each side the images overrun, the vertical one taking its width
// from the viewport, so rows laid out to leave room for it never overrun
// sideways. Decided here, not by the box's as-needed rule: on a first
// showing that rule left the vertical bar out.
void ShowNeededBars(QScrollArea* area) {
  const QSize reach = area->widget()->minimumSize();
  const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  // Example with a 200 by 200 box and a 16-pixel bar: a reach of 190 by 210 needs the vertical
  // bar, and then 190 > 184 needs the horizontal one. A reach of 210 by 190 needs the horizontal
  // bar, and then 190 > 184 adds the vertical one.
  bool down = reach.height() > area->height();
  const bool across = reach.width() > area->width() - (down ? bar : 0);
  down = down || (across && reach.height() > area->height() - bar);
  area->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// The scrolled surface reaches at least to the image's far edges.
void FitContent(QScrollArea* area, const QWidget* image) {
  QWidget* content = area->widget();
  const QRect r = image->geometry();
  // The minimum only grows, so each new layout resets it to 0 by 0 first. QRect's right and bottom
  // are inclusive, hence the +1.
  content->setMinimumSize(content->minimumSize().expandedTo(QSize(r.right() + 1, r.bottom() + 1)));
}

std::unique_ptr<TBitmap> TurnPicture(int turns) {
  const TEmbeddedPicture data = StampTurnPicture(turns);
  // The embedded bytes are read as a bitmap stream.
  std::istringstream in(std::string(reinterpret_cast<const char*>(data.Data), data.Size));
  auto picture = std::make_unique<TBitmap>();
  picture->LoadFromStream(in);
  picture->Transparent = true;  // its lower-left colour lets the face show
  return picture;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool EndsWithBmp(const std::string& name) {
  return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".bmp";
}

// The images are children of their scroll box; deleting one takes it off
// the box at once, as the next listing's layout needs.
void DeleteImage(ui::TImageControl* image) { delete image; }

std::string InFolder(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, which, like ListStampFiles' ".", points into the working
  // folder.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Removes the line end ("\n", or "\r\n" of a file written elsewhere).
bool CutLineEnd(std::string& piece) {
  if (piece.empty() || piece.back() != '\n') return false;
  piece.pop_back();
  if (!piece.empty() && piece.back() == '\r') piece.pop_back();
  return true;
}

// What tells a stamp file from its earlier self: a rewritten file changes
// its time or size.
TStampFileId FileId(const std::string& path) {
  struct stat st {};
  // A failed stat leaves Size at -1, which KeptStamp never takes as matching.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

TStampImage::TStampImage(QWidget* parent, std::string path, int stampWidth, int stampHeight)
    : ui::TImageControl(parent), FPath(std::move(path)), FStampWidth(stampWidth), FStampHeight(stampHeight) {
  Stretch = true;
}

void TStampImage::Show(QImage shown) {
  FShown = std::move(shown);
  update();
}

void TStampImage::paintEvent(QPaintEvent*) {
  // Nothing is drawn until Show has set an image of exactly the control's size.
  if (FShown.isNull() || FShown.size() != size()) return;
  QPainter(this).drawImage(0, 0, FShown);
}

TStampSize FitStampSide(int w, int h, int side) {
  // Only when both sides are non-positive is the result 0 by 0. Example: 100 x 40 at 50 scales by
  // 0.5 to 50 x 20, and 30 x 70 at 50 scales by about 0.714 to 21 x 50.
  if (w <= 0 && h <= 0) return {};
  if (w > h) {
    const float k = float(double(side) / double(w));
    return {side, int(std::trunc(double(h) * double(k)))};
  }
  const float k = float(double(side) / double(h));
  return {int(std::trunc(double(w) * double(k))), side};
}

std::vector<std::string> ListStampFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives no names; an error part-way keeps the names read so far.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    // A name whose file cannot be checked counts as not regular.
    if (EndsWithBmp(name) && fs::is_regular_file(it->path(), statError)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    // Ties are broken byte for byte, so "A.bmp" comes before "a.bmp".
    return la != lb ? la < lb : a < b;
  });
  return names;
}

void ReadOverrideFile(const std::string& path, std::string& skinPath) {
  // A regular file only, opened without blocking: a FIFO there reads as none.
  const int fd = shell::OpenRegularFile(path);
  std::FILE* opened = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  // The descriptor is closed here only when fdopen fails; otherwise fclose on the FILE closes it.
  if (fd >= 0 && !opened) ::close(fd);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
  if (!file) return;
  char buffer[99];  // pieces of at most 98 characters
  if (!std::fgets(buffer, sizeof buffer, file.get())) return;
  std::string first = buffer;
  // The first line must end in a line end, so a file holding only that line with no final "\n"
  // reads as none.
  if (!CutLineEnd(first) || first != "[Zumo3 Option]") return;
  const char* separators = " \t\r\n";
  while (std::fgets(buffer, sizeof buffer, file.get())) {
    std::string piece = buffer;
    const std::size_t keyStart = piece.find_first_not_of(separators);
    if (keyStart == std::string::npos) continue;
    const std::size_t keyEnd = piece.find_first_of(separators, keyStart);
    if (keyEnd == std::string::npos) continue;  // a key without a value
    const std::string key = piece.substr(keyStart, keyEnd - keyStart);
    // The value is everything after the single separator that ends the key: "Path_Skin  skin/"
    // gives " skin/", leading space kept.
    std::string value = piece.substr(keyEnd + 1);
    CutLineEnd(value);
    if (value.empty()) continue;
    // Other keys are ignored.
    if (key == "Path_Stamp") {
      WriteSetting(TTextSetting::StampPath, value);
    } else if (key == "Path_Skin") {
      skinPath = value;
      WriteSetting(TTextSetting::SkinPath, value);
    }
  }
}

TStampDlg::TStampDlg(QWidget* owner, std::string programDir)
    : ui::TForm(owner), FProgramDir(std::move(programDir)) {
  BuildComponents();
  // ShowRotation needs ImageStamp and the turn pictures, so it follows BuildComponents.
  FRotation = 0;
  FPreviewSize = 40;
  FChosen = std::make_unique<TBitmap>();
  ShowRotation();
  FSkinPath = ReadSetting(TTextSetting::SkinPath, FProgramDir);
  // The override file may replace FSkinPath, so it is read before "S_Gnd.bmp" is loaded from
  // there. The name is joined to FSkinPath with no separator added.
  ReadOverrideFile(FProgramDir + "Zumo3.ini", FSkinPath);
  FSkinPicture = std::make_unique<TBitmap>();
  FSkinPicture->LoadFromFile(FSkinPath + "S_Gnd.bmp");
  FPreview = nullptr;
  // StampDlg points to the first dialog made; the destructor clears it only for that one.
  if (!StampDlg) StampDlg = this;
}

TStampDlg::~TStampDlg() {
  if (StampDlg == this) StampDlg = nullptr;
}

void TStampDlg::BuildComponents() {
  setObjectName("StampDlg");
  // Frameless, because the skin picture FormPaint draws is the whole face.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(kFormWidth, kFormHeight);
  SetPosition(ui::TPosition::poOwnerFormCenter);
  SetCaption("選取印章");
  ui::TImageControl** pictures[4] = {&Image1, &Image2, &Image3, &Image4};
  for (int turns = 0; turns < 4; ++turns) {
    auto* image = new ui::TImageControl(this);
    image->SetPicture(*TurnPicture(turns));
    // The four turn pictures only supply ImageStamp's picture and stay hidden.
    image->SetBounds(392, 8 + 8 * turns, kTurnPictureSide, kTurnPictureSide);
    image->hide();
    *pictures[turns] = image;
    FRotationPictures[turns] = image;
  }
  ImageStamp = new ui::TImageControl(this);
  ImageStamp->SetBounds(kTurnButton.Left, kTurnButton.Top, kTurnButton.Width, kTurnButton.Height);
  ImageStamp->Transparent = true;
  ImageStamp->OnClick = [this](QObject* s) { ImageStampClick(s); };
  ScrollBox1 = NewScrollBox(this, kThumbnailBox);
  ScrollBox2 = NewScrollBox(this, kPreviewBox);
}

void TStampDlg::ShowRotation() {
  ImageStamp->SetPicture(*FRotationPictures[FRotation]->Picture());
  ImageStamp->update();
}

void TStampDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  FormPaint(painter);
}

void TStampDlg::FormPaint(QPainter& Canvas) {
  if (!FSkinPicture || FSkinPicture->Empty()) return;
  // Converted once and kept in FSkinImage.
  if (FSkinImage.isNull()) FSkinImage = ui::ToQImage(*FSkinPicture);
  Canvas.drawImage(0, 0, FSkinImage);
}

void TStampDlg::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  ui::Protect([&] { FormMouseUp(e->button(), p.x(), p.y()); });
}

void TStampDlg::FormMouseUp(Qt::MouseButton, int X, int Y) {
  for (const THotArea& area : kHotAreas) {
    // Bounds are inclusive, and only the first area holding the point acts.
    if (X < area.Left || X > area.Right || Y < area.Top || Y > area.Bottom) continue;
    switch (area.Command) {
      case kTake:
        if (FPreview) ChooseStamp(FPreview);
        break;
      case kCancel:
        Close();
        break;
      case kBigger:
        // At 150 the size stays but the preview is still refitted; Smaller stops at 20 the same
        // way.
        if (FPreviewSize < kMaxPreview) FPreviewSize += kPreviewStep;
        SizePreview();
        break;
      case kSmaller:
        if (FPreviewSize > kMinPreview) FPreviewSize -= kPreviewStep;
        SizePreview();
        break;
    }
    return;
  }
}

void TStampDlg::ImageStampClick(QObject*) {
  // Cycles 0, 1, 2, 3 and back to 0.
  FRotation = (FRotation + 1) % 4;
  ShowRotation();
}

void TStampDlg::FormActivate() {
  const std::string folder = ReadSetting(TTextSetting::StampPath, FProgramDir);
  while (!FThumbnails.empty()) {
    DeleteImage(FThumbnails.front());
    FThumbnails.pop_front();
  }
  // The layout restarts at 4,4, the surface's minimum is reset and the box is scrolled to its top.
  FNextX = 4, FNextY = 4, FRowHeight = 0;
  QWidget* content = ScrollBox1->widget();
  content->setMinimumSize(0, 0);
  ScrollBox1->ensureVisible(0, 0);
  // Only the stamps listed now stay kept.
  std::map<std::string, TKeptStamp> kept;
  // Old entries move to kept. Each listed path's entry moves back by node, without copying its
  // image, and the rest are dropped at the end.
  kept.swap(FKept);
  // The thumbnails are shown together once made; a picture that cannot be
  // read ends the listing, and those before it stay.
  content->hide();
  // Runs on the way out even when AddThumbnail throws, so the thumbnails made so far are shown
  // with their bars.
  struct TShowAtEnd {
    QScrollArea* Box;
    ~TShowAtEnd() {
      ShowNeededBars(Box);
      Box->widget()->show();
    }
  } showAtEnd{ScrollBox1};
  for (const std::string& name : ListStampFiles(folder)) {
    const std::string path = InFolder(folder, name);
    const auto it = kept.find(path);
    if (it != kept.end()) FKept.insert(kept.extract(it));
    ui::TImageControl* thumbnail = AddThumbnail(path);
    // The first listed stamp is selected only when no preview exists; a preview from an earlier
    // showing stays.
    if (!FPreview) SelectStamp(thumbnail);
  }
}

const TStampDlg::TKeptStamp& TStampDlg::KeptStamp(const std::string& path) {
  const TStampFileId id = FileId(path);
  const auto it = FKept.find(path);
  // Reused only when the file at the path has the same device, inode, size and modification time
  // as when it was read.
  if (it != FKept.end() && id.Size >= 0 && it->second.Id == id) return it->second;
  TStampPictures read = ReadStampPictures(path, [](int w, int h) {
    const TStampSize size = FitStampSide(w, h, kThumbnailSide);
    return std::vector<QSize>{QSize(size.Width, size.Height)};
  });
  if (read.Width <= 0 || read.Height <= 0) throw EPictureError(path + ": the picture holds no pixels");
  // Inserts or overwrites the entry; std::map keeps the returned reference valid across later
  // inserts.
  TKeptStamp& stamp = FKept[path];
  stamp = {id, read.Width, read.Height, std::move(read.Shown.front())};
  return stamp;
}

ui::TImageControl* TStampDlg::AddThumbnail(const std::string& path) {
  // Made from what is kept of the stamp; the image joins the box once made.
  const TKeptStamp& stamp = KeptStamp(path);
  auto made = std::make_unique<TStampImage>(nullptr, path, stamp.Width, stamp.Height);
  made->Show(stamp.Thumbnail);
  const TStampSize size = FitStampSide(stamp.Width, stamp.Height, kThumbnailSide);
  // A row wraps before it passes the box's width less 16, which leaves room for the vertical bar.
  // The first thumbnail in a row is never wrapped. In a box 300 wide, 50-pixel thumbnails start at
  // x 4, 60, 116, 172 and 228, and the sixth, at 284, goes to the next row.
  if (FNextX != 4 && FNextX + size.Width > ScrollBox1->width() - 16) {
    FNextX = 4;
    FNextY += FRowHeight + kThumbnailGap;
    FRowHeight = 0;
  }
  TStampImage* thumbnail = made.release();
  thumbnail->setParent(ScrollBox1->widget());
  thumbnail->SetBounds(FNextX, FNextY, size.Width, size.Height);
  thumbnail->OnClick = [this](QObject* s) { SelectStamp(s); };
  thumbnail->show();
  FThumbnails.push_back(thumbnail);
  // A row is as high as its highest thumbnail, so the next row starts below it.
  FRowHeight = std::max(FRowHeight, size.Height);
  FNextX += size.Width + kThumbnailGap;
  FitContent(ScrollBox1, thumbnail);
  return thumbnail;
}

void TStampDlg::SelectStamp(QObject* Sender) {
  const auto* thumbnail = qobject_cast<const TStampImage*>(Sender);
  if (!thumbnail) return;
  // If FitPreview throws, unique_ptr deletes this unused image.
  auto made = std::make_unique<TStampImage>(ScrollBox2->widget(), thumbnail->Path(), thumbnail->StampWidth(),
                                            thumbnail->StampHeight());
  FitPreview(*made);  // a stamp that cannot be read leaves the preview as it was
  // Deleting a null FPreview does nothing.
  DeleteImage(FPreview);
  FPreview = made.release();
  FPreview->OnClick = [this](QObject* s) { ChooseStamp(s); };
  FPreview->show();
}

void TStampDlg::SizePreview() {
  if (auto* preview = qobject_cast<TStampImage*>(FPreview)) FitPreview(*preview);
}

void TStampDlg::FitPreview(TStampImage& preview) {
  const TStampSize size = FitStampSide(preview.StampWidth(), preview.StampHeight(), FPreviewSize);
  // The file is read again only when the shown size changes.
  if (preview.Shown().size() != QSize(size.Width, size.Height)) {
    // Read at the size shown, from the stamp's file: only a taken stamp is
    // held whole.
    TStampPictures read = ReadStampPictures(preview.Path(), [&size](int, int) {
      return std::vector<QSize>{QSize(size.Width, size.Height)};
    });
    preview.Show(std::move(read.Shown.front()));
  }
  preview.SetBounds(8, 8, size.Width, size.Height);
  // Reset first so that a smaller preview shrinks the scrolled surface.
  ScrollBox2->widget()->setMinimumSize(0, 0);
  FitContent(ScrollBox2, &preview);
  ShowNeededBars(ScrollBox2);
}

void TStampDlg::ChooseStamp(QObject* Sender) {
  const auto* image = qobject_cast<const TStampImage*>(Sender);
  if (!image) return;
  // The stamp is read whole only now that it is taken.
  FChosen->LoadFromFile(image->Path());
  const int w = FChosen->Width(), h = FChosen->Height();
  // The result takes the preview's size on screen, not the file's pixel size.
  FResultWidth = float(image->width());
  FResultHeight = float(image->height());
  // A picture with no pixels is taken unturned.
  if (FRotation != 0 && w > 0 && h > 0) {
    // A turn of 1 or 3 swaps the sides. A 100 x 40 stamp shown at 40 x 16 becomes a 40 x 100
    // bitmap with a result of 16 x 40; a half turn keeps both.
    const bool quarter = FRotation % 2 == 1;
    TBitmap turned(quarter ? h : w, quarter ? w : h);
    RotateBitmap24(FChosen->Bits(), w, h, turned.Bits(), FRotation);
    if (quarter) std::swap(FResultWidth, FResultHeight);
    *FChosen = std::move(turned);
  }
  // Set only here; a showing closed any other way leaves FResult as the caller set it.
  FResult = FChosen.get();
  Close();
}
