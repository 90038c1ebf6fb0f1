#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/resource.h>

// A scratch folder of the test's own, removed afterwards.
class TestFolder {
  public:
    TestFolder();
    QString path(const QString& name) const { return dir_.filePath(name); }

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

// Runs check in a forked child whose file writes stop at limit bytes (SIGXFSZ ignored, so that a write
// fails rather than the process ending) and tells whether check held. The limit never reaches this process.
bool holdsUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& check);

// Runs check as an ordinary user, held to every file's permissions: in this process when it is one, otherwise
// in a forked child that takes the ids of the user "nobody" (65534). Nothing when neither can be, or when
// that user cannot write into folder (one of the folders above it may be closed to others): the test then has
// nothing to show. Files the check uses must be in folder and open to that user.
std::optional<bool> holdsAsOrdinaryUser(const QString& folder, const std::function<bool()>& check);

// Makes a folder open to every user (rwx for all), for checks run as an ordinary user.
void openToEveryone(const QString& folder);
