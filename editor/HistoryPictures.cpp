#include "editor/HistoryPictures.h"
#include "core/files/RomFile.h"
#include <algorithm>
#include <cstring>

namespace vortigan {

namespace {

// The car blocks lie back to back: sprite g of them all (car g / 45, sprite g % 45) begins g * 1152 bytes
// after the first car's block.
constexpr std::int64_t spritesInBlocks = std::int64_t(carSlotCount) * spritesPerCar;

std::int64_t spritePosition(std::int32_t firstCarOffset, const SpritePlace& place) {
    return carBlockOffset(firstCarOffset, place.car) + std::int64_t(place.sprite) * spriteBytes;
}

void copySprite(const QByteArray& rom, std::int64_t position, std::array<std::uint8_t, spriteBytes>& out) {
    out.fill(0);
    if (position < 0 || position >= rom.size())
        return;
    const std::int64_t available = std::min<std::int64_t>(spriteBytes, rom.size() - position);
    std::memcpy(out.data(), rom.constData() + position, std::size_t(available));
}

// Applies record to rom as a listing needs it: exactly, where rom holds what the record expects; otherwise
// (another program changed the ROM since) its bytes are put in place all the same, the ROM lengthened with
// zeros where it is too short, and the ROM given the record's length on that side.
void applyForPictures(QByteArray& rom, const HistoryRecord& record, ChangeDirection direction) {
    if (applyChangedBytes(rom, record.changes, direction))
        return;
    const bool forward = direction == ChangeDirection::Forward;
    for (auto change = record.changes.rbegin(); change != record.changes.rend(); ++change) {
        const QByteArray& expected = forward ? change->before : change->after;
        const QByteArray& replacement = forward ? change->after : change->before;
        if (change->position < 0 || change->position + expected.size() > maxRomFileSize)
            continue;
        if (rom.size() < change->position + expected.size())
            rom.append(QByteArray(change->position + expected.size() - rom.size(), '\0'));
        rom.replace(change->position, expected.size(), replacement);
    }
    const std::int64_t size = forward ? record.sizeAfter : record.sizeBefore;
    if (size >= 0 && size <= maxRomFileSize) {
        if (rom.size() > size)
            rom.truncate(size);
        else if (rom.size() < size)
            rom.append(QByteArray(size - rom.size(), '\0'));
    }
}

// The sprites of record to picture and how many more it rewrote.
RecordSprites spritesToPicture(const HistoryRecord& record, std::int32_t firstCarOffset) {
    const std::vector<SpritePlace> touched = spritesTouched(record.changes, firstCarOffset);
    RecordSprites result;
    const std::size_t pictured = std::min<std::size_t>(touched.size(), maxPicturedSprites);
    result.sprites.resize(pictured);
    for (std::size_t i = 0; i < pictured; ++i)
        result.sprites[i].place = touched[i];
    result.moreSprites = int(touched.size() - pictured);
    return result;
}

void takeSprites(const QByteArray& rom, std::int32_t firstCarOffset, RecordSprites& sprites, bool after) {
    for (ChangedSprite& sprite : sprites.sprites)
        copySprite(rom, spritePosition(firstCarOffset, sprite.place), after ? sprite.after : sprite.before);
}

} // namespace

std::vector<SpritePlace> spritesTouched(const std::vector<ChangedBytes>& changes,
                                        std::int32_t firstCarOffset) {
    std::vector<SpritePlace> places;
    const std::int64_t blocksBegin = firstCarOffset;
    const std::int64_t blocksEnd = blocksBegin + spritesInBlocks * spriteBytes;
    for (const ChangedBytes& change : changes) {
        const std::int64_t begin = std::max<std::int64_t>(change.position, blocksBegin);
        const std::int64_t end = std::min<std::int64_t>(
            change.position + std::max(change.before.size(), change.after.size()), blocksEnd);
        if (begin >= end)
            continue;
        for (std::int64_t g = (begin - blocksBegin) / spriteBytes; g <= (end - 1 - blocksBegin) / spriteBytes;
             ++g) {
            const SpritePlace place{int(g / spritesPerCar), int(g % spritesPerCar)};
            if (places.empty() || !(places.back() == place))
                places.push_back(place);
        }
    }
    return places;
}

std::vector<RecordSprites> changedSpritesOfHistory(const QByteArray& rom, const RomHistoryState& state,
                                                   std::int32_t firstCarOffset) {
    const std::vector<HistoryRecord>& records = state.content.records;
    std::vector<RecordSprites> result(records.size());
    QByteArray working = rom; // the one copy: each state of the ROM in turn, from the newest back
    // A record set aside was written but never reached the ROM: it goes from the ROM as it is.
    for (std::size_t i = state.applied; i < records.size(); ++i) {
        result[i] = spritesToPicture(records[i], firstCarOffset);
        if (result[i].sprites.empty())
            continue;
        QByteArray laidOver = rom;
        takeSprites(laidOver, firstCarOffset, result[i], false);
        applyForPictures(laidOver, records[i], ChangeDirection::Forward);
        takeSprites(laidOver, firstCarOffset, result[i], true);
    }
    for (std::size_t i = state.applied; i > 0; --i) {
        const HistoryRecord& record = records[i - 1];
        RecordSprites& sprites = result[i - 1];
        sprites = spritesToPicture(record, firstCarOffset);
        takeSprites(working, firstCarOffset, sprites, true);
        applyForPictures(working, record, ChangeDirection::Backward);
        takeSprites(working, firstCarOffset, sprites, false);
    }
    return result;
}

Outcome readHistoryListing(const QString& romPath, std::int32_t firstCarOffset, HistoryListing& listing) {
    // The walk starts from the very bytes the listing was read against.
    QByteArray rom;
    const Outcome listed = listRomHistory(romPath, listing.state, listing.entries, &rom);
    if (!listed.isDone())
        return listed;
    listing.sprites = changedSpritesOfHistory(rom, listing.state, firstCarOffset);
    return Outcome::done();
}

QString historyStateNote(HistoryEntry::State state) {
    switch (state) {
    case HistoryEntry::State::Applied:
        return QString();
    case HistoryEntry::State::Undone:
        return QStringLiteral("  (undone)");
    case HistoryEntry::State::SetAside:
        return QStringLiteral("  (set aside: the program was stopped before it changed the ROM)");
    }
    return QString();
}

} // namespace vortigan
