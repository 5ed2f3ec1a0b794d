// The rules of a slot's transparency that every front end applies alike.
#pragma once

#include <optional>

#include "Colour.h"

namespace sigil {

// A slot's transparency: whether it has a transparent colour (its key), and which.
struct SlotKey {
    bool on = false;
    TColor colour = kWhite;
    bool operator==(const SlotKey&) const = default;
};

// Transparency switched on with a colour, or off: off always means white.
constexpr SlotKey KeySetTo(bool on, TColor colour) { return {on, on ? colour : kWhite}; }

// What "Transparency for all" gives every slot: on, with the one colour.
constexpr SlotKey KeyForAll(TColor colour) { return KeySetTo(true, colour); }

// A picture with pixels below the alpha threshold brings a key of its own into a slot that
// has none; a key the slot has, chosen by the user or brought before, is kept.
constexpr bool PictureBringsKey(bool pictureSeeThrough, const SlotKey& slot) {
    return pictureSeeThrough && !slot.on;
}

// The key a picture with alpha is flattened for: the slot's colour while it is on, else none,
// so that the pixels below the threshold take the matte colour.
constexpr std::optional<TColor> FlatteningKey(const SlotKey& slot) {
    return slot.on ? std::optional(slot.colour) : std::nullopt;
}

}  // namespace sigil
