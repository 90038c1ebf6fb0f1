/*
 * Moves whole car blocks between the ROM, block files and memory, reporting failure through the
 * return value. loadCurrentSprite builds on readRomBlock, records its outcome in the state and
 * decodes one sprite.
 */
#include "rom/CarBlock.h"
#include "app/EditorState.h"
#include "rom/StdioFile.h"
#include <QSaveFile>
#include <algorithm>

bool readRomBlock(const QString& romPath, std::int64_t position, CarBlock& block) {
    StdioFile rom(romPath, "rb");
    std::size_t count = 0;
    const bool read = rom.seek(position) && rom.read(block.data(), block.size(), count);
    // After a failed seek count is still 0 and the whole block is cleared; 1152 bytes delivered
    // keep sprite 0 and clear the rest.
    std::fill(block.begin() + count, block.end(), 0); // what was not delivered reads as zeros
    return read;
}

bool writeRomBlock(const QString& romPath, std::int64_t position, const CarBlock& block) {
    StdioFile rom(romPath, "rb+");
    // Buffered bytes may reach the file only at close, so its result counts too.
    return rom.seek(position) && rom.write(block.data(), block.size()) && rom.close();
}

bool readBlockFile(const QString& path, CarBlock& block) {
    block.fill(0);
    StdioFile file(path, "rb");
    std::size_t count = 0;
    return file.read(block.data(), block.size(), count);
}

bool writeBlockFile(const QString& path, const CarBlock& block) {
    QSaveFile file(path);
    // Unbuffered, so that the count written is what reached the file and a short write is seen here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const auto size = static_cast<qint64>(block.size());
    if (file.write(reinterpret_cast<const char*>(block.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    // The data replaces the target only here; until then an existing file is intact.
    return file.commit();
}

void loadCurrentSprite(EditorState& state) {
    if (!state.romLoaded)
        return;
    const std::int64_t position = carBlockOffset(state.firstCarOffset, state.carIndex);
    state.noteCarBlock(readRomBlock(state.romFileName, position, state.carBlock), position);
    // spriteIndex must be 0 to 44: sprite 44 starts at byte 50688 and ends the block.
    state.workImage.decodeSprite(state.carBlock.data() + state.spriteIndex * spriteBytes);
}
