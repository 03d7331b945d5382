/*
 * Checks text measuring, placement, wrapping and outlining with a real font, along with UTF-8
 * decoding and font load failures. The fixture loads one atlas for the whole suite and skips its
 * tests when that did not work; the decoding and loading tests use no fixture and so run on
 * machines without the font. Placement is judged by the bounds of the quads that Build adds to a
 * draw list, set against what Measure gives for the same text and size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "backend/TextLayout.h"

namespace {

using Backend::DrawList;
using Backend::FontAtlas;
using Backend::TextAlign;
using Backend::TextLayout;
using Backend::TextStyle;
using Engine::Vec2;

class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string path = FontAtlas::FindDefaultFont(true);
    std::string error;
    // Neither a missing path nor a failed load is reported here; both leave _font unloaded, which
    // SetUp turns into a skip.
    if (!path.empty()) _font.Load(path, 48.0f, 1024, error);
  }
  void SetUp() override {
    if (!_font.Loaded()) GTEST_SKIP() << "no DejaVu font on this machine (fonts-dejavu-core)";
  }
  // Bounds of the laid-out glyphs.
  static void Bounds(const DrawList& list, Vec2& lo, Vec2& hi) {
    // Starting inside out lets the first quad set both corners; an empty list leaves lo above hi.
    lo = Vec2(1e9f);
    hi = Vec2(-1e9f);
    for (const auto& q : list.Ui()) {
      lo = glm::min(lo, q.Min);
      hi = glm::max(hi, q.Max);
    }
  }
  static FontAtlas _font;
};

FontAtlas TextLayoutTest::_font;

TEST_F(TextLayoutTest, MeasureScalesWithSizeAndLines) {
  const Vec2 small = TextLayout::Measure(_font, "LEVEL 3", 24.0f);
  const Vec2 big = TextLayout::Measure(_font, "LEVEL 3", 48.0f);
  EXPECT_GT(small.x, 40.0f);
  EXPECT_NEAR(big.x, 2.0f * small.x, 0.5f);
  // Three lines at size 20 give 60, so a line is as tall as the size.
  EXPECT_EQ(TextLayout::Measure(_font, "a\nb\nc", 20.0f).y, 60.0f);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInsideTheRectangle) {
  struct Case {
    TextAlign H;
    float ExpectLeft;  // fraction of the free width left of the text
  };
  const Case cases[] = {
      {TextAlign::Start, 0.0f}, {TextAlign::Center, 0.5f}, {TextAlign::End, 1.0f}};
  const Vec2 size = TextLayout::Measure(_font, "12", 40.0f);
  for (const Case& c : cases) {
    DrawList list;
    TextStyle style;
    style.Size = 40.0f;
    style.Horizontal = c.H;
    ASSERT_EQ(TextLayout::Build(_font, "12", {100.0f, 100.0f}, {500.0f, 200.0f}, style, list), 2u);
    Vec2 lo, hi;
    Bounds(list, lo, hi);
    // The free width is 400 minus the text width, so End puts the left edge near 500 - size.x. The
    // tolerance allows for glyph quads that do not start exactly where the measured text does.
    EXPECT_NEAR(lo.x, 100.0f + c.ExpectLeft * (400.0f - size.x), 6.0f);
    EXPECT_GT(lo.y, 100.0f);
    EXPECT_LT(hi.y, 200.0f);
  }
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndOutlinesGoFirst) {
  DrawList list;
  TextStyle style;
  style.Size = 30.0f;
  style.Vertical = TextAlign::Start;
  const float oneWord = TextLayout::Measure(_font, "CRYSTALS", 30.0f).x;
  // Room for one word plus 20 units, too little for the second, so the break falls at the space.
  TextLayout::Build(_font, "CRYSTALS CRYSTALS", {0, 0}, {oneWord + 20.0f, 400.0f}, style, list);
  Vec2 lo, hi;
  Bounds(list, lo, hi);
  EXPECT_GT(hi.y - lo.y, 45.0f);  // two lines
  EXPECT_LE(hi.x - lo.x, oneWord + 20.0f);

  DrawList outlined;
  style.Outline = 2.0f;
  const size_t glyphs = TextLayout::Build(_font, "AB", {0, 0}, {200, 100}, style, outlined);
  ASSERT_EQ(glyphs, 2u);
  // Build counts glyphs, not quads: with an outline each glyph takes one fill and nine more quads,
  // so two glyphs make 20.
  ASSERT_EQ(outlined.Ui().size(), 2u * 10u);
  // The fills are the last two quads, drawn over every outline.
  EXPECT_EQ(outlined.Ui()[18].Color, style.Color);
  EXPECT_EQ(outlined.Ui()[19].Color, style.Color);
  EXPECT_EQ(outlined.Ui()[0].Color, style.OutlineColor);
}

TEST_F(TextLayoutTest, NothingForEmptyTextOrUnusableSizes) {
  DrawList list;
  TextStyle style;
  EXPECT_EQ(TextLayout::Build(_font, "", {0, 0}, {100, 100}, style, list), 0u);
  // NaN fails every ordered comparison, so a check for size <= 0 alone would let it through.
  for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    style.Size = bad;
    EXPECT_EQ(TextLayout::Build(_font, "x", {0, 0}, {100, 100}, style, list), 0u);
  }
  EXPECT_TRUE(list.Ui().empty());
  // A fresh style is needed, as style.Size is still infinite here and would give 0 whatever the
  // font.
  EXPECT_EQ(TextLayout::Build(FontAtlas{}, "x", {0, 0}, {100, 100}, TextStyle{}, list), 0u);
}

TEST(TextLayoutDecode, Utf8Codepoints) {
  struct Case {
    std::string Text;
    std::vector<uint32_t> Codepoints;
  };
  // For the euro sign the payload bits 0x2, 0x02 and 0x2C join as 0x2000 + 0x80 + 0x2C = 0x20AC.
  const Case cases[] = {
      {"A", {'A'}},
      {"\xC3\xA9", {0xE9}},                     // é
      {"\xE2\x82\xAC!", {0x20AC, '!'}},         // € then !
      {"\xF0\x9F\x92\x8E", {0x1F48E}},          // gem emoji
      {"\xC3", {0xFFFD}},                       // cut short
      {"\xFFZ", {0xFFFD, 'Z'}},                 // invalid lead byte
      {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},  // bad continuation: the byte is read anew
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    // NextCodepoint moves pos itself, and must do so for malformed bytes too or the loop would not
    // end.
    size_t pos = 0;
    while (pos < c.Text.size()) got.push_back(TextLayout::NextCodepoint(c.Text, pos));
    EXPECT_EQ(got, c.Codepoints) << c.Text;
  }
}

TEST(FontAtlasLoad, MissingOrNonFontFilesFailWithAReason) {
  FontAtlas font;
  std::string error;
  EXPECT_FALSE(font.Load("/nonexistent/font.ttf", 32.0f, 512, error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
  const std::string junk = ::testing::TempDir() + "not_a_font.ttf";
  { std::ofstream(junk) << "this is not a font, just some text that is long enough"; }
  EXPECT_FALSE(font.Load(junk, 32.0f, 512, error));
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
  std::remove(junk.c_str());
  EXPECT_FALSE(font.Loaded());
}

}  // namespace
