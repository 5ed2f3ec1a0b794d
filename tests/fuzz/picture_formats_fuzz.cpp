// libFuzzer target: pictures of every format through the loader, which tells the format by
// the content alone. Its oracle is the loader's promise: a refusal says why, and a picture
// that is taken fits the side limit and is in a slot's format, with alpha only when some pixel
// is less than opaque. The side limit is checked before decoding, so a picture that would
// decode to more than it allows shows as memory or time beyond the run's limits.
#include <QByteArray>
#include <QGuiApplication>
#include <QSize>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "Pack_kinds.h"
#include "Pictures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Drawings with text need fonts, which need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "picture_formats_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Drawn as large as the largest slot, as a slot of that kind asks for it.
    const QSize slot(sigil::kLargeAppIcons.width, sigil::kLargeAppIcons.height);
    const sigil::LoadedPicture loaded =
        sigil::LoadPictureBytes(bytes, QStringLiteral("picture"), slot);
    const QImage& image = loaded.image;
    if (image.isNull()) {
        if (loaded.error.isEmpty() || loaded.reason.isEmpty() || loaded.hasAlpha) std::abort();
        return 0;
    }
    if (!loaded.error.isEmpty() || image.width() > sigil::kMaxPictureSide ||
        image.height() > sigil::kMaxPictureSide) {
        std::abort();
    }
    const QImage::Format expected = loaded.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != expected) std::abort();
    if (loaded.hasAlpha && !sigil::AnyAlphaBelow(image, 255)) std::abort();
    return 0;
}
