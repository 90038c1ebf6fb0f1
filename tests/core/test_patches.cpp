// The ROM header checksum and the IPS and BPS patches, checked on ROMs made here: every patch is made,
// applied and also decoded by small readers written from the formats alone, so a fault shared by the maker
// and the applier still shows.
#include "core/formats/BpsPatch.h"
#include "core/formats/IpsPatch.h"
#include "core/model/RomChecksum.h"
#include "core/files/RomFile.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <zlib.h>

using namespace vortigan;

namespace {

constexpr qsizetype kib = 1024;
constexpr qsizetype mib = 1024 * kib;
// A patch record starting here would read as the end marker "EOF".
constexpr qsizetype eofOffset = 0x454F46;
constexpr qsizetype spriteSize = 1152;

// QByteArray holds char, which may be signed: without the cast 0xFF could enter the arithmetic as
// -1.
uint8_t byteAt(const QByteArray& bytes, qsizetype i) {
    return uint8_t(bytes.at(i));
}

// Takes one draw per byte from the caller's generator and leaves it advanced, so the order of
// calls decides what each test's ROM holds. A fixed seed gives the same bytes on every run.
QByteArray randomBytes(qsizetype count, std::mt19937& random) {
    QByteArray bytes(count, '\0');
    char* data = bytes.data();
    for (qsizetype i = 0; i < count; ++i)
        data[i] = char(random() & 0xFF);
    return bytes;
}

// Something like a cartridge image: stretches of code and graphics between fills of 0x00 and 0xFF and
// repeated patterns, so that runs and unchanged stretches both occur.
QByteArray romLike(qsizetype size, unsigned seed) {
    // Offset from the seeds the edits use: new bytes drawn from the same stream would already be in the ROM.
    std::mt19937 random(seed + 1000);
    QByteArray rom;
    rom.reserve(size);
    while (rom.size() < size) {
        // Stretches are 16 to 4111 bytes long, and the last one is clipped so that the ROM ends
        // exactly at the size asked for.
        const qsizetype length = std::min<qsizetype>(size - rom.size(), 16 + random() % 4096);
        switch (random() % 4) {
        case 0:
            rom.append(QByteArray(length, '\0'));
            break;
        case 1:
            rom.append(QByteArray(length, char(0xFF)));
            break;
        case 2: {
            // The repeat count is rounded up and the surplus cut: for a length of 10, three
            // repeats give 12 bytes, of which 10 are kept.
            rom.append(randomBytes(4, random).repeated((length + 3) / 4).left(length));
            break;
        }
        default:
            rom.append(randomBytes(length, random));
        }
    }
    return rom;
}

// Changes the byte for certain: a changed byte that happened to keep its value would hide the edge tested.
void changeByte(QByteArray& rom, qsizetype i, std::mt19937& random) {
    // The mask lies between 1 and 255, never 0, and XOR with a non-zero mask cannot give the old
    // value back.
    rom[i] = char(byteAt(rom, i) ^ (1 + random() % 255));
}

void changeStretch(QByteArray& rom, qsizetype from, qsizetype length, std::mt19937& random) {
    for (qsizetype i = from; i < from + length; ++i)
        changeByte(rom, i, random);
}

// --- Small readers written from the formats, sharing nothing with the code under test ---

uint32_t zlibCrc(const std::string& bytes, size_t size) {
    // The inner call returns zlib's starting value. The size is passed separately so that a caller
    // can leave out trailing bytes, as readBps does for the checksum that covers the rest of its
    // patch.
    return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(size)));
}

uint32_t zlibCrc(const QByteArray& bytes, qsizetype size) {
    return zlibCrc(bytes.toStdString(), size_t(size));
}

// Walks the records in order, writing each straight into a copy of the source, and returns nothing
// as soon as the patch breaks the format.
std::optional<QByteArray> readIps(const QByteArray& sourceBytes, const QByteArray& patchBytes) {
    const std::string patch = patchBytes.toStdString();
    std::string target = sourceBytes.toStdString();
    if (patch.compare(0, 5, "PATCH") != 0)
        return std::nullopt;
    size_t at = 5;
    // Reads a big-endian number, so the bytes 12 34 give 0x1234. If fewer than count bytes remain
    // it fails before touching value or the position.
    const auto get = [&](int count, uint32_t& value) {
        if (at + count > patch.size())
            return false;
        value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | uint8_t(patch[at++]);
        return true;
    };
    // A write past the end grows the target, with zeros in the gap: offset 10 on an 8-byte target
    // gives 11 bytes, of which 8 and 9 are zero.
    const auto put = [&](uint32_t offset, uint8_t value) {
        if (target.size() <= offset)
            target.resize(offset + 1, '\0');
        target[offset] = char(value);
    };
    for (;;) {
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!get(3, offset))
            return std::nullopt;
        // The letters EOF read as a 3-byte offset give this value. The test has to come before the
        // size is read, since no size follows the marker.
        if (offset == 0x454F46)
            break;
        if (!get(2, size))
            return std::nullopt;
        // Size 0 marks a run: a 2-byte count and one value follow, so such a record takes 8 bytes
        // however long the run is.
        if (size == 0) {
            uint32_t run = 0;
            uint32_t value = 0;
            if (!get(2, run) || !get(1, value))
                return std::nullopt;
            for (uint32_t i = 0; i < run; ++i)
                put(offset + i, uint8_t(value));
        } else {
            for (uint32_t i = 0; i < size; ++i) {
                uint32_t value = 0;
                if (!get(1, value))
                    return std::nullopt;
                put(offset + i, uint8_t(value));
            }
        }
    }
    // Exactly three bytes after the marker are a size to truncate to. The minimum lets it shorten
    // the target but never extend it.
    uint32_t newSize = 0;
    if (at + 3 == patch.size() && get(3, newSize))
        target.resize(std::min<size_t>(newSize, target.size()));
    // Holds both when nothing followed the marker and when the three size bytes were read; any
    // other number of trailing bytes is refused.
    if (at != patch.size())
        return std::nullopt;
    return QByteArray::fromStdString(target);
}

