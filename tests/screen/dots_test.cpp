// Dots and lines of dots: which dots a line draws, in which order.
#include <gtest/gtest.h>

#include <utility>

#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "tests/support/solid_glyphs.h"

namespace {

using Dot = std::pair<int, int>;
// Filled by SeeDot through the yield hook and shared by the tests below, so it must be cleared
// before each drawing that is checked.
std::vector<Dot> drawn;

// Called at the yield after each dot: finds the dot just drawn, then clears
// it so that a dot drawn twice is seen twice.
void SeeDot() {
  // Looks only at the top-left pixel of each 4 x 4 dot and takes the first match in row order.
  // That names the right dot only because earlier ones were blanked at their own yields.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 160; ++x) {
      const int px = screen::ScreenLeft + 4 * x, py = screen::ScreenTop + 4 * y;
      const std::uint32_t c = solid_glyphs::Table::At(px, py);
      if (c == solid_glyphs::LitDot || c == solid_glyphs::UnlitDot) {
        drawn.push_back({x, y});
        for (int dy = 0; dy < 4; ++dy) {
          for (int dx = 0; dx < 4; ++dx) {
            host::BackBuffer.bitmap
                .pixels[std::size_t(py + dy) * host::BackBuffer.bitmap.width + px + dx] = 0;
          }
        }
        return;
      }
    }
  }
  // No real dot has this position, so a yield without a visible dot fails the comparison instead
  // of passing unnoticed.
  drawn.push_back({-1, -1});  // a yield with no dot
}

std::vector<Dot> DotsOf(double x1, double y1, double x2, double y2) {
  drawn.clear();
  screen::DrawLine(x1, y1, x2, y2);
  return drawn;
}

// Both ends are included, so there are n + 1 dots, with n the longer of the two distances. From
// (10, 5) to (0, 5), n is 10 and i = 3 gives 10 + (-10 * 3) / 10 = 7. Equal ends give n = 0: one
// dot, with the divisor held at 1.
std::vector<Dot> Range(int fromX, int fromY, int toX, int toY) {
  std::vector<Dot> dots;
  const int n = std::max(std::abs(toX - fromX), std::abs(toY - fromY));
  for (int i = 0; i <= n; ++i) {
    dots.push_back(
        {fromX + (toX - fromX) * i / std::max(n, 1), fromY + (toY - fromY) * i / std::max(n, 1)});
  }
  return dots;
}

// Adds the end point that a line draws a second time after its steps.
std::vector<Dot> Then(std::vector<Dot> dots, Dot last) {
  dots.push_back(last);
  return dots;
}

TEST(DrawLine, DrawsItsDotsInOrderAndTheEndPointAgain) {
  solid_glyphs::Table table;
  headless::OnYield(SeeDot);
  const struct {
    const char* name;
    double x1, y1, x2, y2;
    std::vector<Dot> dots;
  } cases[] = {
      {"the divider", 64, 0, 64, 31, Then(Range(64, 0, 64, 31), {64, 31})},
      {"one dot, once", 3, 2, 3, 2, {{3, 2}}},
      {"a diagonal steps along y", 0, 0, 10, 10, Then(Range(0, 0, 10, 10), {10, 10})},
      {"right to left", 10, 5, 0, 5, Then(Range(10, 5, 0, 5), {0, 5})},
      {"a fractional start", 0.5, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"clipped on the left", -5, 0, 5, 0, Then(Range(0, 0, 5, 0), {5, 0})},
      {"wholly outside", 170, 40, 180, 40, {}},
      {"the player marker's left arm",
       28,
       29,
       31,
       26,
       {{28, 29}, {29, 28}, {30, 27}, {31, 26}, {31, 26}}},
      {"a shallow slope", 68, 20, 79, 20, Then(Range(68, 20, 79, 20), {79, 20})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DotsOf(c.x1, c.y1, c.x2, c.y2), c.dots) << c.name;
  }
  // The hook outlives the test unless removed, and SeeDot would blank the dots that EraseLine's
  // test reads back.
  headless::OnYield(nullptr);
}

// 159.5 and -0.5 would become columns 159 and 0 if cut to integers first, yet neither may draw.
TEST(PlotDot, BoundsApplyToTheUnroundedValues) {
  solid_glyphs::Table table;
  headless::OnYield(SeeDot);
  for (const auto& outside : std::vector<std::pair<double, double>>{
           {159.5, 0}, {0, 31.5}, {-0.5, 0}, {0, -0.1}, {160, 0}}) {
    drawn.clear();
    screen::PlotDot(outside.first, outside.second, 1);
    EXPECT_TRUE(drawn.empty()) << outside.first << "," << outside.second;  // and no yield
  }
  // Inside the bounds the fraction is dropped, not rounded: (158.9, 30.9) lands on (158, 30).
  drawn.clear();
  screen::PlotDot(159, 31, 1);
  screen::PlotDot(158.9, 30.9, 0);
  EXPECT_EQ(drawn, (std::vector<Dot>{{159, 31}, {158, 30}}));
  headless::OnYield(nullptr);
}

TEST(EraseLine, DrawsUnlitDotsOverWhatWasThere) {
  solid_glyphs::Table table;
  screen::DrawLine(0, 0, 4, 0);
  screen::Locate(1, 0);
  screen::PrintText("A", 0);
  // Crosses the lit dots 0-4, the bare dots 5-7 and the top dot row of the glyph, whose cell
  // starts at dot 8.
  screen::EraseLine(0, 0, 12, 0);
  for (int x = 0; x <= 12; ++x) {
    EXPECT_EQ(solid_glyphs::Table::At(screen::ScreenLeft + 4 * x, screen::ScreenTop),
              solid_glyphs::UnlitDot)
        << x;
  }
  // The rest of the glyph's cell is untouched.
  EXPECT_EQ(solid_glyphs::Table::At(screen::ScreenLeft + 32, screen::ScreenTop + 4),
            solid_glyphs::GlyphColour('A'));
}

}  // namespace
