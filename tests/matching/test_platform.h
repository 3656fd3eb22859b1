#pragma once
// A platform with no keys and no screen output, enough for an App in tests of
// the computations.

#include "platform/platform.h"

namespace qv::test {

class QuietPlatform : public Platform {
public:
    QuietPlatform() : Platform(Adapter::Ega) {}
    RawKey pollKey() override { return {}; }
    RawKey waitForKey() override { return "\x1b"; }
    void bell() override {}
};

} // namespace qv::test
