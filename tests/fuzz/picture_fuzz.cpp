// libFuzzer target: the picture loader over arbitrary bytes. Its oracle is determinism: a
// picture that is taken must be the same whatever memory the decoder writes over, so it is
// compared with decodes over two backgrounds other than the loader's own.
#include <QBuffer>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>

#include "Pictures.h"

namespace {

QImage DecodedOver(const QByteArray& bytes, QSize size, int fill) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image(size, reader.imageFormat());
    image.fill(fill);
    reader.read(&image);
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    const sigil::LoadedPicture loaded = sigil::LoadBitmap(file, QStringLiteral("fuzz.bmp"));
    if (loaded.image.isNull()) {
        if (loaded.error.isEmpty()) std::abort();
        return 0;
    }
    if (loaded.image.width() > sigil::kMaxPictureSide ||
        loaded.image.height() > sigil::kMaxPictureSide ||
        loaded.image.format() != QImage::Format_RGB32) {
        std::abort();
    }
    for (const int fill : {0x55, 0xAA}) {
        if (DecodedOver(bytes, loaded.image.size(), fill) != loaded.image) std::abort();
    }
    return 0;
}
