/*
 * Checks how a line of text becomes textured quads, from a byte's place in a 16x16 font grid to
 * corner positions and texture coordinates. The corner tests take their expected coordinates from
 * glyphCell, so the first test, which checks that function against plain arithmetic, underpins
 * them. The remaining tests cover control bytes, unusable numbers and the length cap. Positions
 * are fractions of the viewport with y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text_layout.h"

namespace {

// The middle of the byte's cell: the font keeps the border empty.
TEST(GlyphCell, MapsBytesToGridCellsRowByRowFromTheTop) {
    struct Case {
        unsigned char byte;
        int col, row;
    };
    // Column is byte % 16 and row is byte / 16: 'A' is 65 = 4 * 16 + 1, so column 1, row 4, and u0
    // = 1.125 / 16.
    const Case cases[] = {{0, 0, 0},   {15, 15, 0},   {16, 0, 1},   {'A', 1, 4},   {'0', 0, 3},
                          {' ', 0, 2}, {0x7F, 15, 7}, {0x80, 0, 8}, {0xFF, 15, 15}};
    for (const Case &c : cases) {
        // Without the cast the trace would print a raw character, unreadable for 0 or 0xFF.
        SCOPED_TRACE(int(c.byte));
        kvu::GlyphCell cell = kvu::glyphCell(c.byte);
        EXPECT_FLOAT_EQ(cell.u0, (c.col + 0.125f) / 16.0f);
        EXPECT_FLOAT_EQ(cell.u1, (c.col + 0.875f) / 16.0f);
        EXPECT_FLOAT_EQ(cell.v0, (c.row + 0.125f) / 16.0f);
        EXPECT_FLOAT_EQ(cell.v1, (c.row + 0.875f) / 16.0f);
    }
}

TEST(LayoutTextLine, OneQuadPerByteAdvancingByHalfTheHeightInPixels) {
    // 800x600: a glyph 0.03 high is 18 px, so 9 px wide = 9/800 of the width.
    const float aspect = 800.0f / 600.0f;
    auto quads = kvu::layoutTextLine("FPS: 60", 0.0f, 0.95f, 0.03f, aspect);
    ASSERT_EQ(quads.size(), 7u);
    const float w = 9.0f / 800.0f;
    for (size_t i = 0; i < quads.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &q = quads[i];
        // Edges come from the index, so one glyph's right edge is the next one's left edge, with
        // no gap or overlap.
        float left = w * i, right = w * (i + 1);
        // top-left, top-right, bottom-right, bottom-left
        EXPECT_NEAR(q[0], left, 1e-6f);
        EXPECT_NEAR(q[1], 0.95f, 1e-6f);
        EXPECT_NEAR(q[4], right, 1e-6f);
        EXPECT_NEAR(q[5], 0.95f, 1e-6f);
        EXPECT_NEAR(q[8], right, 1e-6f);
        EXPECT_NEAR(q[9], 0.98f, 1e-6f);
        EXPECT_NEAR(q[12], left, 1e-6f);
        EXPECT_NEAR(q[13], 0.98f, 1e-6f);
    }
}

TEST(LayoutTextLine, CornersCarryTheirGlyphCellUpright) {
    // 0xFF is negative where char is signed; it must still land in column 15, row 15.
    auto quads = kvu::layoutTextLine("A\xFF", 0.25f, 0.5f, 0.1f, 1.0f);
    ASSERT_EQ(quads.size(), 2u);
    const unsigned char bytes[] = {'A', 0xFF};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        kvu::GlyphCell c = kvu::glyphCell(bytes[i]);
        // A quad is four corners of x, y, u, v, so corner k starts at q[4 * k].
        const auto &q = quads[i];
        // v0 (the cell's top row) at the quad's top edge keeps glyphs upright.
        EXPECT_FLOAT_EQ(q[2], c.u0);
        EXPECT_FLOAT_EQ(q[3], c.v0);
        EXPECT_FLOAT_EQ(q[6], c.u1);
        EXPECT_FLOAT_EQ(q[7], c.v0);
        EXPECT_FLOAT_EQ(q[10], c.u1);
        EXPECT_FLOAT_EQ(q[11], c.v1);
        EXPECT_FLOAT_EQ(q[14], c.u0);
        EXPECT_FLOAT_EQ(q[15], c.v1);
    }
}

TEST(LayoutTextLine, EveryByteIsAGlyphIncludingLineBreaksAndZeroInside) {
    // The explicit length and push_back build five bytes; a zero byte must not end the text early.
    std::string text("a\nb", 3);
    text.push_back('\0');
    text.push_back('c');
    auto quads = kvu::layoutTextLine(text, 0, 0, 0.1f, 1.0f);
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_FLOAT_EQ(quads[1][3], kvu::glyphCell('\n').v0);
    EXPECT_FLOAT_EQ(quads[4][0], 4 * 0.05f);  // still one line
    EXPECT_FLOAT_EQ(quads[4][1], 0.0f);
}

TEST(LayoutTextLine, DrawsNothingForUnusableArguments) {
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a check such as size <= 0 alone would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        float x, y, size, aspect;
    };
    const Case cases[] = {{"zero size", 0, 0, 0, 1},      {"negative size", 0, 0, -0.1f, 1},
                          {"nan size", 0, 0, nan, 1},     {"infinite size", 0, 0, inf, 1},
                          {"zero aspect", 0, 0, 0.1f, 0}, {"nan aspect", 0, 0, 0.1f, nan},
                          {"nan x", nan, 0, 0.1f, 1},     {"infinite y", 0, -inf, 0.1f, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(kvu::layoutTextLine("abc", c.x, c.y, c.size, c.aspect).empty());
    }
    EXPECT_TRUE(kvu::layoutTextLine("", 0, 0, 0.1f, 1).empty());
}

TEST(LayoutTextLine, CutsOverlongLines) {
    // Ten bytes past the cap must shorten the line, not reject it.
    std::string text(kvu::kMaxTextChars + 10, 'x');
    EXPECT_EQ(kvu::layoutTextLine(text, 0, 0, 0.01f, 1).size(), kvu::kMaxTextChars);
}

}  // namespace
