// The indexed framebuffer and its drawing operations.
//
// Pixels hold attributes.  The 16-colour modes and the text modes keep 0..15;
// the two-colour modes (Hercules, CGA) keep 0 or 1 (any colour but 0 lights a
// pixel); the EGA monochrome mode keeps 0..3 (0 black, 1 and 2 normal, 3
// bright; other non-zero colours show bright, so nothing drawn is invisible).
//
// Graphics coordinates: with a clip rectangle (a view) set, pixel coordinates
// are relative to the view's top-left corner and all drawing is clipped to
// it; a world window maps world coordinates onto the view (y upwards unless
// the window was set with yDown).  Lines carry a 16-bit
// dash pattern, most significant bit first, restarted for every line; a pixel
// is drawn where the bit is 1 and left alone where it is 0.
//
// Text cells are opaque glyphs from the generated code page 437 table.  The
// read-back recognises each cell of the shown page by finding a glyph whose
// bitmap matches the cell for some foreground/background pair of its two
// colours.

#include "platform/platform.h"

#include "platform/cp437.h"
#include "platform/font_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv {

namespace {

// EGA colour numbers (0..63) by attribute. Attribute 6 is 20 rather than 6: 20 sets strong red and
// weak green and gives brown, where 6 would set both strong bits and give dark yellow. 56..63 are
// 0..7 with the three weak bits added.
constexpr int defaultPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Codes in the order the read-back prefers them when glyphs look alike:
// printable ASCII first, then the upper half, then the arrows the program
// writes (the font draws "►" like "→" and "▲" like "↑"), then the other symbols.
const std::vector<int>& matchOrder() {
    // Built once, on the first call, because readBackText walks this list for each two-coloured
    // cell. The order decides which code wins when two glyphs have the same bitmap. Codes 0x00 and
    // 0xFF are left out.
    static const std::vector<int> order = [] {
        std::vector<int> o;
        for (int c = 0x20; c < 0x7F; ++c)
            o.push_back(c);
        for (int c = 0x80; c < 0xFF; ++c)
            o.push_back(c);
        for (int c = 0x18; c < 0x1C; ++c)
            o.push_back(c);
        // The rest of the low codes, skipping 0x18..0x1B, which are already in the list.
        for (int c = 0x01; c < 0x20; ++c)
            if (c < 0x18 || c >= 0x1C) o.push_back(c);
        o.push_back(0x7F);
        return o;
    }();
    return order;
}

// Row r of a glyph as a bit mask, the leftmost pixel in bit (width - 1).
unsigned glyphRow(int code, int r, int cellWidth, int cellHeight) {
    // The caller keeps code within 0..255 and r below cellHeight; nothing is checked here. Height
    // 8 selects the 8-row table, so the width matters for the 14-row cells alone.
    if (cellHeight == 8) return font::glyphs8x8[code][r];
    if (cellWidth == 9) return font::glyphs9x14[code][r];
    return font::glyphs8x14[code][r];
}

// Halves round upwards for negative values too (-1.5 gives -1), so shapes keep their form across
// zero, where a plain cast would squeeze -0.9 and 0.9 onto the same pixel. The caller must first
// bring v into the range of int.
int roundToInt(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// Coordinates within this range are drawn directly; larger ones are clipped first.
constexpr double safeRange = 30000.0;

} // namespace

Display::Display() {
    setMode(VideoMode::Text25);
}

namespace {

// Pixel size, pages, text rows, cell size and the default text colour of each mode.
struct ModeGeometry {
    VideoMode mode;
    int width, height, pages, textRows, cellWidth, cellHeight, colour;
};

// The last entry must stay the colour mode, because setMode falls back on it. Every mode has 80
// columns (720 / 9 or 640 / 8). In Hercules 25 rows of 14 need 350 lines but the screen has 348,
// so the bottom text row loses its last two pixel rows.
constexpr ModeGeometry kModes[] = {
    {VideoMode::Text25, 640, 350, 1, 25, 8, 14, 7},  {VideoMode::Text43, 640, 344, 1, 43, 8, 8, 7},
    {VideoMode::Cga, 640, 200, 1, 25, 8, 8, 1},      {VideoMode::Hercules, 720, 348, 2, 25, 9, 14, 1},
    {VideoMode::EgaMono, 640, 350, 2, 25, 8, 14, 3}, {VideoMode::Ega, 640, 350, 2, 25, 8, 14, 15},
};

} // namespace

void Display::setMode(VideoMode mode) {
    // Anything unknown is the colour mode.
    const ModeGeometry* g = &kModes[std::size(kModes) - 1];
    for (const ModeGeometry& m : kModes)
        if (m.mode == mode) g = &m;
    // Taken from the table and not from the argument, so that an unknown mode is stored as the
    // colour mode and the later switches on m_mode agree with the geometry.
    m_mode = g->mode;
    m_width = g->width;
    m_height = g->height;
    m_pageCount = g->pages;
    m_textRows = g->textRows;
    m_cellWidth = g->cellWidth;
    m_cellHeight = g->cellHeight;
    m_colour = g->colour;
    const std::size_t size = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_pages[0].assign(size, 0);
    // A one-page mode leaves the second page empty; setDrawPage and setShowPage refuse page 1
    // then, so it is not indexed.
    m_pages[1].assign(m_pageCount > 1 ? size : 0, 0);
    m_drawPage = 0;
    m_showPage = 0;
    m_background = 0;
    m_cursor = Cell{};
    // Must come after the new width and height are set, since the full-screen clip rectangle is
    // made from them.
    resetClip();
    resetPalette();
    m_dirty = true;
}

// A page the mode does not have is ignored and the current one stays. The dirty flag is left
// alone, since choosing where to draw changes nothing on the screen.
void Display::setDrawPage(int page) {
    if (page >= 0 && page < m_pageCount) m_drawPage = page;
}

void Display::setShowPage(int page) {
    if (page >= 0 && page < m_pageCount && page != m_showPage) {
        m_showPage = page;
        m_dirty = true;
    }
}

// The full 4-bit attribute is kept; it is reduced to what the mode can hold at drawing time, by
// storedAttribute.
void Display::setColour(int attribute) {
    m_colour = attribute & 15;
}
void Display::setBackground(int attribute) {
    m_background = attribute & 15;
}

// Reduces an attribute to the value kept in the page. Pixels are compared and XORed in this form,
// so every drawing path must pass through here before it writes.
int Display::storedAttribute(int attribute) const {
    attribute &= 15;
    switch (m_mode) {
    case VideoMode::Hercules:
    case VideoMode::Cga:
        return attribute ? 1 : 0;
    case VideoMode::EgaMono:
        if (attribute == 0) return 0;
        // The low two bits count unless both are 0: 5 becomes 1, 7 becomes 3, and 8, whose low
        // bits are 0, becomes 3 instead of vanishing into black.
        return (attribute & 3) ? (attribute & 3) : 3;
    default:
        return attribute;
    }
}

// The bits a stored pixel can use in this mode. putImage inverts with them, so the result stays a
// value that storedAttribute could have produced.
int Display::complementMask() const {
    switch (m_mode) {
    case VideoMode::Hercules:
    case VideoMode::Cga:
        return 1;
    case VideoMode::EgaMono:
        return 3;
    default:
        return 15;
    }
}

// ---- text ----

void Display::writeText(Cell at, std::string_view cp437) {
    m_cursor = at;
    writeText(cp437);
}

// Writes on one row from the cursor, counted from 1, and leaves the cursor after the text. There
// is no wrapping, and control codes are drawn as glyphs. Text is limited by the screen and not by
// the clip rectangle.
void Display::writeText(std::string_view cp437) {
    const int row = m_cursor.row;
    const int fg = storedAttribute(m_colour);
    const int bg = storedAttribute(m_background);
    auto& page = drawBuffer();
    for (unsigned char ch : cp437) {
        const int col = m_cursor.col;
        if (m_cursor.col < 1000) // a long run past the edge cannot overflow
            ++m_cursor.col;
        // The column was already advanced, so text starting left of column 1 still comes into view
        // at the right place: from column -1, the third character lands in column 1.
        if (col < 1 || col > 80 || row < 1 || row > m_textRows) continue;
        const int x0 = (col - 1) * m_cellWidth;
        const int y0 = (row - 1) * m_cellHeight;
        for (int r = 0; r < m_cellHeight; ++r) {
            const int y = y0 + r;
            if (y >= m_height) break;
            const unsigned bits = glyphRow(ch, r, m_cellWidth, m_cellHeight);
            std::uint8_t* line =
                page.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
            for (int c = 0; c < m_cellWidth; ++c) {
                const bool on = (bits >> (m_cellWidth - 1 - c)) & 1u;
                line[x0 + c] = static_cast<std::uint8_t>(on ? fg : bg);
            }
        }
        if (m_drawPage == m_showPage) m_dirty = true;
    }
}

void Display::setCursor(Cell at) {
    m_cursor = at;
}

// ---- clip rectangle and world window ----

void Display::setClip(PixelRect rect) {
    // Corners may come in any order. A rectangle wholly off the screen collapses onto the edge
    // instead of becoming empty: columns 700..800 on a 640-pixel screen become 639..639. A world
    // window set earlier stays in force and maps onto the new rectangle.
    PixelRect r = rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.left = std::clamp(r.left, 0, m_width - 1);
    r.right = std::clamp(r.right, 0, m_width - 1);
    r.top = std::clamp(r.top, 0, m_height - 1);
    r.bottom = std::clamp(r.bottom, 0, m_height - 1);
    m_clip = r;
    m_viewSet = true;
}

void Display::setWorld(World lowerLeft, World upperRight, bool yDown) {
    const bool finite = std::isfinite(lowerLeft.x) && std::isfinite(lowerLeft.y) &&
                        std::isfinite(upperRight.x) && std::isfinite(upperRight.y);
    // Equal limits would make worldToAbsolute divide by zero. A refused window leaves the previous
    // one in place. Limits in reversed order are accepted and mirror the axis.
    if (!finite || lowerLeft.x == upperRight.x || lowerLeft.y == upperRight.y) return;
    m_worldLo = lowerLeft;
    m_worldHi = upperRight;
    m_worldYDown = yDown;
    m_worldSet = true;
}

// Drops the view and the world window together, so coordinates count from the top-left corner of
// the screen again.
void Display::resetClip() {
    m_clip = PixelRect{0, 0, m_width - 1, m_height - 1};
    m_viewSet = false;
    m_worldSet = false;
    m_worldYDown = false;
}

// Turns a world point into unrounded, unclipped screen coordinates; false means there is no finite
// result and the caller should draw nothing. Without a world window the point is taken as a pixel
// offset from the view's corner.
bool Display::worldToAbsolute(World p, double& x, double& y) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const double left = m_viewSet ? m_clip.left : 0;
    const double top = m_viewSet ? m_clip.top : 0;
    if (!m_worldSet) {
        x = left + p.x;
        y = top + p.y;
        return true;
    }
    // The distance between the first and last pixel, not the pixel count, so that both world
    // limits land on the border pixels. With columns 100..300 and world x 0..10, x = 5 gives 100 +
    // 5 * 200 / 10 = 200 and x = 10 gives 300.
    const double w = m_clip.right - m_clip.left;
    const double h = m_clip.bottom - m_clip.top;
    x = m_clip.left + (p.x - m_worldLo.x) * w / (m_worldHi.x - m_worldLo.x);
    if (m_worldYDown)
        y = m_clip.top + (p.y - m_worldLo.y) * h / (m_worldHi.y - m_worldLo.y);
    else
        y = m_clip.top + (m_worldHi.y - p.y) * h / (m_worldHi.y - m_worldLo.y);
    // Finite input can still overflow in the products above, so the result is tested as well.
    return std::isfinite(x) && std::isfinite(y);
}

