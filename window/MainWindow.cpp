#include "window/MainWindow.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <filesystem>

#include "version/Version.h"
#include "window/ColoursFromPictureDialog.h"
#include "window/HistoryDock.h"
#include "window/LocalPath.h"
#include "window/OpenPictureDialog.h"
#include "window/PaletteFileDialog.h"
#include "window/RampDock.h"
#include "window/SheetForm.h"
#include "window/SheetsDock.h"
#include "window/TeamsDock.h"
#include "window/VariantsDock.h"
#include "window/VariantsView.h"
#include "window/ZoomDock.h"
#include "window/ZoomView.h"

using editor::Channel;
using editor::DisplayColor;
using editor::EditMode;

namespace window {
namespace {

constexpr const char* kCaption = "Palette Editor Beta";
constexpr const char* kErrorTitle = "Palette Editor";

// Changes on disk that come in a burst are looked at once.
constexpr int kOutsideChangeDelay = 50;
// How often the sheet's lock is looked at while another program holds it.
constexpr int kLockPollInterval = 200;
// Long enough to be read, short enough not to outlive the next few edits.
constexpr int kStatusShownFor = 15000;
// What a release wrote, and how to take it back, stays until the next message.
constexpr int kDoneShownFor = 30000;
// How long "Saved knight.bmp" stays.
constexpr int kSavedShownFor = 4000;

// "Undo Copy row 3" with its mnemonic on the U.
QString withMnemonic(const std::string& text) {
  return QStringLiteral("&") + QString::fromStdString(text);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainWindow");
  setWindowTitle(kCaption);
  caption_ = windowTitle();
  // The family the layout was made with; where it is missing Qt picks the nearest sans serif.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  // Docks go side by side or in tabs; never over each other or over the form.
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                 QMainWindow::AllowNestedDocks);

  form_ = new SheetForm(editor_);
  formArea_ = new QScrollArea(this);
  formArea_->setObjectName("FormArea");
  formArea_->setWidget(form_);
  formArea_->setWidgetResizable(true);
  formArea_->setFrameShape(QFrame::NoFrame);
  formArea_->setBackgroundRole(QPalette::Dark);
  // The grid, not the area around it, takes the focus first.
  formArea_->setFocusPolicy(Qt::NoFocus);
  setCentralWidget(formArea_);

  createDocks();
  createStatusBar();
  createMenus();
  createSheetWatch();

  connect(form_, &SheetForm::pointerStatus, this, &MainWindow::showPointerStatus);
  connect(form_, &SheetForm::pointerLeft, this, &MainWindow::clearPointerStatus);
  connect(form_, &SheetForm::selectionChanged, this, &MainWindow::updateActions);
  connect(form_, &SheetForm::entryShown, this, [this](std::uint8_t index) {
    if (actions_->action("Highlightselectedentry1")->isChecked()) zoomView()->setHighlight(index);
  });

