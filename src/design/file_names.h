#pragma once
// File names as the user types them: splitting into directory, name,
// extension and trailing argument, the one-line text input of the dialogs,
// and the case-insensitive look-up that lets upper-cased names find files.

#include <string>

namespace qv {

struct App;

struct SplitName {
    std::string dir;  // up to and including the last ":", "\" or "/"
    std::string name;
    std::string ext;  // from the last "." on
    std::string arg;  // from the last blank on, left-trimmed
};

// Trims, upper-cases and splits text; a text with "*" or "?" counts as empty.
SplitName splitName(const std::string& text);

enum class HotKeys { Off, On };

struct InputLineResult {
    std::string text;
    bool cancelled = false;
};

// One-line text input at the cursor, at most maxLength characters.  With hot
// keys on, a first key that is another menu command becomes the pending command.
InputLineResult inputLine(App& app, int maxLength, HotKeys hotKeys);

} // namespace qv