// The result already includes the view's offset. Passing it to a Pixel drawing call while a view
// is set would add that offset a second time. (-1, -1) reports failure, though a point just off
// the screen can map there too.
Pixel Display::mapWorld(World p) const {
    double x = 0, y = 0;
    if (!worldToAbsolute(p, x, y)) return Pixel{-1, -1};
    // Converting a double outside the range of int is undefined, so far points are pulled in to a
    // value that still lies well off the screen.
    x = std::clamp(x, -1e9, 1e9);
    y = std::clamp(y, -1e9, 1e9);
    return Pixel{roundToInt(x), roundToInt(y)};
}

// ---- points, lines, rectangles ----

void Display::plotClipped(int x, int y, int stored) {
    // Takes absolute coordinates and an attribute already reduced by storedAttribute. The clip
    // rectangle lies within the page at all times, so this test also guards the index below.
    if (x < m_clip.left || x > m_clip.right || y < m_clip.top || y > m_clip.bottom) return;
    drawBuffer()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                 static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(stored);
    if (m_drawPage == m_showPage) m_dirty = true;
}

void Display::point(Pixel p, int attribute) {
    // The sum is formed in double because adding the offset to an extreme int coordinate could
    // overflow.
    const double ox = m_viewSet ? m_clip.left : 0;
    const double oy = m_viewSet ? m_clip.top : 0;
    const double x = ox + p.x, y = oy + p.y;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    plotClipped(static_cast<int>(x), static_cast<int>(y), storedAttribute(attribute));
}

