#pragma once
// Configuration: the settings file "qv.ini" (options, tradeoffs, dual-driven
// options, four palettes) and the environment settings read once at start-up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv {

struct DesignContext;
struct TradeoffWeights;

enum class ReferenceCurve { Off, K1GQ, DL6WU, WA2PHW };

struct EnvironmentSettings {
    double bounceSeconds = 0.0;                  // BOUNCE
    bool fileCheck = true;                       // FCHECK (NO turns the overwrite question off)
    bool beep = true;                            // BEEP (OFF silences the warning beep)
    bool normalisedSketches = false;             // NORM=ON
    bool plotTwoDegree = false;                  // RES=2
    int lineDeleteKey = 1067;                    // LDEL, default F9
    int wordDeleteKey = 10;                      // WDEL, default ^Enter
    bool dBi = false;                            // DB=DBI; otherwise dBd (2.15 dB lower)
    bool linearPolar = false;                    // POLAR=LINEAR
    bool thickTrace = false;                     // TRACE=THICK
    double updateSeconds = 1.0;                  // UPDATE
    int maxPulses = 128;                         // MAXPULSES
    int nfreq = 41;                              // NFREQ (the program keeps NFREQ - 1 intervals)
    double minSpacing = 0.05;                    // MINSP, wavelengths
    ReferenceCurve fom = ReferenceCurve::WA2PHW; // FOM
    double fomA = 5.4075;
    double fomB = 4.25;
    std::string printerPort = "LPT1"; // LPT
    std::string printerType;          // PINS ("HPLJ..." = PCL laser)
    std::string yagDirs;              // YAG search directories
    std::string pltDirs;              // PLT search directories
};

// Four palettes of 16 entries; -1 leaves an attribute unchanged.
using PaletteTable = std::array<int, 16>;
struct Palettes {
    std::array<PaletteTable, 4> table{{
        {8, 36, 27, 63, 63, 62, 7, 55, -1, -1, -1, -1, -1, -1, -1, -1},
        {8, 63, 54, 44, 18, 7, 39, 31, 11, 46, 52, 28, 38, 36, 55, 25},
        {0, 11, 54, 36, 7, 63, 27, 55, -1, -1, -1, -1, -1, -1, -1, -1},
        {0, 54, 58, 37, 25, 36, 7, 63, 63, -1, -1, -1, -1, -1, -1, 63},
    }};
};

// Reads "qv.ini" from the current directory into the options, the dual-driven
// options, the tradeoff weights and the palettes; a missing, short or bad
// file gives the built-in defaults.  Then computes the tradeoff factors.
void loadSettings(DesignContext& context, Palettes& palettes);
// The largest settings file read; a larger one gives the defaults.
inline constexpr std::size_t kMaxSettingsFileBytes = 64u << 10;
// The reading of loadSettings on the file's text.
void parseSettings(DesignContext& context, Palettes& palettes, const std::string& text);
// The written form of the settings file.
std::string settingsFileText(const DesignContext& context, const Palettes& palettes);
// Writes "qv.ini" (through a temporary file).
void saveSettings(const DesignContext& context, const Palettes& palettes);

// An environment setting's value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
// The process environment.
EnvironmentLookup processEnvironment();
void readEnvironmentSettings(EnvironmentSettings& settings, const EnvironmentLookup& lookup);
// A key name of LDEL and WDEL ("F9", "^ENTER", "~W") as a key code; 0 when unknown.
int keyNameToCode(const std::string& name);
// The derived factors of the weights (gainFactor = 2 x gain share, ...).
void computeTradeoffFactors(TradeoffWeights& weights);

} // namespace qv
