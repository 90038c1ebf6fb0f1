// Whole files on disk: a file is replaced only by a complete new one, with nothing left beside it, through
// both kinds of temporary file; only regular files are read.
#include "core/files/RegularFile.h"
#include "core/files/WholeFile.h"
#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vortigan;

#ifndef _WIN32
namespace {

mode_t permissionsOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Sets the umask while it lives.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }

  private:
    mode_t saved_;
};

} // namespace
#endif

// writeWholeFile takes the unnamed route; the named one is what it falls back to where the file system has
// no unnamed temporary files, and both must keep the same promises.
class ReplaceFileTest : public ::testing::TestWithParam<TemporaryKind> {
  protected:
    bool write(const QString& path, const QByteArray& bytes, QString* error) {
        if (GetParam() == TemporaryKind::UnnamedWherePossible)
            return writeWholeFile(path, bytes, error);
        QString target;
        std::optional<FileStatus> existing;
        return replacementTarget(path, path, &target, &existing, error) &&
               replaceRegularFile(target, path, bytes, existing, error, TemporaryKind::Named);
    }
    TestFolder folder;
};

TEST_P(ReplaceFileTest, NewFileHoldsTheBytesWithTheUsualPermissions) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("permission bits and the umask are POSIX's");
#else
    const QString path = folder.path("new.bin");
    const QByteArray bytes = patternBytes(70000);
    QString error;
    {
        Umask mask(027);
        ASSERT_TRUE(write(path, bytes, &error)) << error.toStdString();
    }
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(permissionsOf(path), mode_t(0640));
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"new.bin"});

    ASSERT_TRUE(write(path, {}, &error)) << error.toStdString(); // an empty file is a file too
    EXPECT_EQ(QFileInfo(path).size(), 0);
#endif
}

TEST_P(ReplaceFileTest, LargerOldFileIsReplacedWhollyAndKeepsItsPermissions) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("permission bits are POSIX's; attributes are kept, see WindowsFiles");
#else
    const QString path = folder.path("file.bin");
    writeFileBytes(path, patternBytes(100000, 1));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0604), 0);
    const QByteArray bytes = patternBytes(1000, 2);
    QString error;
    ASSERT_TRUE(write(path, bytes, &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(permissionsOf(path), mode_t(0604));
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"file.bin"});
#endif
}

TEST_P(ReplaceFileTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need a privilege on Windows");
#else
    ASSERT_TRUE(QDir(folder.path(".")).mkdir("real"));
    const QString target = folder.path("real/target.bin");
    writeFileBytes(target, patternBytes(5000, 1));
    const QString link = folder.path("link.bin");
    ASSERT_EQ(symlink("real/target.bin", QFile::encodeName(link).constData()), 0);

    const QByteArray bytes = patternBytes(3000, 2);
    QString error;
    ASSERT_TRUE(write(link, bytes, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), target);
    EXPECT_EQ(readFileBytes(target), bytes);
    EXPECT_EQ(entriesOf(folder.path("real")), QStringList{"target.bin"});
#endif
}

TEST_P(ReplaceFileTest, WriteCutShortLeavesTheOldFileAndNothingElse) {
    const QString path = folder.path("file.bin");
    const QByteArray old = patternBytes(5000, 1);
    writeFileBytes(path, old);
    const QString fresh = folder.path("fresh.bin");
    if (!fileSizeLimitsExist())
        SKIP_ON_WINDOWS("no file-size limit");
    EXPECT_TRUE(holdsUnderFileSizeLimit(1000, [&] {
        QString error, freshError;
        return !write(path, patternBytes(20000, 2), &error) && error.contains("File too large") &&
               !write(fresh, patternBytes(20000, 2), &freshError);
    }));
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"file.bin"});
}

