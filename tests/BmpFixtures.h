// Writes small Windows bitmap files for tests, in every depth the loader must read.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "Colour.h"
#include "Pack_kinds.h"

namespace sigil::testing {

struct BmpSpec {
    int width = 1;
    int height = 1;
    int bitsPerPixel = 24;  // 1, 4, 8 (with a palette), 16 (5-5-5), 24 or 32
    bool topDown = false;
};

// The colour at (x, y) must be one of the palette's colours for 1-, 4- and 8-bit files and
// have channels that 5 bits hold exactly (0x00 or 0xF8) for 16-bit files.
QByteArray MakeBmp(const BmpSpec& spec, const std::function<TColor(int, int)>& colourAt);

// Eight colours whose channels are 0x00 or 0xF8, exact in every depth.
TColor PrimaryColour(int index);

bool WriteFile(const QString& path, const QByteArray& bytes);

// A bitmap put together field by field, for damaged and unusual files. The palette's entry i
// is PaletteColour(i), a different colour for every index, so that a stray index shows.
struct RawBmp {
    quint32 infoSize = 40;  // 12 for an OS/2 header, whose fields are 16 bits
    qint32 width = 6;
    qint32 height = 4;  // negative for rows from the top
    quint16 bitCount = 8;
    quint32 compression = 0;  // 1 RLE8, 2 RLE4, 3 bit fields
    int paletteEntries = 256;
    qint64 coloursUsed = -1;  // what the header says; -1 for paletteEntries
    QByteArray masks;         // after a 40-byte header, inside a larger one
    QByteArray pixels;
    qint64 dataOffset = -1;  // -1 for right after the headers
};

QByteArray BuildBmp(const RawBmp& spec);
TColor PaletteColour(int index);

}  // namespace sigil::testing

#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>

#include "ErrorDisplay.h"
#include "IconSlotSet.h"

namespace sigil::testing {

// Installed for its lifetime; keeps every platform error shown.
class RecordingErrorDisplay final : public ErrorDisplay {
public:
    RecordingErrorDisplay() : guard_(*this) {}
    void Show(const QString& text) override { shown << text; }
    QStringList shown;

private:
    ScopedErrorDisplay guard_;
};

// A small file system of its own in a scratch directory, for a full disk; only root may mount
// one, so tests skip when mounted() is false.
class SmallDisk {
public:
    explicit SmallDisk(const char* options);
    ~SmallDisk();
    bool mounted() const { return mounted_; }
    std::filesystem::path path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Bitmap files of one pack kind's sizes in a scratch directory, each slot with the colours of
// SampleColour.
class SlotFiles {
public:
    explicit SlotFiles(const PackKind& kind) : kind_(kind) {}
    ~SlotFiles();
    SlotFiles(const SlotFiles&) = delete;
    SlotFiles& operator=(const SlotFiles&) = delete;

    QString Write(const QString& name, int slot, Resolution resolution);
    // Files "hi-1.bmp" ... or "lo-1.bmp" ... for slots 1 to count.
    QStringList WriteAll(Resolution resolution, int count);
    QString Junk(const QString& name);
    QString OutputPath(const QString& name) const { return dir_.filePath(name); }

private:
    PackKind kind_;
    QTemporaryDir dir_;
};

}  // namespace sigil::testing
