/*
 * Makes bitmap files byte by byte for tests, and the places to keep them. MakeBmp draws an
 * uncompressed file from a colour function, while BuildBmp writes the header values, masks and
 * pixel bytes its spec gives, even when they disagree. Both append little-endian numbers through
 * Put16 and Put32. SlotFiles writes MakeBmp's pictures into its temporary directory, and SmallDisk
 * mounts a tmpfs over its own.
 */
#include "BmpFixtures.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <system_error>
#include <vector>

#include "FakePixelSource.h"

namespace sigil::testing {

namespace {

void Put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Keeps the low 32 bits, lowest byte first, so a negative height comes out in two's complement: -2
// is FE FF FF FF.
void Put32(QByteArray& out, qint64 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

// Bits 0, 1 and 2 of the index switch red, green and blue on. TColor has red in its low byte, so
// index 3 is 0x00F8F8, yellow.
TColor PrimaryColour(int index) {
    // 0xF8 is what a 16-bit file's full 5-bit channel reads as.
    const TColor r = (index & 1) ? 0xF8 : 0, g = (index & 2) ? 0xF8 : 0, b = (index & 4) ? 0xF8 : 0;
    return r | (g << 8) | (b << 16);
}

QByteArray MakeBmp(const BmpSpec& spec, const std::function<TColor(int, int)>& colourAt) {
    const int bpp = spec.bitsPerPixel;
    // At most eight entries, one for each primary colour: 1 bit gives 2, 4 and 8 bits give 8, and
    // deeper files have no palette.
    const int paletteSize = bpp <= 8 ? std::min(1 << bpp, 8) : 0;
    std::vector<TColor> palette;
    for (int i = 0; i < paletteSize; ++i) palette.push_back(PrimaryColour(i));

    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
    const int rowBytes = ((spec.width * bpp + 31) / 32) * 4;
    const int pixelOffset = 14 + 40 + 4 * paletteSize;
    const int imageBytes = rowBytes * spec.height;

    QByteArray out;
    out.append("BM");
    Put32(out, pixelOffset + imageBytes);
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, 40);
    Put32(out, spec.width);
    // A negative height marks rows stored from the top down.
    Put32(out, spec.topDown ? -spec.height : spec.height);
    Put16(out, 1);
    Put16(out, bpp);
    Put32(out, 0);  // uncompressed
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, paletteSize);
    Put32(out, 0);
    for (TColor colour : palette) {
        // The file wants blue, green, red and a zero byte, the reverse of TColor's order.
        out.append(static_cast<char>((colour >> 16) & 0xFF));
        out.append(static_cast<char>((colour >> 8) & 0xFF));
        out.append(static_cast<char>(colour & 0xFF));
        out.append('\0');
    }
    for (int fileRow = 0; fileRow < spec.height; ++fileRow) {
        // Bottom-up files begin with the last row: at height 22, file row 0 is y 21.
        const int y = spec.topDown ? fileRow : spec.height - 1 - fileRow;
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < spec.width; ++x) {
            const TColor colour = colourAt(x, y);
            const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
            if (bpp <= 8) {
                int index = 0;
                // The search stops at the last entry, so a colour that the palette lacks is
                // written as that entry.
                while (index < paletteSize - 1 &&
                       palette[static_cast<std::size_t>(index)] != colour) {
                    ++index;
                }
                const int bit = x * bpp;
                // The leftmost pixel takes the highest bits: at 4 bits, x 0 is shifted by 4 and x
                // 1 by 0.
                const int shift = 8 - bpp - (bit % 8);
                row[bit / 8] = static_cast<char>(row[bit / 8] | (index << shift));
            } else if (bpp == 16) {
                // Five bits a channel with the top bit clear: full red, 0xF8, becomes 31 and is
                // stored as 0x7C00.
                const int value = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                row[2 * x] = static_cast<char>(value & 0xFF);
                row[2 * x + 1] = static_cast<char>(value >> 8);
            } else {
                // At 32 bits the step is 4 and the fourth byte stays zero from the row's fill.
                const int step = bpp / 8;
                row[step * x] = static_cast<char>(b);
                row[step * x + 1] = static_cast<char>(g);
                row[step * x + 2] = static_cast<char>(r);
            }
        }
        out.append(row);
    }
    return out;
}

// Red is the index itself, so all 256 colours differ: index 100 gives red 100, green 155 and blue
// 188.
TColor PaletteColour(int index) {
    return static_cast<TColor>(index) | (static_cast<TColor>(255 - index) << 8) |
           (static_cast<TColor>((index * 7) & 0xFF) << 16);
}