  editor_.windowCreated();
  resetLayout();
}

MainWindow::~MainWindow() {
  // Qt's own destructor, which runs after this one, hides the docks and the form: what they say
  // then must not reach the editor, whose life has ended.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void MainWindow::createDocks() {
  historyDock_ = new HistoryDock(this);
  zoomDock_ = new ZoomDock(form_->sheetPicture(), form_->sheetBuffer(), this);
  variantsDock_ = new VariantsDock(this);
  teamsDock_ = new TeamsDock(this);
  rampDock_ = new RampDock(this);
  sheetsDock_ = new SheetsDock(this);
  addDockWidget(Qt::LeftDockWidgetArea, sheetsDock_);
  connect(sheetsDock_, &SheetsDock::openRequested, this,
          [this](const QString& path) { editor_.openRecent(toLocalPath(path)); });
  connect(sheetsDock_, &SheetsDock::makeSheetRequested, this, [this](const QString& path) {
    const std::string picture = toLocalPath(path);
    if (const std::optional<editor::SheetTarget> target = askSheetTarget(picture))
      editor_.makeSheetFromPicture(picture, target->path, target->replace);
  });
  for (QDockWidget* dock :
       {static_cast<QDockWidget*>(zoomDock_), static_cast<QDockWidget*>(historyDock_),
        static_cast<QDockWidget*>(variantsDock_), static_cast<QDockWidget*>(teamsDock_),
        static_cast<QDockWidget*>(rampDock_)})
    addDockWidget(Qt::RightDockWidgetArea, dock);

  connect(historyDock_, &HistoryDock::revertClicked, this, [this] { editor_.undo(); });
  connect(historyDock_, &HistoryDock::rowClicked, this,
          [this](std::size_t row) { editor_.moveToHistoryRow(row); });
  ZoomView* zoom = zoomDock_->view();
  connect(zoom, &ZoomView::pointerOver, form_, &SheetForm::showPixelStatus);
  connect(zoom, &ZoomView::pixelPicked, form_, &SheetForm::pickPixel);
  connect(zoom, &ZoomView::pointerLeft, this, &MainWindow::clearPointerStatus);
  connect(variantsDock_->view(), &VariantsView::rowClicked, this,
          [this](int k) { editor_.previewVariant(k); });
  connect(variantsDock_->view(), &VariantsView::rowHovered, this,
          [this](int k) { editor_.hoverVariant(k); });
  // A drag on a dot of the ramp is one gesture on that entry, as a slider's.
  connect(rampDock_, &RampDock::dragStarted, this, [this](int) { editor_.beginEntryDrag(); });
  connect(rampDock_, &RampDock::entryDragged, this, [this](int index, sheet::DisplayColor colour) {
    editor_.setEntryColourDuringDrag(static_cast<std::uint8_t>(index), colour);
  });
  connect(rampDock_, &RampDock::dragFinished, this, [this] { editor_.endEntryDrag(); });
  connect(rampDock_, &RampDock::dragCancelled, this, [this] { editor_.cancelGesture(); });
  connect(rampDock_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) showRamp();
  });
  connect(teamsDock_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) showTeams();
  });
  // The two teams side by side: their variants, and their rows marked on the grid.
  connect(teamsDock_, &TeamsDock::pairClicked, this, [this](int a, int b) {
    if (variantsDock_->isHidden()) toggleDock(variantsDock_);
    variantsDock_->raise();
    variantsDock_->showPair(a, b);
    showVariants();
  });
  connect(variantsDock_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) {
      showVariants();
    } else {
      // The pointer can no longer leave a thumbnail it was on.
      editor_.hoverVariant(-1);
    }
  });
}

ZoomView* MainWindow::zoomView() const { return zoomDock_->view(); }

void MainWindow::createStatusBar() {
  statusBar()->setObjectName("StatusBar1");
  SavedLabel = new QLabel(statusBar());
  SavedLabel->setObjectName("SavedLabel");
  statusBar()->addPermanentWidget(SavedLabel);
  savedShown_ = new QTimer(this);
  savedShown_->setSingleShot(true);
  savedShown_->setInterval(kSavedShownFor);
  connect(savedShown_, &QTimer::timeout, SavedLabel, &QLabel::clear);
}

