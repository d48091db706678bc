// Placeholders for window methods whose areas are still being written; each
// is removed here when its real definition lands.
#include "mainwin/MainB.h"
