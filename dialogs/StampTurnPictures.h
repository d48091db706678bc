#pragma once
// The stamp chooser's four turn pictures, kept with the program as BMP
// files; they are drawn when the program is built.
#include <cstddef>

struct TEmbeddedPicture {
  const unsigned char* Data;
  std::size_t Size;
};

// turns 0 to 3.
TEmbeddedPicture StampTurnPicture(int turns);
