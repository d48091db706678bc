// The background chooser: commit and revert, the pickers, the presets the
// main window uses, caption files; through the handlers and real clicks.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "ModalScript.h"
#include "StoreFixture.h"
#include "dialogs/BGDlg.h"
#include "engine/SettingsStore.h"

namespace {

// Uses the fixture's scripted dialogs (script), test folder, store writes and modal runner; the
// pick helpers call the button handlers directly rather than clicking.
class BGDlgTest : public StoreFixture {
 public:
  // Picks path with the image (or texture) picker through its handler.
  void PickImage(TBGDialog& d, const std::string& path) {
    // The answer is queued before the click because the picker takes its answer from
    // script->FileAnswers; std::nullopt there acts as a cancelled picker.
    script->FileAnswers.push_back(path);
    d.Button1Click(d.Button1);
  }
  void PickTexture(TBGDialog& d, const std::string& path) {
    script->FileAnswers.push_back(path);
    d.Button2Click(d.Button2);
  }
  static int SelectedPlacement(const TBGDialog& d) {
    // Returns the tag of the one checked placement button, -1 when none is checked and -2 when
    // more than one is, so ExpectConsistent also catches two checked at once.
    int selected = -1, count = 0;
    for (auto* r : {d.RadioButton4, d.RadioButton5, d.RadioButton6, d.RadioButton7}) {
      if (r->Checked()) {
        selected = ui::Tag(r);
        ++count;
      }
    }
    return count == 1 ? selected : -2;
  }
  static int SelectedStyle(const TBGDialog& d) {
    // The first checked style button wins; -1 when none is.
    if (d.RadioButton1->Checked()) return 0;
    if (d.RadioButton2->Checked()) return 1;
    if (d.RadioButton3->Checked()) return 2;
    return -1;
  }
  static int ShownPage(const TBGDialog& d) {
    QWidget* page = d.PageControl1->ActivePage();
    // No active page stands for white (0), TabSheet1 for texture (1) and any other page for image
    // (2), the numbering of the style buttons.
    return page == nullptr ? 0 : page == d.TabSheet1 ? 1 : 2;
  }
  // The invariants: the pending style and placement are those of the
  // selected buttons, and the page is the pending style's.
  static void ExpectConsistent(const TBGDialog& d) {
    EXPECT_EQ(SelectedStyle(d), d.FPendingStyle);
    EXPECT_EQ(ShownPage(d), d.FPendingStyle);
    EXPECT_EQ(SelectedPlacement(d), d.FPendingPlacement);
  }
};

TEST_F(BGDlgTest, NewDialogIsWhiteWithNothingPicked) {
  TBGDialog d;
  EXPECT_EQ(d.FStyle, 0);
  EXPECT_EQ(d.FTexture, "");
  EXPECT_EQ(d.FImage, "");
  EXPECT_EQ(d.FPlacement, 0);
  EXPECT_EQ(d.FTransparency, 0);
  EXPECT_EQ(d.ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(d.ComboBox1->Items(), (std::vector<std::string>{"0 %", "50 %", "75 %"}));
  ExpectConsistent(d);
  EXPECT_EQ(d.FTextureDir, d.FExeDir + "Texture/");
  EXPECT_EQ(d.FImageDir, d.FExeDir + "Background/");
  // "&&" is Qt's escape for one shown ampersand, so the button reads "Left & Top".
  EXPECT_EQ(d.RadioButton7->text().toStdString(), "Left && Top");
  EXPECT_EQ(d.size(), QSize(409, 192));
  EXPECT_EQ(d.PageControl1->geometry(), QRect(168, 8, 233, 129));
  EXPECT_EQ(d.RadioButton7->geometry(), QRect(112, 96, 97, 17));
}

TEST_F(BGDlgTest, OKCommitsByStyle) {
  struct Case {
    const char* name;
    std::function<void(TBGDialog&, BGDlgTest&)> work;
    int style;
    std::string texture, image;
    int placement, transparency;
  };
  // Each case ends with OK; the expected fields show that only the pending style's own data is
  // committed: a texture ignores the placement and transparency chosen (they stay 0), an image
  // takes them, and a style whose file was never picked commits as white (0).
  const Case cases[] = {
      {"white", [](TBGDialog& d, BGDlgTest&) { d.RadioButton1->SetChecked(true); }, 0, "", "", 0, 0},
      {"texture never picked commits white",
       [](TBGDialog& d, BGDlgTest&) { d.RadioButton2->SetChecked(true); }, 0, "", "", 0, 0},
      {"texture picked", [](TBGDialog& d, BGDlgTest& t) {
         d.RadioButton2->SetChecked(true);
         t.PickTexture(d, "/t/paper.bmp");
       }, 1, "/t/paper.bmp", "", 0, 0},
      {"texture leaves placement and transparency", [](TBGDialog& d, BGDlgTest& t) {
         d.RadioButton2->SetChecked(true);
         t.PickTexture(d, "/t/paper.bmp");
         d.ComboBox1->SetItemIndex(2);
         d.RadioButton6->SetChecked(true);
       }, 1, "/t/paper.bmp", "", 0, 0},
      {"image takes placement and transparency", [](TBGDialog& d, BGDlgTest& t) {
         d.RadioButton3->SetChecked(true);
         t.PickImage(d, "/i/pine.jpg");
         d.ComboBox1->SetItemIndex(2);
         d.RadioButton6->SetChecked(true);
       }, 2, "", "/i/pine.jpg", 2, 2},
      {"image never picked commits white but takes its settings", [](TBGDialog& d, BGDlgTest&) {
         // Combo index 1 and RadioButton5 still commit transparency 1 and placement 1 although the
         // style falls back to 0.
         d.RadioButton3->SetChecked(true);
         d.ComboBox1->SetItemIndex(1);
         d.RadioButton5->SetChecked(true);
       }, 0, "", "", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBGDialog d;
    c.work(d, *this);
    // Read before OK so the last check proves OK leaves the style buttons as chosen.
    const int pendingStyle = d.FPendingStyle;
    d.OKBtnClick(d.OKBtn);
    EXPECT_EQ(d.FStyle, c.style);
    EXPECT_EQ(d.FTexture, c.texture);
    EXPECT_EQ(d.FImage, c.image);
    EXPECT_EQ(d.FPlacement, c.placement);
    EXPECT_EQ(d.FTransparency, c.transparency);
    EXPECT_EQ(SelectedStyle(d), pendingStyle) << "the buttons keep the chosen style";
  }
}

TEST_F(BGDlgTest, PickersShowTheNameAndCancellingChangesNothing) {
  TBGDialog d;
  PickImage(d, "/pictures/old/pine.jpg");
  EXPECT_EQ(d.FPendingImage, "/pictures/old/pine.jpg");
  EXPECT_EQ(d.StaticText1->Caption(), "pine.jpg");
  PickTexture(d, "/textures/rice.bmp");
  EXPECT_EQ(d.StaticText2->Caption(), "rice.bmp");
  // A nullopt answer is a cancelled picker: the pending image and the shown name stay.
  script->FileAnswers.push_back(std::nullopt);
  d.Button1Click(d.Button1);
  EXPECT_EQ(d.FPendingImage, "/pictures/old/pine.jpg");
  EXPECT_EQ(d.StaticText1->Caption(), "pine.jpg");
  // Three pickers ran: image, texture, then the cancelled image, so Calls[0] and Calls[1] show
  // each picker's own folder.
  ASSERT_EQ(script->Calls.size(), 3u);
  for (const auto& call : script->Calls) {
    EXPECT_EQ(call.Kind, ui::TDialogCall::Open);
    EXPECT_EQ(call.FileName, "") << "the picker's file name is cleared";
    EXPECT_EQ(call.Filter,
              "All Image (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|"
              "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|All File (*.*)|*.*");
  }
  EXPECT_EQ(script->Calls[0].InitialDir, d.FImageDir);
  EXPECT_EQ(script->Calls[1].InitialDir, d.FTextureDir);
}

TEST_F(BGDlgTest, PickersOpenInTheFoldersStoredWhenTheDialogIsShown) {
  TBGDialog d;
  // Written after the dialog is built: the folders come from the store when the dialog is shown,
  // not when it is constructed.
  RegWriteString("Texture_Path", folder + "tex/");
  RegWriteString("Image_Path", folder + "img/");
  RunModal(d, [&] {
    // The texture picker runs first, so it is Calls[0].
    d.Button2Click(d.Button2);
    d.Button1Click(d.Button1);
    d.Close();
  });
  ASSERT_EQ(script->Calls.size(), 2u);
  EXPECT_EQ(script->Calls[0].InitialDir, folder + "tex/");
  EXPECT_EQ(script->Calls[1].InitialDir, folder + "img/");
}

TEST_F(BGDlgTest, CancelRevertsTheControlsButNotThePendingFiles) {
  TBGDialog d;
  d.RadioButton3->SetChecked(true);
  PickImage(d, "/i/first.jpg");
  d.ComboBox1->SetItemIndex(1);
  d.RadioButton5->SetChecked(true);
  d.OKBtnClick(d.OKBtn);
  ASSERT_EQ(d.FStyle, 2);

  // Another showing: a new image, another style and settings, then Cancel.
  PickImage(d, "/i/second.jpg");
  d.ComboBox1->SetItemIndex(2);
  d.RadioButton7->SetChecked(true);
  d.RadioButton2->SetChecked(true);
  // Cancel must restore the controls to the committed style 2, placement 1 and transparency index
  // 1 after the image, placement, combo and style have all been changed.
  d.CancelBtnClick(d.CancelBtn);
  ExpectConsistent(d);
  EXPECT_EQ(d.FPendingStyle, 2);
  EXPECT_EQ(d.FPendingPlacement, 1);
  EXPECT_EQ(d.ComboBox1->ItemIndex(), 1);
  // After Cancel the image caption shows the full committed path, where a pick shows only the file
  // name; no texture was committed, so its caption is empty.
  EXPECT_EQ(d.StaticText1->Caption(), "/i/first.jpg") << "the whole committed path";
  EXPECT_EQ(d.StaticText2->Caption(), "");
  EXPECT_EQ(d.FPendingImage, "/i/second.jpg");

  // The next OK with "Image" commits the image picked before Cancel.
  d.OKBtnClick(d.OKBtn);
  // FPendingImage kept second.jpg through Cancel, so this OK commits it with the restored
  // placement 1 and transparency 1.
  EXPECT_EQ(d.FImage, "/i/second.jpg");
  EXPECT_EQ(d.FPlacement, 1);
  EXPECT_EQ(d.FTransparency, 1);
}

TEST_F(BGDlgTest, CancelOfEachCommittedStyleAndPlacement) {
  // {7, 9} is out of range: Cancel clamps the pending style to 2 and the placement to 3 while the
  // buttons stay consistent.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {7, 9}};
  for (auto [style, placement] : cases) {
    SCOPED_TRACE(testing::Message() << "style " << style << " placement " << placement);
    TBGDialog d;
    d.FStyle = style;
    d.FPlacement = placement;
    d.RadioButton1->SetChecked(true);
    d.CancelBtnClick(d.CancelBtn);
    ExpectConsistent(d);
    EXPECT_EQ(d.FPendingStyle, style > 2 ? 2 : style);
    EXPECT_EQ(d.FPendingPlacement, placement > 3 ? 3 : placement);
  }
}

TEST_F(BGDlgTest, PresetDocumentBackground) {
  struct Case {
    int kind, placement;
    int page, selectedPlacement;
    std::string text1, text2, pendingTexture, pendingImage;
  };
  const std::string path = "/run/user/1000/zumo3-a1B2c3/TMP%ZUMO3%GND%IMG.bmp";
  // A preset commits style and placement as given (9 stays 9) but sets the controls: kind 1 shows
  // the texture page with placement 3 and the path under the texture picker; kind 2 shows the
  // image page with placement clamped to 3; kind 0 shows no page, selects placement 3 and leaves
  // captions and pending files alone.
  const Case cases[] = {
      {1, 0, 1, 3, "", path, path, ""},
      {2, 0, 2, 0, path, "", "", path},
      {2, 1, 2, 1, path, "", "", path},
      {2, 2, 2, 2, path, "", "", path},
      {2, 3, 2, 3, path, "", "", path},
      {2, 9, 2, 3, path, "", "", path},
      {0, 1, 0, 3, "before", "before", "/p/t.bmp", "/p/i.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " placement " << c.placement);
    TBGDialog d;
    d.FTexture = "committed.bmp";
    d.FImage = "committed.jpg";
    d.FTransparency = 2;
    d.ComboBox1->SetItemIndex(2);
    d.StaticText1->SetCaption("before");
    d.StaticText2->SetCaption("before");
    d.FPendingTexture = "/p/t.bmp";
    d.FPendingImage = "/p/i.bmp";
    d.PresetDocumentBackground(c.kind, c.placement, path);
    EXPECT_EQ(d.FStyle, c.kind);
    EXPECT_EQ(d.FPendingStyle, c.kind);
    EXPECT_EQ(d.FPlacement, c.placement);
    // Every preset resets the transparency list to index 0 while the committed transparency stays
    // 2.
    EXPECT_EQ(d.ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(ShownPage(d), c.page);
    EXPECT_EQ(SelectedPlacement(d), c.selectedPlacement);
    EXPECT_EQ(d.FPendingPlacement, c.selectedPlacement);
    EXPECT_EQ(d.StaticText1->Caption(), c.text1);
    EXPECT_EQ(d.StaticText2->Caption(), c.text2);
    EXPECT_EQ(d.FPendingTexture, c.pendingTexture);
    EXPECT_EQ(d.FPendingImage, c.pendingImage);
    // No preset touches the committed files.
    EXPECT_EQ(d.FTexture, "committed.bmp");
    EXPECT_EQ(d.FImage, "committed.jpg");
    EXPECT_EQ(d.FTransparency, 2);
  }
}

TEST_F(BGDlgTest, ImagePresetThenOKCommitsIt) {
  TBGDialog d;
  const std::string path = "/run/user/1000/zumo3-a1B2c3/TMP%ZUMO3%GND%IMG.bmp";
  d.PresetDocumentBackground(2, 1, path);
  EXPECT_EQ(d.RadioButton5->Checked(), true);
  d.OKBtnClick(d.OKBtn);
  EXPECT_EQ(d.FStyle, 2);
  EXPECT_EQ(d.FImage, path);
  EXPECT_EQ(d.FPlacement, 1);
  // 0 because the preset reset the transparency list, which OK commits for the image style.
  EXPECT_EQ(d.FTransparency, 0);
}

TEST_F(BGDlgTest, CancelRightAfterAPresetShowsTheCommittedImage) {
  TBGDialog d;
  const std::string path = "/run/user/1000/zumo3-a1B2c3/TMP%ZUMO3%GND%IMG.bmp";
  d.PresetDocumentBackground(2, 1, path);
  d.CancelBtnClick(d.CancelBtn);
  // Cancel shows the committed image, which the preset left empty, yet keeps the preset path
  // pending for a later OK.
  EXPECT_EQ(d.StaticText1->Caption(), "");
  EXPECT_EQ(d.FPendingImage, path);
  ExpectConsistent(d);
}

TEST_F(BGDlgTest, PresetNoBackground) {
  TBGDialog d;
  // The preset first makes the pending and shown fields non-default, so the reset below is
  // visible.
  d.PresetDocumentBackground(2, 2, "/p/x.bmp");
  d.FTexture = "t.bmp";
  d.FImage = "i.jpg";
  d.FTransparency = 1;
  d.PresetNoBackground();
  EXPECT_EQ(d.FStyle, 0);
  EXPECT_EQ(d.FPendingStyle, 0);
  EXPECT_EQ(d.FPlacement, 0);
  EXPECT_EQ(d.FPendingPlacement, 0);
  EXPECT_EQ(d.ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(ShownPage(d), 0);
  EXPECT_EQ(d.StaticText1->Caption(), "");
  EXPECT_EQ(d.StaticText2->Caption(), "");
  EXPECT_EQ(d.FPendingTexture, "");
  EXPECT_EQ(d.FPendingImage, "");
  // The committed files and transparency survive; only style, placement, controls and pending
  // files are reset.
  EXPECT_EQ(d.FTexture, "t.bmp");
  EXPECT_EQ(d.FImage, "i.jpg");
  EXPECT_EQ(d.FTransparency, 1);
  ExpectConsistent(d);
}

TEST_F(BGDlgTest, SelectingWhiteAloneKeepsTheCommittedStyle) {
  TBGDialog d;
  d.PresetDocumentBackground(2, 0, "/p/x.bmp");
  // Checking a style button changes only pending state; FStyle waits for OK.
  d.RadioButton1->SetChecked(true);
  EXPECT_EQ(d.FPendingStyle, 0);
  EXPECT_EQ(ShownPage(d), 0);
  EXPECT_EQ(d.FStyle, 2);
}

TEST_F(BGDlgTest, PresetImageFile) {
  TBGDialog d;
  d.FStyle = 1;
  d.FTexture = "t.bmp";
  d.FPlacement = 3;
  // Commits the image file at once but keeps the committed style 1 and placement 3, while the
  // controls move to the image page with RadioButton6 (placement 2).
  d.PresetImageFile("/cmd/picture.jpg");
  EXPECT_EQ(d.StaticText1->Caption(), "/cmd/picture.jpg");
  EXPECT_EQ(ShownPage(d), 2);
  EXPECT_TRUE(d.RadioButton6->Checked());
  EXPECT_EQ(d.FPendingPlacement, 2);
  EXPECT_EQ(d.FPendingStyle, 2);
  EXPECT_EQ(d.FPendingImage, "/cmd/picture.jpg");
  EXPECT_EQ(d.FImage, "/cmd/picture.jpg");
  EXPECT_EQ(d.FStyle, 1);
  EXPECT_EQ(d.FPlacement, 3);
  EXPECT_EQ(d.FTexture, "t.bmp");
}

// Real clicks and keys: choose an image with its settings and OK; then a
// showing ended with Escape reverts, and one ended by the close box does not.
TEST_F(BGDlgTest, ClickedInModalRuns) {
  TBGDialog d;
  script->FileAnswers.push_back(folder + "pine.jpg");
  int result = RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    // QPoint(5, 8) clicks at the button's left, where its indicator lies.
    QTest::mouseClick(d.RadioButton3, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(ShownPage(d), 2);
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_EQ(d.StaticText1->Caption(), "pine.jpg");
    d.ComboBox1->setFocus();
    // Down moves the transparency list from index 0 to 1, committed below as FTransparency 1.
    QTest::keyClick(d.ComboBox1, Qt::Key_Down);
    QTest::mouseClick(d.RadioButton5, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(d.FStyle, 2);
  EXPECT_EQ(d.FImage, folder + "pine.jpg");
  EXPECT_EQ(d.FTransparency, 1);
  EXPECT_EQ(d.FPlacement, 1);

  result = RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    QTest::mouseClick(d.RadioButton1, Qt::LeftButton, {}, QPoint(5, 8));
    // Escape ends the run as mrCancel and the Cancel handler reverts the pending style from 0 back
    // to 2.
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(d.FPendingStyle, 2) << "Cancel reverted the style";
  EXPECT_EQ(ShownPage(d), 2);

  result = RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    QTest::mouseClick(d.RadioButton1, Qt::LeftButton, {}, QPoint(5, 8));
    // close() also returns mrCancel but skips the Cancel handler, so the pending white stays while
    // FStyle keeps 2.
    d.close();
  });
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(d.FPendingStyle, 0) << "the close box runs no Cancel handler";
  EXPECT_EQ(d.FStyle, 2);
}

// The keypad's Enter is Enter: wherever the focus is but on Cancel, it
// presses OK, which is drawn as the default button.
TEST_F(BGDlgTest, KeypadEnterPressesOk) {
  TBGDialog d;
  EXPECT_TRUE(d.OKBtn->isDefault());
  EXPECT_FALSE(d.CancelBtn->isDefault());
  script->FileAnswers.push_back(folder + "pine.jpg");
  const int result = RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    QTest::mouseClick(d.RadioButton3, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    d.RadioButton5->setFocus();
    // The focus is on a radio button, not OK, so only the default-button behaviour can turn this
    // key into OK.
    QTest::keyClick(d.RadioButton5, Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(d.FStyle, 2);
  EXPECT_EQ(d.FImage, folder + "pine.jpg");
}

TEST_F(BGDlgTest, CaptionFileWithAtLeast13Lines) {
  RegWriteString("Skin_Path", folder);
  for (int count : {12, 13}) {
    SCOPED_TRACE(count);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("B" + std::to_string(i));
    // The file is read from the Skin_Path folder when the dialog is built, so it is rewritten
    // before each dialog.
    WriteLines(folder + "BGDlg.txt", lines);
    TBGDialog d;
    if (count == 13) {
      EXPECT_EQ(d.Caption(), "B0");
      EXPECT_EQ(d.GroupBox1->Caption(), "B1");
      EXPECT_EQ(d.Button1->Caption(), "B5");
      EXPECT_EQ(d.Button2->Caption(), "B5");
      EXPECT_EQ(d.RadioButton7->Caption(), "B10");
      EXPECT_EQ(d.CancelBtn->Caption(), "B12");
    } else {
      EXPECT_EQ(d.Caption(), "Select Background Style");
      EXPECT_EQ(d.Label1->Caption(), "Transparent");
      EXPECT_EQ(d.OKBtn->Caption(), "OK");
    }
  }
}

}  // namespace