void Display::point(World p, int attribute) {
    double x = 0, y = 0;
    // Points this far out are beyond any screen, and dropping them keeps the rounding within int.
    if (!worldToAbsolute(p, x, y) || std::fabs(x) > safeRange || std::fabs(y) > safeRange) return;
    plotClipped(roundToInt(x), roundToInt(y), storedAttribute(attribute));
}

// Reads the draw page in absolute coordinates, so unlike point() it does not add the view's
// offset. -1 means outside the screen.
int Display::pointAt(Pixel p) const {
    if (p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height) return -1;
    return m_pages[m_drawPage][static_cast<std::size_t>(p.y) * static_cast<std::size_t>(m_width) +
                               static_cast<std::size_t>(p.x)];
}

// Draws from the first end to the second, both included, in absolute coordinates. Far ends are cut
// first, then integer error stepping visits the pixels one by one.
void Display::lineAbsolute(double x0, double y0, double x1, double y1, int attribute, std::uint16_t dash) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // The loop below takes one step per pixel, visible or not, so a huge coordinate would cost a
    // very long walk and could overflow the integers.
    if (std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)}) > safeRange) {
        // Liang-Barsky against a margin around the clip rectangle; the pixels
        // beyond it would be clipped anyway.
        const double xmin = m_clip.left - 2.0, xmax = m_clip.right + 2.0;
        const double ymin = m_clip.top - 2.0, ymax = m_clip.bottom + 2.0;
        double t0 = 0.0, t1 = 1.0;
        const double dx = x1 - x0, dy = y1 - y0;
        // One entry each for the left, right, top and bottom border. A negative p means the line
        // enters across that border, a positive one that it leaves; q is negative when the start
        // lies outside it.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
        for (int i = 0; i < 4; ++i) {
            // The line runs parallel to this border: it is either wholly outside or not limited by
            // it.
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        // It would leave before it enters, so it misses the rectangle.
        if (t0 > t1) return;
        // The new start is held aside because the end is still computed from the old one. From x =
        // -100000 to 100000 with columns 0..639, t0 = 0.49999 and t1 = 0.503205, which cuts the
        // line to -2..641.
        const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
        x1 = x0 + t1 * dx;
        y1 = y0 + t1 * dy;
        x0 = nx0;
        y0 = ny0;
    }
    int ax = roundToInt(x0), ay = roundToInt(y0);
    const int bx = roundToInt(x1), by = roundToInt(y1);
    const int stored = storedAttribute(attribute);
    // dy is kept negative so that one error term serves both axes and all directions. From (0,0)
    // to (3,1): dx = 3, dy = -1, err = 2, and the pixels are (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    int bit = 15;
    for (;;) {
        if ((dash >> bit) & 1u) plotClipped(ax, ay, stored);
        // The pattern advances on clipped and blank pixels too, so the dashes do not shift where a
        // line crosses the clip border.
        bit = bit == 0 ? 15 : bit - 1;
        // Tested after plotting, so that a line of zero length still gives one pixel when the top
        // dash bit is set.
        if (ax == bx && ay == by) break;
        // Both tests must use the error from before this step; a diagonal step passes both of
        // them.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

void Display::line(Pixel a, Pixel b, int attribute, std::uint16_t dash) {
    const double ox = m_viewSet ? m_clip.left : 0;
    const double oy = m_viewSet ? m_clip.top : 0;
    lineAbsolute(ox + a.x, oy + a.y, ox + b.x, oy + b.y, attribute, dash);
}

void Display::line(World a, World b, int attribute, std::uint16_t dash) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    // If either end cannot be mapped, the whole line is dropped.
    if (worldToAbsolute(a, ax, ay) && worldToAbsolute(b, bx, by))
        lineAbsolute(ax, ay, bx, by, attribute, dash);
}

void Display::rectangleAbsolute(double x0, double y0, double x1, double y1, int attribute,
                                std::uint16_t dash) {
    // Opposite sides run in the same direction, and each starts the dash pattern afresh, so their
    // dashes line up.
    lineAbsolute(x0, y0, x1, y0, attribute, dash);
    lineAbsolute(x0, y1, x1, y1, attribute, dash);
    lineAbsolute(x0, y0, x0, y1, attribute, dash);
    lineAbsolute(x1, y0, x1, y1, attribute, dash);
}

void Display::rectangle(Pixel a, Pixel b, int attribute, std::uint16_t dash) {
    const double ox = m_viewSet ? m_clip.left : 0;
    const double oy = m_viewSet ? m_clip.top : 0;
    rectangleAbsolute(ox + a.x, oy + a.y, ox + b.x, oy + b.y, attribute, dash);
}

void Display::rectangle(World a, World b, int attribute, std::uint16_t dash) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (worldToAbsolute(a, ax, ay) && worldToAbsolute(b, bx, by))
        rectangleAbsolute(ax, ay, bx, by, attribute, dash);
}

