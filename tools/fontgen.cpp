// Build-time font table generator.
//
// Usage: qv_fontgen FONT14.psf.gz FONT8.psf.gz OUT.cpp
//
// Reads two gzip'd PC screen fonts (PSF version 1 or 2, with a Unicode table),
// looks up every code page 437 character through the font's Unicode table and
// writes a C++ source with three glyph tables: 8x14, 8x8, and 9x14 (the
// monochrome adapter's cell, whose ninth column repeats the eighth for the
// line-drawing characters 0xC0..0xDF and is blank otherwise).  A character
// the font lacks becomes a blank glyph.
//
// Two repairs keep every character the screen uses recognisable:
// - The fonts fold the double-line box characters onto the single-line ones
//   (a folded "═" looks like "─").  Such glyphs are drawn here from their four
//   arms: a double arm is the outline of a road 5 pixels wide or 3 rows high,
//   a single arm the font's own line.
// - Where the 8-line font gives two characters the same glyph although the
//   14-line font tells them apart (the 8-line "Ω" is a box corner), the one
//   the shared glyph does not resemble is shrunk from its 14-line glyph.

#include "../src/platform/cp437.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Font {
    int height = 0;
    int width = 0;
    int bytesPerRow = 1;
    std::vector<std::vector<std::uint8_t>> glyphs; // each: height * bytesPerRow bytes
    std::map<char32_t, int> glyphOf;               // Unicode -> glyph index
};

std::vector<std::uint8_t> readGzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    int n = 0;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        data.insert(data.end(), buf, buf + n);
    const bool failed = n < 0;
    gzclose(f);
    if (failed) throw std::runtime_error("cannot read " + path);
    return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at d[pos]; advances pos.
char32_t utf8At(const std::vector<std::uint8_t>& d, std::size_t& pos, std::size_t end) {
    const std::uint8_t b = d[pos++];
    int extra = 0;
    char32_t u = 0;
    if (b < 0x80) return b;
    if ((b & 0xE0) == 0xC0) {
        u = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        u = b & 0x0F;
        extra = 2;
    } else {
        u = b & 0x07;
        extra = 3;
    }
    for (int i = 0; i < extra && pos < end; ++i)
        u = (u << 6) | (d[pos++] & 0x3F);
    return u;
}

Font loadFont(const std::string& path) {
    const std::vector<std::uint8_t> d = readGzip(path);
    Font font;
    std::size_t glyphCount = 0, glyphBytes = 0, offset = 0;
    bool psf2 = false, hasTable = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        glyphCount = (d[2] & 0x01) ? 512 : 256;
        hasTable = (d[2] & 0x06) != 0;
        glyphBytes = d[3];
        font.height = d[3];
        font.width = 8;
        offset = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        psf2 = true;
        offset = le32(d, 8);
        hasTable = (le32(d, 12) & 1) != 0;
        glyphCount = le32(d, 16);
        glyphBytes = le32(d, 20);
        font.height = static_cast<int>(le32(d, 24));
        font.width = static_cast<int>(le32(d, 28));
    } else {
        throw std::runtime_error(path + " is not a PSF font");
    }
    font.bytesPerRow = (font.width + 7) / 8;
    if (!hasTable) throw std::runtime_error(path + " has no Unicode table");
    if (d.size() < offset + glyphCount * glyphBytes) throw std::runtime_error(path + " is truncated");
    for (std::size_t g = 0; g < glyphCount; ++g) {
        const auto* p = d.data() + offset + g * glyphBytes;
        font.glyphs.emplace_back(p, p + glyphBytes);
    }
    std::size_t pos = offset + glyphCount * glyphBytes;
    for (std::size_t g = 0; g < glyphCount && pos < d.size(); ++g) {
        bool inSequence = false;
        if (!psf2) {
            while (pos + 1 < d.size()) {
                const char32_t u = static_cast<char32_t>(d[pos] | d[pos + 1] << 8);
                pos += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) {
                    inSequence = true;
                    continue;
                }
                if (!inSequence) font.glyphOf.emplace(u, static_cast<int>(g));
            }
        } else {
            while (pos < d.size()) {
                if (d[pos] == 0xFF) {
                    ++pos;
                    break;
                }
                if (d[pos] == 0xFE) {
                    ++pos;
                    inSequence = true;
                    continue;
                }
                const char32_t u = utf8At(d, pos, d.size());
                if (!inSequence) font.glyphOf.emplace(u, static_cast<int>(g));
            }
        }
    }
    return font;
}