void MainWindow::createMenus() {
  actions_ = std::make_unique<ActionTable>(this, actionRows());
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  const auto menu = [&](const char* name, const QString& title, MenuId id) {
    QMenu* made = bar->addMenu(title);
    made->setObjectName(name);
    made->setToolTipsVisible(true);
    actions_->fillMenu(made, id);
    return made;
  };
  QMenu* file = menu("File1", QStringLiteral("&File"), MenuId::File);
  Openrecent1 = new QMenu(QStringLiteral("Open &recent"), file);
  Openrecent1->setObjectName("Openrecent1");
  Openrecent1->setToolTipsVisible(true);
  Openrecent1->menuAction()->setToolTip(QStringLiteral("Open one of the last ten sheets"));
  auto* import = new QMenu(QStringLiteral("&Import palette"), file);
  import->setObjectName("Importpalette1");
  auto* exportMenu = new QMenu(QStringLiteral("&Export palette"), file);
  exportMenu->setObjectName("Exportpalette1");
  actions_->fillMenu(import, MenuId::Import);
  actions_->fillMenu(exportMenu, MenuId::Export);
  QAction* save = actions_->action("Save");
  file->insertMenu(save, Openrecent1);
  file->insertMenu(save, import);
  file->insertMenu(save, exportMenu);
  file->insertSeparator(save);
  connect(Openrecent1, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
  connect(file, &QMenu::aboutToShow, this, &MainWindow::updateActions);
  fillRecentMenu();
  QMenu* edit = menu("Edit1", QStringLiteral("&Edit"), MenuId::Edit);
  connect(edit, &QMenu::aboutToShow, this, &MainWindow::updateActions);
  menu("Range1", QStringLiteral("&Range"), MenuId::Range);
  createVisionMenu(menu("View1", QStringLiteral("&View"), MenuId::View));
  menu("Settings1", QStringLiteral("&Settings"), MenuId::Settings);
  menu("Windows1", QStringLiteral("&Windows"), MenuId::Windows);
  menu("Help1", QStringLiteral("&Help"), MenuId::Help);
  for (const ActionRow& row : actions_->rows())
    if (row.menu == MenuId::Bar) bar->addAction(actions_->action(row.id));

  toolBar_ = addToolBar(QStringLiteral("Commands"));
  toolBar_->setObjectName("MainToolBar");
  toolBar_->setMovable(true);
  // The toolbar's buttons keep short names of their own; the menu items are the ones renamed after
  // their step ("Undo Copy row 3 to row 5"), and their tooltips say it on the toolbar too.
  for (const auto& [id, name] : {std::pair{"Undo1", "Undo"}, std::pair{"Redo1", "Redo"},
                                 std::pair{"Repeatlasttool1", "Repeat last tool"}})
    actions_->action(id)->setIconText(QString::fromLatin1(name));
  actions_->fillToolBar(toolBar_);
  actions_->bindButtons(form_);
  form_->setHistoryKeys(actions_->action("Undo1")->shortcuts() +
                        actions_->action("Redo1")->shortcuts());

  // Each dock's Windows item follows the dock, however it was closed.
  const auto follow = [this](QDockWidget* dock, const char* id) {
    QAction* item = actions_->action(id);
    item->setChecked(!dock->isHidden());
    connect(dock->toggleViewAction(), &QAction::toggled, item, &QAction::setChecked);
  };
  follow(historyDock_, "History1");
  follow(zoomDock_, "Zoom1");
  follow(variantsDock_, "Variants1");
  follow(teamsDock_, "Teams1");
  follow(rampDock_, "Ramp1");
  follow(sheetsDock_, "Sheets1");
  updateActions();
}

void MainWindow::createSheetWatch() {
  watcher_ = new QFileSystemWatcher(this);
  outsideChange_ = new QTimer(this);
  outsideChange_->setSingleShot(true);
  outsideChange_->setInterval(kOutsideChangeDelay);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { outsideChange_->start(); });
  connect(outsideChange_, &QTimer::timeout, this, [this] {
    // A file replaced by a rename drops out of the watch: watch the new one under the same name.
    watchSheet(editor_.currentPath());
    editor_.sheetChangedOutside();
  });
}

// The window's life -----------------------------------------------------------------------------

bool MainWindow::event(QEvent* event) {
  // The start-up request belongs to the first activation only: Qt activates the window again
  // whenever it gets the focus back, from our own dialogs too. The request runs from the event
  // loop, not inside this handler, because it opens a modal dialog.
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    QMetaObject::invokeMethod(
        this, [this] { startFile_ ? openStartFile() : editor_.windowActivated(); },
        Qt::QueuedConnection);
  }
  return QMainWindow::event(event);
}

void MainWindow::openStartFile() {
  editor_.openAtStart(*startFile_);
  // As after a choice in the dialog, the next request starts in the folder of the file opened.
  if (editor_.currentPath() == *startFile_)
    QDir::setCurrent(QFileInfo(fromLocalPath(*startFile_)).absolutePath());
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A spontaneous show is the desktop restoring the window, not the program showing it.
  if (!event->spontaneous()) editor_.windowShown();
  if (!placed_) {
    placed_ = true;
    if (!layoutRemembered_ || !restoreSavedLayout()) resetLayout();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Saved here, not in the destructor: by then the docks are gone.
  if (layoutRemembered_) saveLayout();
  QMainWindow::closeEvent(event);
}

void MainWindow::closeWindow() { close(); }

void MainWindow::showAbout() {
  QMessageBox::about(this, QStringLiteral("About Palette Editor"),
                     QStringLiteral("<p><b>%1</b><br>Version %2</p>"
                                    "<p>Edits the palettes of a game's sprite sheets: every change "
                                    "goes straight into the sheet file.</p>"
                                    "<p>Free software under the GNU General Public License, "
                                    "version 3 or any later version (GPL-3.0-or-later). It uses "
                                    "libimagequant, which is under the same licence. There is no "
                                    "warranty.</p>")
                         .arg(kCaption, PALETTE_EDITOR_VERSION));
}

void MainWindow::showKeyboardHelp() {
  QDialog help(this);
  help.setObjectName("KeyboardHelp");
  help.setWindowTitle(QStringLiteral("Keyboard shortcuts"));
  auto* text = new QTextBrowser(&help);
  text->setHtml(actions_->keyboardHelp());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &help);
  connect(buttons, &QDialogButtonBox::rejected, &help, &QDialog::reject);
  auto* column = new QVBoxLayout(&help);
  column->addWidget(text);
  column->addWidget(buttons);
  help.resize(420, 480);
  help.exec();
}

