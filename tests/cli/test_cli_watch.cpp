// watch: each complete save of a sheet is imported once, whether the paint program writes in place (in
// bursts) or through a temporary file and a rename; damaged and deleted sheets; --exec; being asked to stop;
// the folder going away.
#include "CliFixture.h"
#include "WatchRun.h"
#include "editor/CarEditor.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace vortigan;

// The picture the editor saves of a block, as written to a file named like name (its extension chooses PNG
// or BMP).
QByteArray sheetFileOf(const QByteArray& block, const QString& name) {
    TestFolder scratch;
    const QString rom = scratch.path(QStringLiteral("rom.bin"));
    writeFileBytes(rom, withBlock(QByteArray(defaultFirstCarOffset + carBlockSize, '\0'), 1, block));
    CarEditor editor;
    editor.openRom(rom);
    const QString sheet = scratch.path(name);
    EXPECT_TRUE(editor.saveSpriteSheet(sheet).isDone());
    return readFileBytes(sheet);
}

// Whether the process with this id ends (or has ended) within a generous minute; one that does not is
// ended here.
bool processEnds(qint64 id) {
#ifdef _WIN32
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, DWORD(id));
    if (!process)
        return true;
    const bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process, 1);
    CloseHandle(process);
    return ended;
#else
    // Gone, or a zombie until whoever inherited it collects it; the signal may take a moment to land.
    const auto ended = [id] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (::kill(pid_t(id), 0) != 0 || !stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) == "Z";
    };
    const QDeadlineTimer generous(60000);
    while (!ended() && !generous.hasExpired())
        QThread::msleep(10);
    if (ended())
        return true;
    ::kill(pid_t(id), SIGKILL);
    return false;
#endif
}

class CliWatch : public CliFixture {
  protected:
    CliWatch() { EXPECT_TRUE(QDir().mkpath(sheets_)); }
    QString sheet(const char* name) const {
        return QDir::toNativeSeparators(QDir(sheets_).filePath(QLatin1String(name)));
    }

    // Saves as most paint programs do: the whole file written under another name, then renamed over it.
    void saveByRename(const QString& path, const QByteArray& bytes) {
        const QString temporary = QDir(sheets_).filePath(QStringLiteral(".saving.tmp"));
        writeFileBytes(temporary, bytes);
        ASSERT_TRUE(renameOver(temporary, path));
    }
    // Saves in place as other paint programs do: the file truncated, then written in two pieces, the writer
    // pausing between them.
    static void saveInPlace(const QString& path, const QByteArray& bytes, std::chrono::milliseconds pause) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const qsizetype half = bytes.size() / 2;
        ASSERT_EQ(file.write(bytes.left(half)), half);
        ASSERT_TRUE(file.flush());
        std::this_thread::sleep_for(pause);
        ASSERT_EQ(file.write(bytes.mid(half)), bytes.size() - half);
    }

    // A save of slot 2's sheet by rename, and its import waited for: an import still to come of what was
    // saved before would have come before it, since every change before it has settled by then.
    void saveMarkerAndWait(WatchRun& watch) {
        const QString line = QStringLiteral("wrote %1 into slot 2").arg(sheet("02-vollux.png"));
        saveByRename(sheet("02-vollux.png"), sheetFileOf(marker_, QStringLiteral("marker.png")));
        ASSERT_TRUE(watch.waitFor([&] { return watch.imports().contains(line); })) << watch.describe();
        EXPECT_EQ(watch.imports().last(), line);
        EXPECT_EQ(carBlockBytes(romBytes(), 2), marker_);
        QFile::remove(sheet("02-vollux.png")); // so that the next watch saves it anew
    }

    const QString sheets_ = path(QStringLiteral("sheets"));
    const QByteArray blockA_ = distinctColourBlock(31);
    const QByteArray blockB_ = distinctColourBlock(32);
    const QByteArray marker_ = distinctColourBlock(33);
};

