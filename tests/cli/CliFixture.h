#pragma once
#include "CliRun.h"
#include "core/model/CarBlock.h"
#include "support/TestFiles.h"
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>

// A scratch folder holding a 2 MiB synthetic ROM of pattern bytes, game.bin, for the command line to work on.
class CliFixture : public ::testing::Test {
  private:
    TestFolder folder_; // made first: the paths below lie in it

  protected:
    static constexpr qint64 romSize = 2 * 1024 * 1024;

    CliFixture();

    // Paths as a user of the system types them ('\\' between names on Windows), which is also how the
    // program's messages show them.
    QString path(const QString& name) const { return QDir::toNativeSeparators(folder_.path(name)); }
    QString folderPath() const { return QDir::toNativeSeparators(folder_.path(QString())); }
    QByteArray romBytes() const { return readFileBytes(rom_); }
    void writeRom(const QByteArray& bytes) { writeFileBytes(rom_, bytes); }

    // Runs the program; a run that crashed fails the test.
    CliRun run(const QStringList& arguments, const std::function<void()>& inChild = {});
    // Runs the program and expects the exit status and that the scratch folder is as it was before.
    CliRun runWritingNothing(const QStringList& arguments, int expectedExit);

    // Writes block into the ROM file over car slot car (1..10) at the default position.
    void putBlock(int car, const QByteArray& block);

    const QString rom_;
    const QByteArray original_; // the ROM as the fixture made it
};

// The 51840 bytes of car slot car (1..10) in rom, its first block at firstCarOffset.
QByteArray carBlockBytes(const QByteArray& rom, int car,
                         std::int64_t firstCarOffset = vortigan::defaultFirstCarOffset);

// rom with block written over car slot car (1..10) at the default position.
QByteArray withBlock(QByteArray rom, int car, const QByteArray& block);

// A block whose pixels use only the red palette's colours that no other entry repeats (0, 1, 2, 3, 11, 12,
// 15), so that a picture of it matches back to the very same indices.
QByteArray distinctColourBlock(std::uint32_t seed);

// The checksum the header of rom holds, and the one its contents call for: the sum of its big-endian words
// from 0x200 on (a last odd byte as a high byte).
quint16 storedChecksum(const QByteArray& rom);
quint16 romWordSum(const QByteArray& rom);
// "0x1A2B"
QString hexWord(quint16 value);

vortigan::CarBlock toCarBlock(const QByteArray& bytes);
