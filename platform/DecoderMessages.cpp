#include "DecoderMessages.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace sigil {

namespace {

thread_local DecoderMessages* collecting = nullptr;
QtMessageHandler previousHandler = nullptr;

// What decoders say when a picture's data is damaged or cut short: libjpeg's warnings of
// missing or broken entropy-coded data. (libjpeg's "extraneous bytes before marker" is not
// among them: whole files from some cameras have it.)
constexpr std::array kDamageSigns = {
    "Premature end of JPEG file",
    "premature end of data segment",
    "bad Huffman code",
    "bad arithmetic code",
    "instead of RST",
    "Inconsistent progression sequence",
};

bool MeansDamage(const QString& message) {
    for (const char* sign : kDamageSigns) {
        if (message.contains(QLatin1String(sign))) return true;
    }
    return false;
}

void CollectingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (collecting != nullptr && type != QtFatalMsg) {
        collecting->Add(text, MeansDamage(text));
        return;
    }
    if (previousHandler != nullptr) previousHandler(type, context, text);
}

void InstallHandlerOnce() {
    static std::once_flag installed;
    std::call_once(installed, [] { previousHandler = qInstallMessageHandler(CollectingHandler); });
}

// Qt's TIFF plugin opens every file under the name "foo", which libtiff puts in its messages
// as the module or before the message; the refusal names the file itself.
constexpr std::string_view kTiffPlaceholder = "foo";

QString Formatted(const char* module, const char* format, va_list arguments) {
    std::array<char, 512> text{};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    QString message = QString::fromLocal8Bit(text.data());
    const QString placeholder = QString::fromLatin1(kTiffPlaceholder) + ": ";
    if (message.startsWith(placeholder)) message.remove(0, placeholder.size());
    if (module == nullptr || module == kTiffPlaceholder) return message;
    return QString::fromLocal8Bit(module) + ": " + message;
}

void TiffWarning(const char* module, const char* format, va_list arguments) {
    if (collecting != nullptr) collecting->Add(Formatted(module, format, arguments), false);
}

void TiffError(const char* module, const char* format, va_list arguments) {
    if (collecting != nullptr) collecting->Add(Formatted(module, format, arguments), true);
}

}  // namespace

DecoderMessages::DecoderMessages() : outer_(collecting) {
    InstallHandlerOnce();
    collecting = this;
}

DecoderMessages::~DecoderMessages() { collecting = outer_; }

void DecoderMessages::Add(const QString& message, bool damage) {
    messages_ << message;
    if (damage && !damage_) damage_ = message;
}

std::optional<QString> DecoderMessages::Damage() const { return damage_; }

void CollectTiffMessages() {
    static std::once_flag set;
    std::call_once(set, [] {
        using Handler = void (*)(const char*, const char*, va_list);
        using SetHandler = Handler (*)(Handler);
        // Kept loaded for the life of the program, as the TIFF plugin keeps it.
        void* library = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        const auto setWarning =
            reinterpret_cast<SetHandler>(dlsym(library, "TIFFSetWarningHandler"));
        const auto setError = reinterpret_cast<SetHandler>(dlsym(library, "TIFFSetErrorHandler"));
        if (setWarning != nullptr) setWarning(TiffWarning);
        if (setError != nullptr) setError(TiffError);
    });
}

}  // namespace sigil
