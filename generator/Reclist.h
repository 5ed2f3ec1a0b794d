// The records of one generation: an ordered list of byte blocks, each owned by the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ScopedInstall.h"

namespace sigil {

// Where record blocks come from. Tests install one that fails on a chosen call; an allocator
// must outlive the blocks it hands out, which go back to it.
class BlockAllocator {
public:
    virtual ~BlockAllocator() = default;
    // nullptr when the block cannot be had.
    virtual std::uint8_t* Allocate(std::size_t size) = 0;
    virtual void Release(std::uint8_t* block) = 0;
};

// Installs an allocator (nullptr for the default heap) and returns the one it replaces.
BlockAllocator* InstallBlockAllocator(BlockAllocator* allocator);

using ScopedBlockAllocator = ScopedInstall<BlockAllocator*, &InstallBlockAllocator>;

// Gives a block back to the allocator it came from.
struct BlockReleaser {
    BlockAllocator* allocator = nullptr;
    void operator()(std::uint8_t* block) const;
};

using RecordBlock = std::unique_ptr<std::uint8_t[], BlockReleaser>;

// An empty block when the allocation fails.
RecordBlock AllocateRecordBlock(std::size_t size);

struct IconRecord {
    std::uint32_t length = 0;
    RecordBlock block;

    std::span<const std::uint8_t> bytes() const { return {block.get(), length}; }
};

struct RecList {
    std::vector<IconRecord> records;
};

struct RecListDeleter {
    void operator()(RecList* list) const;
};

using RecListPtr = std::unique_ptr<RecList, RecListDeleter>;

RecListPtr NewRecList();
// The list takes ownership of the block.
void AddRecord(RecList& list, std::uint32_t length, RecordBlock block);
std::size_t RecCount(const RecList& list);
const IconRecord& RecAt(const RecList& list, std::size_t index);
// Releases every block, then the list.
void FreeRecList(RecList* list);

}  // namespace sigil