// Other Unicode characters a font may use for the same code page 437 symbol.
std::vector<char32_t> alternatives(int code) {
    switch (code) {
    case 0x10:
        return {0x25B6, 0x25B8}; // right-pointing triangle
    case 0x11:
        return {0x25C0, 0x25C2}; // left-pointing triangle
    case 0xE1:
        return {0x03B2}; // sharp s drawn as beta
    case 0xE4:
        return {0x2211}; // sigma as summation
    case 0xE3:
        return {0x220F}; // pi as product
    case 0xE6:
        return {0x03BC}; // micro as mu
    case 0xEA:
        return {0x2126}; // omega as ohm sign
    case 0xED:
        return {0x03D5, 0x2205}; // phi, empty set
    case 0xEE:
        return {0x2208}; // epsilon as element-of
    case 0xF9:
        return {0x00B7, 0x22C5}; // bullet operator
    case 0xFA:
        return {0x2219};
    case 0xFF:
        return {0x0020};
    default:
        return {};
    }
}

// Rows of the glyph for one code, left-aligned in 8 bits (the fonts here are 8 wide).
std::vector<std::uint8_t> glyphRows(const Font& font, int code, int height) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(height), 0);
    if (code == 0) return rows;
    std::vector<char32_t> wanted{qv::cp437ToUnicode[code]};
    for (char32_t a : alternatives(code))
        wanted.push_back(a);
    for (char32_t u : wanted) {
        const auto it = font.glyphOf.find(u);
        if (it == font.glyphOf.end()) continue;
        const auto& g = font.glyphs[static_cast<std::size_t>(it->second)];
        for (int r = 0; r < height && r < font.height; ++r)
            rows[static_cast<std::size_t>(r)] = g[static_cast<std::size_t>(r * font.bytesPerRow)];
        return rows;
    }
    return rows;
}

using Glyph = std::vector<std::uint8_t>;
using Table = std::vector<Glyph>; // 256 glyphs

// Arms of the box-drawing characters 0xB3..0xDA: up, down, left, right;
// 0 none, 1 single, 2 double.
struct Arms {
    int up = 0, down = 0, left = 0, right = 0;
};
constexpr Arms boxArms[0xDA - 0xB3 + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0},                                                                       // B3..B9
    {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, // BA..BF
    {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1},
    {1, 1, 0, 2}, // C0..C6
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2},
    {0, 0, 2, 2}, // C7..CD
    {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1},
    {1, 0, 0, 2},                                                                       // CE..D4
    {0, 1, 0, 2}, {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1}, // D5..DA
};

bool isBox(int code) {
    return code >= 0xB3 && code <= 0xDA;
}

// The box character with the same arms, all single.
int singleCounterpart(int code) {
    Arms a = boxArms[code - 0xB3];
    auto one = [](int v) { return v ? 1 : 0; };
    a = Arms{one(a.up), one(a.down), one(a.left), one(a.right)};
    for (int c = 0xB3; c <= 0xDA; ++c) {
        const Arms& b = boxArms[c - 0xB3];
        if (b.up == a.up && b.down == a.down && b.left == a.left && b.right == a.right) return c;
    }
    return code;
}

