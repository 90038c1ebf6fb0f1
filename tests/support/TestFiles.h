#pragma once
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A scratch folder of the test's own, removed afterwards.
class TestFolder {
  public:
    TestFolder();
    // As a user of the system writes paths ('\\' between names on Windows), which is also how messages
    // show them.
    QString path(const QString& name) const { return QDir::toNativeSeparators(dir_.filePath(name)); }

  private:
    QTemporaryDir dir_;
};

// Bytes that differ from place to place, so that a block read or written at the wrong place shows.
QByteArray patternBytes(qint64 size, std::uint32_t seed = 1);

QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);
bool fileExists(const QString& path);

// Every entry of a folder, hidden ones too: a temporary file left behind shows here.
QStringList entriesOf(const QString& folder);

// What a kill in the middle of a save may leave beside the file, under the save's temporary name: a whole
// copy of one of the file's versions; on Windows, where the new file has that name from its first byte, also
// the start of one.
bool isLeftCopyOf(const QByteArray& bytes, const std::vector<QByteArray>& versions);

// Renames from over to, replacing to at once, as programs that save by renaming do (rename on POSIX;
// ReplaceFileW on Windows, whose rename does not replace, and which works while others hold to open).
bool renameOver(const QString& from, const QString& to);

// Files that are not regular files, for the tests that they are refused. A FIFO without a writer at path
// (false, and nothing made, where the system has none: Windows); a device that never ends when read,
// /dev/zero through a link at path, or on Windows the device NUL (where no link to it can be made: path is
// left alone and "NUL" returned).
bool makeFifo(const QString& path);
QString linkToDevice(const QString& path);

// Whether this system limits the size of the files a process writes (POSIX's RLIMIT_FSIZE). Windows has no
// such limit: tests of what happens at it are skipped there.
bool fileSizeLimitsExist();

// Runs check in a forked child whose file writes stop at limit bytes (SIGXFSZ ignored, so that a write
// fails rather than the process ending) and tells whether check held. The limit never reaches this process.
// Only where fileSizeLimitsExist().
bool holdsUnderFileSizeLimit(qint64 limit, const std::function<bool()>& check);

// Runs check as an ordinary user, held to every file's permissions: in this process when it is one, otherwise
// in a forked child that takes the ids of the user "nobody" (65534). Nothing when neither can be (so always
// on Windows), or when that user cannot write into folder (one of the folders above it may be closed to
// others): the test then has nothing to show. Files the check uses must be in folder and open to that user.
std::optional<bool> holdsAsOrdinaryUser(const QString& folder, const std::function<bool()>& check);

// Makes a folder open to every user (rwx for all), for checks run as an ordinary user.
void openToEveryone(const QString& folder);

// The reason a test gives for skipping behaviour this system does not have.
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " reason
