// The sprite editor's operations on the session: reading one sprite, and a stroke as one ROM change.
#include "core/files/RomFile.h"
#include "editor/CarEditor.h"
#include <algorithm>
#include <cstring>

namespace vortigan {

namespace {

QByteArray encodedSprite(const SpriteIndices& indices) {
    QByteArray bytes(spriteBytes, '\0');
    encodeSprite(indices, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

// Whether record is the one a stroke was written as: an edit whose changed bytes all lie in the stroke's
// sprite at position and turn the sprite's bytes from before into after, and nothing else.
bool isStrokeRecord(const HistoryRecord& record, std::int64_t position, const QByteArray& before,
                    const QByteArray& after) {
    if (record.kind != HistoryKind::Change || record.sizeBefore != record.sizeAfter || record.changes.empty())
        return false;
    QByteArray made = before;
    for (const ChangedBytes& change : record.changes) {
        const std::int64_t offset = change.position - position;
        const qsizetype size = change.before.size();
        if (offset < 0 || change.after.size() != size || offset + size > spriteBytes ||
            change.before != before.mid(offset, size) || change.after != after.mid(offset, size))
            return false;
        std::memcpy(made.data() + offset, change.after.constData(), std::size_t(size));
    }
    return made == after;
}

} // namespace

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

// The stroke's record is found in the history under the writers' lock, so no change can come between the
// check and the step.
Outcome CarEditor::stepStroke(const SpriteStroke& stroke, HistoryStep step) {
    if (!hasRom_)
        return Outcome::nothingDone();
    const int sprite = std::clamp(stroke.sprite, 0, spritesPerCar - 1);
    const SpriteIndices& target = step == HistoryStep::Undo ? stroke.before : stroke.after;
    if (keepsHistory_) {
        const std::int64_t block = currentBlockPosition();
        const std::int64_t position = block + std::int64_t(sprite) * spriteBytes;
        const QByteArray before = encodedSprite(stroke.before);
        const QByteArray after = encodedSprite(stroke.after);
        QByteArray blockBefore;
        const QString otherNames = otherNamesWarning(romPath_);
        bool notNext = false;
        Outcome outcome = stepExpectedRecord(
            romPath_, step,
            [&](const HistoryRecord& record, const QByteArray& rom) {
                blockBefore = rom.mid(block, carBlockSize);
                return isStrokeRecord(record, position, before, after);
            },
            historyLimit_, &notNext);
        if (!notNext) {
            if (outcome.isDone()) {
                QByteArray written = blockBefore;
                written.replace(qsizetype(sprite) * spriteBytes, spriteBytes,
                                step == HistoryStep::Undo ? before : after);
                rememberChange(block, blockBefore, written);
                if (!otherNames.isEmpty())
                    outcome.warning = outcome.warning.isEmpty()
                                          ? otherNames
                                          : otherNames + QLatin1Char('\n') + outcome.warning;
            }
            return outcome;
        }
    }
    return drawOnSprite(sprite, [&target](const SpriteIndices&) { return target; });
}

} // namespace vortigan
