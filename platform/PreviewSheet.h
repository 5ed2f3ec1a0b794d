// A pack's icons as the launcher shows them on a high-density handheld, drawn from the 5-6-5
// pixels the pack holds: two panels, low density (each pixel doubled) and high density (1 : 1),
// each a grid of five columns and three rows in slot order.
#pragma once

#include <QImage>
#include <QRgb>

#include "Pdb_reader.h"

namespace sigil {

inline constexpr int kPreviewColumns = 5;
inline constexpr int kPreviewRows = 3;
// Between the icons of a panel and around the sheet.
inline constexpr int kPreviewGap = 8;
// Between the two panels of a sheet.
inline constexpr int kPreviewPanelGap = 3 * kPreviewGap;

enum class PreviewDensity { Low, High };

// The cell of a slot (1 to 15) in a panel at 1 : 1, whose cells are the high-density size.
QRect PreviewCell(const PackKind& kind, int slotNumber);

// One panel at 1 : 1. A pixel that is the slot's transparent colour shows the background, and
// so does a slot the pack lacks.
QImage RenderPreviewPanel(const PackContents& pack, PreviewDensity density, QRgb background);

// Both panels side by side, low density first, with a margin of kPreviewGap, every pixel made
// scale pixels square.
QImage RenderPreviewSheet(const PackContents& pack, QRgb background, int scale);

// Each pixel as a square of scale pixels.
QImage Magnified(const QImage& image, int scale);

}  // namespace sigil
