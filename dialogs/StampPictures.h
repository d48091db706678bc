#pragma once
// Stamps as the chooser shows them, each shown pixel the mean of four
// samples of the area it covers. The samples are taken while the file is
// read, so a sheet-sized stamp shown small costs neither its memory nor the
// reading of all its rows.
#include <QImage>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

struct TStampPictures {
  int Width = 0, Height = 0;  // the stamp's own size
  std::vector<QImage> Shown;  // one for each size asked for; null when a side is 0
};

// Reads the BMP at path (with LoadFromFile's checks and errors), keeping it
// only at the sizes sizes(width, height) gives for the stamp's own size.
TStampPictures ReadStampPictures(const std::string& path,
                                 const std::function<std::vector<QSize>(int width, int height)>& sizes);
