// The paper background command: the background chooser's choice loaded,
// an image lightened, kept by the window and given to the document, so the
// paper travels with the stroke file.
#include <algorithm>

#include "dialogs/BGDlg.h"
#include "engine/FuzzyLine.h"
#include "mainwin/ExportMath.h"
#include "mainwin/MainB.h"
#include "platform/graphics/Jpeg.h"

namespace {

// The name that stands for the picture the window already holds.
constexpr const char* kHeldPicture = "[Save Data]";

}  // namespace

std::unique_ptr<TBitmap> LoadBackgroundPicture(const std::string& name) {
  auto picture = std::make_unique<TBitmap>();
  if (sheet::UpperExtension(name) == ".BMP") {
    picture->LoadFromFile(name);
  } else {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(name);
    *picture = jpeg.TakeBitmap();  // the picture is held once, also while it is read
  }
  return picture;
}

void LightenPicture(TBitmap& picture, int transparency) {
  if (transparency <= 0) return;
  const int shift = transparency == 1 ? 1 : 2;
  const std::uint8_t lift = transparency == 1 ? 127 : 191;
  std::uint8_t table[256];
  for (int b = 0; b < 256; ++b) table[b] = std::uint8_t((b >> shift) + lift);
  const std::size_t rowBytes = std::size_t(picture.Width()) * 3;  // the row's filler stays
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (std::size_t i = 0; i < rowBytes; ++i) row[i] = table[row[i]];
  }
}

void TZumo3Win::NewPaperExecute(TObject*) {
  if (FBGDialog->ShowModal() != ui::mrOk) return;
  const int style = FBGDialog->FStyle;
  const std::string name = style == 0 ? "" : style == 1 ? FBGDialog->FTexture : FBGDialog->FImage;
  const bool held = style != 0 && name == kHeldPicture;
  // The picture is read before anything changes: one that cannot be read
  // leaves the paper, the sample and the document as they were.
  std::unique_ptr<TBitmap> loaded;
  if (style != 0 && !held && !name.empty()) loaded = LoadBackgroundPicture(name);
  if (loaded && !FDocument->CanSetBackground(loaded.get())) {
    ui::ShowMessage(kBackgroundTooLarge, this);
    return;
  }
  FSampleRenderer->Clear();
  FSampleOverviewRenderer->Clear();
  FBackKind = 0;
  if (style == 0) {
    FBackImage.reset();
  } else if (style == 1) {
    if (!held) FBackImage = std::move(loaded);
    if (FBackImage || held) FBackKind = 1;
  } else if (held || !name.empty()) {
    if (!held) FBackImage = std::move(loaded);
    FBackKind = 2;
    FBackMode = FBGDialog->FPlacement;
    if (!held) LightenPicture(*FBackImage, FBGDialog->FTransparency);
  } else {
    FBackImage.reset();
  }
  if (!held) {
    if (FBackKind != 0)
      FDocument->SetBackground(FBackImage.get(), FBackKind, FBackMode);
    else
      FDocument->SetBackground(nullptr, 0, 0);
  }
  FullRedraw();
}
