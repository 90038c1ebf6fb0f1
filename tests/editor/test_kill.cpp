// The editor's writes killed (SIGKILL, TerminateProcess). A separate program (kill_writer) imports a block
// file into the ROM, exports the block, saves it as a sheet and imports a batch of two sheets, and is killed
// at a random moment; a few hundred times, each time importing the block and the batch the ROM does not hold,
// so that every write changes its file. After every kill the ROM holds one of the two blocks whole, and in
// the two blocks of the batch either what they held before or both sheets of one batch (all or none), and is
// otherwise untouched; the exported file is one of the two blocks and the sheet one of the two sheets.
// Nothing else is in the folder, except where the kill fell between naming a complete new file and renaming
// it over its target (no system call can do both at once): then that hidden copy (on Windows, where the new
// file is written under that name, perhaps only its start), which the next save of the same file removes.
#include "EditorFixture.h"
#include "editor/RomHistory.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace vortigan;
using Status = Outcome::Status;

namespace {

constexpr int kills = 300;
// A small ROM with the block inside it: every import rewrites the whole ROM.
constexpr qint64 romSize = 512 * 1024;
constexpr qint64 blockOffset = 100000;
// Steps the writer reports: 'R' when it starts, then one byte after each import, export, sheet save and
// batch import.
constexpr int stepsARound = 4;

// kill_writer running on the scratch folder's files, killed at the latest when this goes; it also ends by
// itself once nobody reads what it reports.
class Writer {
  public:
    explicit Writer(const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.start(QStringLiteral(KILL_WRITER), arguments);
        started_ = process_.waitForStarted(-1);
    }
    ~Writer() { killNow(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool started() const { return started_; }
    // Why it did not start.
    std::string startError() const { return process_.errorString().toStdString(); }
    // Waits until the writer has reported count more steps; false when it ended first.
    bool awaitSteps(int count) {
        for (; count > 0; --count) {
            if (!readStep())
                return false;
        }
        return true;
    }
    // Kills the writer (SIGKILL, TerminateProcess), waits for its end and reads what it reported until then;
    // true when the kill ended it.
    bool killNow() {
        if (process_.state() == QProcess::NotRunning)
            return false;
        process_.kill();
        process_.waitForFinished(-1);
        while (readStep()) {
        }
        return process_.exitStatus() == QProcess::CrashExit;
    }
    // The steps reported, in order: 'R', then 'i', 'e', 's' for each finished import, export, sheet save.
    const QByteArray& steps() const { return steps_; }

  private:
    bool readStep() {
        char step = 0;
        while (!process_.getChar(&step)) {
            if (!process_.waitForReadyRead(-1))
                return false;
        }
        steps_ += step;
        return true;
    }

    QProcess process_;
    bool started_ = false;
    QByteArray steps_;
};

// The sheet the editor saves for a ROM whose car 0 block holds block.
QByteArray sheetOf(const QByteArray& block, const TestFolder& folder) {
    const QString rom = folder.path(QStringLiteral("sheet-rom.bin"));
    const QString sheet = folder.path(QStringLiteral("sheet.bmp"));
    writeFileBytes(rom, withBytes(QByteArray(blockOffset, '\0'), blockOffset, block));
    CarEditor editor;
    EXPECT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
    editor.setFirstCarOffset(std::int32_t(blockOffset));
    editor.choosePalette(PalettePreset::Custom); // as the writer: sixteen distinct colours
    EXPECT_TRUE(hasStatus(editor.saveSpriteSheet(sheet), Status::Done));
    return readFileBytes(sheet);
}

// The block a batch import of sheet writes (the sheet's colours matched back to the palette's indices).
QByteArray blockOfSheet(const QString& sheet, const TestFolder& folder) {
    const QString rom = folder.path(QStringLiteral("batch-rom.bin"));
    writeFileBytes(rom, QByteArray(blockOffset + carBlockSize, '\0'));
    CarEditor editor;
    EXPECT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
    editor.setFirstCarOffset(std::int32_t(blockOffset));
    editor.choosePalette(PalettePreset::Custom);
    EXPECT_TRUE(hasStatus(editor.openSpriteSheet(sheet), Status::Done));
    return readFileBytes(rom).mid(blockOffset, carBlockSize);
}

::testing::AssertionResult isOneOf(const QString& path, const std::vector<QByteArray>& accepted,
                                   bool mayBeMissing) {
    if (!fileExists(path)) {
        if (mayBeMissing)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << path.toStdString() << " is gone";
    }
    const QByteArray bytes = readFileBytes(path);
    if (std::find(accepted.begin(), accepted.end(), bytes) != accepted.end())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << path.toStdString() << " is none of them: " << bytes.size() << " bytes, first difference at";
    for (const QByteArray& one : accepted)
        failure << ' ' << firstDifference(bytes, one);
    return failure;
}

} // namespace

TEST(KilledWrites, LeaveEveryFileWhollyOldOrWhollyNew) {
    TestFolder reference;
    const QByteArray blockA = patternBytes(carBlockSize, 61);
    const QByteArray blockB = patternBytes(carBlockSize, 62);
    const QByteArray sheetA = sheetOf(blockA, reference);
    const QByteArray sheetB = sheetOf(blockB, reference);
    ASSERT_NE(sheetA, sheetB);
    // The batch imports one of the two sheets into the two blocks after the first.
    const QString batchFileA = reference.path(QStringLiteral("batch-a.bmp"));
    const QString batchFileB = reference.path(QStringLiteral("batch-b.bmp"));
    writeFileBytes(batchFileA, sheetA);
    writeFileBytes(batchFileB, sheetB);
    const QByteArray batchA = blockOfSheet(batchFileA, reference);
    const QByteArray batchB = blockOfSheet(batchFileB, reference);
    ASSERT_NE(batchA, batchB);

    TestFolder folder;
    const QString rom = folder.path(QStringLiteral("game.bin"));
    const QString exported = folder.path(QStringLiteral("export.bin"));
    const QString sheet = folder.path(QStringLiteral("sheet.bmp"));
    const QString fileA = folder.path(QStringLiteral("a.bin"));
    const QString fileB = folder.path(QStringLiteral("b.bin"));
    const QByteArray original = withBytes(patternBytes(romSize, 60), blockOffset, blockA);
    // Every ROM a kill may leave: either block in the first car, and in the next two cars what they held or
    // both sheets of one batch, never one sheet alone or a mix.
    std::vector<QByteArray> roms;
    for (const QByteArray& block : {blockA, blockB}) {
        const QByteArray withBlock = withBytes(original, blockOffset, block);
        roms.push_back(withBlock);
        for (const QByteArray& batch : {batchA, batchB})
            roms.push_back(withBytes(withBytes(withBlock, blockOffset + carBlockSize, batch),
                                     blockOffset + 2 * carBlockSize, batch));
    }
    writeFileBytes(rom, original);
    writeFileBytes(fileA, blockA);
    writeFileBytes(fileB, blockB);
    // What each file the writer replaces may hold, and the step after which a save of it is complete.
    struct Target {
        QString name;
        std::vector<QByteArray> accepted;
        bool mayBeMissing;
        char saved;
    };
    const std::vector<Target> targets = {{QStringLiteral("game.bin"), roms, false, 'i'},
                                         {QStringLiteral("export.bin"), {blockA, blockB}, true, 'e'},
                                         {QStringLiteral("sheet.bmp"), {sheetA, sheetB}, true, 's'}};

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Each kill first lets the writer finish a random number of steps, then waits up to about one step
    // more, so that the kills fall all through each kind of write whatever the speed of the machine.
    qint64 stepNanoseconds = 0, stepsTimed = 0;
    int killedIn[stepsARound] = {}; // by the write under way: import, export, sheet save, batch import
    int temporariesLeft = 0;
    int recordsSetAside = 0; // kills between writing a change's record and replacing the ROM
    std::map<QString, const Target*> leftovers; // hidden copies left so far, by name, with their target
    bool romHoldsA = true;
    bool batchHoldsA = false;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1));
        // The block and the batch the ROM does not hold go in first, so that the imports change the ROM.
        Writer writer({rom, QString::number(blockOffset), romHoldsA ? fileB : fileA,
                       romHoldsA ? fileA : fileB, exported, sheet, batchHoldsA ? batchFileB : batchFileA,
                       batchHoldsA ? batchFileA : batchFileB});
        ASSERT_TRUE(writer.started()) << writer.startError();
        ASSERT_TRUE(writer.awaitSteps(1)) << "the writer did not start";
        const int steps = std::uniform_int_distribution<int>(0, stepsARound - 1)(random);
        QElapsedTimer stepping;
        stepping.start();
        ASSERT_TRUE(writer.awaitSteps(steps)) << "the writer stopped by itself";
        if (steps > 0) {
            stepNanoseconds += stepping.nsecsElapsed();
            stepsTimed += steps;
        }
        const qint64 longest =
            std::clamp<qint64>(stepsTimed ? 3 * stepNanoseconds / stepsTimed / 2 : 0, 200'000, 50'000'000);
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(std::uniform_int_distribution<qint64>(0, longest)(random)));
        ASSERT_TRUE(writer.killNow()) << "the writer ended before the kill";
        const char last = writer.steps().back();
        ++killedIn[last == 'i' ? 1 : last == 'e' ? 2 : last == 's' ? 3 : 0];