TEST_F(CliWatch, SaysWhatItWatchesAndImportsNothingUntilASheetChanges) {
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockA_, QStringLiteral("a.png")));
    WatchRun watch({rom_, sheets_});
    ASSERT_TRUE(watch.started()) << watch.describe();
    EXPECT_TRUE(watch.out().contains(sheets_) && watch.out().contains(rom_)) << watch.describe();
    saveMarkerAndWait(watch);
    EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
    EXPECT_EQ(watch.imports().size(), 1) << watch.describe();
    EXPECT_EQ(romBytes(), withBlock(original_, 2, marker_));
    EXPECT_EQ(watch.err(), QString());
}

// Whatever way a save is written, and in either format, one save is one import of the whole picture.
TEST_F(CliWatch, ImportsEachSaveOnceWhenItIsComplete) {
    const struct {
        const char* name;
        const char* sheet;
        bool inPlace;
    } cases[] = {
        {"in place, PNG", "01-kestrane.png", true},
        {"in place, BMP", "01-kestrane.bmp", true},
        {"temporary file and rename", "01-kestrane.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRom(original_);
        QFile::remove(sheet("01-kestrane.png"));
        QFile::remove(sheet("01-kestrane.bmp"));
        const QString path = sheet(c.sheet);
        // In place, the file is there already and rewritten; a save that comes out the same is no change.
        writeFileBytes(path, sheetFileOf(blockB_, QString::fromLatin1(c.sheet)));
        WatchRun watch({rom_, sheets_});
        ASSERT_TRUE(watch.started()) << watch.describe();
        const QByteArray bytes = sheetFileOf(blockA_, QString::fromLatin1(c.sheet));
        if (c.inPlace)
            saveInPlace(path, bytes, std::chrono::milliseconds(200));
        else
            saveByRename(path, bytes);
        ASSERT_TRUE(watch.waitForImports(1)) << watch.describe();
        EXPECT_EQ(watch.imports().first(), QStringLiteral("wrote %1 into slot 1").arg(path));
        saveMarkerAndWait(watch);
        EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
        EXPECT_EQ(watch.imports().size(), 2) << watch.describe();
        EXPECT_EQ(watch.err(), QString()) << watch.describe();
        EXPECT_EQ(firstDifference(withBlock(withBlock(original_, 1, blockA_), 2, marker_), romBytes()), "");
    }
}

TEST_F(CliWatch, QuickSavesEndWithTheLastInTheRom) {
    const QByteArray sheetA = sheetFileOf(blockA_, QStringLiteral("a.png"));
    const QByteArray sheetB = sheetFileOf(blockB_, QStringLiteral("b.png"));
    WatchRun watch({rom_, sheets_});
    ASSERT_TRUE(watch.started()) << watch.describe();
    constexpr int saves = 50;
    for (int i = 0; i < saves; ++i) {
        if (i % 2 == 0)
            saveByRename(sheet("01-kestrane.png"), sheetA);
        else
            saveInPlace(sheet("01-kestrane.png"), sheetB, std::chrono::milliseconds(0));
    }
    saveMarkerAndWait(watch);
    EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
    EXPECT_EQ(firstDifference(withBlock(withBlock(original_, 1, blockB_), 2, marker_), romBytes()), "");
    EXPECT_EQ(watch.err(), QString()) << watch.describe();
}

// A picture that stays damaged once its writer has stopped is reported, and changes nothing; the next good
// save goes in.
TEST_F(CliWatch, ReportsADamagedSheetAndImportsTheNextGoodSave) {
    const QByteArray good = sheetFileOf(blockA_, QStringLiteral("a.png"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a picture", patternBytes(5000, 3)},
        {"a PNG cut short", good.left(good.size() / 2)},
        {"a BMP cut short", sheetFileOf(blockA_, QStringLiteral("a.bmp")).left(20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRom(original_);
        QFile::remove(sheet("01-kestrane.png"));
        WatchRun watch({rom_, sheets_});
        ASSERT_TRUE(watch.started()) << watch.describe();
        saveByRename(sheet("01-kestrane.png"), c.bytes);
        ASSERT_TRUE(watch.waitForMessage(QStringLiteral("is not a valid picture"))) << watch.describe();
        EXPECT_EQ(watch.err().count(QLatin1Char('\n')), 1) << watch.describe(); // nothing from the decoders
        EXPECT_TRUE(watch.err().startsWith(
            QStringLiteral("vortigan-cars-cli: %1 is not a valid picture: ").arg(sheet("01-kestrane.png"))))
            << watch.describe();
        EXPECT_EQ(romBytes(), original_);
        saveByRename(sheet("01-kestrane.png"), good);
        ASSERT_TRUE(watch.waitForImports(1)) << watch.describe();
        EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
        EXPECT_EQ(romBytes(), withBlock(original_, 1, blockA_));
    }
}

TEST_F(CliWatch, DeletedSheetChangesNothing) {
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockA_, QStringLiteral("a.png")));
    WatchRun watch({rom_, sheets_});
    ASSERT_TRUE(watch.started()) << watch.describe();
    ASSERT_TRUE(QFile::remove(sheet("01-kestrane.png")));
    saveMarkerAndWait(watch);
    EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
    EXPECT_EQ(watch.imports().size(), 1) << watch.describe();
    EXPECT_EQ(watch.err(), QString()) << watch.describe();
    EXPECT_EQ(romBytes(), withBlock(original_, 2, marker_));
}

// The unmatched colours of an import are on its line; --strict refuses such a sheet on standard error.
TEST_F(CliWatch, TellsUnmatchedColoursAndStrictRefusals) {
    QImage picture(432, 240, QImage::Format_RGB32);
    picture.fill(qRgb(0x12, 0x34, 0x56));
    ASSERT_TRUE(picture.save(path(QStringLiteral("off-palette.png"))));
    const QByteArray offPalette = readFileBytes(path(QStringLiteral("off-palette.png")));
    {
        WatchRun watch({rom_, sheets_});
        ASSERT_TRUE(watch.started()) << watch.describe();
        saveByRename(sheet("03-grimbor.png"), offPalette);
        ASSERT_TRUE(watch.waitForImports(1)) << watch.describe();
        EXPECT_EQ(watch.imports().first(),
                  QStringLiteral("wrote %1 into slot 3; 103680 pixels match no palette colour (#002449); "
                                 "they became colour 0")
                      .arg(sheet("03-grimbor.png")));
        EXPECT_EQ(watch.stop(StopRequest::terminate), 0);
    }
    writeRom(original_);
    QFile::remove(sheet("03-grimbor.png"));
    WatchRun strict({rom_, sheets_, QStringLiteral("--strict")});
    ASSERT_TRUE(strict.started()) << strict.describe();
    saveByRename(sheet("03-grimbor.png"), offPalette);
    ASSERT_TRUE(strict.waitForMessage(QStringLiteral("nothing was written"))) << strict.describe();
    saveMarkerAndWait(strict);
    EXPECT_EQ(strict.stop(StopRequest::terminate), 0);
    EXPECT_EQ(strict.imports().size(), 1) << strict.describe();
    EXPECT_EQ(romBytes(), withBlock(original_, 2, marker_));
}

// --exec runs after each import that wrote, its output passed through; a failing command is reported and
// watching goes on.
TEST_F(CliWatch, RunsTheExecCommandAfterEachImport) {
#ifdef _WIN32
    const QString command = QStringLiteral("echo remade the patch& exit 3"); // through cmd.exe
#else
    const QString command = QStringLiteral("echo remade the patch; exit 3");
#endif
    WatchRun watch({rom_, sheets_, QStringLiteral("--exec"), command});
    ASSERT_TRUE(watch.started()) << watch.describe();
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockA_, QStringLiteral("a.png")));
    ASSERT_TRUE(watch.waitForMessage(QStringLiteral("exit status 3"))) << watch.describe();
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockB_, QStringLiteral("b.png")));
    ASSERT_TRUE(watch.waitFor([&] { return watch.err().count(QLatin1String("exit status 3")) == 2; }))
        << watch.describe();
    EXPECT_EQ(watch.stop(StopRequest::terminate), 0);
    const QStringList expected{QStringLiteral("wrote %1 into slot 1").arg(sheet("01-kestrane.png")),
                               QStringLiteral("remade the patch")};
    EXPECT_EQ(watch.lines().mid(1), expected + expected) << watch.describe();
    EXPECT_EQ(watch.err(),
              QStringLiteral("vortigan-cars-cli: --exec: the command failed with exit status 3: %1\n")
                  .arg(command)
                  .repeated(2));
    EXPECT_EQ(romBytes(), withBlock(original_, 1, blockB_));
}