struct BpsContents {
    QByteArray target;
    QByteArray metadata;
};

// Checks the checksums of patch and source first, then replays the actions into a growing target,
// and last compares the target's size and checksum with what the patch declares.
std::optional<BpsContents> readBps(const QByteArray& sourceBytes, const QByteArray& patchBytes) {
    const std::string source = sourceBytes.toStdString();
    const std::string patch = patchBytes.toStdString();
    // Four bytes of magic and twelve of checksums are the least that the fixed reads below need; a
    // shorter patch would make the subtraction for end wrap around.
    if (patch.size() < 16 || patch.compare(0, 4, "BPS1") != 0)
        return std::nullopt;
    // The actions stop here. Three checksums follow, for the source, the target and the patch
    // itself, at end, end + 4 and end + 8.
    const size_t end = patch.size() - 12;
    // Little-endian, unlike the numbers in an IPS patch. Each byte is made unsigned before it is
    // shifted, as a negative char would set all the bits above it.
    const auto crcAt = [&](size_t i) {
        return uint32_t(uint8_t(patch[i])) | uint32_t(uint8_t(patch[i + 1])) << 8 |
               uint32_t(uint8_t(patch[i + 2])) << 16 | uint32_t(uint8_t(patch[i + 3])) << 24;
    };
    // The patch's own checksum covers everything before it, the other two checksums included,
    // hence the size less 4.
    if (zlibCrc(patch, patch.size() - 4) != crcAt(end + 8) || zlibCrc(source, source.size()) != crcAt(end))
        return std::nullopt;
    size_t at = 4;
    bool ok = true;
    // Decodes seven bits per byte, lowest first, with the high bit set on the last byte. Adding
    // shift after each continued byte gives every value a single encoding: 00 81 is 0, then 128
    // added, then 1 * 128, making 256.
    const auto number = [&]() -> uint64_t {
        uint64_t data = 0;
        uint64_t shift = 1;
        for (;;) {
            // Nine bytes are the most accepted, with shift going from 1 up to 2^56; a tenth would
            // risk overflowing 64 bits. Failure is kept in ok, so several numbers can be read
            // before it is tested.
            if (at >= end || shift > (uint64_t(1) << 56)) {
                ok = false;
                return 0;
            }
            const uint8_t x = uint8_t(patch[at++]);
            data += (x & 0x7f) * shift;
            if (x & 0x80)
                return data;
            shift <<= 7;
            data += shift;
        }
    };
    const uint64_t sourceSize = number();
    const uint64_t targetSize = number();
    const uint64_t metadataSize = number();
    // The position never passes end, so end - at cannot wrap, and a huge declared metadata size
    // fails the comparison rather than overflowing a sum.
    if (!ok || sourceSize != source.size() || metadataSize > end - at)
        return std::nullopt;
    const std::string metadata = patch.substr(at, metadataSize);
    at += metadataSize;
    std::string target;
    // Both copy positions carry over from one action to the next, each copy moving its own. They
    // are signed because a backward move may take them below zero, which has to be seen and
    // refused.
    int64_t sourceRelative = 0;
    int64_t targetRelative = 0;
    while (at < end) {
        const uint64_t command = number();
        // The low two bits hold the action and the rest the length less one, so an action yields
        // at least one byte: command 14 is action 2 with length 4.
        const uint64_t length = (command >> 2) + 1;
        const int action = int(command & 3);
        if (action >= 2) {
            const uint64_t offset = number();
            int64_t& relative = action == 2 ? sourceRelative : targetRelative;
            // The lowest bit is the sign and the others the distance: 8 moves forward by 4, 9
            // moves back by 4.
            relative += (offset & 1) ? -int64_t(offset >> 1) : int64_t(offset >> 1);
        }
        // The target never exceeds targetSize, so the subtraction cannot wrap. As the target grows
        // byte by byte, a huge declared size costs no memory by itself.
        if (!ok || length > targetSize - target.size())
            return std::nullopt;
        for (uint64_t i = 0; i < length; ++i) {
            const int64_t outputOffset = int64_t(target.size());
            switch (action) {
            case 0:
                // Action 0 reads the source at the very offset being written, so it needs no
                // position of its own but must stop where the source does.
                if (outputOffset >= int64_t(source.size()))
                    return std::nullopt;
                target.push_back(source[outputOffset]);
                break;
            case 1:
                // Literal bytes end at end, not at the end of the patch, or the checksums could be
                // taken for data.
                if (at >= end)
                    return std::nullopt;
                target.push_back(patch[at++]);
                break;
            case 2:
                if (sourceRelative < 0 || sourceRelative >= int64_t(source.size()))
                    return std::nullopt;
                target.push_back(source[sourceRelative++]);
                break;
            default:
                // The bound is the current output length, which moves as bytes are added. A copy
                // may therefore read bytes it has just written: after "A", three bytes copied from
                // offset 0 give "AAAA". Copying the block in one go would lose this.
                if (targetRelative < 0 || targetRelative >= outputOffset)
                    return std::nullopt;
                target.push_back(target[targetRelative++]);
            }
        }
    }
    // An action list that stops early passes every check in the loop, so the length has to be
    // compared here.
    if (target.size() != targetSize || zlibCrc(target, target.size()) != crcAt(end + 4))
        return std::nullopt;
    return BpsContents{QByteArray::fromStdString(target), QByteArray::fromStdString(metadata)};
}

