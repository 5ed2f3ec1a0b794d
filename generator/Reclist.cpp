/*
 * Keeps byte blocks in an ordered list, their memory drawn from a replaceable allocator. Each
 * block carries the allocator that made it, so installing another while blocks are live does not
 * misdirect their release.
 */
#include "Reclist.h"

#include <new>

namespace sigil {

namespace {

class HeapAllocator final : public BlockAllocator {
public:
    std::uint8_t* Allocate(std::size_t size) override {
        return new (std::nothrow) std::uint8_t[size];
    }
    void Release(std::uint8_t* block) override { delete[] block; }
};

HeapAllocator heapAllocator;
BlockAllocator* installedAllocator = &heapAllocator;

}  // namespace

BlockAllocator* InstallBlockAllocator(BlockAllocator* allocator) {
    BlockAllocator* previous = installedAllocator;
    installedAllocator = allocator ? allocator : &heapAllocator;
    // The default heap is reported as nullptr, so passing the result back in restores it.
    return previous == &heapAllocator ? nullptr : previous;
}

void BlockReleaser::operator()(std::uint8_t* block) const {
    if (block && allocator) allocator->Release(block);
}

RecordBlock AllocateRecordBlock(std::size_t size) {
    BlockAllocator* allocator = installedAllocator;
    return RecordBlock(allocator->Allocate(size), BlockReleaser{allocator});
}

void RecListDeleter::operator()(RecList* list) const { FreeRecList(list); }

RecListPtr NewRecList() { return RecListPtr(new RecList); }

void AddRecord(RecList& list, std::uint32_t length, RecordBlock block) {
    // The length is stored unchecked, and bytes() spans that many, so the block must hold them.
    list.records.push_back(IconRecord{length, std::move(block)});
}

std::size_t RecCount(const RecList& list) { return list.records.size(); }

// No bounds check: index must be below RecCount.
const IconRecord& RecAt(const RecList& list, std::size_t index) { return list.records[index]; }

void FreeRecList(RecList* list) {
    if (!list) return;
    list->records.clear();
    delete list;
}

}  // namespace sigil
