// One libFuzzer target: QV_FUZZ_CHECK names the check of
// tests/support/fuzz_targets.h that every input goes through.  A check that
// reports a fault prints it and aborts, so libFuzzer keeps the input.

#include "support/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault =
        qv::fuzz::QV_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
