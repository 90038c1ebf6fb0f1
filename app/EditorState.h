#pragma once
#include "colour/PalettePresets.h"
#include "image/IndexedImage.h"
#include "rom/CarBlock.h"
#include <QString>
#include <array>
#include <cstdint>

// The one program-wide record that every handler reads and writes. Created before the main window and
// destroyed after it; nothing of it outlives a run.
struct EditorState {
    bool romLoaded = false;
    QString romFileName;
    std::int32_t carIndex = 0;
    std::int32_t firstCarOffset = defaultFirstCarOffset;
    std::int32_t spriteIndex = 0;
    bool undoAvailable = false;
    bool animating = false;
    std::int32_t savedSpriteIndex = 0;
    bool mirrorPreview = false;
    PaletteColours customPalette = defaultCustomPalette;
    std::int32_t animStep = 0;
    // The sprite shown at each animation step: up from 0 to 12, then back down to 1 (drawn mirrored).
    static constexpr std::array<std::int32_t, 24> animFrames = {0,  1,  2,  3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,  1};
    CarBlock carBlock{};
    CarBlock undoBlock{};
    IndexedImage workImage;

    // Where the buffers came from, so that nothing is written back that was never read, and the undo copy
    // goes back where it was taken.
    bool carBlockRead = false;         // carBlock holds the ROM's block at carBlockPosition
    std::int64_t carBlockPosition = 0; // where carBlock was read from or written to
    std::int64_t undoPosition = 0;     // where undoBlock was taken from
    CarBlock blockBeforeChange{};      // carBlock as read, kept while a change is being written
    std::int64_t blockBeforeChangePosition = 0;

    // Records the outcome of a read or write of carBlock at position.
    void noteCarBlock(bool read, std::int64_t position) {
        carBlockRead = read;
        carBlockPosition = position;
    }
    // Keeps carBlock as the undo copy-to-be before it is changed for writing at position. False when carBlock
    // does not hold the ROM's block at that position (it could not be read): such a block must not be changed
    // and written back.
    bool keepBlockBeforeChange(std::int64_t position);
    // After a change was written: the kept block becomes the undo copy.
    void adoptBlockBeforeChangeAsUndo();
};
