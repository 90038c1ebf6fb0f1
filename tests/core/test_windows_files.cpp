// What the file layer does on Windows only: devices refused, the read-only attribute kept to, a file another
// program holds without sharing it reported and left alone, one it holds while sharing it replaced, the old
// file's attributes kept by a replacement, names beyond the ANSI code page, and the identity of a file under
// two spellings of its name.
#ifdef _WIN32
#include "core/files/WholeFile.h"
#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

using namespace vortigan;

namespace {

std::wstring wide(const QString& path) {
    return QString(path).replace(u'/', u'\\').toStdWString();
}

DWORD attributesOf(const QString& path) {
    return GetFileAttributesW(wide(path).c_str());
}

} // namespace

TEST(WindowsFiles, DevicesAreNotRead) {
    for (const QString& device : {QStringLiteral("NUL"), QStringLiteral("CON"), QStringLiteral("//./NUL")}) {
        SCOPED_TRACE(device.toStdString());
        QString error;
        EXPECT_EQ(readWholeFile(device, 1000, &error), std::nullopt);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(device))) << error.toStdString();
    }
    QString error;
    readWholeFile(QStringLiteral("NUL"), 1000, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
}

TEST(WindowsFiles, ReadOnlyFileIsNotReplaced) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("kept.bin"));
    writeFileBytes(path, "old");
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    QString error;
    EXPECT_FALSE(writeWholeFile(path, "new", &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path), "old");
    EXPECT_EQ(entriesOf(folder.path(QStringLiteral("."))), QStringList{QStringLiteral("kept.bin")});
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, ReplacementKeepsTheOldFilesAttributes) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("hidden.bin"));
    writeFileBytes(path, "old");
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    QString error;
    ASSERT_TRUE(writeWholeFile(path, patternBytes(70000), &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path), patternBytes(70000));
    EXPECT_TRUE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(entriesOf(folder.path(QStringLiteral("."))), QStringList{QStringLiteral("hidden.bin")});
}

// The temporary file a replacement goes through is hidden; the file it becomes is not.
TEST(WindowsFiles, ReplacementIsNotHidden) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("shown.bin"));
    QString error;
    ASSERT_TRUE(writeWholeFile(path, "new", &error)) << error.toStdString();
    EXPECT_FALSE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(writeWholeFile(path, "newer", &error)) << error.toStdString();
    EXPECT_FALSE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(readFileBytes(path), "newer");
}

// Some programs open a file without sharing it: it can then be neither read nor replaced. The message says
// why, and the file and its folder are as they were once the other program lets go.
TEST(WindowsFiles, FileHeldWithoutSharingIsReportedAndKept) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("held.bin"));
    writeFileBytes(path, "old");
    HANDLE held = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    QString writeError;
    QString readError;
    EXPECT_FALSE(writeWholeFile(path, "new", &writeError));
    EXPECT_EQ(readWholeFile(path, 1000, &readError), std::nullopt);
    CloseHandle(held);
    for (const QString& error : {writeError, readError}) {
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("another program"))) << error.toStdString();
    }
    EXPECT_EQ(readFileBytes(path), "old");
    EXPECT_EQ(entriesOf(folder.path(QStringLiteral("."))), QStringList{QStringLiteral("held.bin")});
}

// A file another program holds open while letting others replace it (as some viewers and emulators do) is
// replaced all the same, whole, and nothing of the old one is left beside it once that program lets go;
// the program sees the old file to the end.
TEST(WindowsFiles, FileHeldOpenBySharingProgramIsReplaced) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("held.bin"));
    writeFileBytes(path, "old");
    HANDLE held =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    QString error;
    EXPECT_TRUE(writeWholeFile(path, patternBytes(70000), &error)) << error.toStdString();
    char seen[3] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(held, seen, sizeof seen, &got, nullptr));
    EXPECT_EQ(QByteArray(seen, int(got)), "old");
    CloseHandle(held);
    EXPECT_EQ(readFileBytes(path), patternBytes(70000));
    EXPECT_EQ(entriesOf(folder.path(QStringLiteral("."))), QStringList{QStringLiteral("held.bin")});
}

TEST(WindowsFiles, NamesOutsideTheCodePageAreWrittenAndRead) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("v\u00f6rt\u00efg\u0101n-\u8eca-\u03b1.bin"));
    QString error;
    ASSERT_TRUE(writeWholeFile(path, "bytes", &error)) << error.toStdString();
    EXPECT_EQ(readWholeFile(path, 100, &error), QByteArray("bytes")) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

// Names are compared without regard to case on Windows: the same file under two spellings is one file.
TEST(WindowsFiles, SameFileUnderTwoSpellingsOfItsName) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin"));
    writeFileBytes(path, "rom");
    writeFileBytes(folder.path(QStringLiteral("other.bin")), "other");
    EXPECT_TRUE(isSameFile(path, folder.path(QStringLiteral("GAME.BIN"))));
    EXPECT_FALSE(isSameFile(path, folder.path(QStringLiteral("other.bin"))));
}

#endif
