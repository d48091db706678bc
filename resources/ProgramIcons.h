#pragma once
// The programs' icons, drawn at build time (IconGen.cpp) and linked in.
#include <QIcon>

enum class TProgramIcon { Zumo3B, Zumo3Config };

QIcon ProgramIcon(TProgramIcon which);
