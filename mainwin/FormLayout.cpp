// The main window's form: its components at their design places and sizes,
// its events and its action list.
#include <QTimer>

#include "mainwin/MainB.h"
#include "mainwin/SkinLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace {

// The writing panel's grey, the same 0xAB grey that BuildComponents gives the form's palette, so
// the form and the scroll box show one background.
constexpr TColor clAppWorkSpace = 0xABABAB;

// Parents the panel at once, so the caller keeps a plain pointer and frees nothing.
TPanel* NewPanel(QWidget* parent, int left, int top, int width, int height, bool visible) {
  auto* p = new TPanel(parent);  // owned by its parent
  p->setGeometry(left, top, width, height);
  p->setVisible(visible);
  return p;
}
// Places a panel at a box from the skin layout; such panels are always created visible.
TPanel* NewPanel(QWidget* parent, const skin::TBox& box) {
  return NewPanel(parent, box.Left, box.Top, box.Width, box.Height, true);
}

// The image gets its size from its constructor; only the visibility is set here.
TImageControl* NewImage(QWidget* parent, int left, int top, int width, int height, bool visible) {
  auto* image = new TImageControl(parent, left, top, width, height);
  image->setVisible(visible);
  return image;
}

// The dab of one ink shade, as the shade images hold it in the layout.
void DrawShadeDab(TImageControl* image, TColor shade) {
  // Paints the whole 45 by 45 image white, then a grey-rimmed circle of the shade from 8 to 37,
  // which leaves an 8-pixel margin on every side (45 − 37 = 8).
  TCanvas& c = image->Canvas();
  c.Brush.Color = clWhite;
  c.FillRect({0, 0, 45, 45});
  c.Pen.Color = 0x808080;
  c.Brush.Color = shade;
  c.Ellipse(8, 8, 37, 37);
}

// The timer is given its interval but not started; the caller starts it when it wants ticks.
// Connecting with parent as the context ends the connection when the parent goes, and the tick's
// work runs inside ui::Protect.
QTimer* NewTimer(QObject* parent, int ms, std::function<void()> onTimer) {
  auto* timer = new QTimer(parent);
  timer->setInterval(ms);
  QObject::connect(timer, &QTimer::timeout, parent, [onTimer] { ui::Protect(onTimer); });
  return timer;
}

}  // namespace