QByteArray BuildBmp(const RawBmp& spec) {
    // The 12-byte header has 16-bit sizes, no compression field and palette entries of three
    // bytes.
    const bool core = spec.infoSize == 12;
    const int entryBytes = core ? 3 : 4;
    // After a 40-byte header the masks stand on their own; a longer one holds them inside. With 12
    // bytes of masks and no palette, pixels follow the 40-byte header at 14 + 40 + 12 = 66.
    const qint64 masksAfter = spec.infoSize == 40 ? spec.masks.size() : 0;
    const qint64 headersEnd = 14 + spec.infoSize + masksAfter + spec.paletteEntries * entryBytes;
    // A given offset changes only the header's value; the pixels still follow the palette
    // directly.
    const qint64 offset = spec.dataOffset >= 0 ? spec.dataOffset : headersEnd;
    QByteArray out;
    out.append("BM");
    Put32(out, headersEnd + spec.pixels.size());
    Put32(out, 0);
    Put32(out, offset);
    QByteArray info;
    Put32(info, spec.infoSize);
    if (core) {
        Put16(info, spec.width);
        Put16(info, spec.height);
        Put16(info, 1);
        Put16(info, spec.bitCount);
    } else {
        Put32(info, spec.width);
        Put32(info, spec.height);
        Put16(info, 1);
        Put16(info, spec.bitCount);
        Put32(info, spec.compression);
        Put32(info, spec.pixels.size());
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, spec.coloursUsed >= 0 ? spec.coloursUsed : spec.paletteEntries);
        Put32(info, 0);
        if (spec.infoSize > 40) info.append(spec.masks);
    }
    // Cuts or zero-fills the header to the size it declares: 40 bytes of fields and 12 of masks in
    // a 108-byte header get 56 zeros.
    info.resize(spec.infoSize, '\0');
    out.append(info);
    if (masksAfter) out.append(spec.masks);
    for (int i = 0; i < spec.paletteEntries; ++i) {
        // Colours repeat after 256 entries, so entry 256 has the colour of entry 0.
        const TColor colour = PaletteColour(i % 256);
        out.append(static_cast<char>((colour >> 16) & 0xFF));
        out.append(static_cast<char>((colour >> 8) & 0xFF));
        out.append(static_cast<char>(colour & 0xFF));
        if (!core) out.append('\0');
    }
    out.append(spec.pixels);
    return out;
}

SmallDisk::SmallDisk(const char* options) {
    // Mounting is tried only as root. When it fails, mounted_ is false and the directory is an
    // ordinary one without the size limit, which a test must allow for.
    mounted_ = geteuid() == 0 &&
               mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
}

SmallDisk::~SmallDisk() {
    // Unmounted before dir_ is destroyed, since a mount point cannot be removed.
    if (mounted_) umount(dir_.path().toLocal8Bit().constData());
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// QTemporaryDir removes by QString names, and misses a name that is not UTF-8, as tests of such
// names make; the standard library removes by the bytes.
SlotFiles::~SlotFiles() {
    // With an error code, a failed removal is reported here instead of thrown out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
}

QString SlotFiles::Write(const QString& name, int slot, Resolution resolution) {
    const bool high = resolution == Resolution::High;
    const BmpSpec spec{high ? kind_.width : kind_.lowWidth(),
                       high ? kind_.height : kind_.lowHeight(), 24, false};
    const QString path = dir_.filePath(name);
    WriteFile(path,
              MakeBmp(spec, [slot, high](int x, int y) { return SampleColour(slot, high, x, y); }));
    return path;
}

QStringList SlotFiles::WriteAll(Resolution resolution, int count) {
    QStringList paths;
    const char* prefix = resolution == Resolution::High ? "hi" : "lo";
    for (int slot = 0; slot < count; ++slot) {
        // File names count from 1 as slots do, while the colours take the index from 0: hi-1.bmp
        // is slot 0.
        paths << Write(QString("%1-%2.bmp").arg(prefix).arg(slot + 1), slot, resolution);
    }
    return paths;
}

QString SlotFiles::Junk(const QString& name) {
    const QString path = dir_.filePath(name);
    // The text does not begin with BM, so it fails as a bitmap at its signature.
    WriteFile(path, "not a bitmap");
    return path;
}

}  // namespace sigil::testing
