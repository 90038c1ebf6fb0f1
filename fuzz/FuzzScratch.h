#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A scratch folder for a fuzzing run, in memory (/dev/shm) where there is one, so that the ROM writes and
// picture files of millions of runs never touch a disk.
class FuzzScratch {
  public:
    FuzzScratch();
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Writes bytes as the file name in the folder; aborts when it cannot, since the run would mean nothing.
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

  private:
    QTemporaryDir dir_;
};

// Ends the run with a finding when condition does not hold.
void fuzzCheck(bool condition, const char* what);