// Builds every control at its design place for a 1024 by 768 form. Children created later paint
// above their earlier siblings, so the order of creation below also decides which panel covers
// which.
void TZumo3Win::BuildComponents() {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowState(Qt::WindowMaximized);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
  setPalette(pal);
  QFont f("MS Sans Serif");
  f.setPixelSize(11);
  setFont(f);
  SetCaption(ui::ApplicationTitle());
  resize(1024, 768);

  // The writing area is 1024 by 718; PlayPanel starts at 718, directly below it.
  TabletPanel = new TScrollBox(this);  // owned by the form
  TabletPanel->setGeometry(0, 0, 1024, 718);
  TabletPanel->Color = clAppWorkSpace;
  // ImgTmp is created hidden, 256 pixels square.
  ImgTmp = NewImage(TabletPanel, 0, 0, 256, 256, false);
  ImgTmp->Mouse.OnClick = [this](TObject* s) { ImgTmpClick(s); };
  // ImgA covers the whole writing area, 1024 by 718.
  ImgA = NewImage(TabletPanel, 0, 0, 1024, 718, true);
  // The pointer's return over the paper closes the panels, so ImgA hears
  // moves without a button too. ImgStamp's events belong to the stamps.
  ImgA->setMouseTracking(true);
  ImgA->Mouse.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImgAMouseMove(s, sh, x, y); };
  // ImgStamp is created hidden and stretches its picture to 105 by 105.
  ImgStamp = NewImage(TabletPanel, 0, 0, 105, 105, false);
  ImgStamp->Stretch = true;
  ImgStamp->Transparent = true;
  ImgStamp->setAttribute(Qt::WA_OpaquePaintEvent, false);  // the paper shows through its white
  ImgStamp->setMouseTracking(true);  // it follows the pointer without a button
  ImgStamp->Mouse.OnClick = [this](TObject* s) { ImgStampClick(s); };
  ImgStamp->Mouse.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImgStampMouseMove(s, sh, x, y); };

  PlayPanel = NewPanel(this, 0, 718, 1024, 52, true);
  PlayPanel->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PlayPanelMouseDown(s, b, sh, x, y);
  };
  // The player bar starts hidden and disabled, with a range and position of 0.
  PlayerBar = new ui::TTrackBar(PlayPanel);
  PlayerBar->setEnabled(false);
  PlayerBar->hide();
  PlayerBar->SetMax(0);
  PlayerBar->SetPosition(0);
  PlayerBar->SetSelEnd(0);

  // ControlPanel runs from 638 to 768, which puts it over the lower 80 pixels of the writing area;
  // PlacePopUps hides it later in the construction.
  ControlPanel = NewPanel(this, 0, 638, 1024, 130, true);
  ControlPanel->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ControlPanelMouseDown(s, b, sh, x, y);
  };
  // SetCursorStyleExecute picks kNoCursor plus the sender's tag, so the three buttons share one
  // handler and differ only by the number each is given.
  GroupBox5 = new ui::TGroupBox(ControlPanel, "游標樣式");
  GroupBox5->hide();
  RadioButton7 = new ui::TRadioButton(GroupBox5, "筆", 2);
  RadioButton8 = new ui::TRadioButton(GroupBox5, "點", 1);
  RadioButton9 = new ui::TRadioButton(GroupBox5, "無", 0);
  RadioButton9->SetChecked(true);
  for (ui::TRadioButton* r : {RadioButton7, RadioButton8, RadioButton9})
    r->OnClick = [this](TObject* s) { SetCursorStyleExecute(s); };
  CheckBox2 = new ui::TCheckBox(ControlPanel, "顯示格線");
  CheckBox2->hide();
  Button1 = new ui::TButton(ControlPanel, "筆");
  Button1->setGeometry(8, 8, 25, 25);
  Button1->hide();
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };

  // Built after ControlPanel, so the shade rows paint over it.
  BuildShadePanels();
  BuildZoomPanel();

  // PenWPanel starts hidden at y 0; PlacePanels later sets it just above the shade rows.
  PenWPanel = NewPanel(this, 50, 0, 201, 184, false);
  ScrollBox1 = new TScrollBox(PenWPanel);  // client-aligned in PenWPanel
  ScrollBox1->setGeometry(0, 0, 201, 184);
  // The image is 315 tall inside a 184-tall scroll box, so the brush chooser scrolls vertically.
  ImagePW = NewImage(ScrollBox1, 0, 0, 180, 315, true);
  ImagePW->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImagePWMouseDown(s, b, sh, x, y);
  };

  // Hidden at first; FormResize keeps it centred on the form.
  PanelProgress = NewPanel(this, 0, 0, 425, 77, false);
  ProgressMsg = new QLabel(PanelProgress);
  ProgressMsg->setGeometry(32, 16, 185, 13);
  ProgressBar1 = new QProgressBar(PanelProgress);
  ProgressBar1->setGeometry(32, 32, 361, 17);
  ProgressBar1->setRange(0, 100);

  BuildGridPanel();

  // Timer1 ticks every 10 ms from the start, but Timer1Timer repaints only when FRepaintNeeded is
  // set. Timer2 (33 ms) is left stopped here.
  Timer1 = NewTimer(this, 10, [this] { Timer1Timer(Timer1); });
  Timer1->start();
  Timer2 = NewTimer(this, 33, [this] { Timer2Timer(Timer2); });
  // The JPEG entry comes first in the filter list.
  SavePicDialog.Filter = "JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap Image (*.bmp)|*.bmp";
  PrintDialog.Copies = 1;
  BuildActions();
  // Set last, once every control that TabletPanelResize may touch exists.
  TabletPanel->OnResize = [this](TObject* s) { TabletPanelResize(s); };
}