// The editor's requests -------------------------------------------------------------------------

const QImage& MainWindow::gridPicture() const { return form_->gridPicture(); }
const QImage& MainWindow::swatchPicture() const { return form_->swatchPicture(); }
const QImage& MainWindow::pickerPicture() const { return form_->pickerPicture(); }
const sheet::PixelCounts& MainWindow::pixelCounts() const { return form_->pixelCounts(); }

std::optional<std::string> MainWindow::askOpenFile(const std::string& initialDirectory) {
  if (openFileChooser_) return openFileChooser_(initialDirectory);

  OpenPictureDialog dialog(this, fromLocalPath(initialDirectory));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const QFileInfo file(chosen.first());
  // The next request starts where this one ended.
  QDir::setCurrent(file.absolutePath());
  return toLocalPath(file.absoluteFilePath());
}

void MainWindow::loadSheetPicture(const std::string& path) {
  sheetPictureChanged(form_->loadSheet(path));
  showVariants();
  showTeams();
  watchSheet(path);
}

void MainWindow::sheetPictureChanged(const PictureChange& change) {
  zoomView()->pictureChanged(change.drawn);
}

void MainWindow::showVariants() {
  if (!form_->holdsSheet()) return;
  // As the chosen vision sees it, as the sheet view shows it.
  variantsDock_->showSheet(form_->shownSheet(), editor_.oldPortraitMode(), form_->sheetChange());
}

void MainWindow::createVisionMenu(QMenu* view) {
  QMenu* vision = new QMenu(QStringLiteral("V&ision"), view);
  vision->setObjectName("Vision1");
  vision->setToolTipsVisible(true);
  view->addSeparator();
  view->addMenu(vision);
  actions_->fillMenu(vision, MenuId::Vision);
  auto* choices = new QActionGroup(this);
  for (QAction* item : vision->actions()) choices->addAction(item);
  vision->addSeparator();
  // The severity of the three dichromacies, in tenths as the published matrices go.
  auto* holder = new QWidget(vision);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(8, 2, 8, 2);
  auto* caption = new QLabel(QStringLiteral("Severity"), holder);
  SeveritySlider = new QSlider(Qt::Horizontal, holder);
  SeveritySlider->setObjectName("SeveritySlider");
  SeveritySlider->setRange(1, colour::kSeveritySteps);
  SeveritySlider->setValue(severityTenths_);
  SeveritySlider->setEnabled(false);
  SeveritySlider->setToolTip(
      QStringLiteral("How strong the deficiency is, from a tenth to none of the cones working"));
  row->addWidget(caption);
  row->addWidget(SeveritySlider, 1);
  auto* severity = new QWidgetAction(vision);
  severity->setObjectName("Severity1");
  severity->setDefaultWidget(holder);
  vision->addAction(severity);
  connect(SeveritySlider, &QSlider::valueChanged, this, &MainWindow::setSeverity);

  VisionLabel = new QLabel(statusBar());
  VisionLabel->setObjectName("VisionLabel");
  VisionLabel->hide();
  statusBar()->addPermanentWidget(VisionLabel);
}

void MainWindow::chooseVision(colour::Vision vision) {
  vision_ = vision;
  setSeverity(SeveritySlider->value());
}