// Fills the area between two corners given in any order, edges included: 10.4 to 19.6 rounds to
// columns 10..20, eleven pixels.
void Display::fillAbsolute(double x0, double y0, double x1, double y1, int attribute) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Clamped before rounding to stay within int; the limit is far outside any screen, so the
    // visible part is unchanged.
    auto toInt = [](double v) { return roundToInt(std::clamp(v, -1e6, 1e6)); };
    int l = toInt(std::min(x0, x1)), r = toInt(std::max(x0, x1));
    int t = toInt(std::min(y0, y1)), b = toInt(std::max(y0, y1));
    l = std::max(l, m_clip.left);
    r = std::min(r, m_clip.right);
    t = std::max(t, m_clip.top);
    b = std::min(b, m_clip.bottom);
    // After the cut against the clip rectangle, crossed limits mean that nothing of the area is
    // visible.
    if (l > r || t > b) return;
    const auto stored = static_cast<std::uint8_t>(storedAttribute(attribute));
    auto& page = drawBuffer();
    for (int y = t; y <= b; ++y) {
        auto* row = page.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        std::fill(row + l, row + r + 1, stored);
    }
    if (m_drawPage == m_showPage) m_dirty = true;
}

void Display::fillRectangle(Pixel a, Pixel b, int attribute) {
    const double ox = m_viewSet ? m_clip.left : 0;
    const double oy = m_viewSet ? m_clip.top : 0;
    fillAbsolute(ox + a.x, oy + a.y, ox + b.x, oy + b.y, attribute);
}

