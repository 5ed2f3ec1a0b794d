// A pack's icons as the launcher shows them on a high-density handheld, as Qt images: the
// panels of PreviewPanel.h, and both side by side on a sheet.
#pragma once

#include <QImage>
#include <QRgb>

#include "Pdb_reader.h"
#include "PreviewPanel.h"

namespace sigil {

// One panel at 1 : 1. A pixel that is the slot's transparent colour shows the background, and
// so does a slot the pack lacks.
QImage RenderPreviewPanel(const PackContents& pack, PreviewDensity density, QRgb background);

// Both panels side by side, low density first, with a margin of kPreviewGap, every pixel made
// scale pixels square.
QImage RenderPreviewSheet(const PackContents& pack, QRgb background, int scale);

// Each pixel as a square of scale pixels.
QImage Magnified(const QImage& image, int scale);

}  // namespace sigil