void MainWindow::setSeverity(int tenths) {
  severityTenths_ = tenths;
  const bool graded = vision_ == colour::Vision::Protan || vision_ == colour::Vision::Deutan ||
                      vision_ == colour::Vision::Tritan;
  SeveritySlider->setEnabled(graded);
  const double severity = graded ? tenths / static_cast<double>(colour::kSeveritySteps) : 1.0;
  form_->setVision(vision_, severity);
  if (form_->holdsSheet()) {
    // Every colour is seen anew: the views draw whole.
    const QRect whole = form_->sheetPicture().rect();
    sheetPictureChanged(PictureChange{{whole}, QRegion(whole)});
    sheet::SheetChange afresh = form_->sheetChange();
    afresh.since = 0;
    variantsDock_->showSheet(form_->shownSheet(), editor_.oldPortraitMode(), afresh);
  }
  // Named in the status bar while it lasts, so that no one takes the colours for the file's.
  const QString name = QString::fromUtf8(colour::visionLabel(vision_).data(),
                                         static_cast<int>(colour::visionLabel(vision_).size()));
  VisionLabel->setText(graded && tenths < colour::kSeveritySteps
                           ? QStringLiteral("Simulating %1, %2%").arg(name).arg(tenths * 10)
                           : QStringLiteral("Simulating %1").arg(name));
  VisionLabel->setVisible(vision_ != colour::Vision::Normal);
}

void MainWindow::showRamp() {
  if (rampDock_->isHidden() || editor_.currentPath().empty()) return;
  const sheet::Selection entries = editor_.rowOrSelection();
  rampDock_->showRange(editor_.colorTable(), entries.front(), entries.back(),
                       editor_.selectedIndex());
}

