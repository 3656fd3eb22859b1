#pragma once
// Key codes and the two key readers every dialog and the command loop use.
//
// A key code is 0 for no key, the lower-cased character code of a character
// key ("A" and "a" both give 97), or 1000 + the scan code of an extended key
// (function and cursor keys).  The raw key as delivered stays in
// app.ui.keyText for the commands that tell upper case apart (U, R, P, Z).

#include <string_view>

namespace qv {

struct App;
struct ScreenPrintOptions;

using KeyCode = int;

namespace Key {
inline constexpr KeyCode None = 0;
inline constexpr KeyCode Backspace = 8;
inline constexpr KeyCode Tab = 9;
inline constexpr KeyCode CtrlEnter = 10;
inline constexpr KeyCode Enter = 13;
inline constexpr KeyCode Esc = 27;
inline constexpr KeyCode Space = 32;
inline constexpr KeyCode Slash = 47;
inline constexpr KeyCode F1 = 1059;
inline constexpr KeyCode F5 = 1063;
inline constexpr KeyCode F8 = 1066;
inline constexpr KeyCode F9 = 1067;
inline constexpr KeyCode F10 = 1068;
inline constexpr KeyCode Home = 1071;
inline constexpr KeyCode Up = 1072;
inline constexpr KeyCode PgUp = 1073;
inline constexpr KeyCode Left = 1075;
inline constexpr KeyCode Right = 1077;
inline constexpr KeyCode End = 1079;
inline constexpr KeyCode Down = 1080;
inline constexpr KeyCode PgDn = 1081;
inline constexpr KeyCode Ins = 1082;
inline constexpr KeyCode Del = 1083;
inline constexpr KeyCode PrintScreen = 1114; // the machine's PrtSc key
inline constexpr KeyCode CtrlLeft = 1115;
inline constexpr KeyCode CtrlRight = 1116;
} // namespace Key

// The menu bar's command letters.
inline constexpr std::string_view kHotKeys{"gtfovsebmaruzpqhn"};
// True for a key code that is one of the command letters.
bool isCommandLetter(KeyCode key);

// The code of a raw key text: "" -> 0, one character -> its lower-cased code,
// NUL + scan code -> 1000 + scan code.  Also turns a pendingCommand back into
// the key code the command loop dispatches.
KeyCode keyCodeOf(std::string_view raw);

// Takes one key without waiting and sets keyText, keyLower and keyCode; 0 when
// no key is waiting.  The PrtSc key is the machine's own: every key reader
// prints the screen when it meets it and reads on.
KeyCode readKey(App& app);

// Blocks until a key is read.  F10 prints the screen (except in the 200-line
// mode) and keeps waiting.  A command key (a hot-key letter, F5 on a colour
// display, "/" while the Match or Bracket command runs) is returned as Esc so
// that the dialog closes; when it is not the running command's own key it is
// kept in pendingCommand for the command loop.
KeyCode waitKey(App& app);
// The blocking form of readKey: waits for a key (the headless run ends when
// its script is used up) and sets keyText, keyLower and keyCode, without the
// hot-key and F10 handling of waitKey.
KeyCode readKeyBlocking(App& app);

// Keeps the key just read as the command the loop runs next: pendingCommand
// gets it in lower case, pendingKeyText as typed (the commands that tell upper
// case apart see it when they run).
void keepAsPendingCommand(App& app);
// Takes the pending command as the key just read (keyText as it was typed)
// and clears it; 0 when none is pending.
KeyCode takePendingCommand(App& app);

// Drops the keys typed ahead (a headless script types none ahead) and leaves
// no key read.
void flushKeys(App& app);

// The warning beep for refused input; silent when BEEP=OFF.
void beep(App& app);

// Prints the shown screen through the installed printer (app.ui.printScreenHook).
// The main screen, the dialogs and the notes print framed, unsqueezed and
// without a heading (the default options).
void printShownScreen(App& app, const ScreenPrintOptions& options);
void printShownScreen(App& app);
// The printer the shell installs as the hook: the shown page to the LPT port
// as the PINS printer takes it, with its PNG copy beside the spool file; a
// failure sounds the warning beep and nothing else.
void printOnPrinter(App& app, const ScreenPrintOptions& options);

} // namespace qv
