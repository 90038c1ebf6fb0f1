// Writes the fuzzers' seed corpus into the folder given: for each target a folder of small valid inputs and
// damaged copies of them (cut short, a header byte changed). Pictures of every depth and format the tests
// make, palette files of every format, patches of both formats and typed offsets.
#include "core/formats/BpsPatch.h"
#include "core/files/HistoryFile.h"
#include "core/formats/IpsPatch.h"
#include "core/formats/PaletteFileFormats.h"
#include "core/model/PalettePresets.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

using namespace vortigan;

namespace {

// True only when every byte was accepted: QFile::write gives a smaller count or -1 on failure. An
// existing file of that name is replaced.
bool writeFile(const QDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file itself, cut in half, and with a byte of its header changed.
bool writeWithDamage(const QDir& folder, const QString& name, const QByteArray& bytes) {
    // The two byte arrays share their data until the first write to changed, which detaches it, so
    // bytes still holds the valid file below.
    QByteArray changed = bytes;
    // The size test keeps offset 18 inside the array. The XOR flips one bit, so the byte is sure
    // to differ; an input of 20 bytes or fewer gets a .changed copy equal to the original.
    if (changed.size() > 20)
        changed[18] = char(changed[18] ^ 0x40);
    // Stops at the first failure, so the later copies may be absent when this returns false. The
    // half rounds down: 7 bytes leave 3.
    return writeFile(folder, name, bytes) &&
           writeFile(folder, name + QStringLiteral(".cut"), bytes.left(bytes.size() / 2)) &&
           writeFile(folder, name + QStringLiteral(".changed"), changed);
}

// Encodes in memory, so that writeWithDamage can cut and change the bytes before they reach the
// disk.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    // The buffer writes into bytes through this pointer, so bytes has to be declared first and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Draws diagonal steps of blocks 3 wide and 5 high. The mask keeps the palette index in 0 to 15:
// at (47, 47) it is 15 + 9 = 24, which becomes 8.
QImage pattern(int width, int height) {
    // The format needs an alpha channel for the transparent pixel set at the end.
    QImage image(width, height, QImage::Format_ARGB32);
    const Palette palette = builtInPalette(PalettePreset::Red);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, palette.colour((x / 3 + y / 5) & 15));
    image.setPixel(0, 0, qRgba(10, 20, 30, 0)); // one transparent pixel
    return image;
}

bool writePictures(const QDir& folder) {
    bool ok = true;
    // Numbers the pictures across all sizes. The first size takes 0 to 5 for its six variants,
    // each as BMP and PNG, and 6 for its JPEG; the second size starts at 7.
    int n = 0;
    for (const QSize size : {QSize(48, 48), QSize(432, 240), QSize(16, 1)}) {
        const QImage picture = pattern(size.width(), size.height());
        // The pattern has at most 17 colours, so they fit in the 256 entries of an indexed image.
        const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        const QImage variants[] = {
            picture.convertToFormat(QImage::Format_Mono),  indexed,
            picture.convertToFormat(QImage::Format_RGB16), picture.convertToFormat(QImage::Format_RGB888),
            picture.convertToFormat(QImage::Format_RGB32), picture};
        for (const QImage& variant : variants) {
            // The call stands before "&& ok" so that it runs even after an earlier failure; the
            // other way round, one failure would skip every later file.
            ok = writeWithDamage(folder, QStringLiteral("picture%1.bmp").arg(n), encoded(variant, "bmp")) &&
                 ok;
            ok = writeWithDamage(folder, QStringLiteral("picture%1.png").arg(n), encoded(variant, "png")) &&
                 ok;
            ++n;
        }
        // JPEG: the reader decodes only the rows asked for through its clip rectangle.
        ok =
            writeWithDamage(folder, QStringLiteral("picture%1.jpg").arg(n++), encoded(picture, "jpeg")) && ok;
    }
    return ok;
}

// Writes the same 16-colour source palette through each format's own writer, so the seeds differ
// only in their encoding.
bool writePaletteFiles(const QDir& folder) {
    const Palette palette = builtInPalette(PalettePreset::Blue);
    const struct {
        const char* name;
        PaletteFileFormat format;
    } files[] = {{"palette.gpl", PaletteFileFormat::GimpPalette},
                 {"palette.pal", PaletteFileFormat::JascPalette},
                 {"palette.act", PaletteFileFormat::AdobeColourTable},
                 {"palette.bin", PaletteFileFormat::ConsoleWords}};
    bool ok = true;
    for (const auto& file : files)
        ok = writeWithDamage(folder, QLatin1String(file.name),
                             writePaletteFile(file.format, palette.colours(), QStringLiteral("seed"))) &&
             ok;
    return ok;
}

bool writePatches(const QDir& folder) {
    // These are the same 4096 bytes as the fixed source in fuzz_patch.cpp, so the undamaged seed
    // patches fit the file that target applies them to. Change both together.
    QByteArray original(4096, Qt::Uninitialized);
    for (int i = 0; i < original.size(); ++i)
        original[i] = char(i * 31 + 7);
    // The edits give the patch makers three kinds of difference: 40 equal bytes in a row, a single
    // byte, and a file grown from 4096 to 4102 bytes.
    QByteArray modified = original;
    for (int i = 100; i < 140; ++i)
        modified[i] = char(0x55);
    modified[3000] = 'x';
    modified.append("longer");
    bool ok = true;
    // When no patch can be made the seed is left out, and that does not count as a failure.
    if (const auto ips = IpsPatch::make(original, modified))
        ok = writeWithDamage(folder, QStringLiteral("patch.ips"), *ips) && ok;
    if (const auto bps = BpsPatch::make(original, modified))
        ok = writeWithDamage(folder, QStringLiteral("patch.bps"), *bps) && ok;
    return ok;
}

bool writeOffsets(const QDir& folder) {
    bool ok = true;
    int n = 0;
    // The first four spell one number, 783616 = 0xBF500, in different notations. The two long
    // decimals are the limits of a signed 32-bit integer, and $FFFFFFFF lies beyond them.
    for (const char* text : {"783616", "$BF500", "0xbf500", "xBF500", "-5", " +12", "2147483647",
                             "-2147483648", "$FFFFFFFF", "12a", ""})
        ok = writeFile(folder, QStringLiteral("offset%1").arg(n++), QByteArray(text)) && ok;
    return ok;
}

// A history of two records, whole and cut short at several lengths.
bool writeHistories(const QDir& folder) {
    HistoryRecord record;
    record.time = 1700000000000;
    record.description = QStringLiteral("Import block kestrane.bin into car 1 (Kestrane)");
    // The sizes are equal because the change below replaces nine bytes with nine.
    record.sizeBefore = record.sizeAfter = 4096;
    record.digestBefore = QByteArray(16, '\x11');
    record.digestAfter = QByteArray(16, '\x22');
    record.changes.push_back({100, QByteArray("old bytes"), QByteArray("new bytes")});
    HistoryRecord undo = record;
    undo.kind = HistoryKind::Undo;
    undo.targets = {1};
    // The undo starts from the state the first record left and ends in the one before it, so the
    // digests chain: 11 to 22, then 22 to 11.
    std::swap(undo.digestBefore, undo.digestAfter);
    const QByteArray history = historyHeader() + encodeHistoryRecord(record) + encodeHistoryRecord(undo);
    bool ok = writeFile(folder, QStringLiteral("history"), history);
    // The first format, whose digests are twice as long.
    record.digestBefore = QByteArray(32, '\x11');
    // The record can be reused here because history already holds its encoded form.
    record.digestAfter = QByteArray(32, '\x22');
    // Header and record must be given the same format number.
    ok = writeFile(folder, QStringLiteral("history-format1"),
                   historyHeader(1) + encodeHistoryRecord(record, 1)) &&
         ok;
    // The number is how many bytes are missing from the end, not the length kept.
    for (const int cut : {8, 20, 60, 150})
        ok =
            writeFile(folder, QStringLiteral("history-cut%1").arg(cut), history.left(history.size() - cut)) &&
            ok;
    return ok;
}

// Palettes among zero fill and colour-like words, and random bytes.
bool writeRoms(const QDir& folder) {
    QByteArray rom(512, '\0');
    // Sixteen two-byte words at 200 to 231. The masks and shifts keep the first byte within 0x0E
    // and the second within 0xEE: i = 1 gives 02 6A.
    for (int i = 0; i < 16; ++i) {
        rom[200 + 2 * i] = char((i & 7) << 1);
        rom[201 + 2 * i] = char(((i * 3) & 7) << 5 | ((i * 5) & 7) << 1);
    }
    // One more word within the same bits, directly before the sixteen. The FF at 300 has bits
    // outside them and interrupts the zero fill.
    rom[198] = '\x0C';
    rom[199] = '\x40';
    rom[300] = '\xFF';
    // The byte put in front moves everything one place on: in the file the sixteen words start at
    // 201.
    bool ok = writeFile(folder, QStringLiteral("rom"), QByteArray(1, '\x07') + rom);
    // Filled by a formula, so every run writes the same bytes: i = 1 gives 7919 >> 3 = 989, whose
    // low byte is DD.
    QByteArray noise(1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) >> 3);
    return writeFile(folder, QStringLiteral("noise"), QByteArray(1, '\x00') + noise) && ok;
}

} // namespace

// Exits with 2 for wrong arguments, 1 when a corpus could not be written and 0 when all were.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Pairs each folder name with its writer; a new target needs only a new row.
    const struct {
        const char* target;
        bool (*write)(const QDir&);
    } corpora[] = {{"fuzz_open_picture", writePictures},  {"fuzz_palette_file", writePaletteFiles},
                   {"fuzz_patch", writePatches},          {"fuzz_offset_parser", writeOffsets},
                   {"fuzz_history_file", writeHistories}, {"fuzz_palette_finder", writeRoms}};
    for (const auto& corpus : corpora) {
        const QString name = QLatin1String(corpus.target);
        // mkpath also succeeds when the folder is already there, so the program can be run again
        // over an old corpus. The first corpus that fails ends the run; those written before it
        // stay.
        if (!root.mkpath(name) || !corpus.write(QDir(root.filePath(name)))) {
            std::fprintf(stderr, "make_fuzz_corpus: cannot write the corpus of %s\n", corpus.target);
            return 1;
        }
    }
    return 0;
}