// One hidden row of 45-pixel shade images per ink family, placed 68 pixels apart at x 183, 251 and
// 319; each row is 45 × its shade count wide.
void TZumo3Win::BuildShadePanels() {
  struct TRow {
    TPanel** Panel;
    TImageControl** Images;
    int Left, Family;
  };
  const TRow rows[3] = {{&PanelBlack, ImageB, 183, 0}, {&PanelRed, ImageR, 251, 1}, {&PanelYellow, ImageY, 319, 2}};
  for (const TRow& row : rows) {
    const int count = skin::kShadeCount[row.Family];
    *row.Panel = NewPanel(this, row.Left, 0, 45 * count, 45, false);
    // Indexed by the row's Family, so every image of a family calls that family's handler; the
    // handler tells the shades apart by the tag i set on each image.
    const TNotifyEvent picks[3] = {[this](TObject* s) { ImageB0Click(s); }, [this](TObject* s) { ImageR0Click(s); },
                                   [this](TObject* s) { ImageY0Click(s); }};
    for (int i = 0; i < count; ++i) {
      row.Images[i] = NewImage(*row.Panel, 45 * i, 0, 45, 45, true);
      ui::SetTag(row.Images[i], i);
      DrawShadeDab(row.Images[i], skin::kInkShades[row.Family][i]);
      row.Images[i]->Mouse.OnClick = picks[row.Family];
    }
  }
}

void TZumo3Win::BuildZoomPanel() {
  // Already at the spot where PlacePopUps sets it: 1022 − 277 = 745 and 638 − 228 = 410.
  ZoomPanel = NewPanel(this, 745, 410, 277, 228, false);
  ZoomPanel->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ZoomPanelMouseDown(s, b, sh, x, y);
  };
  const char* captions[4] = {"100%", "200%", "400%", "800%"};
  ui::TRadioButton** radios[4] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
  for (int i = 0; i < 4; ++i) {
    *radios[i] = new ui::TRadioButton(ZoomPanel, captions[i], 100 << i);
    (*radios[i])->hide();
  }
  RadioButton1->SetChecked(true);
  // All four zoom buttons share one handler.
  for (ui::TRadioButton** r : radios) (*r)->OnClick = [this](TObject* s) { RadioButton1Click(s); };
  Panel1 = NewPanel(ZoomPanel, skin::kOverviewBox);
  ImgZoom = NewImage(Panel1, 0, 0, 256, 180, true);
  // ShapeZoom has the same 256 by 180 box as ImgZoom and is created after it, so it lies on top.
  ShapeZoom = new TShape(Panel1);
  ShapeZoom->setGeometry(0, 0, 256, 180);
  ImgZoom->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImgZoomMouseDown(s, b, sh, x, y);
  };
  ImgZoom->Mouse.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImgZoomMouseMove(s, sh, x, y); };
  ImgZoom->Mouse.OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImgZoomMouseUp(s, b, sh, x, y);
  };
  ShapeZoom->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ShapeZoomMouseDown(s, b, sh, x, y);
  };
  ShapeZoom->Mouse.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    ShapeZoomMouseMove(s, sh, x, y);
  };
  ShapeZoom->Mouse.OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ShapeZoomMouseUp(s, b, sh, x, y);
  };
}

