#include "PreviewSheet.h"

#include <algorithm>
#include <cstring>

#include "Bmpresource.h"
#include "Pictures.h"

namespace sigil {

namespace {

QSize PanelSize(const PackKind& kind) {
    return {kPreviewColumns * kind.width + (kPreviewColumns - 1) * kPreviewGap,
            kPreviewRows * kind.height + (kPreviewRows - 1) * kPreviewGap};
}

// Draws one bitmap into its cell, each pixel factor pixels square.
void DrawBitmap(QImage& target, const QRect& cell, const DecodedBitmap& bitmap, int factor,
                std::optional<std::uint16_t> key, QRgb background) {
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) return;
    // Straight into the image's memory: scanLine() would check for sharing at every row.
    auto* const bits = reinterpret_cast<QRgb*>(target.bits());
    const qsizetype stride = target.bytesPerLine() / 4;
    const int width = std::min(bitmap.width * factor, cell.width());
    const int height = std::min(bitmap.height * factor, cell.height());
    // Each bitmap pixel once, then copied: across, and down by whole rows.
    for (int y = 0; y < height; y += factor) {
        const std::uint16_t* row = bitmap.pixels.data() + std::size_t(y / factor) * bitmap.width;
        QRgb* line = bits + (cell.top() + y) * stride + cell.left();
        for (int x = 0; x < width; x += factor) {
            const std::uint16_t pixel = row[x / factor];
            const QRgb colour = key == pixel ? background : ToQRgb(RGB565ToColor(pixel));
            std::fill_n(line + x, std::min(factor, width - x), colour);
        }
        for (int copy = 1; copy < factor && y + copy < height; ++copy) {
            std::memcpy(line + copy * stride, line, static_cast<std::size_t>(width) * sizeof(QRgb));
        }
    }
}

// Draws a panel's icons with its top-left corner at origin, over what is there.
void DrawPanel(QImage& target, QPoint origin, const PackContents& pack, PreviewDensity density,
               QRgb background) {
    const PackKind& kind = *pack.kind;
    const bool high = density == PreviewDensity::High;
    for (const PackSlot& slot : pack.iconSlots) {
        if (slot.number < 1 || slot.number > kSlotCount) continue;
        // The handheld compares a pixel with the bitmap's transparent colour in 5-6-5.
        std::optional<std::uint16_t> key;
        if (slot.transparent) {
            key = high ? slot.transparentValue : ColorToRGB565(slot.transparentColour);
        }
        DrawBitmap(target, PreviewCell(kind, slot.number).translated(origin),
                   high ? slot.high : slot.low, high ? 1 : 2, key, background);
    }
}

}  // namespace

QRect PreviewCell(const PackKind& kind, int slotNumber) {
    const int index = slotNumber - 1;
    return {(index % kPreviewColumns) * (kind.width + kPreviewGap),
            (index / kPreviewColumns) * (kind.height + kPreviewGap), kind.width, kind.height};
}

QImage RenderPreviewPanel(const PackContents& pack, PreviewDensity density, QRgb background) {
    if (!pack.kind) return {};
    QImage panel(PanelSize(*pack.kind), QImage::Format_RGB32);
    panel.fill(background);
    DrawPanel(panel, QPoint(0, 0), pack, density, background);
    return panel;
}

QImage RenderPreviewSheet(const PackContents& pack, QRgb background, int scale) {
    if (!pack.kind) return {};
    const QSize panel = PanelSize(*pack.kind);
    // Both panels are drawn into the sheet itself: it is drawn once, at a command's end, when
    // memory touched for the first time costs more than the drawing.
    QImage sheet(2 * kPreviewGap + 2 * panel.width() + kPreviewPanelGap,
                 2 * kPreviewGap + panel.height(), QImage::Format_RGB32);
    if (sheet.isNull()) return {};
    sheet.fill(background);
    DrawPanel(sheet, QPoint(kPreviewGap, kPreviewGap), pack, PreviewDensity::Low, background);
    DrawPanel(sheet, QPoint(kPreviewGap + panel.width() + kPreviewPanelGap, kPreviewGap), pack,
              PreviewDensity::High, background);
    return Magnified(sheet, scale);
}

QImage Magnified(const QImage& image, int scale) {
    if (scale <= 1 || image.isNull()) return image;
    return image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace sigil
