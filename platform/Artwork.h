// Pictures with an alpha channel as a pack takes them, fitting a picture to a slot, and one
// density made from the other. A pack has no alpha: a pixel is either the slot's transparent
// colour (its key) or opaque, so alpha becomes the key below a threshold and is composited
// over a matte colour above it.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>

#include "Colour.h"

namespace sigil {

// Alpha below this makes a pixel transparent.
inline constexpr int kAlphaThreshold = 128;

// Some pixel's alpha is below the threshold.
bool HasPixelBelowThreshold(const QImage& picture);

// The picture as the encoder reads it (RGB32): a pixel with alpha below the threshold becomes
// the key, or the matte colour when there is no key; any other is composited over the matte
// colour, channel by channel as round((c * a + m * (255 - a)) / 255), and should it then be the
// key in 5-6-5 the lowest bit of its green is flipped, so that it does not turn transparent. A
// picture without alpha is given back as it is.
QImage Flattened(const QImage& picture, std::optional<TColor> key, TColor matte);

// The picture as a slot's box shows it: the pixels below the threshold see-through, so that the
// box's colour shows, the others composited over the matte colour.
QImage ShownOnBox(const QImage& picture, TColor matte);

// The key for a picture with alpha when its slot has none yet: the first of #FF00FF, #00FF00,
// #00FFFF, #FF0000, #0000FF and #FFFF00 whose 5-6-5 value no pixel of the pictures has (after
// compositing over the matte colour, pixels below the threshold left out), else the highest
// 5-6-5 value that none has; widened from 5-6-5 by bit replication.
TColor ChooseKeyColour(const QImage& first, const QImage& second, TColor matte);

// A picture not of the slot's size scaled to fit inside it, its shape kept, by area averaging
// of premultiplied pixels, and centred; the rest of the slot is fully transparent.
QImage FittedInto(const QImage& picture, QSize slotSize);

// The picture as the slot holds it: centred, cropped or padded as the encoder places it, the
// padding fully transparent.
QImage PlacedInSlot(const QImage& picture, QSize slotSize);

// Half the size, each pixel the average of a 2 x 2 block of premultiplied pixels.
QImage HalvedPicture(const QImage& picture);
// Twice the size, each pixel doubled, as Palm OS shows a low-density bitmap on a high-density
// screen.
QImage DoubledPicture(const QImage& picture);

// RGB32 when every pixel is opaque, else ARGB32.
QImage SlotFormat(const QImage& picture);

}  // namespace sigil
