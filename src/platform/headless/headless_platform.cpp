#include "platform/headless/headless_platform.h"

#include "base/errors.h"
#include "platform/png_image.h"

#include <cstdlib>
#include <iostream>

namespace qv {

HeadlessPlatform::HeadlessPlatform(std::string_view script, ScriptEnd end, Adapter adapter,
                                   std::string dumpPrefix)
    : Platform(adapter), m_items(parseKeyScript(script)), m_end(end), m_dumpPrefix(std::move(dumpPrefix)) {}

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromEnvironment(Adapter adapter) {
    std::string script;
    if (const char* keys = std::getenv("QV_KEYS")) script = keys;
    if (!script.empty() && script[0] == '@') {
        // A regular file of sane size only: a pipe or /dev/zero must not hang
        // the run or fill the memory.
        const std::string file = script.substr(1);
        try {
            script = readFile(file, kMaxKeyScriptBytes);
        } catch (const QvError& e) {
            std::cerr << "qv: cannot read the key script file \"" << printableLine(file) << "\" ("
                      << e.detail() << ")\n";
            std::exit(2);
        }
    }
    const char* dump = std::getenv("QV_DUMP");
    try {
        return std::make_unique<HeadlessPlatform>(script, ScriptEnd::Exit, adapter, dump ? dump : "");
    } catch (const KeyScriptError& e) {
        std::cerr << "qv: " << e.what() << "\n";
        std::exit(2);
    }
}

std::size_t HeadlessPlatform::keysLeft() const {
    std::size_t n = 0;
    for (std::size_t i = m_next; i < m_items.size(); ++i)
        n += m_items[i].kind == ScriptItem::Kind::Key;
    return n;
}

void HeadlessPlatform::runDumps() {
    while (m_next < m_items.size() && m_items[m_next].kind == ScriptItem::Kind::Dump) {
        if (!m_dumpPrefix.empty()) writeDump(m_dumpPrefix + "-" + m_items[m_next].name);
        ++m_next;
    }
}

RawKey HeadlessPlatform::pollKey() {
    if (const auto key = keyCheckAfterSignal()) return *key;
    // Only an {Idle N} at the head of the script lets a key through: the
    // (N+1)-th read takes the idle off and delivers the key after it.
    if (m_next >= m_items.size() || m_items[m_next].kind != ScriptItem::Kind::Idle) return {};
    if (!m_idleStarted) {
        m_idleStarted = true;
        m_idleLeft = m_items[m_next].count;
    }
    if (m_idleLeft > 0) {
        --m_idleLeft;
        return {};
    }
    m_idleStarted = false;
    ++m_next;
    if (m_next >= m_items.size() || m_items[m_next].kind != ScriptItem::Kind::Key) return {};
    return m_items[m_next++].key;
}

RawKey HeadlessPlatform::waitForKey() {
    for (;;) {
        keyReadAfterSignal();
        runDumps();
        if (m_next >= m_items.size()) endOfScript();
        ScriptItem& item = m_items[m_next];
        ++m_next;
        m_idleStarted = false;
        if (item.kind == ScriptItem::Kind::Key) return item.key;
    }
}

void HeadlessPlatform::endOfScript() {
    if (m_end == ScriptEnd::Exit) {
        writeFinalDump();
        std::cerr << "key script ended\n";
    }
    throw KeyScriptEnded();
}

void HeadlessPlatform::writeFinalDump() {
    if (m_finalDumpWritten) return;
    m_finalDumpWritten = true;
    runDumps(); // a {Dump NAME} right at the end of the script shows the last screen
    if (!m_dumpPrefix.empty()) writeDump(m_dumpPrefix);
}

void HeadlessPlatform::shutdown() {
    writeFinalDump();
}

std::string HeadlessPlatform::dumpText() const {
    std::string text;
    for (const std::string& line : m_display.readBackText())
        text += line + "\n";
    text += std::to_string(m_bells) + "\n";
    return text;
}

void HeadlessPlatform::writeDump(const std::string& prefix) const {
    if (prefix.empty()) return;
    // A dump that cannot be written must not end the run: say so and go on.
    try {
        writeFileAtomic(prefix + ".txt", dumpText());
        writeScreenPng(prefix + ".png", m_display);
    } catch (const QvError& e) {
        std::cerr << "qv: cannot write the dump " << prefix << " (" << e.detail() << ")\n";
    }
}

} // namespace qv
