/*
 * Gives tests their file contents, reads and lists what is on disk, and sets up conditions a save
 * may meet: replaced files, devices, size limits and missing permissions. The system-dependent
 * half exists twice with the same signatures, and where Windows has no counterpart its version
 * reports so or does nothing. On POSIX a check that needs a size limit or another user runs in a
 * forked child, because neither may stay with the test process, and its verdict comes back as the
 * exit status.
 */
#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

TestFolder::TestFolder() {
    EXPECT_TRUE(dir_.isValid());
}

QByteArray patternBytes(qint64 size, std::uint32_t seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u; // a plain linear congruential sequence
        // The top byte is taken because the low bits of such a sequence modulo 2^32 repeat soon,
        // the lowest eight after at most 256 steps.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test runs on, marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool fileExists(const QString& path) {
    return QFileInfo::exists(path);
}

QStringList entriesOf(const QString& folder) {
    // System makes FIFOs, sockets and devices appear on POSIX; sorting by name lets the result be
    // compared with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool isLeftCopyOf(const QByteArray& bytes, const std::vector<QByteArray>& versions) {
    for (const QByteArray& version : versions) {
        if (bytes == version)
            return true;
#ifdef _WIN32
        if (version.startsWith(bytes))
            return true;
#endif
    }
    return false;
}

#ifdef _WIN32

bool renameOver(const QString& from, const QString& to) {
    const std::wstring source = QDir::toNativeSeparators(QFileInfo(from).absoluteFilePath()).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(QFileInfo(to).absoluteFilePath()).toStdWString();
    // Over a file that others hold open (sharing deletion), only ReplaceFileW can put the new one in place.
    if (QFileInfo::exists(to))
        return ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr);
    // ReplaceFileW needs an existing target, so a new name takes this path.
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool makeFifo(const QString&) {
    return false;
}

QString linkToDevice(const QString&) {
    return QStringLiteral("NUL");
}

bool fileSizeLimitsExist() {
    return false;
}

bool holdsUnderFileSizeLimit(qint64, const std::function<bool()>&) {
    ADD_FAILURE() << "this system has no file-size limit";
    return false;
}

// Taking another user's identity needs a password on Windows: there is nothing to show.
std::optional<bool> holdsAsOrdinaryUser(const QString&, const std::function<bool()>&) {
    return std::nullopt;
}

void openToEveryone(const QString&) {}

#else

bool renameOver(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool makeFifo(const QString& path) {
    EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    return true;
}

QString linkToDevice(const QString& path) {
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)) << path.toStdString();
    return path;
}

bool fileSizeLimitsExist() {
    return true;
}

bool holdsUnderFileSizeLimit(qint64 limit, const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit fileSize{};
        getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = rlim_t(limit);
        // _exit skips destructors and exit handlers, so the child does not remove the parent's
        // scratch folder. A failure that check records in the child does not reach the parent's
        // test result: only the returned bool counts.
        _exit(setrlimit(RLIMIT_FSIZE, &fileSize) == 0 && check() ? 0 : 1);
    }
    int status = 0;
    // child > 0 comes first: after a failed fork, waitpid(-1) would wait for any child.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<bool> holdsAsOrdinaryUser(const QString& folder, const std::function<bool()>& check) {
    if (geteuid() != 0)
        return check();
    constexpr uid_t nobody = 65534;
    const QByteArray folderPath = QFile::encodeName(folder);
    const pid_t child = fork();
    // Groups go first and the user id last, since giving up root takes away the right to change
    // the others.
    if (child == 0) {
        // The user must reach the folder: a checkout under a folder closed to others leaves nothing to show.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0 ||
            access(folderPath.constData(), W_OK | X_OK) != 0)
            _exit(3);
        // 0 and 1 carry the verdict; 3 is kept for a user that could not be taken or cannot write
        // here.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 3)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

void openToEveryone(const QString& folder) {
    chmod(QFile::encodeName(folder).constData(), 0777);
}

#endif
