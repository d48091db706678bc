/*
 * A dialog backend for scripted runs. Message text goes to stderr and is flushed at once, and the
 * answer depends only on the button bits. The file pickers, the folder picker and the print dialog
 * go to the wrapped backend, which this object owns, or report a cancel when that backend is null.
 */
#include "platform/ui/StderrDialogs.h"

#include <cstdio>

#include "platform/ui/Form.h"

namespace ui {
namespace {

class TStderrDialogs : public TDialogBackend {
 public:
  explicit TStderrDialogs(std::unique_ptr<TDialogBackend> pickers) : FPickers(std::move(pickers)) {}
  int MessageBox(QWidget*, const std::string& text, const std::string&, unsigned flags) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    const unsigned buttons = flags & 0x0F;
    // MB_YESNOCANCEL answers mrYes, while MB_OKCANCEL and every other button set answer mrOk.
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? mrYes : mrOk;
  }
  bool OpenFile(QWidget* owner, TFileRequest& request) override {
    return FPickers && FPickers->OpenFile(owner, request);
  }
  bool SaveFile(QWidget* owner, TFileRequest& request) override {
    return FPickers && FPickers->SaveFile(owner, request);
  }
  bool PickFolder(QWidget* owner, const std::string& start, const std::string& title,
                  std::string& chosen) override {
    // Cleared first, so that a cancel, including one with no backend, leaves chosen empty.
    chosen.clear();
    return FPickers && FPickers->PickFolder(owner, start, title, chosen);
  }
  bool PrintSetup(QWidget* owner, QPrinter& printer) override {
    return FPickers && FPickers->PrintSetup(owner, printer);
  }

 private:
  std::unique_ptr<TDialogBackend> FPickers;
};

}  // namespace

std::unique_ptr<TDialogBackend> MakeStderrDialogBackend(std::unique_ptr<TDialogBackend> pickers) {
  return std::make_unique<TStderrDialogs>(std::move(pickers));
}

}  // namespace ui
