#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace window_test {

// Pixel byte of the fixture sheets at stored row `row`, column `column`: colour (column & 15) in
// palette row (row & 7), so both nibbles are known everywhere.
std::uint8_t fixturePixel(std::size_t row, std::size_t column);
// The fixture's palette entry: blue, green and red in steps of 8 (so loading an entry into the
// sliders rewrites no byte), reserved byte = index.
void fixtureEntry(std::uint8_t index, std::uint8_t out[4]);

// A complete 126006-byte sheet with the fixture palette and pixels.
std::vector<std::uint8_t> fixtureSheet();

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::string& path);

// Where a slider's thumb is drawn now, for a press that drags it.
QPoint handleCentre(QSlider* slider);

// The four bytes of palette entry `index` in a sheet's bytes.
std::vector<std::uint8_t> entryBytes(const std::vector<std::uint8_t>& sheet, std::uint8_t index);

// Answers the modal dialogs and message boxes that come up while a test runs, so that no test
// waits on one. Each box that comes up goes to the next queued handler, which must close it;
// with none queued the box is recorded and closed.
class ModalWatcher : public QObject {
 public:
  struct Closed {
    QString objectName;
    QString text;  // a message box's text
    QWidget* parent = nullptr;
    Qt::TextFormat textFormat = Qt::AutoText;  // how a message box reads its text
  };
  using Handler = std::function<void(QWidget* modal)>;

  ModalWatcher();
  void expect(Handler handler) { handlers_.push_back(std::move(handler)); }
  const std::vector<Closed>& closed() const { return closed_; }
  bool pending() const { return !handlers_.empty(); }

 private:
  void poll();

  QTimer timer_;
  std::deque<Handler> handlers_;
  std::vector<Closed> closed_;
  std::vector<QPointer<QWidget>> handling_;
};

// Processes events until `done` holds or about five seconds pass; false on the timeout.
bool waitFor(const std::function<bool()>& done);

// Success when both pictures are equal; otherwise their sizes or the first differing pixel.
::testing::AssertionResult samePicture(const QImage& expected, const QImage& actual);

}  // namespace window_test
