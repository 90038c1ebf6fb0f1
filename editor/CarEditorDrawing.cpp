// The sprite editor's operations on the session: reading one sprite, and a stroke as one ROM change.
#include "core/files/RomFile.h"
#include "editor/CarEditor.h"
#include <algorithm>

namespace vortigan {

bool CarEditor::readSprite(int sprite, SpriteIndices& indices) const {
    if (!hasRom_)
        return false;
    // A sprite that cannot be read shows as colour 0, as in the preview (readRomSprite leaves zeros).
    std::array<std::uint8_t, spriteBytes> bytes{};
    readRomSprite(romPath_, currentBlockPosition(), std::clamp(sprite, 0, spritesPerCar - 1), bytes.data());
    indices = decodeSprite(bytes.data());
    return true;
}

// Through the same one change of the current block as Open Image: the writers' lock, the block read fresh,
// all or nothing, the undo copy.
Outcome CarEditor::drawOnSprite(int sprite, const std::function<SpriteIndices(const SpriteIndices&)>& draw) {
    if (!hasRom_)
        return Outcome::nothingDone();
    const int drawn = std::clamp(sprite, 0, spritesPerCar - 1);
    return changeCurrentBlock(
        QStringLiteral("Draw on sprite %1 of %2").arg(drawn + 1).arg(currentCarInWords()),
        [&](CarBlock& block) { setBlockSprite(block, drawn, draw(blockSprite(block, drawn))); });
}

} // namespace vortigan
