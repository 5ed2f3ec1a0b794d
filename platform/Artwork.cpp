#include "Artwork.h"

#include <algorithm>
#include <bitset>
#include <memory>

#include "Bmpresource.h"
#include "Pictures.h"

namespace sigil {

namespace {

// round(x / 255) for x >= 0.
int Div255(int x) { return (x + 127) / 255; }

QRgb Composited(QRgb pixel, TColor matte) {
    const int alpha = qAlpha(pixel);
    const QRgb under = ToQRgb(matte);
    const auto channel = [alpha](int over, int below) {
        return Div255(over * alpha + below * (255 - alpha));
    };
    return qRgb(channel(qRed(pixel), qRed(under)), channel(qGreen(pixel), qGreen(under)),
                channel(qBlue(pixel), qBlue(under)));
}

QImage AsArgb(const QImage& picture) { return picture.convertToFormat(QImage::Format_ARGB32); }

// Runs over every pixel of an ARGB32 picture into a picture of the given format.
template <typename PerPixel>
QImage MapPixels(const QImage& picture, QImage::Format format, PerPixel perPixel) {
    const QImage source = AsArgb(picture);
    QImage result(source.size(), format);
    if (result.isNull()) return result;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) out[x] = perPixel(in[x]);
    }
    return result;
}

constexpr std::uint16_t kGreenLowestBit = 1u << 5;  // of rrrrrggg gggbbbbb

}  // namespace

bool HasPixelBelowThreshold(const QImage& picture) {
    return AnyAlphaBelow(picture, kAlphaThreshold);
}

QImage Flattened(const QImage& picture, std::optional<TColor> key, TColor matte) {
    if (!picture.hasAlphaChannel()) return picture;
    const QRgb below = ToQRgb(key.value_or(matte));
    const bool keyed = key.has_value();
    const std::uint16_t key565 = keyed ? ColorToRGB565(*key) : 0;
    return MapPixels(picture, QImage::Format_RGB32, [&](QRgb pixel) {
        if (qAlpha(pixel) < kAlphaThreshold) return below;
        const QRgb shown = Composited(pixel, matte);
        if (!keyed) return shown;
        const std::uint16_t value = ColorToRGB565(ToTColor(shown));
        return value == key565 ? ToQRgb(RGB565ToColor(value ^ kGreenLowestBit)) : shown;
    });
}

QImage ShownOnBox(const QImage& picture, TColor matte) {
    if (!picture.hasAlphaChannel()) return picture;
    return MapPixels(picture, QImage::Format_ARGB32, [&](QRgb pixel) {
        return qAlpha(pixel) < kAlphaThreshold ? qRgba(0, 0, 0, 0) : Composited(pixel, matte);
    });
}

TColor ChooseKeyColour(const QImage& first, const QImage& second, TColor matte) {
    auto used = std::make_unique<std::bitset<65536>>();
    for (const QImage* picture : {&first, &second}) {
        if (picture->isNull()) continue;
        const bool alpha = picture->hasAlphaChannel();
        const QImage pixels = AsArgb(*picture);
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                if (alpha && qAlpha(row[x]) < kAlphaThreshold) continue;
                used->set(ColorToRGB565(ToTColor(alpha ? Composited(row[x], matte) : row[x])));
            }
        }
    }
    // 0x00BBGGRR: magenta, green, cyan, red, blue, yellow.
    for (const TColor candidate :
         {0x00FF00FFu, 0x0000FF00u, 0x00FFFF00u, 0x000000FFu, 0x00FF0000u, 0x0000FFFFu}) {
        const std::uint16_t value = ColorToRGB565(candidate);
        if (!used->test(value)) return RGB565ToColor(value);
    }
    for (int value = 0xFFFF; value >= 0; --value) {
        if (!used->test(static_cast<std::size_t>(value))) {
            return RGB565ToColor(static_cast<std::uint16_t>(value));
        }
    }
    return 0x00FF00FFu;  // two pictures of a slot never hold all 65 536 values
}

QImage FittedInto(const QImage& picture, QSize slotSize) {
    if (picture.isNull() || picture.size() == slotSize) return picture;
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(slotSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return SlotFormat(PlacedInSlot(scaled, slotSize));
}

QImage PlacedInSlot(const QImage& picture, QSize slotSize) {
    QImage slot(slotSize, QImage::Format_ARGB32);
    if (slot.isNull()) return slot;
    slot.fill(Qt::transparent);
    const QImage source = AsArgb(picture);
    // As the encoder centres: (slot - picture) / 2, truncated toward zero.
    const int left = (slotSize.width() - source.width()) / 2;
    const int top = (slotSize.height() - source.height()) / 2;
    for (int y = std::max(0, top); y < std::min(slotSize.height(), top + source.height()); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y - top));
        auto* out = reinterpret_cast<QRgb*>(slot.scanLine(y));
        for (int x = std::max(0, left); x < std::min(slotSize.width(), left + source.width());
             ++x) {
            out[x] = in[x - left];
        }
    }
    return slot;
}

QImage HalvedPicture(const QImage& picture) {
    const QImage source = AsArgb(picture);
    QImage half(source.width() / 2, source.height() / 2, QImage::Format_ARGB32);
    if (half.isNull()) return half;
    for (int y = 0; y < half.height(); ++y) {
        const auto* upper = reinterpret_cast<const QRgb*>(source.constScanLine(2 * y));
        const auto* lower = reinterpret_cast<const QRgb*>(source.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<QRgb*>(half.scanLine(y));
        for (int x = 0; x < half.width(); ++x) {
            const QRgb block[] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
            int alpha = 0, red = 0, green = 0, blue = 0;
            for (const QRgb pixel : block) {
                const int a = qAlpha(pixel);
                alpha += a;
                red += qRed(pixel) * a, green += qGreen(pixel) * a, blue += qBlue(pixel) * a;
            }
            // The premultiplied average, made straight again, each to the nearest.
            const auto straight = [alpha](int sum) { return (2 * sum + alpha) / (2 * alpha); };
            out[x] = alpha == 0
                         ? qRgba(0, 0, 0, 0)
                         : qRgba(straight(red), straight(green), straight(blue), (alpha + 2) / 4);
        }
    }
    return SlotFormat(half);
}

QImage DoubledPicture(const QImage& picture) {
    const QImage source = AsArgb(picture);
    QImage twice(source.size() * 2, QImage::Format_ARGB32);
    if (twice.isNull()) return twice;
    for (int y = 0; y < twice.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y / 2));
        auto* out = reinterpret_cast<QRgb*>(twice.scanLine(y));
        for (int x = 0; x < twice.width(); ++x) out[x] = in[x / 2];
    }
    return SlotFormat(twice);
}

QImage SlotFormat(const QImage& picture) {
    return picture.convertToFormat(AnyAlphaBelow(picture, 255) ? QImage::Format_ARGB32
                                                               : QImage::Format_RGB32);
}

}  // namespace sigil
