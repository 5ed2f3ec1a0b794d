/*
 * Lays out a pack's icons in a grid and paints one density of them into a view. PreviewPanel fills
 * a new picture with the background and passes it to DrawPreviewPanel, which finds each slot's
 * cell, picks its bitmap and key, and leaves the pixels to DrawBitmap. Without a kind there is no
 * cell size, so nothing is drawn.
 */
#include "PreviewPanel.h"

#include <algorithm>
#include <cstring>

#include "Colour.h"

namespace sigil {

namespace {

// Draws one bitmap into its cell of out, each pixel factor pixels square.
void DrawBitmap(PixelView out, const PixelRect& cell, const DecodedBitmap& bitmap, int factor,
                std::optional<std::uint16_t> key, Rgba background) {
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) return;
    const int width = std::min({bitmap.width * factor, cell.width, out.width - cell.left});
    const int height = std::min({bitmap.height * factor, cell.height, out.height - cell.top});
    // Each bitmap pixel once, then copied: across, and down by whole rows.
    for (int y = 0; y < height; y += factor) {
        const std::uint16_t* row = bitmap.pixels.data() + std::size_t(y / factor) * bitmap.width;
        Rgba* line = out.row(cell.top + y) + cell.left;
        for (int x = 0; x < width; x += factor) {
            const std::uint16_t pixel = row[x / factor];
            // An empty key equals no pixel, so without one every pixel keeps its own colour.
            const Rgba colour = key == pixel ? background : RgbaOf(RGB565ToColor(pixel));
            // Clipping may cut the last block: at factor 2 and width 5, x = 4 fills one pixel.
            std::fill_n(line + x, std::min(factor, width - x), colour);
        }
        for (int copy = 1; copy < factor && y + copy < height; ++copy) {
            std::memcpy(line + copy * out.stride, line,
                        static_cast<std::size_t>(width) * sizeof(Rgba));
        }
    }
}

}  // namespace

PixelRect PreviewCell(const PackKind& kind, int slotNumber) {
    const int index = slotNumber - 1;
    // Slot 7 has index 6, so column 1 and row 1: for a kind of 40 x 40 its corner is (48, 48).
    return {(index % kPreviewColumns) * (kind.width + kPreviewGap),
            (index / kPreviewColumns) * (kind.height + kPreviewGap), kind.width, kind.height};
}

PixelSize PreviewPanelSize(const PackKind& kind) {
    return {kPreviewColumns * kind.width + (kPreviewColumns - 1) * kPreviewGap,
            kPreviewRows * kind.height + (kPreviewRows - 1) * kPreviewGap};
}

void DrawPreviewPanel(const PackContents& pack, PreviewDensity density, Rgba background,
                      PixelView out) {
    if (!pack.kind) return;
    const bool high = density == PreviewDensity::High;
    for (const PackSlot& slot : pack.iconSlots) {
        if (slot.number < 1 || slot.number > kSlotCount) continue;
        // The handheld compares a pixel with the bitmap's transparent colour in 5-6-5.
        std::optional<std::uint16_t> key;
        if (slot.transparent) {
            key = high ? slot.transparentValue : ColorToRGB565(slot.transparentColour);
        }
        const PixelRect cell = PreviewCell(*pack.kind, slot.number);
        // A cell that starts beyond out would give DrawBitmap a negative width, which its memcpy
        // would take as a huge length.
        if (cell.left >= out.width || cell.top >= out.height) continue;
        DrawBitmap(out, cell, high ? slot.high : slot.low, high ? 1 : 2, key, background);
    }
}

Picture PreviewPanel(const PackContents& pack, PreviewDensity density, Rgba background) {
    if (!pack.kind) return {};
    const PixelSize size = PreviewPanelSize(*pack.kind);
    // Filled first, because the gaps and the cells of absent slots are not drawn later.
    Picture panel{
        size.width, size.height,
        std::vector<Rgba>(static_cast<std::size_t>(size.width) * size.height, background)};
    DrawPreviewPanel(pack, density, background, panel.view());
    return panel;
}

}  // namespace sigil
