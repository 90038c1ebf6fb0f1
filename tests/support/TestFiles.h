#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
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
