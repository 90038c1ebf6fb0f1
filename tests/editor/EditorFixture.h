#pragma once
// An editor over a synthetic ROM in a scratch folder, and helpers to look at what ended up on disk.
#include "core/model/CarBlock.h"
#include "editor/CarEditor.h"
#include "support/TestFiles.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

// Whether an operation ended as expected; on failure the message names the status and gives the reason.
inline ::testing::AssertionResult hasStatus(const vortigan::Outcome& outcome,
                                            vortigan::Outcome::Status expected) {
    if (outcome.status == expected)
        return ::testing::AssertionSuccess();
    static const char* const names[] = {"Done", "NothingDone", "Failed", "Refused", "WrongSize"};
    return ::testing::AssertionFailure()
           << "status " << names[int(outcome.status)] << " instead of " << names[int(expected)]
           << ", reason \"" << outcome.reason.toStdString() << "\"";
}

// The first byte at which two files differ, or -1 when they are the same: a readable failure for megabytes.
inline qint64 firstDifference(const QByteArray& a, const QByteArray& b) {
    const qint64 common = std::min(a.size(), b.size());
    for (qint64 i = 0; i < common; ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? -1 : common;
}

// bytes with part written over it at position, lengthened with zeros where part reaches past the end.
inline QByteArray withBytes(QByteArray bytes, qint64 position, const QByteArray& part) {
    if (bytes.size() < position + part.size())
        bytes.append(QByteArray(position + part.size() - bytes.size(), '\0'));
    bytes.replace(position, part.size(), part);
    return bytes;
}

inline qint64 blockAt(int car, qint64 firstCarOffset = vortigan::defaultFirstCarOffset) {
    return firstCarOffset + qint64(car) * vortigan::carBlockSize;
}

inline qint64 spriteAt(int car, int sprite) {
    return blockAt(car) + qint64(sprite) * vortigan::spriteBytes;
}

inline QByteArray bytesOf(const vortigan::CarBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()), vortigan::carBlockSize);
}

// A picture file's bytes in a format Qt writes ("BMP", "PNG").
inline QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

inline QImage solidPicture(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

// Writes to files stop at this many bytes while it lives; the superuser is held to it too. Only where
// fileSizeLimitsExist().
class FileSizeLimit {
  public:
#ifdef _WIN32
    explicit FileSizeLimit(qint64) {
        ADD_FAILURE() << "this system has no file-size limit";
    }
#else
    explicit FileSizeLimit(qint64 bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a signal, is wanted
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = rlim_t(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
#endif
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

#ifndef _WIN32
  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
#endif
};

// An editor whose ROM is a 2 MiB file of pattern bytes, so that a block read or written at the wrong place
// shows; the ten car blocks at the default offset lie well inside it.
class EditorTest : public ::testing::Test {
  protected:
    static constexpr qint64 romSize = 2 * 1024 * 1024;

    void SetUp() override {
        rom = makeRom(QStringLiteral("game.bin"), 7);
        original = readFileBytes(rom);
        ASSERT_TRUE(hasStatus(editor.openRom(rom), vortigan::Outcome::Status::Done));
    }

    QString makeRom(const QString& name, std::uint32_t seed) const {
        const QString path = folder.path(name);
        writeFileBytes(path, patternBytes(romSize, seed));
        return path;
    }
    QByteArray romBytes() const { return readFileBytes(rom); }
    // The files in the scratch folder, hidden ones too: a failed write must leave nothing behind.
    QStringList filesInFolder() const {
        return QDir(folder.path(QStringLiteral("."))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TestFolder folder;
    vortigan::CarEditor editor;
    QString rom;
    QByteArray original;
};
