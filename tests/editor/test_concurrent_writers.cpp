// Two sessions changing the same ROM at the same moment: each change waits for the other and reads what it
// wrote, so both changes are in the ROM afterwards.
#include "EditorFixture.h"
#include <thread>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

using ConcurrentWriters = EditorTest;

TEST_F(ConcurrentWriters, TwoImportsAtOnceKeepBothChanges) {
    constexpr int rounds = 100;
    const QString fileA = folder.path(QStringLiteral("a.bin"));
    const QString fileB = folder.path(QStringLiteral("b.bin"));
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray blockA = patternBytes(carBlockSize, 1000 + 2 * round);
        const QByteArray blockB = patternBytes(carBlockSize, 1001 + 2 * round);
        writeFileBytes(fileA, blockA);
        writeFileBytes(fileB, blockB);
        CarEditor first, second;
        ASSERT_TRUE(hasStatus(first.openRom(rom), Status::Done));
        ASSERT_TRUE(hasStatus(second.openRom(rom), Status::Done));
        first.chooseCar(2);
        second.chooseCar(7);
        Outcome outcomeA, outcomeB;
        std::thread a([&] { outcomeA = first.importBlock(fileA); });
        std::thread b([&] { outcomeB = second.importBlock(fileB); });
        a.join();
        b.join();
        ASSERT_TRUE(hasStatus(outcomeA, Status::Done));
        ASSERT_TRUE(hasStatus(outcomeB, Status::Done));
        const QByteArray bytes = romBytes();
        if (bytes.mid(blockAt(2), carBlockSize) != blockA || bytes.mid(blockAt(7), carBlockSize) != blockB)
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << rounds << " pairs of imports";
}

} // namespace