// Draws a box character with double arms in an 8-pixel cell of `height` rows.
// lineRow: the row of the font's horizontal line; vertical single lines use
// the font's column mask.
Glyph drawBox(const Arms& a, int height, int lineRow, std::uint8_t verticalMask) {
    const bool hDouble = a.left == 2 || a.right == 2;
    const bool vDouble = a.up == 2 || a.down == 2;
    const int top = lineRow - 1, bottom = lineRow + 1;
    // The road on a grid with a margin of 2 columns and 1 row, so that arms
    // run on past the cell's edges and leave no outline there.
    constexpr int mx = 2, my = 1;
    const int gw = 8 + 2 * mx, gh = height + 2 * my;
    std::vector<char> road(static_cast<std::size_t>(gw * gh), 0);
    auto fill = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                road[static_cast<std::size_t>((y + my) * gw + (x + mx))] = 1;
    };
    // The centre: as wide as a double vertical, or the single line's columns.
    const int cx0 = vDouble ? 2 : 3, cx1 = vDouble ? 6 : 4;
    const int cy0 = hDouble ? top : lineRow, cy1 = hDouble ? bottom : lineRow;
    if (hDouble || vDouble) fill(cx0, cx1, cy0, cy1);
    if (a.up == 2) fill(2, 6, -my, cy1);
    if (a.down == 2) fill(2, 6, cy0, height - 1 + my);
    if (a.left == 2) fill(-mx, cx1, top, bottom);
    if (a.right == 2) fill(cx0, 7 + mx, top, bottom);
    auto inRoad = [&](int x, int y) { return road[static_cast<std::size_t>((y + my) * gw + (x + mx))] != 0; };
    Glyph g(static_cast<std::size_t>(height), 0);
    auto set = [&](int x, int y) { g[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x); };
    // A double line is the road's outline: 2 pixels thick sideways, 1 pixel up and down.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 8; ++x) {
            if (!inRoad(x, y)) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -2; dx <= 2 && !edge; ++dx)
                    edge = !inRoad(x + dx, y + dy);
            if (edge) set(x, y);
        }
    // Single arms end at the nearer line of a double crossing, or go straight through.
    const int upEnd = hDouble ? top : lineRow, downStart = hDouble ? bottom : lineRow;
    const int leftEnd = vDouble ? 2 : 4, rightStart = vDouble ? 5 : 3;
    const bool throughV = a.up == 1 && a.down == 1, throughH = a.left == 1 && a.right == 1;
    for (int y = 0; y < height; ++y) {
        const bool up = a.up == 1 && (y <= upEnd || throughV);
        const bool down = a.down == 1 && (y >= downStart || throughV);
        if (up || down) g[static_cast<std::size_t>(y)] |= verticalMask;
    }
    for (int x = 0; x < 8; ++x) {
        const bool left = a.left == 1 && (x <= leftEnd || throughH);
        const bool right = a.right == 1 && (x >= rightStart || throughH);
        if (left || right) set(x, lineRow);
    }
    return g;
}

// Replaces the folded double-line box glyphs with drawn ones.
void repairBoxes(Table& t, int height) {
    int lineRow = -1;
    for (int r = 0; r < height && lineRow < 0; ++r)
        if (t[0xC4][static_cast<std::size_t>(r)] == 0xFF) lineRow = r;
    const std::uint8_t verticalMask = t[0xB3][static_cast<std::size_t>(height / 2)];
    if (lineRow < 1 || lineRow >= height - 1 || verticalMask == 0)
        return; // not the kind of font this repair knows
    for (int c = 0xB3; c <= 0xDA; ++c) {
        const int single = singleCounterpart(c);
        if (single != c && t[static_cast<std::size_t>(c)] == t[static_cast<std::size_t>(single)])
            t[static_cast<std::size_t>(c)] = drawBox(boxArms[c - 0xB3], height, lineRow, verticalMask);
    }
}

// A 14-row glyph shrunk to 8 rows: its inked rows are sampled into at most 7
// rows that end on the 8-row baseline (row 6), or on row 7 for a descender.
Glyph shrink(const Glyph& g14) {
    Glyph g(8, 0);
    int first = -1, last = -1;
    for (int r = 0; r < 14; ++r)
        if (g14[static_cast<std::size_t>(r)]) {
            if (first < 0) first = r;
            last = r;
        }
    if (first < 0) return g;
    const int n = last - first + 1;
    const int k = std::min(n, 7);
    const int end = last > 11 ? 7 : 6;
    for (int t = 0; t < k; ++t) {
        const int src = k == 1 ? first : first + (t * (n - 1) + (k - 1) / 2) / (k - 1);
        g[static_cast<std::size_t>(end - k + 1 + t)] = g14[static_cast<std::size_t>(src)];
    }
    return g;
}

