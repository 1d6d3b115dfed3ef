// CRC-32 of IEEE 802.3 and zlib (reflected, polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

namespace td {

// Returns the CRC-32 of concat(A, data[0, count)) where crc is the CRC-32 of
// some string A (0 for the empty string).
uint32_t Crc32Update(uint32_t crc, const void* data, uint32_t count);

// The reference: the 256-entry table, one byte at a time. Crc32Update must
// equal it bit for bit.
uint32_t Crc32Reference(uint32_t crc, const void* data, size_t count);

// The portable wide-table kernel alone (what Crc32Update uses where the
// processor has no carry-less multiply); equal to the reference.
uint32_t Crc32Sliced(uint32_t crc, const void* data, size_t count);

// The 128-bit carry-less-multiply kernel alone for inputs of 64 bytes or more,
// and the padded short path for 4 to 63 bytes (the byte loop for fewer, the
// sliced kernel for the last count mod 16 bytes, and for everything where
// Crc32UsesFolding() is false); equal to the reference.
uint32_t Crc32Folded(uint32_t crc, const void* data, size_t count);

// The 256-bit carry-less-multiply kernel alone for inputs of 256 bytes or
// more (as Crc32Folded for the rest, and where Crc32UsesYmmFolding() is
// false); equal to the reference.
uint32_t Crc32YmmFolded(uint32_t crc, const void* data, size_t count);

// The 512-bit carry-less-multiply kernel alone for inputs of 64 bytes or more
// (as Crc32Folded for the rest, and where Crc32UsesWideFolding() is false);
// equal to the reference.
uint32_t Crc32WideFolded(uint32_t crc, const void* data, size_t count);

// True when the processor has 128-bit carry-less multiply (Crc32Folded runs
// its own kernel, and Crc32Update folds every input of 4 bytes or more).
bool Crc32UsesFolding();

// True when the processor and the operating system support 256-bit
// carry-less multiply (x86-64 builds only).
bool Crc32UsesYmmFolding();

// True when the processor and the operating system support 512-bit
// carry-less multiply (x86-64 builds only). Crc32Update runs the widest
// kernel the processor has, chosen on its first call.
bool Crc32UsesWideFolding();

}  // namespace td
