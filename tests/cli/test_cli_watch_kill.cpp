// watch killed (SIGKILL, TerminateProcess) at random moments while it imports a sheet just saved: the ROM
// holds the old block or the new one, whole, every time. Nothing else is left in the folder but, where the
// kill fell between naming the new ROM and renaming it over the old one, that hidden copy (on Windows,
// where the new ROM is written under that name, perhaps only its start), which the next import removes.
#include "CliFixture.h"
#include "WatchRun.h"
#include "editor/CarEditor.h"
#include "editor/RomHistory.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <random>
#include <thread>

namespace {

using namespace vortigan;

constexpr int kills = 100;
constexpr int timedRounds = 3; // imports waited for, to learn how long one takes on this machine

QByteArray sheetFileOf(const QByteArray& block) {
    TestFolder scratch;
    const QString rom = scratch.path(QStringLiteral("rom.bin"));
    writeFileBytes(rom, withBlock(QByteArray(defaultFirstCarOffset + carBlockSize, '\0'), 1, block));
    CarEditor editor;
    editor.openRom(rom);
    const QString sheet = scratch.path(QStringLiteral("sheet.png"));
    EXPECT_TRUE(editor.saveSpriteSheet(sheet).isDone());
    return readFileBytes(sheet);
}

class CliWatchKilled : public CliFixture {};

TEST_F(CliWatchKilled, LeavesTheRomWhollyOldOrWhollyNew) {
    const QString sheets = path(QStringLiteral("sheets"));
    ASSERT_TRUE(QDir().mkpath(sheets));
    const QString sheet = QDir(sheets).filePath(QStringLiteral("01-kestrane.png"));
    const QString temporary = QDir(sheets).filePath(QStringLiteral(".saving.tmp"));
    const QByteArray blocks[2] = {distinctColourBlock(41), distinctColourBlock(42)};
    const QByteArray sheetFiles[2] = {sheetFileOf(blocks[0]), sheetFileOf(blocks[1])};
    const QByteArray roms[2] = {withBlock(original_, 1, blocks[0]), withBlock(original_, 1, blocks[1])};
    writeRom(roms[0]);
    int holds = 0; // which block the ROM holds

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The fastest and the slowest of the timed imports: a busy machine (or a sanitizer's first runs) can
    // make one of them far slower than the rest.
    qint64 fastestImport = std::numeric_limits<qint64>::max(), slowestImport = 0;
    int keptOld = 0, tookNew = 0, copiesLeft = 0;
    for (int round = 0; round < timedRounds + kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // The sheet holds what the ROM holds when watching starts: the save below is a change.
        writeFileBytes(sheet, sheetFiles[holds]);
        WatchRun watch({rom_, sheets});
        ASSERT_TRUE(watch.started()) << watch.describe();
        writeFileBytes(temporary, sheetFiles[1 - holds]);
        QElapsedTimer sinceSave;
        sinceSave.start();
        ASSERT_TRUE(renameOver(temporary, sheet));
        if (round < timedRounds) {
            ASSERT_TRUE(watch.waitForImports(1)) << watch.describe();
            fastestImport = std::min(fastestImport, sinceSave.nsecsElapsed());
            slowestImport = std::max(slowestImport, sinceSave.nsecsElapsed());
        } else {
            // From a little before the import can start to a little after it has surely ended.
            const qint64 delay =
                std::uniform_int_distribution<qint64>(fastestImport / 2, slowestImport * 3 / 2)(random);
            std::this_thread::sleep_for(std::chrono::nanoseconds(delay - sinceSave.nsecsElapsed()));
        }
        ASSERT_EQ(watch.kill(), -1) << "watch ended before the kill\n" << watch.describe();

        const QByteArray rom = romBytes();
        ASSERT_TRUE(rom == roms[0] || rom == roms[1]) << firstDifference(roms[holds], rom);
        if (round >= timedRounds)
            ++(rom == roms[holds] ? keptOld : tookNew);
        holds = rom == roms[0] ? 0 : 1;
        // The history's last applied record is the ROM as the kill left it.
        QString historyError;
        const std::optional<vortigan::RomHistoryState> history =
            vortigan::readRomHistory(rom_, rom, &historyError);
        ASSERT_TRUE(history) << historyError.toStdString();
        ASSERT_TRUE(history->romMatches);
        for (const QString& entry : entriesOf(folderPath())) {
            if (entry == QLatin1String("game.bin") || entry == QLatin1String("sheets") ||
                entry == QLatin1String("game.bin.history"))
                continue;
            if (entry.startsWith(QLatin1String(".game.bin.history.vortigan-"))) {
                QFile::remove(path(entry)); // the history's first write, killed: the history is then new
                continue;
            }
            ASSERT_TRUE(entry.startsWith(QLatin1String(".game.bin.vortigan-")))
                << "left: " << entry.toStdString();
            const QByteArray copy = readFileBytes(path(entry));
            ASSERT_TRUE(isLeftCopyOf(copy, {roms[0], roms[1]}))
                << entry.toStdString() << " is no copy of the ROM";
            ++copiesLeft;
            QFile::remove(path(entry)); // counted once; the next import would remove it too
        }
    }
    std::cout << "[ figures  ] " << kills << " kills of watch within " << slowestImport * 3 / 2 / 1'000'000
              << " ms of a save: the ROM kept the old block " << keptOld << " times and took the new one "
              << tookNew << " times, always whole; " << copiesLeft << " left a hidden copy\n";
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(tookNew, 0);
}

} // namespace