int distance(const Glyph& a, const Glyph& b) {
    int d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        d += __builtin_popcount(static_cast<unsigned>(a[i] ^ b[i]));
    return d;
}

// Gives the 8-line font's look-alikes their own glyphs where the 14-line font has them.
void repairEightLine(Table& t8, const Table& t14) {
    const Glyph blank(8, 0);
    for (int c = 1; c < 256; ++c) {
        for (int other = 1; other < 256; ++other) {
            if (other == c || isBox(c) ||
                t8[static_cast<std::size_t>(c)] != t8[static_cast<std::size_t>(other)] ||
                t8[static_cast<std::size_t>(c)] == blank ||
                t14[static_cast<std::size_t>(c)] == t14[static_cast<std::size_t>(other)])
                continue;
            // The shared glyph belongs to whichever of the two it resembles.
            const Glyph& shared = t8[static_cast<std::size_t>(c)];
            if (distance(shared, shrink(t14[static_cast<std::size_t>(c)])) >
                distance(shared, shrink(t14[static_cast<std::size_t>(other)]))) {
                t8[static_cast<std::size_t>(c)] = shrink(t14[static_cast<std::size_t>(c)]);
                break;
            }
        }
    }
}

Table buildTable(const Font& font, int height) {
    Table t;
    for (int c = 0; c < 256; ++c)
        t.push_back(glyphRows(font, c, height));
    return t;
}

void writeTable8(std::ostream& out, const char* name, const Table& table, int height) {
    out << "const std::uint8_t " << name << "[256][" << height << "] = {\n";
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        const auto& rows = table[static_cast<std::size_t>(c)];
        for (int r = 0; r < height; ++r) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", rows[static_cast<std::size_t>(r)]);
            out << (r ? "," : "") << buf;
        }
        out << "}, // " << c << "\n";
    }
    out << "};\n\n";
}

void writeTable9(std::ostream& out, const Table& table) {
    out << "const std::uint16_t glyphs9x14[256][14] = {\n";
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        const auto& rows = table[static_cast<std::size_t>(c)];
        const bool lineDrawing = c >= 0xC0 && c <= 0xDF;
        for (int r = 0; r < 14; ++r) {
            const unsigned b = rows[static_cast<std::size_t>(r)];
            unsigned wide = b << 1;
            if (lineDrawing && (b & 1)) wide |= 1;
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%03X", wide);
            out << (r ? "," : "") << buf;
        }
        out << "}, // " << c << "\n";
    }
    out << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: qv_fontgen FONT14.psf.gz FONT8.psf.gz OUT.cpp\n";
        return 2;
    }
    try {
        const Font font14 = loadFont(argv[1]);
        const Font font8 = loadFont(argv[2]);
        if (font14.height < 14 || font8.height < 8) throw std::runtime_error("unexpected font heights");
        const std::string outPath = argv[3];
        const std::string tmpPath = outPath + ".tmp";
        {
            std::ofstream out(tmpPath);
            out << "// Generated by qv_fontgen from " << argv[1] << " and " << argv[2]
                << "; do not edit.\n#include \"platform/font_table.h\"\n\nnamespace qv::font {\n\n";
            Table t14 = buildTable(font14, 14);
            Table t8 = buildTable(font8, 8);
            repairBoxes(t14, 14);
            repairBoxes(t8, 8);
            repairEightLine(t8, t14);
            writeTable8(out, "glyphs8x14", t14, 14);
            writeTable8(out, "glyphs8x8", t8, 8);
            writeTable9(out, t14);
            out << "} // namespace qv::font\n";
            if (!out) throw std::runtime_error("cannot write " + tmpPath);
        }
        if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0)
            throw std::runtime_error("cannot rename to " + outPath);
    } catch (const std::exception& e) {
        std::cerr << "qv_fontgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