// A process killed between naming its new file and renaming it over the target leaves a hidden copy behind
// (no system call links a file over another); the next save of that file removes such copies, and nothing
// else: not those of other files, nor names that only look alike.
TEST_P(ReplaceFileTest, NextSaveRemovesTheTemporariesAnInterruptedSaveLeft) {
    const QString path = folder.path("file.bin");
    writeFileBytes(path, patternBytes(100, 1));
    const QStringList left = {".file.bin.vortigan-Ab3xY9", ".file.bin.vortigan-000000"};
    const QStringList others = {".file.bin.vortigan-Ab3xY",   ".file.bin.vortigan-Ab3xY9z",
                                ".file.bin.vortigan-Ab3x-9",  ".file.bin.vortigan-Ab3xY9.bak",
                                ".other.bin.vortigan-Ab3xY9", "file.bin.vortigan-Ab3xY9",
                                ".file.binx.vortigan-Ab3xY9"};
    for (const QString& name : left + others)
        writeFileBytes(folder.path(name), patternBytes(100, 2));
    const QByteArray bytes = patternBytes(200, 3);
    QString error;
    ASSERT_TRUE(write(path, bytes, &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path), bytes);
    QStringList expected = others + QStringList{"file.bin"};
    QStringList entries = entriesOf(folder.path("."));
    expected.sort();
    entries.sort();
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(Routes, ReplaceFileTest,
                         ::testing::Values(TemporaryKind::UnnamedWherePossible, TemporaryKind::Named),
                         [](const ::testing::TestParamInfo<TemporaryKind>& info) {
                             return info.param == TemporaryKind::Named ? "Named" : "Unnamed";
                         });

TEST(WriteWholeFile, RefusesWhatItCannotReplaceAndLeavesItAlone) {
    TestFolder folder;
    QString error;
    EXPECT_FALSE(writeWholeFile(folder.path("no-such-folder/file.bin"), "bytes", &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(folder.path("no-such-folder")) + " does not exist"))
        << error.toStdString();
    EXPECT_FALSE(fileExists(folder.path("no-such-folder")));

#ifndef _WIN32 // no FIFOs there, and symbolic links need a privilege
    const QString fifo = folder.path("fifo");
    makeFifo(fifo);
    error.clear();
    EXPECT_FALSE(writeWholeFile(fifo, "bytes", &error));
    EXPECT_EQ(error, fifo + " is not a regular file");
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    const QString dangling = folder.path("dangling");
    ASSERT_EQ(symlink("missing", QFile::encodeName(dangling).constData()), 0);
    EXPECT_FALSE(writeWholeFile(dangling, "bytes", &error));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
#endif

    ASSERT_TRUE(QDir(folder.path(".")).mkdir("folder"));
    EXPECT_FALSE(writeWholeFile(folder.path("folder"), "bytes", &error));
    EXPECT_EQ(error, folder.path("folder") + " is not a regular file");
#ifdef _WIN32
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"folder"});
#else
    EXPECT_EQ(entriesOf(folder.path(".")), (QStringList{"dangling", "fifo", "folder"}));
#endif
}

