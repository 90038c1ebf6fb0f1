#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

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
