// The writers' lock: a second writer waits for the first and gives up after its wait, naming the file; a
// file replaced while a writer waited is the one it then locks and reads.
#include "core/files/RegularFile.h"
#include "support/TestFiles.h"
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace vortigan;

namespace {

constexpr int safetyNetMilliseconds = 60000; // only a lock that is never let go comes near it

TEST(WritersLock, SecondWriterGivesUpAfterItsWaitNamingTheFile) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin"));
    writeFileBytes(path, QByteArray("rom"));
    const QByteArray name = QFile::encodeName(path);
    QString error;
    auto first = std::make_optional<WritersLock>();
    ASSERT_TRUE(first->lock(name, path, 0, &error)) << error.toStdString();

    WritersLock second;
    EXPECT_FALSE(second.lock(name, path, 0, &error));
    EXPECT_EQ(error, path + " is being changed by another program; it was still busy after 0 seconds, so "
                            "nothing was written");

    first.reset();
    ASSERT_TRUE(second.lock(name, path, 0, &error)) << error.toStdString();
    EXPECT_EQ(second.readAll(100, nullptr, &error), QByteArray("rom"));
}

// Whether the waiting writer opened the file before or after it was replaced, it ends up holding the lock
// on the file the path names and reads what the first writer wrote.
TEST(WritersLock, WriterThatWaitedLocksTheFileThatReplacedTheOne) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin"));
    writeFileBytes(path, QByteArray("old"));
    const QString replacement = folder.path(QStringLiteral("new.bin"));
    writeFileBytes(replacement, QByteArray("new"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        writeFileBytes(path, QByteArray("old"));
        writeFileBytes(replacement, QByteArray("new"));
        QString error;
        auto first = std::make_optional<WritersLock>();
        ASSERT_TRUE(first->lock(path, path, 0, &error)) << error.toStdString();
        std::optional<QByteArray> readBySecond;
        QString secondError;
        std::thread second([&] {
            WritersLock lock;
            if (lock.lock(path, path, safetyNetMilliseconds, &secondError))
                readBySecond = lock.readAll(100, nullptr, &secondError);
        });
        ASSERT_TRUE(renameOver(replacement, path));
        first.reset();
        second.join();
        EXPECT_EQ(readBySecond, QByteArray("new")) << secondError.toStdString();
    }
}

} // namespace