void MainWindow::coloursFromPicture() {
  std::optional<std::string> path;
  if (pictureChooser_) {
    path = pictureChooser_(false, editor_.currentPath());
  } else {
    OpenPictureDialog dialog(this, QFileInfo(fromLocalPath(editor_.currentPath())).absolutePath());
    dialog.setWindowTitle(QStringLiteral("Colours from picture"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = toLocalPath(dialog.selectedFiles().first());
  }
  if (!path) return;
  // The colours are shown before anything is written; the editor says why when there are none.
  const std::optional<std::vector<sheet::DisplayColor>> colours =
      editor_.previewColoursFromPicture(*path);
  if (!colours) return;
  ColoursFromPictureDialog look(this, std::filesystem::path(*path).filename().string(), *colours,
                                editor_.rowOrSelection());
  if (look.exec() == QDialog::Accepted) editor_.applyColours(*path, *colours);
}

void MainWindow::showTeams() {
  if (!form_->holdsSheet()) return;
  teamsDock_->showSheet(form_->sheetBuffer(), form_->pixelCounts());
}

void MainWindow::watchSheet(const std::string& path) {
  // Called at every reload of the sheet view: the common case, the same file still watched,
  // costs a comparison of two strings.
  if (path == watchedPath_ && !watcher_->files().isEmpty()) return;
  const QStringList watched = watcher_->files();
  if (!watched.isEmpty()) watcher_->removePaths(watched);
  watchedPath_.clear();
  const QString name = fromLocalPath(path);
  if (!path.empty() && QFileInfo::exists(name) && watcher_->addPath(name)) watchedPath_ = path;
}

void MainWindow::drawGrid(const editor::ColorTable& colors) {
  form_->drawGrid(colors);
  showRamp();
}
void MainWindow::drawHighlight(std::uint8_t previous, std::uint8_t current) {
  form_->drawHighlight(previous, current);
  showRamp();
}
void MainWindow::drawSwatch(DisplayColor color) { form_->drawSwatch(color); }
DisplayColor MainWindow::readGridPixel(int x, int y) { return form_->readGridPixel(x, y); }
DisplayColor MainWindow::readPickerPixel(int x, int y) { return form_->readPickerPixel(x, y); }
void MainWindow::showSliderLevel(Channel channel, int level) {
  form_->showSliderLevel(channel, level);
}
void MainWindow::showLevelText(Channel channel, const std::string& text) {
  form_->showLevelText(channel, text);
}
void MainWindow::showMode(EditMode mode) { form_->showMode(mode); }
void MainWindow::showEntryValue(DisplayColor color) { form_->showEntryValue(color); }
void MainWindow::drawSelection(const std::vector<bool>& selected) {
  form_->drawSelection(selected);
  showRamp();
}
void MainWindow::showRangeLevel(editor::RangeSlider slider, int value) {
  form_->showRangeLevel(slider, value);
}
void MainWindow::highlightRows(int k) { form_->highlightRows(k); }

void MainWindow::showError(const std::string& text) {
  // The box swallows the release of the press that caused the error, so that press would seem
  // held for ever. On a slider's groove a held press repeats its step, and every repeat would fail
  // again and raise another box: end the slider presses, now for a repeat already running, and
  // after the box, once the handler that raised the error has returned, for the press that starts
  // one.
  form_->endSliderPresses();
  // An error raised while a box is up waits for it, so boxes come one after the other and none
  // is lost.
  pendingErrors_.push_back(text);
  if (showingErrors_) return;
  showingErrors_ = true;
  while (!pendingErrors_.empty()) {
    const std::string next = pendingErrors_.front();
    pendingErrors_.pop_front();
    QMessageBox box(QMessageBox::Critical, kErrorTitle, QString::fromStdString(next),
                    QMessageBox::Ok, this);
    box.setObjectName("ErrorBox");
    // The texts carry file names, which may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  showingErrors_ = false;
  QMetaObject::invokeMethod(form_, &SheetForm::endSliderPresses, Qt::QueuedConnection);
}

void MainWindow::showHistory(const editor::HistoryView& view) {
  history_ = view;
  QAction* undo = actions_->action("Undo1");
  undo->setText(withMnemonic(view.undoText));
  undo->setToolTip(QStringLiteral("%1 (Ctrl+Z)").arg(QString::fromStdString(view.undoText)));
  QAction* redo = actions_->action("Redo1");
  redo->setText(withMnemonic(view.redoText));
  redo->setToolTip(QStringLiteral("%1 (Ctrl+Shift+Z)").arg(QString::fromStdString(view.redoText)));
  historyDock_->showHistory(view);
  updateActions();
}

std::optional<editor::PaletteFileChoice> MainWindow::askPaletteFile(
    const editor::PaletteFileRequest& request) {
  PaletteFileDialog dialog(this, request);
  return dialog.choose();
}

std::optional<int> MainWindow::askEntryIndex(const std::string& question, int suggested) {
  QInputDialog dialog(this);
  dialog.setObjectName("EntryIndexDialog");
  dialog.setWindowTitle(QStringLiteral("Copy range to"));
  dialog.setLabelText(QString::fromStdString(question));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(0, static_cast<int>(sheet::kPaletteEntries) - 1);
  dialog.setIntValue(suggested);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.intValue();
}

void MainWindow::showStatus(const std::string& text) {
  statusBar()->showMessage(QString::fromStdString(text), kStatusShownFor);
}

void MainWindow::watchSheetLock(bool watching) {
  if (lockPoll_ == nullptr) {
    lockPoll_ = new QTimer(this);
    lockPoll_->setInterval(kLockPollInterval);
    connect(lockPoll_, &QTimer::timeout, this, [this] { editor_.sheetLockPoll(); });
  }
  if (watching)
    lockPoll_->start();
  else
    lockPoll_->stop();
}

void MainWindow::setClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void MainWindow::sheetOpened(const std::string& path) {
  const QFileInfo file(fromLocalPath(path));
  setWindowTitle(QStringLiteral("%1 \u2014 %2").arg(file.fileName(), caption_));
  recent_.opened(file.absoluteFilePath());
  fillRecentMenu();
  sheetsDock_->markOpen(file.absoluteFilePath());
}

void MainWindow::showSaved(const std::string& fileName) {
  const QString text = QStringLiteral("Saved %1").arg(fromLocalPath(fileName));
  if (SavedLabel->text() != text) SavedLabel->setText(text);
  savedShown_->start();
}

void MainWindow::showDone(const std::string& text) {
  // Over the pointer's own note: this one says what the click just did to the file.
  statusBar()->showMessage(QString::fromStdString(text), kDoneShownFor);
  pointerStatus_.clear();
}

void MainWindow::showPointerStatus(const QString& text) {
  if (statusBar()->currentMessage() != text) statusBar()->showMessage(text);
  pointerStatus_ = text;
}

void MainWindow::clearPointerStatus() {
  if (pointerStatus_.isEmpty()) return;
  if (statusBar()->currentMessage() == pointerStatus_) statusBar()->clearMessage();
  pointerStatus_.clear();
}

void MainWindow::fillRecentMenu() {
  Openrecent1->clear();
  const QStringList paths = recent_.paths();
  if (paths.isEmpty()) {
    Openrecent1->addAction(QStringLiteral("No recent sheets"))->setEnabled(false);
    return;
  }
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    // The tenth takes 0, the key after 9.
    QString shown = path;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = Openrecent1->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
    item->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, path] { openRecent(path); });
  }
}

