/*
 * Gives the command-line tests a ROM file to work on and computes, apart from the program, the
 * bytes and checksums they expect of it. The constructor writes the synthetic ROM and keeps its
 * bytes in original_; run() starts the program through runCli(), and runWritingNothing() takes a
 * folder snapshot on either side of that.
 */
#include "CliFixture.h"
#include <QFile>
#include <cstring>

namespace {

// Pattern bytes under a cartridge header's console name, as a Mega Drive ROM starts.
QByteArray syntheticRom(qint64 size) {
    QByteArray bytes = patternBytes(size, 7);
    bytes.replace(0x100, 16, "SEGA MEGA DRIVE ");
    return bytes;
}

} // namespace

CliFixture::CliFixture() : rom_(path(QStringLiteral("game.bin"))), original_(syntheticRom(romSize)) {
    writeFileBytes(rom_, original_);
}

CliRun CliFixture::run(const QStringList& arguments, const std::function<void()>& inChild) {
    CliRun result = runCli(arguments, inChild);
    EXPECT_FALSE(result.crashed) << result.describe();
    return result;
}

CliRun CliFixture::runWritingNothing(const QStringList& arguments, int expectedExit) {
    const FolderContents before = folderContents(folderPath());
    CliRun result = run(arguments);
    EXPECT_EQ(result.exitCode, expectedExit) << result.describe();
    EXPECT_EQ(changedFiles(before, folderContents(folderPath())), QStringList()) << result.describe();
    return result;
}

void CliFixture::putBlock(int car, const QByteArray& block) {
    writeRom(withBlock(romBytes(), car, block));
}

QByteArray carBlockBytes(const QByteArray& rom, int car, std::int64_t firstCarOffset) {
    // Cars count from 1: by default car 2 starts at 783616 + 51840 = 835456. A slot cut off by the
    // ROM's end gives fewer bytes.
    return rom.mid(firstCarOffset + std::int64_t(car - 1) * vortigan::carBlockSize, vortigan::carBlockSize);
}

QByteArray withBlock(QByteArray rom, int car, const QByteArray& block) {
    rom.replace(vortigan::defaultFirstCarOffset + (car - 1) * vortigan::carBlockSize, block.size(), block);
    return rom;
}

QByteArray distinctColourBlock(std::uint32_t seed) {
    static constexpr char distinct[] = {0, 1, 2, 3, 11, 12, 15};
    QByteArray block = patternBytes(vortigan::carBlockSize, seed);
    for (char& byte : block) {
        const auto value = quint8(byte);
        // Each half of the byte picks one of the seven entries: 0x9C gives 9 % 7 = 2 and 12 % 7 =
        // 5, hence colours 2 and 12, byte 0x2C.
        byte = char(distinct[(value >> 4) % 7] << 4 | distinct[(value & 15) % 7]);
    }
    return block;
}

vortigan::CarBlock toCarBlock(const QByteArray& bytes) {
    vortigan::CarBlock block{};
    std::memcpy(block.data(), bytes.constData(), std::min<std::size_t>(bytes.size(), block.size()));
    return block;
}

quint16 storedChecksum(const QByteArray& rom) {
    return quint16(quint8(rom[0x18E]) << 8 | quint8(rom[0x18F]));
}

quint16 romWordSum(const QByteArray& rom) {
    quint32 sum = 0;
    // The sum may wrap at 32 bits for a large ROM; its low 16 bits, all that is returned, stay
    // right.
    for (qsizetype i = 0x200; i < rom.size(); i += 2)
        sum += quint8(rom[i]) << 8 | (i + 1 < rom.size() ? quint8(rom[i + 1]) : 0);
    return quint16(sum);
}

// toUpper() turns the prefix into 0X as well, so it is put back last.
QString hexWord(quint16 value) {
    return QStringLiteral("0x%1")
        .arg(value, 4, 16, QLatin1Char('0'))
        .toUpper()
        .replace(0, 2, QStringLiteral("0x"));
}
