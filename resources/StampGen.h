#pragma once
// The stamp chooser's share of the default pictures: its skin face, its four
// turn pictures (compiled into the program) and the sample stamps, paper
// texture and background picture of the program folder.
#include <string>

// Draws "S_Gnd.bmp" into the skin folder (which ends with '/').
void WriteStampDialogFace(const std::string& skinDir);

// Runs the generator's stamp commands when argv names one:
//   --turn-pictures <file.cpp>    the turn pictures as a C++ source
//   --sample-pictures <folder>    Stamp/, Texture/ and Background/ pictures
// Returns the exit code, or -1 when argv names none of them.
int RunStampGenerator(int argc, char** argv);
