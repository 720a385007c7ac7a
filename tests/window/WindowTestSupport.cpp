#include "WindowTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "TestSupport.h"
#include "sheet/Palette.h"
#include "sheet/SheetLayout.h"

namespace window_test {

using namespace sheet;

std::uint8_t fixturePixel(std::size_t row, std::size_t column) {
  return static_cast<std::uint8_t>(((row & 7) << 4) | (column & 15));
}

void fixtureEntry(std::uint8_t index, std::uint8_t out[4]) {
  out[0] = static_cast<std::uint8_t>(8 * paletteColumnOf(index));  // blue
  out[1] = static_cast<std::uint8_t>(16 * paletteRowOf(index));    // green
  out[2] = static_cast<std::uint8_t>(index < 128 ? 200 : 64);      // red
  out[3] = index;                                                  // reserved
}

std::vector<std::uint8_t> fixtureSheet() {
  return test_support::buildSheet(fixtureEntry, fixturePixel);
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  test_support::writeFile(path, bytes);
}

// A file that is not there reads as no bytes: the tests compare it with what they expect.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  return test_support::readFile(path);
}

std::vector<std::uint8_t> entryBytes(const std::vector<std::uint8_t>& sheet, std::uint8_t index) {
  const auto begin = sheet.begin() + static_cast<std::ptrdiff_t>(entryOffset(index));
  return {begin, begin + static_cast<std::ptrdiff_t>(kEntrySize)};
}

ModalWatcher::ModalWatcher() {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
  timer_.start();
}

void ModalWatcher::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // A handler that is still running may be waiting inside a box of its own; the box it handles
  // stays its business.
  for (const QPointer<QWidget>& busy : handling_) {
    if (busy == modal) return;
  }
  if (!handlers_.empty()) {
    // Run from the event loop, not from this timeout: Qt does not fire a timer again while its
    // own handler runs, and the handler may bring up a box of its own that this watcher answers.
    auto handler = std::make_shared<Handler>(std::move(handlers_.front()));
    handlers_.pop_front();
    handling_.emplace_back(modal);
    QPointer<QWidget> target(modal);
    QMetaObject::invokeMethod(
        this,
        [this, handler, target] {
          if (target) (*handler)(target);
          handling_.erase(std::find(handling_.begin(), handling_.end(), target));
        },
        Qt::QueuedConnection);
    return;
  }
  Closed record{modal->objectName(), {}, modal->parentWidget()};
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    record.text = box->text();
    record.textFormat = box->textFormat();
  }
  closed_.push_back(record);
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
}

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

::testing::AssertionResult samePicture(const QImage& expected, const QImage& actual) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << "size " << actual.width() << " x " << actual.height() << ", expected "
           << expected.width() << " x " << expected.height();
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (expected.pixel(x, y) != actual.pixel(x, y))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << std::hex << actual.pixel(x, y)
               << ", expected " << expected.pixel(x, y);
  return ::testing::AssertionSuccess();
}

QPoint handleCentre(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.singleStep = slider->singleStep();
  option.pageStep = slider->pageStep();
  option.tickPosition = slider->tickPosition();
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  return slider->style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
      .center();
}

}  // namespace window_test
