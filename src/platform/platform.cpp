// The machine services shared by both backends: the adapter and its modes,
// the clock, the environment, files and directory listings, and the printer
// ports.
//
// Paths: the program builds names the DOS way (upper case, backslashes).  On
// Linux a backslash is taken as a directory separator, and a path that does
// not exist as written is looked up again component by component without
// regard to case, so "OUT.YAG" finds "out.yag".  Files are written to a
// temporary name in the same directory and renamed into place.

#include "platform/platform.h"

#include "base/errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace qv {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && upper(a) == upper(b);
}

std::string slashes(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool statPath(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The existing path that matches `path` without regard to case, or the path
// with its separators converted when nothing matches.
std::string resolveNoCase(const std::string& path) {
    const std::string p = slashes(path);
    struct stat st {};
    if (p.empty() || statPath(p, st)) return p;
    std::string resolved = p[0] == '/' ? "/" : "";
    std::size_t pos = p[0] == '/' ? 1 : 0;
    while (pos <= p.size()) {
        std::size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        const std::string part = p.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty()) {
            if (next >= p.size()) break;
            continue;
        }
        std::string candidate = resolved + part;
        if (!statPath(candidate, st)) {
            const std::string dir = resolved.empty() ? "." : resolved;
            if (DIR* d = ::opendir(dir.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (equalNoCase(e->d_name, part)) {
                        candidate = resolved + e->d_name;
                        break;
                    }
                }
                ::closedir(d);
            }
        }
        resolved = candidate;
        if (next < p.size()) resolved += '/';
    }
    return statPath(resolved, st) ? resolved : p;
}

// DOS wildcards, without regard to case: '*' any run, '?' any one character;
// "*.*" matches every name, also names without a dot.
bool wildcardMatch(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || std::toupper(static_cast<unsigned char>(*pattern)) ==
                                          std::toupper(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

[[noreturn]] void raiseFromErrno(int err, const std::string& path) {
    throw QvError(conditionFromErrno(err), {}, path);
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            raiseFromErrno(err, path);
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

Platform::Platform(Adapter adapter) : m_adapter(adapter) {}

int Platform::biosVideoMode() const {
    return (m_adapter == Adapter::Hercules || m_adapter == Adapter::EgaMono) ? 7 : 3;
}

bool Platform::enterMode(VideoMode mode) {
    bool available = false;
    switch (mode) {
    case VideoMode::Text25:
    case VideoMode::Text43:
        available = true; // every adapter has a text mode
        break;
    case VideoMode::Ega:
        available = m_adapter == Adapter::Ega;
        break;
    case VideoMode::EgaMono:
        available = m_adapter == Adapter::Ega || m_adapter == Adapter::EgaMono;
        break;
    case VideoMode::Hercules:
        available = m_adapter == Adapter::Hercules;
        break;
    case VideoMode::Cga:
        available = m_adapter == Adapter::Ega || m_adapter == Adapter::Cga;
        break;
    }
    if (available) m_display.setMode(mode);
    return available;
}

void Platform::discardWaitingKeys() {
    while (!pollKey().empty()) {
    }
}

void Platform::delaySeconds(double seconds) {
    if (!(seconds > 0.0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 60.0)));
}

// ---- clock ----

double Platform::timeOfDaySeconds() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    const double fraction =
        static_cast<double>(duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000) / 1e6;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

std::int64_t Platform::ticks() const {
    // The timer chip's 1193182 Hz divided by 65536: about 18.2 ticks per second since midnight.
    return static_cast<std::int64_t>(std::floor(timeOfDaySeconds() * 1193182.0 / 65536.0));
}

// ---- environment ----

std::optional<std::string> Platform::getEnv(const std::string& name) const {
    if (const auto it = m_envOverrides.find(name); it != m_envOverrides.end()) return it->second;
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

void Platform::setEnv(const std::string& name, const std::string& value) {
    m_envOverrides[name] = value;
}

// ---- files ----

std::string Platform::resolvePath(const std::string& path) {
    return resolveNoCase(path);
}

bool Platform::fileExists(const std::string& path) {
    struct stat st {};
    return statPath(resolveNoCase(path), st) && S_ISREG(st.st_mode);
}

bool Platform::directoryExists(const std::string& path) {
    struct stat st {};
    return statPath(resolveNoCase(path.empty() ? std::string(".") : path), st) && S_ISDIR(st.st_mode);
}

std::vector<std::string> Platform::listDirectory(const std::string& dir, const std::string& pattern,
                                                 std::size_t maxCount) {
    std::vector<std::string> names;
    std::string d = resolveNoCase(dir.empty() ? std::string(".") : dir);
    if (d.empty()) d = ".";
    DIR* handle = ::opendir(d.c_str());
    if (!handle) return names;
    const bool all = pattern == "*.*";
    const std::string prefix = d.back() == '/' ? d : d + "/";
    while (dirent* e = ::readdir(handle)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!all && !wildcardMatch(pattern.c_str(), name.c_str())) continue;
        struct stat st {};
        if (statPath(prefix + name, st) && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end());
    if (names.size() > maxCount) names.resize(maxCount);
    return names;
}

std::string Platform::currentDirectory() {
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) return "./";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    if (buf.empty() || buf.back() != '/') buf += '/';
    return buf;
}

std::string Platform::readFile(const std::string& path) {
    const std::string p = resolveNoCase(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) raiseFromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raiseFromErrno(EISDIR, path);
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            raiseFromErrno(err, path);
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

void Platform::writeFileAtomic(const std::string& path, std::string_view bytes) {
    const std::string target = resolveNoCase(path);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) raiseFromErrno(EISDIR, path);
    struct stat existing {};
    if (statPath(target, existing) && !S_ISREG(existing.st_mode)) {
        // A device or a pipe is written as it is: a file renamed over it
        // would replace the device node (of /dev/full, say) with a file.
        // A pipe nobody reads fails at once instead of waiting for ever.
        if (S_ISDIR(existing.st_mode)) raiseFromErrno(EISDIR, path);
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) raiseFromErrno(errno, path);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        writeAll(fd, bytes, path);
        if (::close(fd) != 0) raiseFromErrno(errno, path);
        return;
    }
    std::string tmp = dir + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) raiseFromErrno(errno, path);
    // mkstemp makes the file private; give it the mode a new file would have
    // (or keep the mode of the file it replaces).
    struct stat st {};
    mode_t mode = 0;
    if (statPath(target, st)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    try {
        writeAll(fd, bytes, path);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        raiseFromErrno(err, path);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        raiseFromErrno(err, path);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        raiseFromErrno(err, path);
    }
}

void Platform::appendFile(const std::string& path, std::string_view bytes) {
    const std::string p = resolveNoCase(path);
    const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) raiseFromErrno(errno, path);
    writeAll(fd, bytes, path);
    if (::close(fd) != 0) raiseFromErrno(errno, path);
}

// ---- printer ----

std::string Platform::printerPath(const std::string& port) const {
    std::string name = upper(port);
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name == "PRN") name = "LPT1";
    if (name != "LPT1" && name != "LPT2" && name != "LPT3")
        throw QvError(ErrorCondition::DeviceUnavailable, name.empty() ? std::string("LPT1") : name,
                      "no such printer port");
    if (const auto named = getEnv("QV_" + name); named && !named->empty()) return *named;
    return currentDirectory() + name + ".PRN";
}

void Platform::printBytes(const std::string& port, std::string_view bytes) {
    const std::string path = printerPath(port);
    std::string device = upper(port);
    if (!device.empty() && device.back() == ':') device.pop_back();
    if (device == "PRN") device = "LPT1";
    try {
        appendFile(path, bytes);
    } catch (const QvError& e) {
        throw QvError(ErrorCondition::DeviceUnavailable, device, e.detail());
    }
}

} // namespace qv
