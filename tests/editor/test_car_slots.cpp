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

// Windows allows no "?" in a file name: there slots 7 to 10 propose their names in files.
TEST(CarSlots, ProposedBlockFileNameIsTheCaptionWithBinWhereTheSystemAllowsIt) {
    EXPECT_EQ(proposedBlockFileName(0), "Kestrane.bin");
    EXPECT_EQ(proposedBlockFileName(5), "- Explosion.bin");
#ifdef _WIN32
    EXPECT_EQ(proposedBlockFileName(6), "car7.bin");
    EXPECT_EQ(proposedBlockFileName(9), "car10.bin");
#else
    EXPECT_EQ(proposedBlockFileName(6), "? (7).bin");
    EXPECT_EQ(proposedBlockFileName(9), "? (10).bin");
#endif
}

TEST(CarSlots, FileNamesAreLowerCaseNamesOrNumbers) {
    const QStringList expected = {"kestrane",  "vollux", "grimbor", "tarrask", "oskarel",
                                  "explosion", "car7",   "car8",    "car9",    "car10"};
    for (int car = 0; car < carSlotCount; ++car)
        EXPECT_EQ(carSlotFileName(car), expected[car]) << car;
}

// Every name a file of the program carries names its slot: "07-car7.png", "? (7).bin".
TEST(CarSlots, TextNamesASlotByNumberOrByAnyNameItsFilesCarry) {
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {"1", 0},
        {"10", 9},
        {"6", 5},
        {"kestrane", 0},
        {"KESTRANE", 0},
        {"Oskarel", 4},
        {"explosion", 5},
        {"Explosion", 5},
        {"car7", 6},
        {"CAR10", 9},
        {"07-car7", 6},
        {"02-Vollux", 1},
        {"06-explosion", 5},
        {"- Explosion", 5},
        {"? (7)", 6},
        {"0", {}},
        {"11", {}},
        {"-1", {}},
        {"foo", {}},
        {"", {}},
        {"car11", {}},
        {"car0", {}},
        {"11-car11", {}},
        {"7-car7", {}},
        {"07-car8", {}},
    };
    for (const auto& [text, slot] : cases)
        EXPECT_EQ(carSlotFromText(text), slot) << text.toStdString();
}

TEST(CarSlots, BaseNamesAndTheNameListCoverEverySlot) {
    EXPECT_EQ(carSlotBaseName(0), "01-kestrane");
    EXPECT_EQ(carSlotBaseName(9), "10-car10");
    EXPECT_EQ(carSlotNameList(),
              "1-10, kestrane, vollux, grimbor, tarrask, oskarel, explosion, car7, car8, car9, car10");
}
