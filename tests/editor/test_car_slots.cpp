// The ten car slots: their captions, the block file names the dialogs propose, names safe in any file
// system, and the slot a user means by a number or a name.
#include "editor/CarSlots.h"
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace vortigan;

TEST(CarSlots, CaptionsNameTheKnownCarsAndNumberTheRest) {
    const QStringList expected = {"Kestrane",    "Vollux", "Grimbor", "Tarrask", "Oskarel",
                                  "- Explosion", "? (7)",  "? (8)",   "? (9)",   "? (10)"};
    EXPECT_EQ(carSlotCaptions(), expected);
}

TEST(CarSlots, ProposedBlockFileNameIsTheCaptionWithBin) {
    EXPECT_EQ(proposedBlockFileName(0), "Kestrane.bin");
    EXPECT_EQ(proposedBlockFileName(5), "- Explosion.bin");
    EXPECT_EQ(proposedBlockFileName(6), "? (7).bin");
    EXPECT_EQ(proposedBlockFileName(9), "? (10).bin");
}

TEST(CarSlots, FileNamesAreLowerCaseNamesOrNumbers) {
    const QStringList expected = {"kestrane",  "vollux", "grimbor", "tarrask", "oskarel",
                                  "explosion", "car7",   "car8",    "car9",    "car10"};
    for (int car = 0; car < carSlotCount; ++car)
        EXPECT_EQ(carSlotFileName(car), expected[car]) << car;
}

TEST(CarSlots, TextNamesASlotByNumberOrByNameInAnyCase) {
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {"1", 0},       {"10", 9},        {"6", 5},         {"kestrane", 0}, {"KESTRANE", 0},
        {"Oskarel", 4}, {"explosion", 5}, {"Explosion", 5}, {"0", {}},       {"11", {}},
        {"-1", {}},     {"foo", {}},      {"", {}},         {"car7", {}},    {"- Explosion", {}},
    };
    for (const auto& [text, slot] : cases)
        EXPECT_EQ(carSlotFromText(text), slot) << text.toStdString();
}