// A command of --exec still running when watch is asked to stop ends with everything it started: here a
// process the command started, which tells its process id (through the shell, in the background; on Windows
// a program that starts a copy of itself).
TEST_F(CliWatch, EndsTheExecCommandAndWhatItStartedOnSigterm) {
#ifdef _WIN32
    const QString command = u'"' + QDir::toNativeSeparators(QStringLiteral(COMMAND_TREE)) + u'"';
#else
    const QString command = QStringLiteral("sh -c 'echo child $$; exec sleep 600' & wait");
#endif
    WatchRun watch({rom_, sheets_, QStringLiteral("--exec"), command});
    ASSERT_TRUE(watch.started()) << watch.describe();
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockA_, QStringLiteral("a.png")));
    const auto childLine = [&] {
        const QStringList lines =
            watch.lines().filter(QRegularExpression(QStringLiteral("^child \\d+\\r?$")));
        return lines.isEmpty() ? QString() : lines.first().trimmed();
    };
    ASSERT_TRUE(watch.waitFor([&] { return !childLine().isEmpty(); })) << watch.describe();
    const qint64 child = childLine().mid(6).toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
    EXPECT_TRUE(processEnds(child)) << "the command's own child is still running";
}

// Ctrl-C and SIGTERM (Ctrl-Break on Windows) end it with status 0, also in the middle of an import: the ROM
// whole, nothing left.
TEST_F(CliWatch, EndsOnCtrlCOrSigtermLeavingNothingBehind) {
    const QByteArray sheetA = sheetFileOf(blockA_, QStringLiteral("a.png"));
    for (const StopRequest request : {StopRequest::interrupt, StopRequest::terminate}) {
        SCOPED_TRACE(request == StopRequest::interrupt ? "Ctrl-C" : "terminate");
        writeRom(original_);
        WatchRun watch({rom_, sheets_});
        ASSERT_TRUE(watch.started()) << watch.describe();
        saveMarkerAndWait(watch);
        const FolderContents before = folderContents(folderPath());
        saveByRename(sheet("01-kestrane.png"), sheetA);
        EXPECT_EQ(watch.stop(request), 0) << watch.describe();
        const QByteArray rom = romBytes();
        EXPECT_TRUE(rom == withBlock(original_, 2, marker_) ||
                    rom == withBlock(withBlock(original_, 2, marker_), 1, blockA_));
        QStringList changed = changedFiles(before, folderContents(folderPath()));
        changed.removeAll(QStringLiteral("game.bin (changed)"));
        EXPECT_EQ(changed, QStringList{QStringLiteral("sheets/01-kestrane.png (added)")});
        QFile::remove(sheet("01-kestrane.png"));
    }
}

