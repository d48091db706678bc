/*
 * Turns the PNG bytes that zumo_icongen writes into ProgramIconData.cpp back into a QIcon:
 * Zumo3Config gets the slider icon, every other value the brush-stroke icon.
 */
#include "resources/ProgramIcons.h"

#include <QPixmap>

extern const unsigned char kZumo3BIcon[];
extern const unsigned kZumo3BIconSize;
extern const unsigned char kZumo3ConfigIcon[];
extern const unsigned kZumo3ConfigIconSize;

QIcon ProgramIcon(TProgramIcon which) {
  const bool settings = which == TProgramIcon::Zumo3Config;
  QPixmap pixmap;
  pixmap.loadFromData(settings ? kZumo3ConfigIcon : kZumo3BIcon,
                      settings ? kZumo3ConfigIconSize : kZumo3BIconSize, "PNG");
  return QIcon(pixmap);
}
