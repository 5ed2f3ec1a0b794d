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
void DrawBitmap(QImage& panel, const QRect& cell, const DecodedBitmap& bitmap, int factor,
                std::optional<std::uint16_t> key, QRgb background) {
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) return;
    // Straight into the panel's memory: scanLine() would check for sharing at every row.
    auto* const bits = reinterpret_cast<QRgb*>(panel.bits());
    const qsizetype stride = panel.bytesPerLine() / 4;
    const int width = std::min(bitmap.width * factor, cell.width());
    const int height = std::min(bitmap.height * factor, cell.height());
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* row = bitmap.pixels.data() + std::size_t(y / factor) * bitmap.width;
        QRgb* line = bits + (cell.top() + y) * stride + cell.left();
        for (int x = 0; x < width; ++x) {
            const std::uint16_t pixel = row[x / factor];
            line[x] = key == pixel ? background : ToQRgb(RGB565ToColor(pixel));
        }
    }
}

void CopyInto(QImage& target, const QImage& source, QPoint at) {
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(target.scanLine(at.y() + y) + at.x() * 4, source.constScanLine(y),
                    static_cast<std::size_t>(source.width()) * 4);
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
    const PackKind& kind = *pack.kind;
    QImage panel(PanelSize(kind), QImage::Format_RGB32);
    panel.fill(background);
    const bool high = density == PreviewDensity::High;
    for (const PackSlot& slot : pack.iconSlots) {
        if (slot.number < 1 || slot.number > kSlotCount) continue;
        // The handheld compares a pixel with the bitmap's transparent colour in 5-6-5.
        std::optional<std::uint16_t> key;
        if (slot.transparent) {
            key = high ? slot.transparentValue : ColorToRGB565(slot.transparentColour);
        }
        DrawBitmap(panel, PreviewCell(kind, slot.number), high ? slot.high : slot.low, high ? 1 : 2,
                   key, background);
    }
    return panel;
}

QImage RenderPreviewSheet(const PackContents& pack, QRgb background, int scale) {
    const QImage low = RenderPreviewPanel(pack, PreviewDensity::Low, background);
    const QImage high = RenderPreviewPanel(pack, PreviewDensity::High, background);
    if (low.isNull() || high.isNull()) return {};
    QImage sheet(2 * kPreviewGap + low.width() + kPreviewPanelGap + high.width(),
                 2 * kPreviewGap + low.height(), QImage::Format_RGB32);
    sheet.fill(background);
    // Rows are copied rather than painted: a QPainter loads the font system, which costs more
    // than everything else the command does.
    CopyInto(sheet, low, QPoint(kPreviewGap, kPreviewGap));
    CopyInto(sheet, high, QPoint(kPreviewGap + low.width() + kPreviewPanelGap, kPreviewGap));
    return Magnified(sheet, scale);
}

QImage Magnified(const QImage& image, int scale) {
    if (scale <= 1 || image.isNull()) return image;
    return image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace sigil
