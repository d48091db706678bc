#pragma once
// The author dialog: author name, password and the password again. Mode 0
// (first use) stores what OK accepts; mode 1 (change) only hands it back.
#include <string>
#include <vector>

#include "dialogs/PasswordMask.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TLoginDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TLoginDlg(QWidget* owner = nullptr);

  // Components.
  ui::TGroupBox* GroupBox2;
  ui::TMemo* Memo2;
  ui::TLabel* Label1;
  ui::TLabel* Label6;
  ui::TLabel* Label7;
  ui::TEdit* Edit1;
  ui::TEdit* Edit2;
  ui::TEdit* Edit3;
  ui::TButton* OKBtn;
  ui::TButton* CancelBtn;
  ui::TMemo* Memo1;

  // Event handlers.
  void FormActivate() override;
  void Edit2Enter(QObject* Sender);
  void Edit2KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
  void Edit2Exit(QObject* Sender);
  void Edit3Enter(QObject* Sender);
  void Edit3KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
  void Edit3Exit(QObject* Sender);
  void OKBtnClick(QObject* Sender);

  // The caption line n; raises EPlatformError beyond the list.
  const std::string& Text(std::size_t n) const;

  std::vector<std::string> FTexts;
  TNameBuffer FCheck{};
  std::string FExeDir;
  std::string FSkinPath;
  TPasswordMask FPasswordMask{};
  int FMode = 0;        // 0 first use, 1 change; set before showing
  int FConfirmed = 0;   // 1 when OK accepted the entries
  TNameBuffer FAuthor{};
  TNameBuffer FPassword{};  // plain

 private:
  void BuildComponents();
  void ApplyCaptions();
};