// Replacing goes through the folder, which is open here; the file's own permission still decides, as for cp.
TEST(WriteWholeFile, ReadOnlyFileIsNotReplaced) {
    TestFolder folder;
    openToEveryone(folder.path(QStringLiteral(".")));
    const QString path = folder.path(QStringLiteral("original.bin"));
    writeFileBytes(path, QByteArray("original"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const std::optional<bool> refused = holdsAsOrdinaryUser(folder.path(QStringLiteral(".")), [&] {
        QString error;
        return !writeWholeFile(path, QByteArray("new"), &error) &&
               error == "Cannot write " + path + ": Permission denied" &&
               entriesOf(folder.path(QStringLiteral("."))) == QStringList{"original.bin"};
    });
    if (!refused)
        GTEST_SKIP() << "no ordinary user to run as who can reach the test folder";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(readFileBytes(path), QByteArray("original"));
}

TEST(ReadWholeFile, ReadsRegularFilesUpToTheirLimit) {
    TestFolder folder;
    const QString path = folder.path("file.bin");
    const QByteArray bytes = patternBytes(100000);
    writeFileBytes(path, bytes);
    QString error;
    EXPECT_EQ(readWholeFile(path, bytes.size(), &error), bytes) << error.toStdString();
    EXPECT_EQ(readWholeFile(path, bytes.size() - 1, &error), std::nullopt);
    EXPECT_EQ(error, path + " is larger than 99999 bytes");

    const QString empty = folder.path("empty.bin");
    writeFileBytes(empty, {});
    EXPECT_EQ(readWholeFile(empty, 10), QByteArray());

#ifndef _WIN32
    // A file whose size says 0 but that holds more is still read whole, and still held to the limit.
    const std::optional<QByteArray> status = readWholeFile("/proc/self/status", 1 << 20, &error);
    ASSERT_TRUE(status) << error.toStdString();
    EXPECT_TRUE(status->contains("Umask:"));
    EXPECT_EQ(readWholeFile("/proc/self/status", 16, &error), std::nullopt);
#endif
}

// A FIFO without a writer would block an ordinary open for ever: it, a device and a folder are refused at
// once, and a missing file says why.
TEST(ReadWholeFile, RefusesAnythingButARegularFile) {
    TestFolder folder;
    QStringList refused{linkToDevice(folder.path("zero")), folder.path(".")};
    if (const QString fifo = folder.path("fifo"); makeFifo(fifo))
        refused << fifo;
    for (const QString& path : std::as_const(refused)) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_EQ(readWholeFile(path, 1 << 20, &error), std::nullopt);
        // Windows' NUL is said to be a device name, which is no regular file either.
        EXPECT_TRUE(error == path + " is not a regular file" ||
                    error.startsWith(path + " names a device, not a regular file"))
            << error.toStdString();
    }
    QString error;
    EXPECT_EQ(readWholeFile(folder.path("missing"), 10, &error), std::nullopt);
    EXPECT_EQ(error, "Cannot open " + folder.path("missing") + ": No such file or directory");
}

// Within a batch the files written are entries of their folder: a link there is replaced by the new file
// and what it pointed to stays as it was.
TEST(FolderSyncBatch, LinkAtAPathWrittenIsReplacedItselfNotFollowed) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need a privilege on Windows");
#else
    TestFolder folder;
    const QString target = folder.path(QStringLiteral("elsewhere.txt"));
    writeFileBytes(target, QByteArray("kept"));
    const QString link = folder.path(QStringLiteral("link.bin"));
    ASSERT_EQ(symlink("elsewhere.txt", QFile::encodeName(link).constData()), 0);
    FolderSyncBatch batch;
    QString error;
    ASSERT_TRUE(writeWholeFile(link, QByteArray("new"), &error)) << error.toStdString();
    EXPECT_TRUE(batch.finish(&error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFileBytes(link), QByteArray("new"));
    EXPECT_EQ(readFileBytes(target), QByteArray("kept"));
#endif
}

// A batch moves only the syncing of the folders: every file is complete when written, and the batch reports a
// folder it could not sync.
TEST(FolderSyncBatch, FilesAreCompleteAtOnceAndEachFolderIsSyncedAtTheEnd) {
    TestFolder folder;
    const QString kept = folder.path(QStringLiteral("kept"));
    const QString gone = folder.path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(kept) && QDir().mkpath(gone));
    FolderSyncBatch batch;
    for (const QString& name : {QStringLiteral("a.bin"), QStringLiteral("b.bin")}) {
        ASSERT_TRUE(writeWholeFile(kept + QLatin1Char('/') + name, name.toLatin1()));
        EXPECT_EQ(readFileBytes(kept + QLatin1Char('/') + name), name.toLatin1());
    }
    ASSERT_TRUE(writeWholeFile(gone + QStringLiteral("/c.bin"), QByteArray("c")));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    QString error;
    EXPECT_FALSE(batch.finish(&error));
    EXPECT_TRUE(error.contains(QLatin1String("may not be on the disk"))) << error.toStdString();
    EXPECT_TRUE(batch.finish()); // nothing left to sync
}
