// Edit > Apply rows to sheets: the dialog, the work on the sheets off the window's thread with a
// progress dialog, and its end in the editor.

#include <QFile>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>

#include "window/ApplyRowsDialog.h"
#include "window/LocalPath.h"
#include "window/MainWindow.h"
#include "window/SheetsDock.h"

namespace window {

void MainWindow::applyRowsToSheets() {
  if (editor_.currentPath().empty()) return;
  const bool folderOpen = !sheetsDock_->folder().isEmpty();
  const std::vector<std::string> selected = sheetsDock_->sheetPaths(true);
  const std::vector<std::string> all = sheetsDock_->sheetPaths(false);
  ApplyRowsDialog dialog(this, static_cast<int>(selected.size()), static_cast<int>(all.size()),
                         folderOpen);
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<std::string> paths;
  if (folderOpen) {
    paths = dialog.selectedSheets() ? selected : all;
  } else if (sheetsChooser_) {
    paths = sheetsChooser_();
  } else {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Sheets to apply the rows to"),
        QFileInfo(fromLocalPath(editor_.currentPath())).absolutePath(),
        QStringLiteral("Sheets (*.bmp);;All files (*)"), nullptr, QFileDialog::DontUseNativeDialog);
    for (const QString& path : chosen) paths.push_back(toLocalPath(path));
  }
  if (paths.empty()) return;
  const std::optional<editor::PaletteEditor::RowsToSheets> work =
      editor_.beginRowsToSheets(dialog.firstRow(), dialog.lastRow(), paths);
  if (!work) return;

  // The workers count the sheets done; the dialog shows the count at its own pace. The window is
  // held modal meanwhile: another sheet opened would take the step meant for this one. What the
  // workers use lives as long as the last of them, should the window close first.
  struct Run {
    editor::PaletteEditor::RowsToSheets work;
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> done{0};
  };
  const auto run = std::make_shared<Run>();
  run->work = *work;
  const int total = static_cast<int>(run->work.paths.size());
  auto* progress =
      new QProgressDialog(QStringLiteral("Applying rows to %1 sheets\u2026").arg(total),
                          QStringLiteral("Cancel"), 0, total, this);
  progress->setObjectName("ApplyRowsProgress");
  progress->setWindowModality(Qt::WindowModal);
  progress->setMinimumDuration(0);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  // Cancel, Escape or closing the dialog: the sheets under way are finished, no other is begun.
  connect(progress, &QProgressDialog::canceled, this, [run] { run->cancel = true; });
  connect(progress, &QDialog::rejected, this, [run] { run->cancel = true; });
  auto* tick = new QTimer(progress);
  connect(tick, &QTimer::timeout, progress, [progress, run] {
    if (progress->isVisible()) progress->setValue(static_cast<int>(run->done.load()));
  });
  tick->start(50);
  auto* watcher = new QFutureWatcher<document::BatchResult>(progress);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, run, progress, watcher] {
    progress->hide();
    editor_.endRowsToSheets(run->work, watcher->result());
    updateActions();
    progress->deleteLater();
  });
  // RowsToSheets::run never throws: nothing reaches the event loop from the workers.
  watcher->setFuture(QtConcurrent::run([run] {
    return run->work.run(&run->cancel,
                         [run](std::size_t count, std::size_t) { run->done = count; });
  }));
  progress->show();
}

}  // namespace window
