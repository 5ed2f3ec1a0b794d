// A slot's pictures as QImage: the slot rules of SlotPictures.h over the pixels of Qt's
// pictures, lent as views where their format allows.
#pragma once

#include <QImage>
#include <QSize>

#include "Colour.h"
#include "PixelView.h"
#include "SlotPictures.h"
#include "SlotRules.h"

namespace sigil {

// The pixels of a picture of Format_ARGB32 or Format_RGB32 as the pixel rules read them.
ConstPixelView ReadPixels(const QImage& picture);
// The same to write into; the picture's pixels become its own.
PixelView WritePixels(QImage& picture);

// A decoded picture as a slot of the given size keeps it, as PrepareForSlot does, in
// SlotFormat; a picture already of that size is given back as it is.
QImage PreparedForSlot(const QImage& decoded, QSize slotSize, bool fit);

// The other density's picture made from this one, placed in fromSlot first, as DerivePixels does.
QImage DerivedPicture(const QImage& from, QSize fromSlot, Density made);

// The slot's key once a prepared picture is in it, as KeyAfterPlacing does; a null picture
// counts as none.
SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, const QImage& high, const QImage& low,
                        TColor matte);

// The picture as the encoder reads it (RGB32), as EncodedPixels does. A picture without an
// alpha channel is given back as it is.
QImage EncodedPicture(const QImage& picture, const SlotKey& slot, TColor matte);

// The picture as a slot's box shows it (ARGB32), as ShowOnBox does.
QImage ShownOnBox(const QImage& picture, TColor matte);

// RGB32 when every pixel is opaque, else ARGB32.
QImage SlotFormat(QImage picture);

}  // namespace sigil
