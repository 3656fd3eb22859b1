#pragma once
// The scripted backend: keys come from a key script, the bell is counted, and
// the screen is written to files (PREFIX.txt: the read-back text lines and the
// number of bells; PREFIX.png: the shown page) at {Dump NAME} and at the end.
//
// The script is typed by a patient user: its keys reach the blocking key
// reads only.  A non-blocking read (the key check that every analysis of a
// running search, sweep or match adjustment makes) finds no key, except for
// the key right after {Idle N}, which arrives at the (N+1)-th such read.  A
// {Dump NAME} is taken at the next blocking read, when the screen is complete.

#include "platform/headless/key_script.h"
#include "platform/platform.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

// What waitForKey does when the script is used up.  Either way it throws
// KeyScriptEnded; the program catches it and ends as a closed window does
// (OUT.YAG written when a design is loaded), with status 3.
enum class ScriptEnd {
    Exit,  // first write the dumps and print "key script ended" on stderr (the program's runs)
    Throw, // nothing else (unit tests driving dialogs)
};

struct KeyScriptEnded : std::runtime_error {
    KeyScriptEnded() : std::runtime_error("key script ended") {}
};

class HeadlessPlatform : public Platform {
  public:
    // The largest key script file read (a few thousand keys take some 10 kB).
    static constexpr std::size_t kMaxKeyScriptBytes = 16u << 20;

    // The script text itself (not "@FILE"); raises KeyScriptError when it is bad.
    // With no script at all it is the quiet machine of computation tests and tools.
    explicit HeadlessPlatform(std::string_view script = {}, ScriptEnd end = ScriptEnd::Throw,
                              Adapter adapter = Adapter::Ega, std::string dumpPrefix = {});

    // The backend of a headless run: QV_KEYS (or @FILE), QV_DUMP.  A bad script
    // or an unreadable file prints a message on stderr and ends with status 2.
    static std::unique_ptr<HeadlessPlatform> fromEnvironment(Adapter adapter);

    RawKey pollKey() override;
    RawKey waitForKey() override;
    // Nothing is ever typed ahead: the script's keys stay where they are.
    void discardWaitingKeys() override {}
    void bell() override { ++m_bells; }
    void shutdown() override;
    void delaySeconds(double) override {}
    bool interactive() const override { return false; }

    int bellCount() const { return m_bells; }
    bool scriptUsedUp() const { return m_next >= m_items.size(); }
    std::size_t keysLeft() const;

    // Writes PREFIX.txt and PREFIX.png now (nothing when prefix is empty).
    void writeDump(const std::string& prefix) const;
    // The text dump: the read-back lines, then the number of bells.
    std::string dumpText() const;

  private:
    void runDumps(); // performs {Dump NAME} items at the head of the script
    [[noreturn]] void endOfScript();
    void writeFinalDump();

    std::vector<ScriptItem> m_items;
    std::size_t m_next = 0;
    int m_idleLeft = 0; // empty reads left of the {Idle N} at m_next
    bool m_idleStarted = false;
    ScriptEnd m_end = ScriptEnd::Throw;
    std::string m_dumpPrefix;
    int m_bells = 0;
    bool m_finalDumpWritten = false;
};

} // namespace qv