// DIR replaced while watched: the folder moved away and another put in its place (swapped at once, so that
// the name never stands for no folder), or a link DIR pointed at another folder as ln -sfn does. watch says
// so, takes what the new folder holds as it finds it, and imports the saves made there from then on.
TEST_F(CliWatch, FollowsTheFolderWhenItIsReplaced) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("swaps folders and points links with Linux's calls");
#else
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link pointed elsewhere" : "moved away and made anew");
        writeRom(original_);
        const QString next = path(QStringLiteral("next"));
        ASSERT_TRUE(QDir().mkpath(next));
        const QString there = QDir(next).filePath(QStringLiteral("01-kestrane.png"));
        writeFileBytes(there, sheetFileOf(blockA_, QStringLiteral("a.png"))); // there before: not a save
        QString watched = sheets_;
        if (throughLink) {
            watched = path(QStringLiteral("current"));
            ASSERT_EQ(::symlink("sheets", QFile::encodeName(watched).constData()), 0);
        }
        WatchRun watch({rom_, watched});
        ASSERT_TRUE(watch.started()) << watch.describe();
        if (throughLink) {
            const QByteArray moving = QFile::encodeName(path(QStringLiteral("moving")));
            ASSERT_EQ(::symlink("next", moving.constData()), 0);
            ASSERT_EQ(::rename(moving.constData(), QFile::encodeName(watched).constData()), 0);
        } else {
            ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(sheets_).constData(), AT_FDCWD,
                                  QFile::encodeName(next).constData(), RENAME_EXCHANGE),
                      0);
        }
        const QString said =
            QStringLiteral("vortigan-cars-cli: %1: the folder was replaced (moved away and made anew, or its "
                           "link pointed elsewhere); watching the new one\n")
                .arg(watched);
        ASSERT_TRUE(watch.waitForMessage(said)) << watch.describe();
        const QString sheet = QDir(watched).filePath(QStringLiteral("02-vollux.png"));
        const QString temporary = QDir(watched).filePath(QStringLiteral(".saving.tmp"));
        writeFileBytes(temporary, sheetFileOf(marker_, QStringLiteral("marker.png")));
        ASSERT_TRUE(renameOver(temporary, sheet));
        const QString line = QStringLiteral("wrote %1 into slot 2").arg(QDir::toNativeSeparators(sheet));
        ASSERT_TRUE(watch.waitFor([&] { return watch.imports().contains(line); })) << watch.describe();
        EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
        EXPECT_EQ(watch.imports(), QStringList{line}) << watch.describe();
        EXPECT_EQ(watch.err(), said);
        EXPECT_EQ(romBytes(), withBlock(original_, 2, marker_));
        // Back as it was for the next case.
        if (throughLink) {
            ASSERT_TRUE(QFile::remove(watched));
            ASSERT_TRUE(QDir(next).removeRecursively());
        } else {
            ASSERT_TRUE(QDir(next).removeRecursively()); // the old folder, under the other name now
        }
    }
