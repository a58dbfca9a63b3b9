// The engine's address and page-table layout, as the tools and tests compute with it:
// 48-bit virtual and physical addresses, pages of 4 KiB, a walk of four levels of 512
// eight-byte entries, and 40-bit entries whose bits 35:0 are the base of the next table or
// of the page. (The model takes the same numbers from the design's parameters.)

#ifndef TWE_TOOLS_PAGE_LAYOUT_H_
#define TWE_TOOLS_PAGE_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace twe_tools {

// Addresses: virt_addr_in, pte_root_addr, phys_addr_out and data_to_memory.
constexpr unsigned kAddressBits = 48;
constexpr uint64_t kAddressMask = (1ULL << kAddressBits) - 1;

// A page: the offset is va[11:0], the page number (the cache's tag) va[47:12].
constexpr unsigned kPageOffsetBits = 12;
constexpr uint64_t kPageSize = 1ULL << kPageOffsetBits;
constexpr uint64_t kPageOffsetMask = kPageSize - 1;
constexpr unsigned kPageNumberBits = kAddressBits - kPageOffsetBits;
constexpr uint64_t kPageNumberMask = (1ULL << kPageNumberBits) - 1;

constexpr uint64_t pageNumber(uint64_t address) { return address >> kPageOffsetBits; }
constexpr uint64_t pageAddress(uint64_t pageNumber) { return pageNumber << kPageOffsetBits; }

// A page-table entry (data_from_memory): its low 36 bits are the base of what it points
// at; bits 39:36 are status, which the engine never examines.
constexpr unsigned kEntryBits = 40;
constexpr uint64_t kEntryMask = (1ULL << kEntryBits) - 1;
constexpr uint64_t kEntryBaseMask = (1ULL << 36) - 1;
constexpr uint64_t kEntryBytes = 8;

// The walk: each level indexes its table with nine bits of the virtual address.
constexpr size_t kLevels = 4;
constexpr uint64_t kIndexMask = 0x1FF;
constexpr unsigned kIndexShift[kLevels] = {39, 30, 21, 12};  // lowest va bit of each index

}  // namespace twe_tools

#endif  // TWE_TOOLS_PAGE_LAYOUT_H_