void Display::fillRectangle(World a, World b, int attribute) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (worldToAbsolute(a, ax, ay) && worldToAbsolute(b, bx, by)) fillAbsolute(ax, ay, bx, by, attribute);
}

void Display::clearScreen() {
    // Clears the whole draw page to 0, whatever the clip rectangle and background colour are; the
    // view, the world window and the palette are kept.
    std::fill(drawBuffer().begin(), drawBuffer().end(), std::uint8_t{0});
    m_cursor = Cell{};
    if (m_drawPage == m_showPage) m_dirty = true;
}

void Display::clearClip(int attribute) {
    // The clip rectangle is already absolute; going through fillRectangle would add the view's
    // offset twice.
    fillAbsolute(m_clip.left, m_clip.top, m_clip.right, m_clip.bottom, attribute);
}

// ---- images ----

PixelImage Display::getImage(PixelRect rect) const {
    // Copies from the draw page in absolute coordinates, ignoring the view. Parts beyond the page
    // come out as 0, so the image keeps the requested size: columns -3..4 give a width of 8 with
    // the first three columns 0.
    PixelRect r = rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    PixelImage image;
    // A rectangle larger than twice the page is cut down (it can only be a mistake).
    const long long w = std::min<long long>(static_cast<long long>(r.right) - r.left + 1, 2LL * m_width);
    // The cut keeps the top-left corner and drops the right and bottom parts.
    const long long h = std::min<long long>(static_cast<long long>(r.bottom) - r.top + 1, 2LL * m_height);
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.assign(static_cast<std::size_t>(w * h), 0);
    const auto& page = m_pages[m_drawPage];
    for (long long y = 0; y < h; ++y) {
        const long long py = r.top + y;
        if (py < 0 || py >= m_height) continue;
        for (long long x = 0; x < w; ++x) {
            const long long px = r.left + x;
            if (px < 0 || px >= m_width) continue;
            image.pixels[static_cast<std::size_t>(y * w + x)] =
                page[static_cast<std::size_t>(py * m_width + px)];
        }
    }
    return image;
}

