#pragma once
// Pieces shared by the scan and the database reader (not part of the catalogue's interface).
#include <array>

#include "catalogue/CatalogueScan.h"

namespace vemo::catalogue::detail {

// Hands out the lowest free number of a folder's block. The search starts at a cursor per block
// that only moves up while slots fill, so numbering a folder of n songs costs O(n), not O(n²).
class NumberAllocator {
public:
    explicit NumberAllocator(const SongCatalogue& catalogue) : catalogue_(catalogue)
    {
        for (int slot = 0; slot < kFolderSlots; ++slot)
            cursor_[static_cast<size_t>(slot)] = (slot + 10) * 10000;
    }
    // The lowest free number at or above (slot + 10) * 10000 within the block, or -1 when the
    // block is full or lies above 899999.
    int lowestFree(int slot)
    {
        if (slot < 0 || slot >= kFolderSlots)
            return -1;
        int& n = cursor_[static_cast<size_t>(slot)];
        const int end = std::min((slot + 11) * 10000, kLastSongNumber + 1);
        while (n < end && catalogue_.occupied(n))
            ++n;
        return n < end ? n : -1;
    }
    // Tells that a slot may have been freed (a song stored over it with an empty title).
    void mayHaveFreed(int number)
    {
        const int slot = number / 10000 - 10;
        if (slot >= 0 && slot < kFolderSlots && !catalogue_.occupied(number) &&
            number < cursor_[static_cast<size_t>(slot)])
            cursor_[static_cast<size_t>(slot)] = number;
    }

private:
    const SongCatalogue& catalogue_;
    std::array<int, kFolderSlots> cursor_{};
};

QString moviesPath(const QString& appFolder);
// The folder in slot `slot` under movies, by the bytes of its name (platform::pathText).
QString folderPath(const SongCatalogue& catalogue, const QString& appFolder, int slot);

}  // namespace vemo::catalogue::detail
