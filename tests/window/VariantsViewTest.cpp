// The variants view draws the sheet in each sprite palette row from the palette alone. Each
// thumbnail must be the very picture a real preview of its row would give, scaled the way the
// view scales, and every patch must equal a drawing from scratch.

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "VariantsTestSupport.h"
#include "WindowTestSupport.h"
#include "sheet/Palette.h"
#include "sheet/PaletteRows.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"
#include "window/SheetPicture.h"
#include "window/VariantsView.h"

namespace {

using window::VariantArea;
using window::VariantGeometry;
using window::VariantPictures;
using window::VariantScale;
using window_test::previewOf;
using window_test::samePicture;
using window_test::scaled;
using window_test::variantsFixture;

// Runs a test body once with the vector drawing and once with the plain loops.
class DrawingPath {
 public:
  explicit DrawingPath(bool portable) { VariantPictures::setPortableDrawing(portable); }
  ~DrawingPath() { VariantPictures::setPortableDrawing(false); }
};

std::string pathName(bool portable) { return portable ? "Portable" : "Vector"; }

struct Shape {
  std::string name;
  VariantArea area;
  VariantScale scale;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class VariantsMatchPreviewTest
    : public ::testing::TestWithParam<std::tuple<Shape, bool /*oldLayout*/, bool /*portable*/>> {};

TEST_P(VariantsMatchPreviewTest, EachThumbnailIsItsRowsPreviewScaled) {
  const auto& [shape, oldLayout, portable] = GetParam();
  DrawingPath path(portable);
  const sheet::SheetBuffer buffer = variantsFixture();
  VariantPictures pictures;
  pictures.show(buffer, {shape.area, shape.scale, 2, oldLayout});
  for (int k = 0; k < window::kVariantCount; ++k) {
    const QImage preview = previewOf(buffer, k, oldLayout);
    EXPECT_TRUE(
        samePicture(scaled(preview, shape.area, shape.scale, oldLayout), pictures.thumbnail(k)))
        << "variant " << k;
    // The portrait at 2x, from its place in the layout: image rows 456.. or 256.., columns 80..
    const QImage portrait = preview.copy(80, oldLayout ? 256 : 456, 48, 32);
    EXPECT_TRUE(samePicture(portrait.scaled(96, 64), pictures.portrait(k))) << "portrait " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, VariantsMatchPreviewTest,
    ::testing::Combine(
        ::testing::Values(Shape{"WholeSheetOneToOne", VariantArea::WholeSheet, {1, 1}},
                          Shape{"WholeSheetHalf", VariantArea::WholeSheet, {1, 2}},
                          Shape{"WholeSheetThird", VariantArea::WholeSheet, {1, 3}},
                          Shape{"WholeSheetTwice", VariantArea::WholeSheet, {2, 1}},
                          Shape{"SpritesOnlyHalf", VariantArea::SpritesOnly, {1, 2}},
                          Shape{"SpritesOnlyThird", VariantArea::SpritesOnly, {1, 3}}),
        ::testing::Bool(), ::testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "OldLayout" : "NewLayout") +
             pathName(std::get<2>(info.param));
    });

struct Change {
  std::string name;
  std::function<void(sheet::SheetBuffer&)> apply;
  // The variants whose pictures may change; the others must not be touched at all.
  unsigned variants;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class VariantsPatchTest
    : public ::testing::TestWithParam<std::tuple<Change, int /*denominator*/, bool /*portable*/>> {
};

// At 1:2 the portrait's columns are 40..63 of the thumbnail, at 1:3 27..42, runs that are not
// whole vector blocks.
TEST_P(VariantsPatchTest, PatchEqualsADrawingFromScratch) {
  const auto& [change, denominator, portable] = GetParam();
  DrawingPath path(portable);
  const VariantGeometry geometry{VariantArea::WholeSheet, {1, denominator}, 2, false};
  sheet::SheetBuffer buffer = variantsFixture();
  VariantPictures pictures;
  pictures.show(buffer, geometry);
  // A picture written on detaches, which gives it a new cache key.
  qint64 keys[window::kVariantCount][2];
  for (int k = 0; k < window::kVariantCount; ++k) {
    keys[k][0] = pictures.thumbnail(k).cacheKey();
    keys[k][1] = pictures.portrait(k).cacheKey();
  }

  change.apply(buffer);
  const unsigned reported = pictures.show(buffer, geometry);
  EXPECT_EQ(reported & ~change.variants, 0u);

  VariantPictures afresh;
  afresh.show(buffer, geometry);
  for (int k = 0; k < window::kVariantCount; ++k) {
    EXPECT_TRUE(samePicture(afresh.thumbnail(k), pictures.thumbnail(k))) << "variant " << k;
    EXPECT_TRUE(samePicture(afresh.portrait(k), pictures.portrait(k))) << "portrait " << k;
    if (!((change.variants >> k) & 1)) {
      EXPECT_EQ(pictures.thumbnail(k).cacheKey(), keys[k][0]) << "variant " << k << " redrawn";
      EXPECT_EQ(pictures.portrait(k).cacheKey(), keys[k][1]) << "portrait " << k << " redrawn";
    }
  }
}

constexpr unsigned kAll = 0xFF;

INSTANTIATE_TEST_SUITE_P(Changes, VariantsPatchTest,
                         ::testing::Combine(
                             ::testing::Values(Change{"NothingChanged", [](sheet::SheetBuffer&) {},
                                                      0},
                                               Change{"SpriteEntryRecoloured",
                                                      [](sheet::SheetBuffer& b) {
                                                        sheet::storeEntryColor(b, 0x35, 0x102030);
                                                      },
                                                      1u << 3},
                                               Change{"PortraitEntryRecoloured",
                                                      [](sheet::SheetBuffer& b) {
                                                        sheet::storeEntryColor(b, 0xB5, 0x102030);
                                                      },
                                                      1u << 3},
                                               Change{"WholeRowRecoloured",
                                                      [](sheet::SheetBuffer& b) {
                                                        for (int c = 0; c < 16; ++c)
                                                          sheet::storeEntryColor(
                                                              b,
                                                              static_cast<std::uint8_t>(0x60 | c),
                                                              static_cast<sheet::DisplayColor>(
                                                                  c * 0x030201));
                                                      },
                                                      1u << 6},
                                               Change{"OnlyTheReservedByteChanged",
                                                      [](sheet::SheetBuffer& b) {
                                                        b[sheet::entryOffset(0x35) + 3] ^= 0xFF;
                                                      },
                                                      0},
                                               Change{"PixelInAShownRowChanged",
                                                      [](sheet::SheetBuffer& b) {
                                                        b[sheet::storedRowOffset(101, 10)] ^= 0x03;
                                                      },
                                                      kAll},
                                               Change{"PixelInTheTopAndBottomRowsChanged",
                                                      [](sheet::SheetBuffer& b) {
                                                        b[sheet::storedRowOffset(1, 254)] ^= 0x01;
                                                        b[sheet::storedRowOffset(487, 0)] ^= 0x0F;
                                                      },
                                                      kAll},
                                               Change{"PortraitPixelChanged",
                                                      [](sheet::SheetBuffer& b) {
                                                        b[sheet::storedRowOffset(3, 101)] ^= 0x07;
                                                      },
                                                      kAll},
                                               Change{"PixelsAndColoursChanged",
                                                      [](sheet::SheetBuffer& b) {
                                                        b[sheet::storedRowOffset(301, 32)] ^= 0x0C;
                                                        sheet::storeEntryColor(b, 0x07, 0xABCDEF);
                                                        sheet::storeEntryColor(b, 0xFF, 0x010203);
                                                      },
                                                      kAll},
                                               Change{"WholePaletteRecoloured",
                                                      [](sheet::SheetBuffer& b) {
                                                        for (int i = 0; i < 256; ++i)
                                                          sheet::storeEntryColor(
                                                              b, static_cast<std::uint8_t>(i),
                                                              static_cast<sheet::DisplayColor>(
                                                                  i * 0x010101));
                                                      },
                                                      kAll}),
                             ::testing::Values(2, 3), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "OneTo" +
                                  std::to_string(std::get<1>(info.param)) +
                                  pathName(std::get<2>(info.param));
                         });

struct Fit {
  std::string name;
  QSize size;
  VariantArea area;
  bool portraitStrip;
  VariantScale expected;
};

void PrintTo(const Fit& f, std::ostream* os) { *os << f.name; }

class VariantsScaleTest : public ::testing::TestWithParam<Fit> {};

// The figures hold for any label height from 10 to 30 pixels.
TEST_P(VariantsScaleTest, LargestScaleThatFits) {
  const Fit& fit = GetParam();
  window::VariantsView view;
  view.resize(fit.size);
  view.setArea(fit.area);
  view.setPortraitStrip(fit.portraitStrip);
  view.setSheet(variantsFixture(), false);
  ASSERT_GE(view.fontMetrics().height(), 8);
  ASSERT_LE(view.fontMetrics().height(), 28);
  EXPECT_EQ(view.zoom(), fit.expected.zoom);
  EXPECT_EQ(view.scaleDenominator(), fit.expected.denominator);
  const QSize thumbnail = VariantPictures::thumbnailSize(fit.area, view.scale());
  for (int k = 0; k < window::kVariantCount; ++k) {
    EXPECT_EQ(view.thumbnail(k).size(), thumbnail);
    EXPECT_EQ(view.thumbnailRect(k).size(), thumbnail);
    if (fit.expected.denominator < window::VariantsView::kLargestDenominator) {
      EXPECT_TRUE(view.rect().contains(view.thumbnailRect(k))) << "variant " << k;
      if (fit.portraitStrip) {
        EXPECT_TRUE(view.rect().contains(view.portraitRect(k))) << "portrait " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, VariantsScaleTest,
    ::testing::Values(
        Fit{"Tiny", {100, 100}, VariantArea::WholeSheet, false, {1, 8}},
        Fit{"OneRowAtAQuarter", {600, 200}, VariantArea::WholeSheet, false, {1, 4}},
        Fit{"TwoRowsAtHalf", {600, 600}, VariantArea::WholeSheet, false, {1, 2}},
        Fit{"OneRowAtHalf", {1100, 600}, VariantArea::WholeSheet, false, {1, 2}},
        Fit{"TwoRowsAtOneToOne", {1100, 1100}, VariantArea::WholeSheet, false, {1, 1}},
        Fit{"OneRowAtOneToOne", {2200, 1100}, VariantArea::WholeSheet, false, {1, 1}},
        Fit{"TwiceInOneRow", {4200, 1100}, VariantArea::WholeSheet, false, {2, 1}},
        Fit{"ThriceAtMost", {10000, 4000}, VariantArea::WholeSheet, false, {3, 1}},
        Fit{"SpritesOnlyAtOneToOne", {1100, 1000}, VariantArea::SpritesOnly, false, {1, 1}},
        Fit{"WholeSheetAtHalfInTheSameSize", {1100, 1000}, VariantArea::WholeSheet, false, {1, 2}},
        Fit{"HalfWithoutTheStrip", {1100, 320}, VariantArea::WholeSheet, false, {1, 2}},
        Fit{"ThirdWithTheStrip", {1100, 320}, VariantArea::WholeSheet, true, {1, 3}}),
    [](const ::testing::TestParamInfo<Fit>& info) { return info.param.name; });

// A click on a thumbnail asks for that row; hovering names it; a resize redraws at the new scale.
TEST(VariantsViewTest, ClicksHoversAndResizes) {
  window::VariantsView view;
  view.resize(600, 600);
  const sheet::SheetBuffer buffer = variantsFixture();
  view.setSheet(buffer, true);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_EQ(view.scaleDenominator(), 2);
  QSignalSpy clicked(&view, &window::VariantsView::rowClicked);
  QSignalSpy hovered(&view, &window::VariantsView::rowHovered);

  QTest::mouseClick(&view, Qt::LeftButton, {}, view.thumbnailRect(5).center());
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.takeFirst().at(0).toInt(), 5);
  // Pressed on one variant and let go on another, or with the other button: no click.
  QTest::mousePress(&view, Qt::LeftButton, {}, view.thumbnailRect(1).center());
  QTest::mouseRelease(&view, Qt::LeftButton, {}, view.thumbnailRect(2).center());
  QTest::mouseClick(&view, Qt::RightButton, {}, view.thumbnailRect(3).center());
  EXPECT_EQ(clicked.count(), 0);

  hovered.clear();
  QTest::mouseMove(&view, view.thumbnailRect(6).center());
  QTest::mouseMove(&view, QPoint(view.width() - 2, view.height() - 2));
  ASSERT_EQ(hovered.count(), 2);
  EXPECT_EQ(hovered.at(0).at(0).toInt(), 6);
  EXPECT_EQ(hovered.at(1).at(0).toInt(), -1);

  view.resize(1100, 1100);
  ASSERT_TRUE(window_test::waitFor([&] { return view.scaleDenominator() == 1; }));
  VariantPictures afresh;
  afresh.show(buffer, {VariantArea::WholeSheet, {1, 1}, 0, true});
  EXPECT_TRUE(samePicture(afresh.thumbnail(4), view.thumbnail(4)));
}

}  // namespace
