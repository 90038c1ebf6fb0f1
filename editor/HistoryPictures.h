#pragma once
#include "core/files/HistoryFile.h"
#include "core/model/CarBlock.h"
#include "editor/Outcome.h"
#include "editor/RomHistory.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vortigan {

// What the window's History dialog lists: the ROM's recorded changes as listRomHistory gives them, and for
// each the car sprites it rewrote, as they were before it and as it left them.

// Where a sprite lies among the car blocks: car slot 0..9, sprite 0..44.
struct SpritePlace {
    int car = 0;
    int sprite = 0;
    bool operator==(const SpritePlace& other) const { return car == other.car && sprite == other.sprite; }
};

// The car sprites that changes rewrite at least one byte of, in order, with the car blocks back to back from
// firstCarOffset. Bytes outside the blocks (a palette, the checksum) touch none.
std::vector<SpritePlace> spritesTouched(const std::vector<ChangedBytes>& changes,
                                        std::int32_t firstCarOffset);

// One sprite a record rewrote: its 1152 bytes (as the ROM holds them; zeros where the ROM ends) before the
// record and after it.
struct ChangedSprite {
    SpritePlace place;
    std::array<std::uint8_t, spriteBytes> before{};
    std::array<std::uint8_t, spriteBytes> after{};
};

// The sprites one record rewrote: the first maxPicturedSprites of them, and how many more there were. A
// block import rewrites all 45; a row of 45 pictures says no more than a few, and a history of a thousand
// such records would hold a hundred megabytes of them.
constexpr int maxPicturedSprites = 6;
struct RecordSprites {
    std::vector<ChangedSprite> sprites;
    int moreSprites = 0;
};

// The sprites each record of state rewrote (index i: record i + 1), found in one walk backward from rom, the
// ROM as it is that state was read against: each applied record taken back in turn, the last first, on one
// copy of the ROM. A record set aside (never applied) is laid over the ROM as it is. Where the ROM is not
// what a record expects (another program changed it since), the record's own bytes are put in place all the
// same: the pictures then show what the history knows.
std::vector<RecordSprites> changedSpritesOfHistory(const QByteArray& rom, const RomHistoryState& state,
                                                   std::int32_t firstCarOffset);

// The ROM's history as the dialog lists it. entries point into state: a listing is filled where it stays.
struct HistoryListing {
    HistoryListing() = default;
    HistoryListing(const HistoryListing&) = delete;
    HistoryListing& operator=(const HistoryListing&) = delete;

    RomHistoryState state;
    std::vector<HistoryEntry> entries;  // oldest first
    std::vector<RecordSprites> sprites; // one for each entry
};

// Reads romPath's history and ROM into listing, the sprites found with the car blocks at firstCarOffset.
// Refused as listRomHistory refuses a history; failed when the ROM cannot be read.
Outcome readHistoryListing(const QString& romPath, std::int32_t firstCarOffset, HistoryListing& listing);

// How a listing marks an entry's state, after its text: nothing for an applied one, "  (undone)", "  (set
// aside: ...)". The command line's history and the window's dialog say the same.
QString historyStateNote(HistoryEntry::State state);

} // namespace vortigan