// --- Header checksum ---

quint16 sumOfWords(const QByteArray& romBytes) {
    // Adds big-endian words from 0x200 on, modulo 65536. A last odd byte counts as the high half
    // of a word whose low half is 0: 0xFF adds 0xFF00.
    const std::string rom = romBytes.toStdString();
    unsigned sum = 0;
    for (size_t i = 0x200; i < rom.size(); i += 2) {
        const unsigned low = i + 1 < rom.size() ? uint8_t(rom[i + 1]) : 0;
        sum = (sum + (unsigned(uint8_t(rom[i])) << 8) + low) % 65536;
    }
    return quint16(sum);
}

struct ChecksumCase {
    const char* name;
    qsizetype size;
    std::function<QByteArray(qsizetype)> fill;
};

// Seeded with the size, so a case gets the same ROM on every run.
QByteArray randomRom(qsizetype size) {
    std::mt19937 random{unsigned(size)};
    return randomBytes(size, random);
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ChecksumCase& c, std::ostream* out) {
    *out << c.name;
}

class RomChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(RomChecksumTest, ComputesStoresAndFixes) {
    QByteArray rom = GetParam().fill(GetParam().size);
    // The known stored checksum is planted wherever the ROM reaches that far. The ROM of 0x1FF
    // bytes therefore holds one too and must still be refused, since the limit is the whole header
    // of 0x200 bytes.
    if (rom.size() >= 0x190) {
        rom[0x18E] = char(0x12);
        rom[0x18F] = char(0x34);
    }
    QString error;
    if (rom.size() < 0x200) {
        EXPECT_FALSE(RomChecksum::stored(rom, &error));
        EXPECT_FALSE(RomChecksum::compute(rom, &error));
        EXPECT_FALSE(RomChecksum::fixed(rom, &error));
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(RomChecksum::stored(rom, &error), quint16(0x1234));
    const quint16 expected = sumOfWords(rom);
    EXPECT_EQ(RomChecksum::compute(rom, &error), expected);

    const std::optional<QByteArray> fixed = RomChecksum::fixed(rom, &error);
    ASSERT_TRUE(fixed) << error.toStdString();
    // The expected ROM is built from the input with just the checksum's two bytes set, high byte
    // first, so any other byte that fixed touches shows up.
    QByteArray expectedRom = rom;
    expectedRom[0x18E] = char(expected >> 8);
    expectedRom[0x18F] = char(expected & 0xFF);
    EXPECT_TRUE(*fixed == expectedRom) << "only the two header bytes may change";
    EXPECT_EQ(RomChecksum::stored(*fixed), expected);
    // The sum starts behind the header, so storing the checksum must not alter it.
    EXPECT_EQ(RomChecksum::compute(*fixed), expected);
}

// The sizes sit on the edges: 0x1FF is the last one refused, 0x200 has a header and no words to
// add, and 0x201 has a single odd byte, summed as 0xAB00. The names become part of the test names,
// so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Roms, RomChecksumTest,
    ::testing::Values(
        ChecksumCase{"empty", 0, [](qsizetype) { return QByteArray(); }},
        ChecksumCase{"oneShort", 0x1FF, randomRom}, ChecksumCase{"headerOnly", 0x200, randomRom},
        ChecksumCase{"oneOddByte", 0x201, [](qsizetype size) { return QByteArray(size, char(0xAB)); }},
        ChecksumCase{"oddLength", 0x3001, randomRom},
        // Every word 0xFFFF: the sum wraps many times over.
        ChecksumCase{"allOnes4MiB", 4 * mib, [](qsizetype size) { return QByteArray(size, char(0xFF)); }},
        ChecksumCase{"random4MiB", 4 * mib, randomRom}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RomChecksum, KnownSums) {
    QByteArray rom(0x200, '\0');
    EXPECT_EQ(RomChecksum::compute(rom), quint16(0));
    rom.append("\x12\x34\xFF", 3);
    // The odd 0xFF counts as 0xFF00, and the sum 0x11134 is cut to 0x1134.
    EXPECT_EQ(RomChecksum::compute(rom), quint16(0x1234 + 0xFF00));
    rom.append("\x01", 1);
    // The new byte completes the odd one into the word 0xFF01, so the sum rises by just 1, to
    // 0x1135.
    EXPECT_EQ(RomChecksum::compute(rom), quint16(0x1234 + 0xFF01));
}

// --- Patches made and applied ---

struct RomPair {
    QByteArray original;
    QByteArray modified;
};

// The ROMs are built when a test calls make, not when the table is set up. Every maker seeds its
// own generator, so both round-trip tests work on the same pair.
struct PatchCase {
    const char* name;
    std::function<RomPair()> make;
};

RomPair scattered() {
    std::mt19937 random(1);
    RomPair pair{romLike(mib, 1), {}};
    pair.modified = pair.original;
    // The first and last byte are changed on purpose, as the random positions below may miss both
    // edges.
    changeByte(pair.modified, 0, random);
    changeByte(pair.modified, mib - 1, random);
    for (int i = 0; i < 300; ++i)
        changeByte(pair.modified, random() % mib, random);
    // A start is at most 65 bytes before the end and a stretch at most 41 bytes long, so none runs
    // out of the ROM.
    for (int i = 0; i < 20; ++i)
        changeStretch(pair.modified, random() % (mib - 64), 2 + random() % 40, random);
    // Longer than one record can hold.
    changeStretch(pair.modified, 300 * kib, 70000, random);
    pair.modified.replace(600 * kib, 500, QByteArray(500, '\0'));
    // Three equal bytes are a borderline run: as an IPS run they take 8 bytes, and as a plain
    // record 5 + 3, also 8.
    pair.modified.replace(700 * kib, 3, QByteArray(3, char(0x77)));
    return pair;
}

// The ROM is larger than 0x454F46 bytes, where a record may not start.
RomPair largeWithChange(const std::function<void(QByteArray&, std::mt19937&)>& edit) {
    std::mt19937 random(2);
    // 0x460000 leaves about 45000 bytes after 0x454F46, so the edits made at that offset stay
    // inside the ROM and the size does not change.
    RomPair pair{randomBytes(0x460000, random), {}};
    pair.modified = pair.original;
    edit(pair.modified, random);
    return pair;
}

RomPair longer() {
    std::mt19937 random(3);
    RomPair pair{romLike(mib, 3), {}};
    pair.modified = pair.original;
    changeStretch(pair.modified, 1000, 10, random);
    // The growth is data, then a fill, then 7 bytes of data, so a run also occurs beyond the
    // original's end and is not the last thing there.
    pair.modified.append(randomBytes(5000, random));
    pair.modified.append(QByteArray(3000, '\0'));
    pair.modified.append(randomBytes(7, random));
    return pair;
}

RomPair shorter() {
    std::mt19937 random(4);
    RomPair pair{romLike(mib, 4), {}};
    pair.modified = pair.original.left(mib - 7000);
    changeStretch(pair.modified, 5000, 10, random);
    // The last byte kept is changed, so a difference lies right against the point of truncation.
    changeByte(pair.modified, pair.modified.size() - 1, random);
    return pair;
}

// Bytes moved along by an insertion: nothing matches in place after it.
RomPair inserted() {
    std::mt19937 random(5);
    RomPair pair{romLike(mib, 5), {}};
    pair.modified = pair.original;
    // The insertion comes first, while mib / 2 still counts in the original's offsets. After the
    // removal, the bytes between the two places lie 5 lower than before and those behind the
    // insertion 11 higher.
    pair.modified.insert(mib / 2, randomBytes(16, random));
    pair.modified.remove(mib / 4, 5);
    return pair;
}

RomPair sprite() {
    std::mt19937 random(6);
    RomPair pair{romLike(4 * mib, 6), {}};
    pair.modified = pair.original;
    // The block keeps its length, so nothing else in the ROM moves and the patch need carry little
    // more than the new bytes.
    pair.modified.replace(0xBF500 + 7 * spriteSize, spriteSize, randomBytes(spriteSize, random));
    return pair;
}

const PatchCase patchCases[] = {
    {"identical",
     [] {
         // Two calls with one seed give equal contents in separate buffers, so the maker has to
         // compare bytes to find that nothing changed.
         return RomPair{romLike(mib, 7), romLike(mib, 7)};
     }},
    {"scattered", scattered},
    {"changeAtEofOffset",
     [] { return largeWithChange([](QByteArray& rom, auto& r) { changeByte(rom, eofOffset, r); }); }},
    {"runAtEofOffset",
     [] {
         // The fill starts exactly at the forbidden offset, so its record has to start somewhere
         // else or readIps stops there as if the patch had ended.
         return largeWithChange(
             [](QByteArray& rom, auto&) { rom.replace(eofOffset, 64, QByteArray(64, '\0')); });
     }},
    // The first record holds exactly as much as it can and ends where the next would start at 0x454F46.
    {"fullRecordEndsAtEofOffset",
     [] {
         // A full record of 65535 bytes would leave ten changed bytes starting at 0x454F46. Ending
         // the first one a byte sooner, for instance, leaves eleven that start at 0x454F45.
         return largeWithChange(
             [](QByteArray& rom, auto& r) { changeStretch(rom, eofOffset - 65535, 65545, r); });
     }},
    {"runEndsAtEofOffset",
     [] {
         return largeWithChange([](QByteArray& rom, auto& r) {
             // A run closes at the forbidden offset and unlike bytes follow at once, so giving
             // each its own record would start the second one there.
             rom.replace(eofOffset - 30, 30, QByteArray(30, '\0'));
             changeStretch(rom, eofOffset, 10, r);
         });
     }},
    {"longer", longer},
    {"shorter", shorter},
    {"inserted", inserted},
    {"sprite", sprite},
    {"emptied",
     [] {
         return RomPair{romLike(64 * kib, 8), QByteArray()};
     }},
    {"fromEmpty",
     [] {
         // With an empty source there is nothing to compare or copy: every byte of the target lies
         // past its end.
         return RomPair{QByteArray(), romLike(3000, 9)};
     }},
};

void PrintTo(const PatchCase& c, std::ostream* out) {
    *out << c.name;
}

class PatchRoundTrip : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchRoundTrip, IpsGivesBackTheModifiedRom) {
    const RomPair pair = GetParam().make();
    QString error;
    if (pair.modified.isEmpty()) { // a truncation to nothing is refused both ways
        EXPECT_FALSE(IpsPatch::make(pair.original, pair.modified, &error));
        return;
    }
    const std::optional<QByteArray> patch = IpsPatch::make(pair.original, pair.modified, &error);
    ASSERT_TRUE(patch) << error.toStdString();
    const std::optional<QByteArray> applied = IpsPatch::apply(pair.original, *patch, &error);
    ASSERT_TRUE(applied) << error.toStdString();
    EXPECT_TRUE(*applied == pair.modified);
    // Applying with the code under test shows that maker and applier agree; this reading shows
    // that the patch is also an IPS file.
    const std::optional<QByteArray> read = readIps(pair.original, *patch);
    ASSERT_TRUE(read) << "the patch does not follow the IPS format";
    EXPECT_TRUE(*read == pair.modified);
}