void Display::putImage(Pixel topLeft, const PixelImage& image, PutMode mode) {
    // An image whose pixel count does not match its size is ignored, because the loops index by
    // width and height alone.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    auto& page = drawBuffer();
    const int mask = complementMask();
    bool changed = false;
    for (int y = 0; y < image.height; ++y) {
        const long long py = static_cast<long long>(topLeft.y) + y;
        // Clipping is against the page and not the view, and topLeft is absolute, which matches
        // getImage.
        if (py < 0 || py >= m_height) continue;
        for (int x = 0; x < image.width; ++x) {
            const long long px = static_cast<long long>(topLeft.x) + x;
            if (px < 0 || px >= m_width) continue;
            // The image may hold attributes of another mode, so they are reduced to this one
            // first.
            const int src = storedAttribute(
                image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)]);
            auto& dst = page[static_cast<std::size_t>(py * m_width + px)];
            int value = src;
            // Inverting replaces the old pixel: in 16 colours a source of 5 is stored as 10. Xor
            // combines with it, so putting the same image twice restores the picture: 5 with 15
            // gives 10, and 10 with 15 gives 5 again.
            if (mode == PutMode::Invert)
                value = src ^ mask;
            else if (mode == PutMode::Xor)
                value = (dst ^ src) & mask;
            dst = static_cast<std::uint8_t>(value);
            changed = true;
        }
    }
    if (changed && m_drawPage == m_showPage) m_dirty = true;
}

// Packs one bit of each pixel in a row of the shown page, eight pixels to a byte with the leftmost
// in bit 7: pixel 10 goes to byte 1 as 0x20. A row or plane out of range gives a zero row of the
// usual length.
std::vector<std::uint8_t> Display::readPlane(int y, int plane) const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((m_width + 7) / 8), 0);
    if (y < 0 || y >= m_height || plane < 0 || plane > 3) return bytes;
    const auto* row = shownBuffer().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    for (int x = 0; x < m_width; ++x)
        if ((row[x] >> plane) & 1)
            bytes[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return bytes;
}

// ---- palette ----

void Display::setPalette(int attribute, int egaColour) {
    m_palette[attribute & 15] = egaColour & 63;
    // No pixel changes, but shownRgb looks colours up through the palette, so the screen has to be
    // shown again.
    m_dirty = true;
}

// A negative entry keeps the colour that attribute has now.
void Display::setPaletteAll(const int (&table)[16]) {
    for (int i = 0; i < 16; ++i)
        if (table[i] >= 0) m_palette[i] = table[i] & 63;
    m_dirty = true;
}

void Display::resetPalette() {
    std::copy(std::begin(defaultPalette), std::end(defaultPalette), std::begin(m_palette));
    m_dirty = true;
}

std::uint32_t Display::egaColourRgb(int egaColour) {
    // rgbRGB: bits 2..0 the strong red, green, blue; bits 5..3 the weak ones.
    const auto channel = [egaColour](int strongBit, int weakBit) -> std::uint32_t {
        // Strong and weak together give 0xFF. Colour 20 has bits 4 and 2 set: red 0xAA, green
        // 0x55, blue 0, thus 0xAA5500.
        return ((egaColour >> strongBit) & 1 ? 0xAAu : 0u) + ((egaColour >> weakBit) & 1 ? 0x55u : 0u);
    };
    return channel(2, 5) << 16 | channel(1, 4) << 8 | channel(0, 3);
}

// ---- the shown page ----

const std::vector<std::uint8_t>& Display::shownPixels() const {
    return shownBuffer();
}
const std::vector<std::uint8_t>& Display::drawPixels() const {
    // This refers to the live page, so later drawing shows through it; copy it to keep a snapshot.
    return m_pages[m_drawPage];
}