        for (const Target& target : targets) {
            SCOPED_TRACE(target.name.toStdString());
            ASSERT_TRUE(isOneOf(folder.path(target.name), target.accepted, target.mayBeMissing));
        }
        const QByteArray romNow = readFileBytes(rom);
        // The history is readable after every kill, and its last applied record is the ROM as it is: a record
        // the kill kept from its change is set aside.
        QString historyError;
        const std::optional<RomHistoryState> history = readRomHistory(rom, romNow, &historyError);
        ASSERT_TRUE(history) << historyError.toStdString();
        ASSERT_TRUE(history->romMatches) << "the history's last applied record is not the ROM";
        if (history->applied < history->content.records.size())
            ++recordsSetAside;
        romHoldsA = romNow.mid(blockOffset, carBlockSize) == blockA;
        batchHoldsA = romNow.mid(blockOffset + carBlockSize, carBlockSize) == batchA;
        // A copy left earlier is gone once its target has been saved again.
        for (auto left = leftovers.begin(); left != leftovers.end();) {
            if (!writer.steps().contains(left->second->saved)) {
                ++left;
                continue;
            }
            ASSERT_FALSE(fileExists(folder.path(left->first)))
                << left->first.toStdString() << " outlived the next save of its file";
            left = leftovers.erase(left);
        }
        const QStringList files =
            QDir(folder.path(QStringLiteral(".")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& file : files) {
            if (file == QLatin1String("a.bin") || file == QLatin1String("b.bin") || leftovers.count(file))
                continue;
            // The history's first write (and a rewrite merging old records) goes through a hidden copy too.
            if (file == QLatin1String("game.bin.history") ||
                file.startsWith(QLatin1String(".game.bin.history.")))
                continue;
            const auto target = std::find_if(targets.begin(), targets.end(), [&](const Target& t) {
                const QString prefix = '.' + t.name + QStringLiteral(".vortigan-");
                return file == t.name || (file.size() == prefix.size() + 6 && file.startsWith(prefix));
            });
            ASSERT_NE(target, targets.end()) << "left behind: " << file.toStdString();
            if (file == target->name)
                continue;
            // Only a copy of the file a save was replacing.
            ASSERT_TRUE(isLeftCopyOf(readFileBytes(folder.path(file)), target->accepted))
                << file.toStdString() << " is no copy of " << target->name.toStdString();
#ifdef _WIN32
            // Out of sight in Explorer too, not only by its dot.
            EXPECT_TRUE(GetFileAttributesW(reinterpret_cast<const wchar_t*>(
                            QDir::toNativeSeparators(folder.path(file)).utf16())) &
                        FILE_ATTRIBUTE_HIDDEN)
                << file.toStdString() << " is not hidden";
#endif
            ++temporariesLeft;
            leftovers[file] = &*target;
        }
    }
    std::cout << "[ figures  ] " << kills << " kills in " << total.elapsed() << " ms: " << killedIn[0]
              << " during an import, " << killedIn[1] << " during an export, " << killedIn[2]
              << " during a sheet save, " << killedIn[3] << " during a batch import; " << temporariesLeft
              << " left a hidden copy, each removed by the next save of its file; " << recordsSetAside
              << " left a history record whose change never reached the ROM, set aside\n";
    for (int kind = 0; kind < stepsARound; ++kind)
        EXPECT_GT(killedIn[kind], 0) << "no kill fell during write kind " << kind;
}