// The emptied ROM gets no exception here, unlike in the IPS test: a BPS patch declares its target
// size, and 0 is accepted.
TEST_P(PatchRoundTrip, BpsGivesBackTheModifiedRom) {
    const RomPair pair = GetParam().make();
    const QByteArray metadata("<patch>made by the tests</patch>");
    QString error;
    const std::optional<QByteArray> patch = BpsPatch::make(pair.original, pair.modified, metadata, &error);
    ASSERT_TRUE(patch) << error.toStdString();
    const std::optional<QByteArray> applied = BpsPatch::apply(pair.original, *patch, &error);
    ASSERT_TRUE(applied) << error.toStdString();
    EXPECT_TRUE(*applied == pair.modified);
    const std::optional<BpsContents> read = readBps(pair.original, *patch);
    ASSERT_TRUE(read) << "the patch does not follow the BPS format";
    EXPECT_TRUE(read->target == pair.modified);
    // BpsPatch::apply returns the target alone, so the metadata can be checked only through the
    // separate reader.
    EXPECT_EQ(read->metadata, metadata);
}

INSTANTIATE_TEST_SUITE_P(RomPairs, PatchRoundTrip, ::testing::ValuesIn(patchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Patch sizes for ordinary edits ---

struct SizeCase {
    const char* name;
    std::function<RomPair()> make;
    qsizetype largestIps; // 0: no bound, the format cannot do better
    qsizetype largestBps;
};

// Each bound leaves little room over what the edit itself needs. For the insertion, a BPS patch
// can copy the moved bytes from their old place, whereas an IPS patch has to spell out what no
// longer matches in place.
const SizeCase sizeCases[] = {
    {"sprite", sprite, 4 * kib, 4 * kib},
    // One run-length record: "PATCH", 8 bytes, "EOF".
    {"run",
     [] {
         std::mt19937 random(10);
         RomPair pair{randomBytes(mib, random), {}};
         pair.modified = pair.original;
         pair.modified.replace(4000, 1000, QByteArray(1000, '\0'));
         return pair;
     },
     16, 48},
    // Two changes three bytes apart cost less as one record with the unchanged bytes between them.
    {"nearbyChanges",
     [] {
         std::mt19937 random(11);
         RomPair pair{randomBytes(64 * kib, random), {}};
         pair.modified = pair.original;
         // One record over bytes 100 to 103 gives 5 + 5 + 4 + 3 = 17 bytes. Two records of one
         // byte each would give 5 + 6 + 6 + 3 = 20 and miss the bound.
         changeByte(pair.modified, 100, random);
         changeByte(pair.modified, 103, random);
         return pair;
     },
     17, 48},
    {"inserted", inserted, 0, 128},
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class PatchSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PatchSize, StaysSmall) {
    const RomPair pair = GetParam().make();
    const std::optional<QByteArray> ips = IpsPatch::make(pair.original, pair.modified);
    const std::optional<QByteArray> bps = BpsPatch::make(pair.original, pair.modified);
    ASSERT_TRUE(ips && bps);
    std::cout << "[ sizes    ] " << GetParam().name << ": IPS " << ips->size() << " bytes, BPS "
              << bps->size() << " bytes\n";
    if (GetParam().largestIps > 0) {
        EXPECT_LE(ips->size(), GetParam().largestIps);
    }
    EXPECT_LE(bps->size(), GetParam().largestBps);
    // A small patch counts only if it still works. A refused one comes back empty, and an empty
    // optional never equals the modified ROM.
    EXPECT_TRUE(IpsPatch::apply(pair.original, *ips) == pair.modified);
    EXPECT_TRUE(BpsPatch::apply(pair.original, *bps) == pair.modified);
}

INSTANTIATE_TEST_SUITE_P(Edits, PatchSize, ::testing::ValuesIn(sizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- IPS refusals ---

TEST(IpsPatch, ReachesOnlyBelow16MiB) {
    const QByteArray original(16 * mib + 32, '\0');
    QString error;
    // The one change lies at 16 MiB + 32, above 0xFFFFFF, the largest offset three bytes can hold,
    // and no change below it opens a record that could reach so far.
    EXPECT_FALSE(IpsPatch::make(original, original + "x", &error));
    EXPECT_FALSE(error.isEmpty());

    // Cleared so that the next check cannot pass on the message left by the previous refusal.
    error.clear();
    EXPECT_FALSE(IpsPatch::make(original, original.left(16 * mib), &error))
        << "the shortened size does not fit in 24 bits";
    EXPECT_FALSE(error.isEmpty());

    // A record starting just below 16 MiB carries every change it can reach beyond, across unchanged bytes
    // and a run that elsewhere would get a record of its own.
    QByteArray modified = original + QByteArray(20, 'x');
    // This change sits at 0xFFFFFF, the last offset a record can start at. From there one record
    // of 53 bytes reaches across the zeros and the second change to the end of the appended bytes.
    modified[16 * mib - 1] = '\1';
    modified[16 * mib + 20] = '\1';
    const std::optional<QByteArray> patch = IpsPatch::make(original, modified, &error);
    ASSERT_TRUE(patch) << error.toStdString();
    EXPECT_TRUE(IpsPatch::apply(original, *patch) == modified);
    EXPECT_TRUE(readIps(original, *patch) == modified);
}

TEST(IpsPatch, RefusesDamagedPatches) {
    std::mt19937 random(12);
    const QByteArray original = randomBytes(64 * kib, random);
    QByteArray modified = original;
    changeStretch(modified, 10, 20, random);
    changeStretch(modified, 40 * kib, 3, random);
    modified.replace(50 * kib, 100, QByteArray(100, '\0'));
    // The edits give two plain stretches and a run, so the cuts below fall inside both kinds of
    // record as well as inside the header and the end marker.
    const QByteArray patch = *IpsPatch::make(original, modified);

    // Both ROMs have the same length, so the patch needs no truncation size after its end marker,
    // and every shorter piece of it lacks part of what the format demands.
    for (qsizetype cut = 0; cut < patch.size(); ++cut) {
        QString error;
        EXPECT_FALSE(IpsPatch::apply(original, patch.left(cut), &error)) << "cut to " << cut << " bytes";
        EXPECT_FALSE(error.isEmpty());
    }
    QByteArray badHeader = patch;
    badHeader[4] = 'X';
    EXPECT_FALSE(IpsPatch::apply(original, badHeader));
    // One, two and four extra bytes are tried; three are left out because they would be a valid
    // truncation size.
    EXPECT_FALSE(IpsPatch::apply(original, patch + "\x01"));
    EXPECT_FALSE(IpsPatch::apply(original, patch + "\x01\x02"));
    EXPECT_FALSE(IpsPatch::apply(original, patch + QByteArray(4, '\0')));
}

// --- BPS refusals ---

class BpsRefusal : public ::testing::Test {
  protected:
    // The three edits, a changed stretch, a fill and appended bytes, give the patch different
    // kinds of content for the damage tests to hit.
    void SetUp() override {
        std::mt19937 random(13);
        original = romLike(64 * kib, 13);
        modified = original;
        changeStretch(modified, 100, 50, random);
        modified.replace(20 * kib, 200, QByteArray(200, char(0xFF)));
        modified.append(randomBytes(30, random));
        patch = *BpsPatch::make(original, modified, "notes");
    }
    // Asks for a refusal and also for part of its message, so that a patch turned down for another
    // reason does not pass. The last argument only names the input when a check fails.
    void expectRefused(const QByteArray& source, const QByteArray& damaged, const char* inMessage,
                       const std::string& what) {
        QString error;
        EXPECT_FALSE(BpsPatch::apply(source, damaged, &error)) << what;
        EXPECT_TRUE(error.contains(QLatin1String(inMessage))) << what << ": " << error.toStdString();
    }
    QByteArray original;
    QByteArray modified;
    QByteArray patch;
};

TEST_F(BpsRefusal, AnotherSource) {
    QByteArray other = original;
    std::mt19937 random(14);
    changeByte(other, 5000, random);
    // A wrong byte at the same length, a wrong length and an already patched ROM must all end in
    // the same message, as each is a source the patch was not made from.
    expectRefused(other, patch, "another file", "one byte differs");
    expectRefused(original.left(original.size() - 1), patch, "another file", "one byte shorter");
    expectRefused(modified, patch, "another file", "already patched");
}

TEST_F(BpsRefusal, CutShortOrChanged) {
    for (qsizetype cut = 0; cut < patch.size(); ++cut)
        expectRefused(original, patch.left(cut), "", "cut to " + std::to_string(cut) + " bytes");
    for (qsizetype i = 0; i < patch.size(); ++i) {
        QByteArray damaged = patch;
        // Flips a single bit in each byte in turn, the checksums included. CRC-32 detects every
        // single-bit change, so no position may get through.
        damaged[i] = char(byteAt(damaged, i) ^ 0x10);
        expectRefused(original, damaged, "", "byte " + std::to_string(i) + " changed");
    }
}

// Builds patches by hand with correct checksums, to reach the checks behind the patch's own CRC-32.
class HandMadeBps {
  public:
    // Writes the magic and the three sizes exactly as given. Nothing ties them to what is appended
    // later, which is how the tests declare sizes that the actions do not match.
    HandMadeBps(quint64 sourceSize, quint64 targetSize, quint64 metadataSize = 0) : bytes_("BPS1") {
        number(sourceSize).number(targetSize).number(metadataSize);
    }
    // The inverse of the number reader in readBps; it returns the builder so that calls can be
    // chained.
    HandMadeBps& number(quint64 value) {
        for (;;) {
            const char low = char(value & 0x7F);
            value >>= 7;
            if (value == 0) {
                bytes_.append(char(low | 0x80));
                return *this;
            }
            bytes_.append(low);
            // Makes up for the shift the reader adds after each continued byte. 200 is written as
            // 48 80 (hex): 72 is left after the first byte, and 1 - 1 = 0 goes into the second.
            // Without the decrement it would read back as 328.
            --value;
        }
    }
    // The length must be at least 1, as length - 1 would wrap on 0. Action 2 with length 4 is
    // written as 3 * 4 + 2 = 14.
    HandMadeBps& action(int kind, quint64 length) { return number(((length - 1) << 2) | quint64(kind)); }
    // Appends bytes without encoding them: the literals of a TargetRead, or a number that is
    // malformed on purpose.
    HandMadeBps& raw(const QByteArray& bytes) {
        bytes_.append(bytes);
        return *this;
    }
    // Works on a copy, so the builder keeps its state. The source's checksum is computed here, but
    // the target's comes from the caller, who may pass a wrong one; the patch's own has to be
    // computed last because it covers both.
    QByteArray finish(const QByteArray& source, quint32 targetCrc) const {
        QByteArray patch = bytes_;
        for (quint32 crc : {zlibCrc(source, source.size()), targetCrc}) {
            for (int shift = 0; shift < 32; shift += 8)
                patch.append(char((crc >> shift) & 0xFF));
        }
        const quint32 own = zlibCrc(patch, patch.size());
        for (int shift = 0; shift < 32; shift += 8)
            patch.append(char((own >> shift) & 0xFF));
        return patch;
    }

  private:
    QByteArray bytes_;
};

TEST(BpsPatch, RefusesActionsOutsideTheDeclaredSizes) {
    // The order matters: the values 0 to 3 are the action codes written into the patches.
    enum { SourceRead, TargetRead, SourceCopy, TargetCopy };
    const QByteArray source("ABCDEFGH");
    const quint32 sourceCrc = zlibCrc(source, source.size());
    const auto crcOf = [](const QByteArray& bytes) { return zlibCrc(bytes, bytes.size()); };
    // These are the bytes a reader would meet if it ran on past the last action into the
    // checksums.
    QByteArray sourceCrcStart;
    for (int shift = 0; shift < 24; shift += 8)
        sourceCrcStart.append(char((sourceCrc >> shift) & 0xFF));
    // Where a careless applier's result is predictable, the patch carries that result's CRC-32, so that only
    // the bounds checks can refuse it.
    struct Case {
        const char* name;
        QByteArray patch;
    };
    // Copy offsets are given in encoded form, the lowest bit being the sign: 3 is one back, before
    // the source; 12 is six ahead, from where four bytes run past the eighth; 2 is one ahead,
    // where the target has nothing yet.
    const Case cases[] = {
        {"sourceReadPastSource", HandMadeBps(8, 10).action(SourceRead, 10).finish(source, 0)},
        // Read on, the three bytes after "ab" would be the start of the source's CRC-32.
        {"targetReadPastActions",
         HandMadeBps(8, 5).action(TargetRead, 5).raw("ab").finish(source, crcOf("ab" + sourceCrcStart))},
        {"writePastTarget", HandMadeBps(8, 4).action(TargetRead, 5).raw("abcde").finish(source, 0)},
        {"sourceCopyBeforeStart", HandMadeBps(8, 2).action(SourceCopy, 2).number(3).finish(source, 0)},
        {"sourceCopyPastEnd", HandMadeBps(8, 4).action(SourceCopy, 4).number(12).finish(source, 0)},
        {"targetCopyOfUnwritten",
         HandMadeBps(8, 2).action(TargetCopy, 2).number(0).finish(source, crcOf(QByteArray(2, '\0')))},
        {"targetCopyAhead", HandMadeBps(8, 4)
                                .action(SourceRead, 1)
                                .action(TargetCopy, 3)
                                .number(2)
                                .finish(source, crcOf(QByteArray("A\0\0\0", 4)))},
        {"resultTooShort",
         HandMadeBps(8, 8).action(SourceRead, 4).finish(source, crcOf(QByteArray("ABCD\0\0\0\0", 8)))},
        {"wrongResultCrc", HandMadeBps(8, 8).action(SourceRead, 8).finish(source, sourceCrc + 1)},
        {"metadataPastEnd", HandMadeBps(8, 8, 100).action(SourceRead, 8).finish(source, sourceCrc)},
        {"hugeTarget", HandMadeBps(8, quint64(1) << 40).action(SourceRead, 8).finish(source, 0)},
        {"numberCutShort", HandMadeBps(8, 8).raw(QByteArray(1, '\x01')).finish(source, sourceCrc)},
        {"numberTooLong", HandMadeBps(8, 8).raw(QByteArray(12, '\x7F')).finish(source, sourceCrc)},
    };
    // The same builder makes an acceptable patch, so the refusals come from the faults alone.
    const QByteArray good = HandMadeBps(8, 8)
                                .action(SourceRead, 1)
                                .action(TargetCopy, 3)
                                .number(0)
                                .action(SourceCopy, 4)
                                .number(8)
                                .finish(source, crcOf("AAAAEFGH"));
    QString error;
    // SourceRead gives "A", the copy from target offset 0 repeats it three times, and the encoded
    // 8 moves the source position to 4, which yields "EFGH".
    ASSERT_EQ(BpsPatch::apply(source, good, &error), QByteArray("AAAAEFGH")) << error.toStdString();
    ASSERT_TRUE(readBps(source, good));

    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(BpsPatch::apply(source, c.patch, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        // The separate reader has to refuse each patch as well, which guards against a case that
        // is valid by mistake.
        EXPECT_FALSE(readBps(source, c.patch)) << c.name << ": the hand-made patch is not faulty";
    }
}

// A patch of a few bytes that declares a huge target is refused before the target is allocated: the target
// is held to the same 64 MiB as every file read.
TEST(BpsPatch, RefusesATargetLargerThanAnyFileRead) {
    const QByteArray source("ABCDEFGH");
    for (const quint64 size : {quint64(maxRomFileSize) + 1, quint64(1) << 30}) {
        SCOPED_TRACE(size);
        // The action is a SourceCopy as long as the declared target, so the header and the action
        // agree with each other. The exact message below then shows that the size limit was what
        // refused the patch.
        const QByteArray patch = HandMadeBps(8, size).action(2, size).number(0).finish(source, 0);
        // Large numbers take only a few bytes each, which is how a patch this short can ask for a
        // gigabyte.
        ASSERT_LT(patch.size(), 40);
        QString error;
        EXPECT_FALSE(BpsPatch::apply(source, patch, &error));
        EXPECT_EQ(error,
                  QStringLiteral("the patch makes a file of %1 bytes, more than the 67108864 bytes this "
                                 "program handles")
                      .arg(size));
    }
}

TEST(IpsPatch, RefusesATruncationToNothing) {
    const QByteArray source("ABCDEFGH");
    QString error;
    // The lengths are given explicitly, as a literal that starts with a zero byte would otherwise
    // be taken as empty.
    const QByteArray truncatedTo = QByteArray("PATCHEOF") + QByteArray("\x00\x00\x04", 3);
    // A truncation to 4 bytes is accepted first, so the refusal that follows comes from the size 0
    // and not from a patch that has no records.
    EXPECT_EQ(IpsPatch::apply(source, truncatedTo, &error), QByteArray("ABCD")) << error.toStdString();
    EXPECT_FALSE(IpsPatch::apply(source, QByteArray("PATCHEOF") + QByteArray(3, '\0'), &error));
    EXPECT_EQ(error, QStringLiteral("the patch is damaged (it truncates the file to nothing)"));
}

} // namespace
