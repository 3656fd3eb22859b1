// Opens the window backend, shows a line of text, and records the keys it
// receives until Enter (the first through pollKey, the rest through
// waitForKey), then the screen text read back, into the file named on the
// command line.  Driven by window_test.sh.

#include "base/errors.h"
#include "platform/sdl/sdl_platform.h"

#include <fstream>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: window_probe OUTFILE\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    auto platform = qv::SdlPlatform::create(qv::Adapter::Ega, "QV window probe");
    if (!platform) {
        out << "no display\n";
        return 1;
    }
    qv::Display& d = platform->display();
    if (!platform->enterMode(qv::VideoMode::Ega)) {
        out << "no EGA mode\n";
        return 1;
    }
    d.setColour(14);
    d.writeText(qv::Cell{1, 1}, "Window probe: type keys, Enter ends");
    platform->present();
    platform->bell(); // must be harmless without a sound device
    std::string typed;
    try {
        qv::RawKey key;
        while ((key = platform->pollKey()).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int n = 0; n < 20; ++n) {
            if (key.size() == 2 && key[0] == '\0') {
                out << "ext " << static_cast<int>(static_cast<unsigned char>(key[1])) << "\n";
            } else {
                out << "key " << static_cast<int>(static_cast<unsigned char>(key[0])) << "\n";
                if (key[0] == '\r') break;
                if (static_cast<unsigned char>(key[0]) >= 32) typed += key;
            }
            key = platform->waitForKey();
        }
    } catch (const qv::WindowClosed&) {
        out << "closed\n";
    }
    d.writeText(qv::Cell{3, 1}, "Typed: " + typed);
    std::string line = platform->display().readBackText()[2];
    line.erase(line.find_last_not_of(' ') + 1);
    out << "text: " << line << "\n";
    platform->shutdown();
    return 0;
}
