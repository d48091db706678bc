// The save options dialog: the size range of the estimate, the sampling
// step of the track bar, the permission boxes with and without an author,
// caption files, and the state it keeps from one showing to the next.
#include <gtest/gtest.h>

#include <QTest>
#include <climits>

#include "ModalScript.h"
#include "StoreFixture.h"
#include "dialogs/SaveDialog.h"
#include "engine/PenReplay.h"
#include "engine/SettingsStore.h"

namespace {

// A document of `fills` fill items and a w x h background: its estimate is
// 556 + 16 fills + 20 + 3 w h bytes whatever the step.
std::unique_ptr<TPenReplay2> FillDocument(int fills, int w, int h) {
  // The estimate for this document is 556 + 16 × fills + 20 + 3 × w × h. For example, 6214 fills
  // with no picture give 556 + 99424 + 20 = 100000.
  auto doc = std::make_unique<TPenReplay2>(1024, 718);
  for (int i = 0; i < fills; ++i) doc->AddFillCmd(0, 1, 1);
  TBitmap picture(w, h);
  doc->SetBackground(&picture, 2, 0);
  return doc;
}

class SaveDialogTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // With an author stored, the permission boxes are enabled, which the tests here rely on unless
    // they clear the author.
    RegWriteString("Author", "Li Bai");
  }
  static std::string Range(const TSaveStkDlg& d) { return d.GroupBox1->Caption(); }
};

TEST_F(SaveDialogTest, NewDialogKeepsEveryPointAndAllowsEverything) {
  TSaveStkDlg d;
  EXPECT_EQ(d.FDocument, nullptr);
  // All 32 bits are set, so nothing is forbidden until OK takes the boxes.
  EXPECT_EQ(d.FPermissions, 0xFFFFFFFFu);
  EXPECT_EQ(d.TrackBar1->Position(), 3);
  EXPECT_EQ(d.TrackBar1->Min(), 0);
  EXPECT_EQ(d.TrackBar1->Max(), 3);
  EXPECT_TRUE(d.CheckBox1->Checked());
  EXPECT_TRUE(d.CheckBox2->Checked());
  d.FormActivate();
  // Position 3, the highest, gives step 1, so every point is kept.
  EXPECT_EQ(d.FSamplingStep, 1);
  EXPECT_EQ(d.FConfirmed, 0);
  EXPECT_EQ(Range(d), "Quality of Sampling (Size:0Byte - 0Byte)") << "no document";
}

