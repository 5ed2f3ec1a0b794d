#include "PreviewSheet.h"

namespace sigil {

namespace {

// The image's pixels from origin on, straight in its memory: scanLine() would check for sharing
// at every row. Format_RGB32 holds 0xffRRGGBB, which the pixel rules read as opaque.
PixelView ViewFrom(QImage& image, QPoint origin) {
    const auto stride = static_cast<std::size_t>(image.bytesPerLine() / 4);
    return {reinterpret_cast<Rgba*>(image.bits()) + origin.y() * stride + origin.x(),
            image.width() - origin.x(), image.height() - origin.y(), stride};
}

QImage Filled(QSize size, QRgb background) {
    QImage image(size, QImage::Format_RGB32);
    if (!image.isNull()) image.fill(background);
    return image;
}

}  // namespace

QImage RenderPreviewPanel(const PackContents& pack, PreviewDensity density, QRgb background) {
    if (!pack.kind) return {};
    const PixelSize size = PreviewPanelSize(*pack.kind);
    QImage panel = Filled({size.width, size.height}, background);
    if (panel.isNull()) return {};
    DrawPreviewPanel(pack, density, background, ViewFrom(panel, {0, 0}));
    return panel;
}

QImage RenderPreviewSheet(const PackContents& pack, QRgb background, int scale) {
    if (!pack.kind) return {};
    const PixelSize panel = PreviewPanelSize(*pack.kind);
    // Both panels are drawn into the sheet itself: it is drawn once, at a command's end, when
    // memory touched for the first time costs more than the drawing.
    QImage sheet = Filled(
        {2 * kPreviewGap + 2 * panel.width + kPreviewPanelGap, 2 * kPreviewGap + panel.height},
        background);
    if (sheet.isNull()) return {};
    DrawPreviewPanel(pack, PreviewDensity::Low, background,
                     ViewFrom(sheet, {kPreviewGap, kPreviewGap}));
    DrawPreviewPanel(pack, PreviewDensity::High, background,
                     ViewFrom(sheet, {kPreviewGap + panel.width + kPreviewPanelGap, kPreviewGap}));
    return Magnified(sheet, scale);
}

QImage Magnified(const QImage& image, int scale) {
    if (scale <= 1 || image.isNull()) return image;
    return image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace sigil
