// The icon pack file format, each header described once: the offset of every field from the
// start of its header, and in the comment its size in bytes and what the writer puts there.
// Every number is big-endian. The writer and the reader both place fields by these offsets;
// the reader checks the values against expectations of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sigil {

// Palm OS database header, at offset 0 of the file; every byte not named here is zero.
namespace pdb_header {
inline constexpr std::size_t kBytes = 78;
inline constexpr std::size_t kName = 0;                 // 32: name, zero bytes after it
inline constexpr std::size_t kNameBytes = 32;           // the name field's size
inline constexpr std::size_t kAttributes = 32;          // 2: 0x0008, the backup flag
inline constexpr std::size_t kVersion = 34;             // 2: 1
inline constexpr std::size_t kCreationDate = 36;        // 4: seconds since 1904-01-01
inline constexpr std::size_t kModificationDate = 40;    // 4: 0
inline constexpr std::size_t kBackupDate = 44;          // 4: 0
inline constexpr std::size_t kModificationNumber = 48;  // 4: 0
inline constexpr std::size_t kAppInfoOffset = 52;       // 4: 0, there is no app info block
inline constexpr std::size_t kSortInfoOffset = 56;      // 4: 0, there is no sort info block
inline constexpr std::size_t kType = 60;                // 4: the pack kind's type code
inline constexpr std::size_t kCreator = 64;             // 4: "ob50"
inline constexpr std::size_t kUniqueIdSeed = 68;        // 4: 0
inline constexpr std::size_t kNextRecordList = 72;      // 4: 0
inline constexpr std::size_t kRecordCount = 76;         // 2: number of records

inline constexpr std::uint16_t kBackupAttribute = 0x0008;
inline constexpr std::uint16_t kFormatVersion = 1;
}  // namespace pdb_header

// One entry of the record list, which follows the header directly.
namespace record_entry {
inline constexpr std::size_t kBytes = 8;
inline constexpr std::size_t kDataOffset = 0;  // 4: where the record starts in the file
inline constexpr std::size_t kAttributes = 4;  // 1: 0
inline constexpr std::size_t kUniqueId = 5;    // 3: 0
}  // namespace record_entry

// The fields that version 2 and version 3 bitmap headers share, at the start of each.
namespace bitmap {
inline constexpr std::size_t kWidth = 0;      // 2: in pixels
inline constexpr std::size_t kHeight = 2;     // 2: in pixels
inline constexpr std::size_t kRowBytes = 4;   // 2: 2 x width
inline constexpr std::size_t kFlags = 6;      // 2: direct colour, and has transparency
inline constexpr std::size_t kPixelSize = 8;  // 1: 16 bits
inline constexpr std::size_t kVersion = 9;    // 1: 2 or 3

inline constexpr std::uint16_t kFlagDirectColor = 0x0400;
inline constexpr std::uint16_t kFlagHasTransparency = 0x2000;
inline constexpr std::uint8_t kPixelSize16 = 16;
}  // namespace bitmap

// The low-density member: a version 2 header and its direct colour block, then the pixels.
namespace bitmap_v2 {
inline constexpr std::size_t kNextDepthOffset = 10;         // 2: to the separator, in 4-byte units
inline constexpr std::size_t kTransparentIndex = 12;        // 1: 0
inline constexpr std::size_t kCompression = 13;             // 1: 0, uncompressed
inline constexpr std::size_t kReserved = 14;                // 2: 0
inline constexpr std::size_t kRedBits = 16;                 // 1: 5
inline constexpr std::size_t kGreenBits = 17;               // 1: 6
inline constexpr std::size_t kBlueBits = 18;                // 1: 5
inline constexpr std::size_t kColourReserved = 19;          // 1: 0
inline constexpr std::size_t kTransparentColourIndex = 20;  // 1: 0
inline constexpr std::size_t kTransparentRed = 21;          // 1: of the transparent colour
inline constexpr std::size_t kTransparentGreen = 22;        // 1
inline constexpr std::size_t kTransparentBlue = 23;         // 1
inline constexpr std::size_t kHeaderBytes = 24;             // header and colour block

inline constexpr std::uint8_t kVersion2 = 2;
}  // namespace bitmap_v2

// Between the low- and the high-density members: all zero but these two bytes.
namespace separator {
inline constexpr std::size_t kBytes = 16;
inline constexpr std::size_t kPixelSize = 8;  // 1: 0xFF, marks the high-density members
inline constexpr std::size_t kVersion = 9;    // 1: 1

inline constexpr std::uint8_t kMarkerPixelSize = 0xFF;
inline constexpr std::uint8_t kVersion1 = 1;
}  // namespace separator

// The high-density member: a version 3 header, then the pixels.
namespace bitmap_v3 {
inline constexpr std::size_t kHeaderSize = 10;        // 1: 24
inline constexpr std::size_t kPixelFormat = 11;       // 1: 1, RGB 5-6-5 big-endian
inline constexpr std::size_t kReserved = 12;          // 1: 0
inline constexpr std::size_t kCompression = 13;       // 1: 0, uncompressed
inline constexpr std::size_t kDensity = 14;           // 2: 144
inline constexpr std::size_t kTransparentValue = 16;  // 4: the transparent colour in 5-6-5
inline constexpr std::size_t kNextBitmapOffset = 20;  // 4: 0
inline constexpr std::size_t kHeaderBytes = 24;

inline constexpr std::uint8_t kVersion3 = 3;
inline constexpr std::uint8_t kPixelFormat565BigEndian = 1;
inline constexpr std::uint16_t kHighDensity = 144;
}  // namespace bitmap_v3

}  // namespace sigil
