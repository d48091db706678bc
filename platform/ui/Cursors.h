#pragma once
// The program's cursor resources and the screen's cursor table. A resource
// is a 32 x 32 monochrome picture with a hot spot; the table owns the cursors
// put into it until the program ends, as the screen object does.
#include <QCursor>
#include <memory>
#include <string>
#include <vector>

namespace ui {

inline constexpr int kCursorSize = 32;

// A cursor picture: 32 rows of 32 pixels, '.' transparent, 'X' black,
// 'o' white.
struct TCursorPicture {
  std::vector<std::string> Rows;
  int HotX = 0;
  int HotY = 0;
};

// The picture of "VEXA_NONE", "VEXA_POT" or "VEXA_PEN"; null for another name.
const TCursorPicture* CursorResource(const std::string& name);
// The resource made into a cursor; null for an unknown name.
std::unique_ptr<QCursor> LoadCursorResource(const std::string& name);

// Puts a cursor into slot index of the screen's table, which owns it from
// then on; returns it (null when null was given). A slot set again frees
// its previous cursor.
QCursor* SetScreenCursor(int index, std::unique_ptr<QCursor> cursor);
// The cursor of a slot; the arrow when the slot is empty.
QCursor ScreenCursor(int index);
// Frees every cursor of the table.
void ClearScreenCursors();

}  // namespace ui
