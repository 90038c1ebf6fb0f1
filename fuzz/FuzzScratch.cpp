/*
 * Gives fuzz targets a temporary folder to pass files through, and one way to fail: a folder, open
 * or write that does not work ends in fuzzCheck's abort, just as a broken property does.
 */
#include "FuzzScratch.h"
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {
QString scratchTemplate() {
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QDir(shm).exists() ? shm : QDir::tempPath();
    return base + QStringLiteral("/vortigan-fuzz-XXXXXX");
}
} // namespace

FuzzScratch::FuzzScratch() : dir_(scratchTemplate()) {
    fuzzCheck(dir_.isValid(), "cannot make the scratch folder");
}

QString FuzzScratch::write(const QString& name, const QByteArray& bytes) const {
    const QString file = path(name);
    QFile out(file);
    // Truncating matters because runs reuse the same name: a shorter input would otherwise keep
    // the tail of a longer one.
    fuzzCheck(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size(),
              "cannot write a scratch file");
    return file;
}

QByteArray FuzzScratch::read(const QString& name) const {
    QFile in(path(name));
    fuzzCheck(in.open(QIODevice::ReadOnly), "cannot read a scratch file");
    return in.readAll();
}

void fuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "finding: %s\n", what);
        // Aborting makes libFuzzer report a crash and save the input.
        std::abort();
    }
}