// Gives one 0xRRGGBB value per pixel of the shown page. The palette counts in the colour modes
// alone; the monochrome ones use fixed black, grey and white.
std::vector<std::uint32_t> Display::shownRgb() const {
    std::uint32_t lut[16] = {};
    switch (m_mode) {
    case VideoMode::Hercules:
    case VideoMode::Cga:
        for (int i = 1; i < 16; ++i)
            lut[i] = 0xFFFFFF;
        break;
    case VideoMode::EgaMono:
        lut[1] = lut[2] = 0xAAAAAA;
        for (int i = 3; i < 16; ++i)
            lut[i] = 0xFFFFFF;
        break;
    default:
        for (int i = 0; i < 16; ++i)
            lut[i] = egaColourRgb(m_palette[i]);
        break;
    }
    const auto& page = shownBuffer();
    std::vector<std::uint32_t> rgb(page.size());
    // The mask keeps the index inside the 16-entry table.
    for (std::size_t i = 0; i < page.size(); ++i)
        rgb[i] = lut[page[i] & 15];
    return rgb;
}

// Returns one UTF-8 string per text row with 80 characters each, trailing spaces included; symbols
// outside ASCII take several bytes, so a byte offset is not a column.
std::vector<std::string> Display::readBackText() const {
    std::vector<std::string> lines;
    const auto& page = shownBuffer();
    const int cw = m_cellWidth, chh = m_cellHeight;
    const unsigned fullRow = (1u << cw) - 1u;
    for (int row = 0; row < m_textRows; ++row) {
        std::string text;
        const int y0 = row * chh;
        // 12 instead of 14 in the bottom Hercules row, where matching goes by the visible part of
        // the glyphs.
        const int visibleRows = std::min(chh, m_height - y0);
        for (int col = 0; col < 80; ++col) {
            const int x0 = col * cw;
            int colourA = -1, colourB = -1;
            bool tooMany = false;
            // Has a bit set where the pixel has the colour of the cell's first pixel; the pixels
            // of the second colour are its complement.
            unsigned maskA[16] = {};
            for (int r = 0; r < visibleRows && !tooMany; ++r) {
                const auto* line =
                    page.data() + static_cast<std::size_t>(y0 + r) * static_cast<std::size_t>(m_width);
                for (int c = 0; c < cw; ++c) {
                    const int v = line[x0 + c];
                    if (colourA < 0) colourA = v;
                    if (v == colourA) {
                        maskA[r] |= 1u << (cw - 1 - c);
                    } else if (colourB < 0 || v == colourB) {
                        colourB = v;
                    } else {
                        // A third colour, such as a graphics line crossing the text, rules out a
                        // plain glyph, and the cell is read as a space.
                        tooMany = true;
                        break;
                    }
                }
            }
            int found = -1;
            // A cell of a single colour skips the search and becomes a space, so a full block
            // reads as a space too.
            if (!tooMany && colourB >= 0 && visibleRows > 0) {
                // Try the darker colour as background first: the usual case.
                const bool aIsForeground = colourA > colourB;
                for (int pass = 0; pass < 2 && found < 0; ++pass) {
                    // The second pass swaps the roles, which finds inverse text. With a first
                    // pixel of 0 and a second colour of 7, pass 0 takes the 7s as the glyph and
                    // pass 1 the 0s.
                    const bool fgIsA = (pass == 0) == aIsForeground;
                    for (int code : matchOrder()) {
                        bool same = true;
                        for (int r = 0; r < visibleRows && same; ++r) {
                            // The complement also sets the bits above the cell width, which would
                            // spoil the comparison if they were not masked off.
                            const unsigned want = fgIsA ? maskA[r] : (~maskA[r] & fullRow);
                            same = glyphRow(code, r, cw, chh) == want;
                        }
                        if (same) {
                            found = code;
                            break;
                        }
                    }
                }
            }
            text += found > 0 ? cp437ToUtf8(static_cast<std::uint8_t>(found)) : std::string(" ");
        }
        lines.push_back(std::move(text));
    }
    return lines;
}

// Reading clears the flag, so several changes since the last call count as one, and a second
// caller would miss what the first one took.
bool Display::takeDirty() {
    const bool d = m_dirty;
    m_dirty = false;
    return d;
}

} // namespace qv
