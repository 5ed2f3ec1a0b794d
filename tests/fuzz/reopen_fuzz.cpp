// libFuzzer target: a pack opened into slots as an editor or "build --base" opens it, and
// encoded again. A pack that opens must encode to a sound pack of the same slots, and a sound
// pack to the same records, byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "Generator.h"
#include "IconSlotSet.h"
#include "Pdb_layout.h"
#include "Pdb_reader.h"

namespace {

bool SameBitmap(const sigil::DecodedBitmap& a, const sigil::DecodedBitmap& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// What a slot holds once opened: an opaque slot's colour is white.
bool SameSlot(const sigil::PackSlot& opened, const sigil::PackSlot& encoded) {
    const sigil::TColor colour = opened.transparent ? opened.transparentColour : sigil::kWhite;
    return opened.number == encoded.number && opened.transparent == encoded.transparent &&
           colour == encoded.transparentColour && SameBitmap(opened.low, encoded.low) &&
           SameBitmap(opened.high, encoded.high);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const sigil::PackContents pack = sigil::ReadIconPack(input);
    if (!pack.opens()) return 0;

    sigil::IconSlotSet slotSet(*pack.kind);
    for (const sigil::PackSlot& packSlot : pack.iconSlots) {
        slotSet.TakePackSlot(packSlot.number - 1, packSlot);
    }
    const std::optional<std::vector<std::uint8_t>> encoded =
        sigil::EncodeIconPack(slotSet.MakeRequest(QString()), pack.name, pack.creationDate);
    if (!encoded) std::abort();

    const sigil::PackContents again = sigil::ReadIconPack(*encoded);
    if (!again.ok() || !again.opens() || again.kind->typeCode != pack.kind->typeCode) {
        std::abort();
    }
    for (std::size_t i = 0; i < pack.iconSlots.size(); ++i) {
        if (!SameSlot(pack.iconSlots[i], again.iconSlots[i])) std::abort();
    }
    if (pack.ok()) {
        // From the record count on: the record list and the records. The name, the dates and
        // the other header fields are not the slots'.
        const std::ptrdiff_t from = sigil::pdb_header::kRecordCount;
        if (encoded->size() != size ||
            !std::equal(encoded->begin() + from, encoded->end(), input.begin() + from)) {
            std::abort();
        }
    }
    return 0;
}
