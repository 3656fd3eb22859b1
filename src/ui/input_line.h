#pragma once
// The one-line text input of the dialogs.

#include <string>

namespace qv {

struct App;

enum class HotKeys { Off, On };

struct InputLineResult {
    std::string text;
    bool cancelled = false;
};

// One-line text input at the cursor, at most maxLength characters.  With hot
// keys on, a first key that is another menu command becomes the pending command.
InputLineResult inputLine(App& app, int maxLength, HotKeys hotKeys);

} // namespace qv
