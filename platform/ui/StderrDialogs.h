#pragma once
// The dialogs of a scripted run of the program: message boxes print their
// text to stderr and answer OK (Yes where asked), so nobody has to press
// them. The pickers (file dialogs and the folder picker) and the print
// dialog go to the given backend, or are cancelled without showing when
// there is none.
#include <memory>

#include "platform/ui/Dialogs.h"

namespace ui {

std::unique_ptr<TDialogBackend> MakeStderrDialogBackend(std::unique_ptr<TDialogBackend> pickers);

}  // namespace ui