void MainWindow::openRecent(const QString& path) {
  if (!QFileInfo::exists(path)) {
    recent_.forget(path);
    fillRecentMenu();
    showError("Cannot open " + toLocalPath(path) +
              ": it is no longer there, and it was taken off File > Open recent");
    return;
  }
  editor_.openRecent(toLocalPath(path));
}

editor::PictureOffer MainWindow::offerSheetFromPicture(const std::string& refusal,
                                                       const std::string& picturePath) {
  QMessageBox box(QMessageBox::Warning, kErrorTitle, QString::fromStdString(refusal),
                  QMessageBox::Cancel, this);
  box.setObjectName("MakeSheetOffer");
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(
      QStringLiteral("A sheet can be made from this picture: a new file, the "
                     "picture itself stays as it is."));
  QPushButton* make =
      box.addButton(QStringLiteral("Make a sheet from it\u2026"), QMessageBox::AcceptRole);
  make->setObjectName("MakeSheetButton");
  box.setDefaultButton(make);
  box.exec();
  editor::PictureOffer offer;
  offer.shown = true;
  if (box.clickedButton() == make) offer.make = askSheetTarget(picturePath);
  return offer;
}

std::optional<std::string> MainWindow::askPicturePath(bool save, const std::string& suggested) {
  if (pictureChooser_) return pictureChooser_(save, suggested);
  const QString start = fromLocalPath(suggested);
  const QString chosen =
      save ? QFileDialog::getSaveFileName(this, QStringLiteral("Save the new sheet as"), start,
                                          QStringLiteral("Sheets (*.bmp)"))
           : QFileDialog::getOpenFileName(this, QStringLiteral("Make a sheet from picture"), start,
                                          QStringLiteral("Pictures (*.bmp *.png);;All files (*)"));
  if (chosen.isEmpty()) return std::nullopt;
  return toLocalPath(chosen);
}

std::optional<editor::SheetTarget> MainWindow::askSheetTarget(const std::string& picturePath) {
  // Beside the picture, under its name; a BMP picture's own name is never offered.
  const QFileInfo picture(fromLocalPath(picturePath));
  QString name = picture.completeBaseName() + QStringLiteral(".bmp");
  if (name == picture.fileName()) name = picture.completeBaseName() + QStringLiteral(" sheet.bmp");
  const std::optional<std::string> chosen =
      askPicturePath(true, toLocalPath(picture.dir().filePath(name)));
  if (!chosen) return std::nullopt;
  // The save dialog has asked before a file there is replaced.
  return editor::SheetTarget{*chosen, QFileInfo::exists(fromLocalPath(*chosen))};
}

void MainWindow::openFolder() {
  std::optional<std::string> chosen;
  if (folderChooser_) {
    chosen = folderChooser_();
  } else {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Open a folder of sheets"), QDir::currentPath());
    if (!folder.isEmpty()) chosen = toLocalPath(folder);
  }
  if (!chosen) return;
  if (sheetsDock_->isHidden()) toggleDock(sheetsDock_);
  sheetsDock_->openFolder(fromLocalPath(*chosen));
}

void MainWindow::makeSheetFromPicture() {
  const std::optional<std::string> picture =
      askPicturePath(false, toLocalPath(QDir::currentPath()));
  if (!picture) return;
  const std::optional<editor::SheetTarget> target = askSheetTarget(*picture);
  if (!target) return;
  editor_.makeSheetFromPicture(*picture, target->path, target->replace);
}

void MainWindow::escape() {
  // Escape during a press or a drag takes the gesture back; otherwise it selects one entry.
  if (!editor_.gestureOpen()) {
    editor_.selectOneEntry();
    return;
  }
  editor_.cancelGesture();
  form_->endSliderPresses();
}

void MainWindow::toggleDock(QDockWidget* dock) {
  dock->toggleViewAction()->trigger();
  if (!dock->isHidden()) dock->raise();
}

}  // namespace window
