// Alpha as a pack takes it. A pack has no alpha: a pixel is either the slot's transparent
// colour (its key) or opaque, so alpha becomes the key below a threshold and is composited
// over a matte colour above it.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "PixelView.h"

namespace sigil {

// Alpha below this makes a pixel transparent.
inline constexpr int kAlphaThreshold = 128;

// Some pixel's alpha is below the given value (255: some pixel is less than opaque).
bool AnyAlphaBelow(ConstPixelView picture, int alpha);

// The pixel over the matte colour, opaque: each channel round((c * a + m * (255 - a)) / 255).
Rgba Composited(Rgba pixel, TColor matte);

// The picture as the encoder reads it, into out of the same size, every pixel opaque: a pixel
// with alpha below the threshold becomes the key, or the matte colour when there is no key;
// any other is composited over the matte colour, and should it then be the key in 5-6-5 the
// lowest bit of its green is flipped, so that it does not turn transparent.
void Flatten(ConstPixelView picture, PixelView out, std::optional<TColor> key, TColor matte);

// The picture as a slot's box shows it, into out of the same size: the pixels below the
// threshold fully transparent, so that the box's colour shows, the others composited over the
// matte colour.
void ShowOnBox(ConstPixelView picture, PixelView out, TColor matte);

// The colours tried in turn as the key for a picture with alpha (0x00BBGGRR): magenta, green,
// cyan, red, blue, yellow.
inline constexpr std::array<TColor, 6> kKeyCandidates = {0x00FF00FFu, 0x0000FF00u, 0x00FFFF00u,
                                                         0x000000FFu, 0x00FF0000u, 0x0000FFFFu};

// The key for pictures with alpha when their slot has none yet: the first candidate whose
// 5-6-5 value no pixel of the pictures has (after compositing over the matte colour, pixels
// below the threshold left out), else the highest 5-6-5 value that none has; widened from
// 5-6-5 by bit replication.
TColor ChooseKeyColour(std::span<const ConstPixelView> pictures, TColor matte);

}  // namespace sigil
