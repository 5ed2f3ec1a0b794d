// Pictures with an alpha channel as a pack takes them, fitting a picture to a slot, and one
// density made from the other: the pixel rules of Flattening.h, Resampling.h and Placement.h
// over QImage.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>

#include "Colour.h"
#include "Flattening.h"
#include "PixelView.h"

namespace sigil {

// The pixels of a picture of Format_ARGB32 or Format_RGB32 as the pixel rules read them.
ConstPixelView ReadPixels(const QImage& picture);
// The same to write into; the picture's pixels become its own.
PixelView WritePixels(QImage& picture);

// Some pixel's alpha is below the threshold.
bool HasPixelBelowThreshold(const QImage& picture);

// The picture as the encoder reads it (RGB32), flattened as Flatten does. A picture without
// alpha is given back as it is.
QImage Flattened(const QImage& picture, std::optional<TColor> key, TColor matte);

// The picture as a slot's box shows it (ARGB32), as ShowOnBox does.
QImage ShownOnBox(const QImage& picture, TColor matte);

// The key for a slot's pictures with alpha when the slot has none yet; a null picture is left
// out.
TColor ChooseKeyColour(const QImage& first, const QImage& second, TColor matte);

// A picture not of the slot's size scaled to fit inside it, its shape kept, as Resample
// does, and centred; the rest of the slot is fully transparent.
QImage FittedInto(const QImage& picture, QSize slotSize);

// The picture as the slot holds it: centred, cropped or padded as the encoder places it, the
// padding fully transparent.
QImage PlacedInSlot(const QImage& picture, QSize slotSize);

// Half the size, each pixel the average of a 2 x 2 block of premultiplied pixels.
QImage HalvedPicture(const QImage& picture);
// Twice the size, each pixel doubled.
QImage DoubledPicture(const QImage& picture);

// RGB32 when every pixel is opaque, else ARGB32.
QImage SlotFormat(const QImage& picture);

}  // namespace sigil
