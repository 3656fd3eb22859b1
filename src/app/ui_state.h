#pragma once
// Pop-up save areas, status line and key state.

#include "graphics/screen_print.h"
#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

struct App;

struct UiState {
    // Pop-up boxes: the nesting level 0..3 and, per level 1..3, the pixels
    // under the box and their top-left corner (index 0 unused).
    std::int16_t popupLevel = 0;
    std::array<PixelImage, 4> saveArea{};
    std::array<Pixel, 4> saveCorner{};
    // Pixels reserved per level at start-up: the largest box that level opens
    // (the menu boxes at levels 1 and 2, the notes box at level 3).
    std::array<std::size_t, 4> saveCapacity{};

    // Status line: the last text shown (empty at start so the first call
    // draws) and the last colour used for it.
    std::string statusText;
    std::int16_t statusColour = 12;

    // Key state shared with the command loop.
    int keyCode = 0;            // KeyCode of the last key read
    std::string keyText;        // raw key: empty, one character, or NUL + scan code
    std::string keyLower;       // keyText in lower case
    int currentCommand = 0;     // KeyCode of the menu command now running
    std::string pendingCommand; // command key typed inside a dialog, run next
    std::string pendingKeyText; // that key as typed, so that "Z" still beeps when it runs

    // F10 (and the machine's PrtSc key): prints the shown screen with the
    // options of the screen on show.  The shell installs the printer; without
    // one the key is taken and nothing is printed.
    std::function<void(App&, const ScreenPrintOptions&)> printScreenHook;
};

} // namespace qv