TEST_F(SaveDialogTest, SizeRangeIsFourAndSixTenthsOfTheEstimate) {
  struct {
    int Fills, W, H;
    int Estimate;
    const char* Caption;
  } const cases[] = {
      {6214, 0, 0, 100000, "Quality of Sampling (Size:39KB - 59KB)"},
      {121, 4, 4, 2560, "Quality of Sampling (Size:1024Byte - 2KB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Estimate);
    auto doc = FillDocument(c.Fills, c.W, c.H);
    ASSERT_EQ(doc->EstimateFileSize(1), c.Estimate);
    TSaveStkDlg d;
    d.FDocument = doc.get();
    d.FormActivate();
    EXPECT_EQ(Range(d), c.Caption);
  }
}

TEST_F(SaveDialogTest, FormatSizeUnits) {
  // Up to 1024 bytes are shown in bytes, and up to 1024 KB in rounded kilobytes. Megabytes get one
  // decimal up to 1024 MB, and gigabytes get two decimals after that.
  const std::pair<int, const char*> cases[] = {
      {0, "0Byte"},          {1024, "1024Byte"},      {1025, "1KB"},
      {1536, "2KB"},         {1048576, "1024KB"},     {1048577, "1.0MB"},
      {1572864, "1.5MB"},    {1073741824, "1024.0MB"}, {1610612736, "1.50GB"},
      {INT_MAX, "2.00GB"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(TSaveStkDlg::FormatSize(bytes), text) << bytes;
}

TEST_F(SaveDialogTest, TrackBarPositionsGiveTheSteps) {
  TPenReplay2 doc(1024, 718);
  for (int i = 0; i < 100; ++i) doc.AddPoint(float(i), 10, i == 99 ? 0.0f : 3.0f);
  TSaveStkDlg d;
  d.FDocument = &doc;
  d.FormActivate();
  // Positions 3 to 0 keep 100, 51, 34 and 26 points of the stroke.
  const std::pair<int, int> cases[] = {{3, 100}, {2, 51}, {1, 34}, {0, 26}};
  for (auto [position, kept] : cases) {
    SCOPED_TRACE(position);
    d.TrackBar1->SetPosition(position);
    // The test's own estimate for this stroke: 556 plus 8 plus 4, plus 16 bytes for each point
    // kept.
    const int estimate = 556 + 8 + 4 + 16 * kept;
    const std::string expected = "Quality of Sampling (Size:" + TSaveStkDlg::FormatSize(int(estimate * 0.4)) +
                                 " - " + TSaveStkDlg::FormatSize(int(estimate * 0.6)) + ")";
    EXPECT_EQ(Range(d), expected) << "the caption follows the bar at once";
    EXPECT_EQ(d.FSamplingStep, 1) << "only OK takes the step";
  }
  d.OKBtnClick(d.OKBtn);
  EXPECT_EQ(d.FConfirmed, 1);
  // Only OK takes the bar's final position, 0, as step 4.
  EXPECT_EQ(d.FSamplingStep, 4);
}

TEST_F(SaveDialogTest, BoxesGiveThePermissions) {
  TSaveStkDlg d;
  const struct {
    bool Open, Edit;
    std::uint32_t Permissions;
  } cases[] = {{true, true, 0xFFFFFFFF}, {false, true, 0xFFFFFFFE}, {true, false, 0xFFFFFFFD}, {false, false, 0xFFFFFFFC}};
  for (const auto& c : cases) {
    d.FormActivate();
    EXPECT_FALSE(d.Label1->isVisibleTo(&d));
    EXPECT_TRUE(d.CheckBox1->isEnabled());
    EXPECT_TRUE(d.CheckBox2->isEnabled());
    d.CheckBox1->SetChecked(c.Open);
    d.CheckBox2->SetChecked(c.Edit);
    d.OKBtnClick(d.OKBtn);
    EXPECT_EQ(d.FPermissions, c.Permissions);
    d.FormActivate();
    EXPECT_EQ(d.FPermissions, c.Permissions) << "activation keeps the boxes of an author";
  }
}

TEST_F(SaveDialogTest, WithoutAuthorTheFileCannotBeProtected) {
  TSaveStkDlg d;
  d.FormActivate();
  d.CheckBox1->SetChecked(false);
  d.CheckBox2->SetChecked(false);
  // The author is removed after the first activation, so the next activation sees no author.
  RegWriteString("Author", "");
  d.FormActivate();
  EXPECT_TRUE(d.Label1->isVisibleTo(&d));
  EXPECT_EQ(d.Label1->Caption(), "No author information to protect this file");
  // Without an author both boxes are forced on and disabled, so OK grants all bits whatever was
  // chosen before.
  EXPECT_TRUE(d.CheckBox1->Checked());
  EXPECT_TRUE(d.CheckBox2->Checked());
  EXPECT_FALSE(d.CheckBox1->isEnabled());
  EXPECT_FALSE(d.CheckBox2->isEnabled());
  d.OKBtnClick(d.OKBtn);
  EXPECT_EQ(d.FPermissions, 0xFFFFFFFFu);
  RegWriteString("Author", "Li Bai");
  d.FormActivate();
  EXPECT_TRUE(d.CheckBox1->Checked()) << "the boxes stay checked at the next showing";
  EXPECT_TRUE(d.CheckBox2->Checked());
  EXPECT_TRUE(d.CheckBox1->isEnabled());
}

// Real clicks in modal runs: Cancel after moving the bar confirms nothing,
// and the next showing finds the bar and boxes as they were left.
TEST_F(SaveDialogTest, ModalRunsKeepTheStateForTheNextSave) {
  TPenReplay2 doc(1024, 718);
  TSaveStkDlg d;
  d.FDocument = &doc;
  RunModal(d, [&] {
    // Waits up to 120 s for the dialog to become active before sending real key and mouse events.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    d.TrackBar1->setFocus();
    // The Left key lowers the bar by one, from 3 to 2, and Cancel then leaves the dialog
    // unconfirmed.
    QTest::keyClick(d.TrackBar1, Qt::Key_Left);
    EXPECT_EQ(d.TrackBar1->Position(), 2);
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
  });
  EXPECT_EQ(d.FConfirmed, 0);
  const int result = RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    EXPECT_EQ(d.FConfirmed, 0);
    d.TrackBar1->SetPosition(1);
    // Clicking CheckBox2 unchecks it, so OK gives 0xFFFFFFFD. Position 1 gives step 3.
    QTest::mouseClick(d.CheckBox2, Qt::LeftButton);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(d.FConfirmed, 1);
  EXPECT_EQ(d.FSamplingStep, 3);
  EXPECT_EQ(d.FPermissions, 0xFFFFFFFDu);
  RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    EXPECT_EQ(d.FConfirmed, 0) << "each showing starts unconfirmed";
    EXPECT_EQ(d.TrackBar1->Position(), 1);
    EXPECT_TRUE(d.CheckBox1->Checked());
    EXPECT_FALSE(d.CheckBox2->Checked());
    EXPECT_EQ(d.FSamplingStep, 3);
    // Escape closes the dialog like Cancel, so the showing ends unconfirmed.
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(d.FConfirmed, 0);
  RunModal(d, [&] { d.close(); });
  EXPECT_EQ(d.FConfirmed, 0) << "the close box";
}

TEST_F(SaveDialogTest, CaptionFileOfAtLeastEightLines) {
  RegWriteString("Skin_Path", folder);
  for (int count : {7, 8}) {
    SCOPED_TRACE(count);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("S" + std::to_string(i));
    lines[1] = "Size %s to %s";
    WriteLines(folder + "SaveDlg.txt", lines);
    TSaveStkDlg d;
    d.FormActivate();
    if (count == 8) {
      EXPECT_EQ(d.Caption(), "S0");
      EXPECT_EQ(Range(d), "Size 0Byte to 0Byte");
      EXPECT_EQ(d.GroupBox2->Caption(), "S2");
      EXPECT_EQ(d.CheckBox1->text().toStdString(), "S3");
      EXPECT_EQ(d.CheckBox2->text().toStdString(), "S4");
      EXPECT_EQ(d.Label1->Caption(), "S5");
      EXPECT_EQ(d.OKBtn->Caption(), "S6");
      EXPECT_EQ(d.CancelBtn->Caption(), "S7");
    } else {
      // A 7-line file is ignored and the built-in captions stay.
      EXPECT_EQ(d.Caption(), "Save Options");
      EXPECT_EQ(Range(d), "Quality of Sampling (Size:0Byte - 0Byte)");
      EXPECT_EQ(d.CancelBtn->Caption(), "Cancel");
    }
  }
}

// The size format comes from a file: only its text placeholders are filled.
TEST_F(SaveDialogTest, SizeFormatOfACaptionFileIsNeverPrintfs) {
  RegWriteString("Skin_Path", folder);
  WriteLines(folder + "SaveDlg.txt", {"a", "%n%d %s 100%% %s %s %x", "c", "d", "e", "f", "g", "h"});
  TSaveStkDlg d;
  d.FormActivate();
  // Only %s and %% are replaced. %n, %d and %x are left as text, and the third %s gets empty text
  // because there are only two sizes.
  EXPECT_EQ(Range(d), "%n%d 0Byte 100% 0Byte  %x");
}

TEST_F(SaveDialogTest, Layout) {
  TSaveStkDlg d;
  EXPECT_EQ(d.size(), QSize(377, 256));
  EXPECT_EQ(d.OKBtn->geometry(), QRect(287, 12, 75, 45));
  EXPECT_EQ(d.CancelBtn->geometry(), QRect(287, 68, 75, 45));
  EXPECT_EQ(d.GroupBox1->geometry(), QRect(16, 8, 257, 97));
  EXPECT_EQ(d.TrackBar1->geometry(), QRect(24, 32, 201, 33));
  EXPECT_EQ(d.GroupBox2->geometry(), QRect(16, 120, 257, 121));
  EXPECT_EQ(d.CheckBox1->geometry(), QRect(16, 24, 225, 17));
  EXPECT_EQ(d.CheckBox2->geometry(), QRect(16, 56, 225, 17));
  EXPECT_EQ(d.Label1->geometry(), QRect(16, 88, 225, 13));
  EXPECT_EQ(d.Label5->Caption(), "25%");
  EXPECT_EQ(d.Label2->Caption(), "100%");
  EXPECT_EQ(d.Label2->x(), 200);
  EXPECT_TRUE(d.Label1->font().bold());
  EXPECT_EQ(d.DefaultButton(), d.OKBtn);
  EXPECT_EQ(d.CancelButton(), d.CancelBtn);
  EXPECT_FALSE(d.Memo1->isVisibleTo(&d));
  // The hidden memo holds 8 lines, the same count the caption file needs.
  EXPECT_EQ(d.Memo1->Lines().size(), 8u);
}

}  // namespace
