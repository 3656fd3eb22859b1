#pragma once
// Key scripts of headless runs: plain characters stand for themselves, braces
// name other keys ({Enter}, {F1}, {^X}, {~X}, {{} ...), {Dump NAME} writes a
// dump at that point and {Idle N} makes the next N non-blocking reads find no
// key.  Line breaks in a script are layout and are skipped; use {Enter}.

#include "platform/platform.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ScriptItem {
    enum class Kind { Key, Dump, Idle };
    Kind kind = Kind::Key;
    RawKey key;       // Key: the key as the keyboard delivers it
    std::string name; // Dump: the dump's name
    int count = 0;    // Idle: the number of empty reads
};

class KeyScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses a whole script; raises KeyScriptError naming the first bad item.
std::vector<ScriptItem> parseKeyScript(std::string_view text);

// The key for a brace name without the braces ("Enter", "^Left", "~A");
// empty when the name is unknown.
RawKey keyFromName(std::string_view name);

} // namespace qv