#endif
}

// One rule with import-all: a slot's sheet as both PNG and BMP is refused (which one was meant cannot be
// told), and neither is imported; once one of them goes, the next save is.
TEST_F(CliWatch, SheetThereAsBothPngAndBmpIsRefusedAsImportAllRefusesIt) {
    writeFileBytes(sheet("01-kestrane.bmp"), sheetFileOf(blockB_, QStringLiteral("b.bmp")));
    WatchRun watch({rom_, sheets_});
    ASSERT_TRUE(watch.started()) << watch.describe();
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockA_, QStringLiteral("a.png")));
    const QString said =
        QStringLiteral("vortigan-cars-cli: 01-kestrane: both 01-kestrane.png and 01-kestrane.bmp "
                       "are there; keep one\n");
    ASSERT_TRUE(watch.waitForMessage(said)) << watch.describe();
    EXPECT_EQ(romBytes(), original_);
    ASSERT_TRUE(QFile::remove(sheet("01-kestrane.bmp")));
    saveByRename(sheet("01-kestrane.png"), sheetFileOf(blockB_, QStringLiteral("b.png")));
    ASSERT_TRUE(watch.waitForImports(1)) << watch.describe();
    EXPECT_EQ(watch.stop(StopRequest::terminate), 0) << watch.describe();
    EXPECT_EQ(watch.err(), said);
    EXPECT_EQ(romBytes(), withBlock(original_, 1, blockB_));
}

TEST_F(CliWatch, EndsWithStatus1WhenTheFolderIsGone) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("a folder removed while watched is only marked for removal until the watch lets it go");
#endif
    const CliRun missing =
        runWritingNothing({QStringLiteral("watch"), rom_, path(QStringLiteral("none"))}, 1);
    EXPECT_EQ(missing.err,
              QStringLiteral("vortigan-cars-cli: %1: no such folder\n").arg(path(QStringLiteral("none"))));

    WatchRun watch({rom_, sheets_});
    ASSERT_TRUE(watch.started()) << watch.describe();
    ASSERT_TRUE(QDir(sheets_).removeRecursively());
    ASSERT_TRUE(watch.waitFor([&] { return watch.err().contains(QLatin1String("watching ends")); }))
        << watch.describe();
    EXPECT_EQ(watch.awaitEnd(), 1) << watch.describe();
    EXPECT_EQ(
        watch.err(),
        QStringLiteral("vortigan-cars-cli: %1: the folder is gone or can no longer be read; watching ends\n")
            .arg(sheets_));
    EXPECT_EQ(romBytes(), original_);
}

} // namespace
