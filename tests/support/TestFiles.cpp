#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TestFolder::TestFolder() {
    EXPECT_TRUE(dir_.isValid());
}

QByteArray patternBytes(qint64 size, std::uint32_t seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u; // a plain linear congruential sequence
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
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool fileExists(const QString& path) {
    return QFileInfo::exists(path);
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool holdsUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit fileSize{};
        getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = limit;
        _exit(setrlimit(RLIMIT_FSIZE, &fileSize) == 0 && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<bool> holdsAsOrdinaryUser(const QString& folder, const std::function<bool()>& check) {
    if (geteuid() != 0)
        return check();
    constexpr uid_t nobody = 65534;
    const QByteArray folderPath = QFile::encodeName(folder);
    const pid_t child = fork();
    if (child == 0) {
        // The user must reach the folder: a checkout under a folder closed to others leaves nothing to show.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0 ||
            access(folderPath.constData(), W_OK | X_OK) != 0)
            _exit(3);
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
