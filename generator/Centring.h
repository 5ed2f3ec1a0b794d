// Where a picture lies in a target of another size: the encoder's rule, which every place that
// shows, crops or pads a picture for a slot follows, so that what is shown is what is encoded.
#pragma once

#include <cstdint>

namespace sigil {

// The offset of a picture of `source` pixels in a target of `target` pixels along one side:
// (target - source) / 2, truncated toward zero. A picture one pixel larger than its target is
// not moved; one smaller by an odd number of pixels has the extra pixel of padding after it.
constexpr std::int64_t CentredOffset(std::int64_t target, std::int64_t source) {
    return (target - source) / 2;
}

}  // namespace sigil
