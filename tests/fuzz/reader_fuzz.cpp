// libFuzzer target: the pack reader over arbitrary bytes. It must never read outside them, and
// what it reports must hang together.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Pdb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sigil::PackContents pack = sigil::ReadIconPack(std::span<const std::uint8_t>(data, size));
    for (const sigil::PackSlot& slot : pack.iconSlots) {
        if (slot.high.pixels.size() !=
                static_cast<std::size_t>(slot.high.width * slot.high.height) ||
            slot.low.pixels.size() != static_cast<std::size_t>(slot.low.width * slot.low.height)) {
            std::abort();
        }
    }
    if (pack.ok() && !pack.opens()) std::abort();
    for (const sigil::PackProblem& problem : pack.problems) {
        if (problem.offset > size || problem.text.empty()) std::abort();
    }
    return 0;
}
