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

#include "../src/platform/cp437.h"

#include <zlib.h>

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

std::vector<std::uint8_t> readGzip(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    int n = 0;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        data.insert(data.end(), buf, buf + n);
    const bool failed = n < 0;
    gzclose(f);
    if (failed)
        throw std::runtime_error("cannot read " + path);
    return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at d[pos]; advances pos.
char32_t utf8At(const std::vector<std::uint8_t>& d, std::size_t& pos, std::size_t end)
{
    const std::uint8_t b = d[pos++];
    int extra = 0;
    char32_t u = 0;
    if (b < 0x80) return b;
    if ((b & 0xE0) == 0xC0) { u = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { u = b & 0x0F; extra = 2; }
    else { u = b & 0x07; extra = 3; }
    for (int i = 0; i < extra && pos < end; ++i)
        u = (u << 6) | (d[pos++] & 0x3F);
    return u;
}

Font loadFont(const std::string& path)
{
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
    if (!hasTable)
        throw std::runtime_error(path + " has no Unicode table");
    if (d.size() < offset + glyphCount * glyphBytes)
        throw std::runtime_error(path + " is truncated");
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
                if (u == 0xFFFE) { inSequence = true; continue; }
                if (!inSequence) font.glyphOf.emplace(u, static_cast<int>(g));
            }
        } else {
            while (pos < d.size()) {
                if (d[pos] == 0xFF) { ++pos; break; }
                if (d[pos] == 0xFE) { ++pos; inSequence = true; continue; }
                const char32_t u = utf8At(d, pos, d.size());
                if (!inSequence) font.glyphOf.emplace(u, static_cast<int>(g));
            }
        }
    }
    return font;
}

// Other Unicode characters a font may use for the same code page 437 symbol.
std::vector<char32_t> alternatives(int code)
{
    switch (code) {
    case 0x10: return {0x25B6, 0x25B8}; // right-pointing triangle
    case 0x11: return {0x25C0, 0x25C2}; // left-pointing triangle
    case 0xE1: return {0x03B2};         // sharp s drawn as beta
    case 0xE4: return {0x2211};         // sigma as summation
    case 0xE3: return {0x220F};         // pi as product
    case 0xE6: return {0x03BC};         // micro as mu
    case 0xEA: return {0x2126};         // omega as ohm sign
    case 0xED: return {0x03D5, 0x2205}; // phi, empty set
    case 0xEE: return {0x2208};         // epsilon as element-of
    case 0xF9: return {0x00B7, 0x22C5}; // bullet operator
    case 0xFA: return {0x2219};
    case 0xFF: return {0x0020};
    default: return {};
    }
}

// Rows of the glyph for one code, left-aligned in 8 bits (the fonts here are 8 wide).
std::vector<std::uint8_t> glyphRows(const Font& font, int code, int height)
{
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(height), 0);
    if (code == 0)
        return rows;
    std::vector<char32_t> wanted{qv::cp437ToUnicode[code]};
    for (char32_t a : alternatives(code))
        wanted.push_back(a);
    for (char32_t u : wanted) {
        const auto it = font.glyphOf.find(u);
        if (it == font.glyphOf.end())
            continue;
        const auto& g = font.glyphs[static_cast<std::size_t>(it->second)];
        for (int r = 0; r < height && r < font.height; ++r)
            rows[static_cast<std::size_t>(r)] = g[static_cast<std::size_t>(r * font.bytesPerRow)];
        return rows;
    }
    return rows;
}

void writeTable8(std::ostream& out, const char* name, const Font& font, int height)
{
    out << "const std::uint8_t " << name << "[256][" << height << "] = {\n";
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        const auto rows = glyphRows(font, c, height);
        for (int r = 0; r < height; ++r) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", rows[static_cast<std::size_t>(r)]);
            out << (r ? "," : "") << buf;
        }
        out << "}, // " << c << "\n";
    }
    out << "};\n\n";
}

void writeTable9(std::ostream& out, const Font& font)
{
    out << "const std::uint16_t glyphs9x14[256][14] = {\n";
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        const auto rows = glyphRows(font, c, 14);
        const bool lineDrawing = c >= 0xC0 && c <= 0xDF;
        for (int r = 0; r < 14; ++r) {
            const unsigned b = rows[static_cast<std::size_t>(r)];
            unsigned wide = b << 1;
            if (lineDrawing && (b & 1))
                wide |= 1;
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%03X", wide);
            out << (r ? "," : "") << buf;
        }
        out << "}, // " << c << "\n";
    }
    out << "};\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: qv_fontgen FONT14.psf.gz FONT8.psf.gz OUT.cpp\n";
        return 2;
    }
    try {
        const Font font14 = loadFont(argv[1]);
        const Font font8 = loadFont(argv[2]);
        if (font14.height < 14 || font8.height < 8)
            throw std::runtime_error("unexpected font heights");
        const std::string outPath = argv[3];
        const std::string tmpPath = outPath + ".tmp";
        {
            std::ofstream out(tmpPath);
            out << "// Generated by qv_fontgen from " << argv[1] << " and " << argv[2]
                << "; do not edit.\n#include \"platform/font_table.h\"\n\nnamespace qv::font {\n\n";
            writeTable8(out, "glyphs8x14", font14, 14);
            writeTable8(out, "glyphs8x8", font8, 8);
            writeTable9(out, font14);
            out << "} // namespace qv::font\n";
            if (!out)
                throw std::runtime_error("cannot write " + tmpPath);
        }
        if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0)
            throw std::runtime_error("cannot rename to " + outPath);
    } catch (const std::exception& e) {
        std::cerr << "qv_fontgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