void TZumo3Win::BuildGridPanel() {
  // Matches the place PlacePopUps gives it: 1022 − 400 = 622 and 638 − 224 = 414.
  GridPanel = NewPanel(this, 622, 414, 400, 224, false);
  Panel3 = NewPanel(GridPanel, skin::kGridPreviewBox);
  ImgGrid = NewImage(Panel3, 0, 0, 256, 180, true);
  Panel2 = NewPanel(GridPanel, skin::kPresetListBox);
  ImgGridSelect = NewImage(Panel2, 0, 0, 120, 180, true);
  // The panel reacts only on release, and GridPanelMouseUp finds the command at that point through
  // skin::kGridHits.
  GridPanel->Mouse.OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    GridPanelMouseUp(s, b, sh, x, y);
  };
  ImgGridSelect->Mouse.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImgGridSelectMouseDown(s, b, sh, x, y);
  };
  ImgGridSelect->Mouse.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    ImgGridSelectMouseMove(s, sh, x, y);
  };
  ImgGridSelect->Mouse.OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImgGridSelectMouseUp(s, b, sh, x, y);
  };
}

void TZumo3Win::BuildActions() {
  // Sets an action's name, caption and handler. ActExit gets no handler.
  auto bind = [](TAction& a, const char* name, const char* caption, TNotifyEvent handler) {
    a.Name = name;
    a.Caption = caption;
    a.OnExecute = std::move(handler);
  };
  bind(ActExit, "ActExit", "Exit", nullptr);
  bind(WriteClear, "WriteClear", "Clear", [this](TObject* s) { WriteClearExecute(s); });
  bind(WriteCenterCheck, "WriteCenterCheck", "Center Check", [this](TObject* s) { WriteCenterCheckExecute(s); });
  bind(SetCursorStyle, "SetCursorStyle", "SetCursorStyle", [this](TObject* s) { SetCursorStyleExecute(s); });
  bind(GotoFirst, "GotoFirst", "第一筆", [this](TObject* s) { GotoFirstExecute(s); });
  bind(GotoLast, "GotoLast", "最終筆", [this](TObject* s) { GotoLastExecute(s); });
  bind(GotoPrev, "GotoPrev", "上一筆", [this](TObject* s) { GotoPrevExecute(s); });
  bind(GotoNext, "GotoNext", "下一筆", [this](TObject* s) { GotoNextExecute(s); });
  bind(GotoPoint, "GotoPoint", "GotoPoint", [this](TObject* s) { GotoPointExecute(s); });
  bind(DataPlay, "DataPlay", "播放筆跡", [this](TObject* s) { DataPlayExecute(s); });
  bind(DataStop, "DataStop", "停止播放", [this](TObject* s) { DataStopExecute(s); });
  bind(DataSave, "DataSave", "儲存筆跡", [this](TObject* s) { DataSaveExecute(s); });
  bind(DataOpen, "DataOpen", "開啟筆跡", [this](TObject* s) { DataOpenExecute(s); });
  bind(OpenWordGND, "OpenWordGND", "臨摹字跡", [this](TObject* s) { OpenWordGNDExecute(s); });
  bind(AddStamp, "AddStamp", "加入印章", [this](TObject* s) { AddStampExecute(s); });
  bind(SaveStamp, "SaveStamp", "SaveStamp", [this](TObject* s) { SaveStampExecute(s); });
  bind(SavePic, "SavePic", "存成圖片", [this](TObject* s) { SavePicExecute(s); });
  bind(PrintPic, "PrintPic", "列印圖片", [this](TObject* s) { PrintPicExecute(s); });
  bind(NewPaper, "NewPaper", "NewPaper", [this](TObject* s) { NewPaperExecute(s); });
  bind(CallOption, "CallOption", "Option...", [this](TObject* s) { CallOptionExecute(s); });
  bind(ShowControl, "ShowControl", "ShowControlPanel", [this](TObject* s) { ShowControlExecute(s); });
}

// TabletPanel and PlayPanel are aligned to the top, one below the other.
void TZumo3Win::AlignControls() {
  // Resizes can come before BuildComponents has created the panels; those resizes are skipped.
  if (!TabletPanel) return;
  // Only the widths follow the form; both panels keep their heights.
  TabletPanel->setGeometry(0, 0, width(), TabletPanel->height());
  PlayPanel->setGeometry(0, TabletPanel->height(), width(), PlayPanel->height());
}
