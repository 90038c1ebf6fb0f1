#include "core/formats/PaletteFileFormats.h"

#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace vortigan {

namespace {

using ReadResult = std::optional<std::vector<QRgb>>;

// The console's 3-bit components and the intensities they stand for, round(c * 255 / 7). Kept here rather
// than taken from the colour code so this file depends on Qt's value types alone.
constexpr std::array<int, 8> componentLevels = {0, 36, 73, 109, 146, 182, 219, 255};

// The lowest intensity that reduces to each component 1..7: the midpoints between neighbouring levels.
constexpr std::array<int, 7> componentThresholds = {19, 55, 92, 128, 164, 201, 237};

constexpr int actTripleCount = 256;
constexpr int actTableBytes = actTripleCount * 3;
constexpr int actTrailerBytes = 4;
constexpr quint16 actNoTransparentIndex = 0xFFFF;
constexpr quint16 colourWordBits = 0x0EEE;

ReadResult refuse(QString* error, const QString& message) {
    if (error)
        *error = message;
    return std::nullopt;
}

ReadResult accept(QString* error, std::vector<QRgb> colours) {
    if (error)
        error->clear();
    return colours;
}

// The lines of a text file without their line ends, LF or CRLF. A UTF-8 byte order mark some editors put
// in front is skipped, so the first line still reads as the header.
QList<QByteArray> textLines(const QByteArray& bytes) {
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// Digits only: both text formats write plain decimals, so a sign or anything else means a damaged file.
// Large values saturate at limit + 1 instead of overflowing.
std::optional<int> parseDecimal(const QByteArray& word, int limit) {
    if (word.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min<qint64>(value * 10 + (c - '0'), qint64(limit) + 1);
    }
    return static_cast<int>(value);
}

// Reads red, green and blue from the first three words of a colour line. Gives what is wrong, in words for
// the user, or an empty string when the colour is good.
QString parseColour(const QList<QByteArray>& words, QRgb* colour) {
    // The words there are get checked first, so a line of text is called that, not a short colour.
    int values[3] = {};
    for (int i = 0; i < std::min<qsizetype>(words.size(), 3); ++i) {
        const std::optional<int> value = parseDecimal(words[i], 255);
        if (!value)
            return QStringLiteral("\"%1\" is not a number").arg(QString::fromUtf8(words[i]));
        if (*value > 255)
            return QStringLiteral("%1 is outside 0 to 255").arg(QString::fromUtf8(words[i]));
        values[i] = *value;
    }
    if (words.size() < 3)
        return QStringLiteral("a colour needs three values, red, green and blue");
    *colour = qRgb(values[0], values[1], values[2]);
    return {};
}

QList<QByteArray> wordsOf(const QByteArray& line) {
    const QByteArray simplified = line.simplified();
    return simplified.isEmpty() ? QList<QByteArray>{} : simplified.split(' ');
}

ReadResult readGimpPalette(const QByteArray& bytes, QString* error) {
    const QList<QByteArray> lines = textLines(bytes);
    if (lines.first().trimmed() != "GIMP Palette")
        return refuse(error, QStringLiteral("not a GIMP palette: the first line must be \"GIMP Palette\""));
    std::vector<QRgb> colours;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // Name and Columns only tell GIMP how to show the palette; they say nothing about the colours.
        if (line.isEmpty() || line.startsWith('#') || line.startsWith("Name:") || line.startsWith("Columns:"))
            continue;
        QRgb colour = 0;
        // Every colour line is checked, even past the 16th: a damaged line means a damaged file.
        const QString problem = parseColour(wordsOf(line), &colour);
        if (!problem.isEmpty())
            return refuse(error, QStringLiteral("not a GIMP palette: line %1: %2").arg(i + 1).arg(problem));
        if (colours.size() < paletteFileColourCount)
            colours.push_back(colour);
    }
    return accept(error, std::move(colours));
}

bool onlyBlankFrom(const QList<QByteArray>& lines, int first) {
    return std::all_of(lines.begin() + std::min<qsizetype>(first, lines.size()), lines.end(),
                       [](const QByteArray& line) { return line.trimmed().isEmpty(); });
}

ReadResult readJascPalette(const QByteArray& bytes, QString* error) {
    const QList<QByteArray> lines = textLines(bytes);
    if (lines.first().trimmed() != "JASC-PAL")
        return refuse(error, QStringLiteral("not a JASC or RIFF palette: the first line must be \"JASC-PAL\" "
                                            "(or the file start with \"RIFF\" and \"PAL \")"));
    if (lines.size() < 2 || lines[1].trimmed() != "0100")
        return refuse(error,
                      QStringLiteral("not a JASC palette: the second line must be the version \"0100\""));
    // The count is only compared with the lines there are, never used to reserve room, so any size is safe.
    const std::optional<int> count =
        lines.size() < 3 ? std::nullopt
                         : parseDecimal(lines[2].trimmed(), std::numeric_limits<int>::max() - 1);
    if (!count)
        return refuse(error,
                      QStringLiteral("not a JASC palette: the third line must be the number of colours"));
    constexpr int firstColourLine = 3;
    std::vector<QRgb> colours;
    for (int k = 0; k < *count; ++k) {
        const int index = firstColourLine + k;
        if (onlyBlankFrom(lines, index))
            return refuse(error,
                          QStringLiteral("not a JASC palette: it says it holds %1 colours but ends after %2")
                              .arg(*count)
                              .arg(k));
        const QList<QByteArray> words = wordsOf(lines[index]);
        QRgb colour = 0;
        QString problem = parseColour(words, &colour);
        if (problem.isEmpty() && words.size() > 3)
            problem = QStringLiteral("a colour line holds only red, green and blue");
        if (!problem.isEmpty())
            return refuse(error,
                          QStringLiteral("not a JASC palette: line %1: %2").arg(index + 1).arg(problem));
        if (colours.size() < paletteFileColourCount)
            colours.push_back(colour);
    }
    return accept(error, std::move(colours));
}

// A RIFF palette ("PAL " form), as some Windows paint programs write .pal files: "RIFF", the size of what
// follows (32-bit little-endian), "PAL ", then chunks of a four-letter name, a 32-bit little-endian size and
// that many bytes (padded to an even count). The "data" chunk holds a 16-bit version (0x0300), a 16-bit count
// and count entries of red, green, blue and a flags byte.
bool isRiffPalette(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "PAL ";
}

ReadResult readRiffPalette(const QByteArray& bytes, QString* error) {
    const auto le32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const auto le16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    // Chunks are looked for within the bytes there are, whatever the header says the file holds.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray name = bytes.mid(at, 4);
        const qsizetype size = qsizetype(le32(at + 4));
        const qsizetype data = at + 8;
        if (size > bytes.size() - data)
            return refuse(error,
                          QStringLiteral("not a RIFF palette: its \"%1\" chunk runs past the end of the file")
                              .arg(QString::fromLatin1(name)));
        if (name == "data") {
            if (size < 4)
                return refuse(error, QStringLiteral("not a RIFF palette: its colour data is too short"));
            const int count = le16(data + 2);
            if (qsizetype(count) * 4 > size - 4)
                return refuse(error,
                              QStringLiteral("not a RIFF palette: it says it holds %1 colours but has room "
                                             "for %2")
                                  .arg(count)
                                  .arg((size - 4) / 4));
            std::vector<QRgb> colours;
            for (int i = 0; i < count && i < paletteFileColourCount; ++i) {
                const auto* entry = reinterpret_cast<const uchar*>(bytes.constData() + data + 4 + i * 4);
                colours.push_back(qRgb(entry[0], entry[1], entry[2]));
            }
            return accept(error, std::move(colours));
        }
        at = data + size + (size % 2);
    }
    return refuse(error, QStringLiteral("not a RIFF palette: it has no colour data (\"data\" chunk)"));
}

ReadResult readAdobeColourTable(const QByteArray& bytes, QString* error) {
    if (bytes.size() != actTableBytes && bytes.size() != actTableBytes + actTrailerBytes)
        return refuse(error,
                      QStringLiteral("not an Adobe colour table: it must be %1 or %2 bytes long, not %3")
                          .arg(actTableBytes)
                          .arg(actTableBytes + actTrailerBytes)
                          .arg(bytes.size()));
    int used = actTripleCount;
    if (bytes.size() == actTableBytes + actTrailerBytes) {
        // The transparent index that follows the count is left alone: this program's colours are all opaque.
        used = qFromBigEndian<quint16>(bytes.constData() + actTableBytes);
        if (used == 0 || used > actTripleCount)
            return refuse(error, QStringLiteral("not an Adobe colour table: it says it uses %1 colours, "
                                                "where a table holds 1 to %2")
                                     .arg(used)
                                     .arg(actTripleCount));
    }
    std::vector<QRgb> colours;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    for (int i = 0; i < std::min(used, paletteFileColourCount); ++i)
        colours.push_back(qRgb(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]));
    return accept(error, std::move(colours));
}

constexpr int consoleWordFileMaxWords = colourMemoryLines * paletteFileColourCount;

// The whole file is checked before a line is taken: a word with stray bits anywhere means the file is not
// colour words at all (a ROM, a picture), whichever line is wanted.
ReadResult readConsoleWords(const QByteArray& bytes, int line, QString* error) {
    if (bytes.isEmpty() || bytes.size() % 2 != 0 || bytes.size() > consoleWordFileMaxWords * 2)
        return refuse(error, QStringLiteral("not a file of colour words: it must hold 1 to %1 two-byte words "
                                            "(an even size from 2 to %2 bytes, %2 being the console's whole "
                                            "colour memory), not %3 bytes")
                                 .arg(consoleWordFileMaxWords)
                                 .arg(consoleWordFileMaxWords * 2)
                                 .arg(bytes.size()));
    for (qsizetype offset = 0; offset < bytes.size(); offset += 2) {
        const quint16 word = qFromBigEndian<quint16>(bytes.constData() + offset);
        if ((word & ~colourWordBits) != 0)
            return refuse(error,
                          QStringLiteral("not a file of colour words: the word at byte %1, %2, has bits "
                                         "set that no colour uses (a colour is 0000 BBB0 GGG0 RRR0)")
                              .arg(offset)
                              .arg(QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper()));
    }
    const int lines = consoleWordLineCount(bytes.size());
    if (line < 1 || line > lines)
        return refuse(error, QStringLiteral("the file holds %1 %2 of 16 colours; there is no line %3")
                                 .arg(lines)
                                 .arg(lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                                 .arg(line));
    std::vector<QRgb> colours;
    const qsizetype first = qsizetype(line - 1) * paletteFileColourCount * 2;
    const qsizetype end = std::min<qsizetype>(bytes.size(), first + paletteFileColourCount * 2);
    for (qsizetype offset = first; offset < end; offset += 2) {
        const quint16 word = qFromBigEndian<quint16>(bytes.constData() + offset);
        colours.push_back(qRgb(componentLevels[(word >> 1) & 7], componentLevels[(word >> 5) & 7],
                               componentLevels[(word >> 9) & 7]));
    }
    return accept(error, std::move(colours));
}

// The nearest of the eight levels: how many thresholds the intensity reaches.
int reduceComponent(int intensity) {
    return static_cast<int>(std::count_if(componentThresholds.begin(), componentThresholds.end(),
                                          [intensity](int threshold) { return intensity >= threshold; }));
}

QByteArray writeGimpPalette(const PaletteFileColours& colours, const QString& name) {
    // A line end in the name would start a line GIMP reads as a colour.
    QByteArray file = "GIMP Palette\nName: " + name.simplified().toUtf8() + "\nColumns: 16\n#\n";
    for (int i = 0; i < paletteFileColourCount; ++i) {
        const QRgb c = colours[i];
        file += QString::asprintf("%3d %3d %3d\tIndex %d\n", qRed(c), qGreen(c), qBlue(c), i).toLatin1();
    }
    return file;
}

QByteArray writeRiffPalette(const PaletteFileColours& colours) {
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    QByteArray data(4, '\0');
    qToLittleEndian<quint16>(0x0300, data.data());
    qToLittleEndian<quint16>(paletteFileColourCount, data.data() + 2);
    for (const QRgb colour : colours) {
        data += char(qRed(colour));
        data += char(qGreen(colour));
        data += char(qBlue(colour));
        data += '\0';
    }
    const QByteArray form = "PAL data" + le32(quint32(data.size())) + data;
    return "RIFF" + le32(quint32(form.size())) + form;
}

QByteArray writeJascPalette(const PaletteFileColours& colours) {
    QByteArray file = "JASC-PAL\r\n0100\r\n" + QByteArray::number(paletteFileColourCount) + "\r\n";
    for (const QRgb c : colours)
        file += QString::asprintf("%d %d %d\r\n", qRed(c), qGreen(c), qBlue(c)).toLatin1();
    return file;
}

QByteArray writeAdobeColourTable(const PaletteFileColours& colours) {
    QByteArray file(actTableBytes + actTrailerBytes, '\0');
    for (int i = 0; i < paletteFileColourCount; ++i) {
        file[i * 3] = static_cast<char>(qRed(colours[i]));
        file[i * 3 + 1] = static_cast<char>(qGreen(colours[i]));
        file[i * 3 + 2] = static_cast<char>(qBlue(colours[i]));
    }
    qToBigEndian<quint16>(paletteFileColourCount, file.data() + actTableBytes);
    qToBigEndian<quint16>(actNoTransparentIndex, file.data() + actTableBytes + 2);
    return file;
}

QByteArray writeConsoleWords(const PaletteFileColours& colours) {
    QByteArray file(paletteFileColourCount * 2, '\0');
    for (int i = 0; i < paletteFileColourCount; ++i) {
        const QRgb c = colours[i];
        const int word =
            reduceComponent(qBlue(c)) << 9 | reduceComponent(qGreen(c)) << 5 | reduceComponent(qRed(c)) << 1;
        qToBigEndian<quint16>(static_cast<quint16>(word), file.data() + i * 2);
    }
    return file;
}

} // namespace

PaletteFileFormat paletteFileFormatFor(const QString& fileName) {
    // QFileInfo only splits the name here; it does not look at the disk.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("gpl"))
        return PaletteFileFormat::GimpPalette;
    if (suffix == QLatin1String("pal"))
        return PaletteFileFormat::JascPalette;
    if (suffix == QLatin1String("act"))
        return PaletteFileFormat::AdobeColourTable;
    if (suffix == QLatin1String("bin"))
        return PaletteFileFormat::ConsoleWords;
    return PaletteFileFormat::Picture;
}

std::optional<std::vector<QRgb>> readPaletteFile(PaletteFileFormat format, const QByteArray& bytes,
                                                 QString* error) {
    switch (format) {
    case PaletteFileFormat::GimpPalette:
        return readGimpPalette(bytes, error);
    case PaletteFileFormat::JascPalette:
    case PaletteFileFormat::RiffPalette:
        return isRiffPalette(bytes) ? readRiffPalette(bytes, error) : readJascPalette(bytes, error);
    case PaletteFileFormat::AdobeColourTable:
        return readAdobeColourTable(bytes, error);
    case PaletteFileFormat::ConsoleWords:
        return readConsoleWords(bytes, 1, error);
    case PaletteFileFormat::Picture:
        break;
    }
    return refuse(error, QStringLiteral("a picture is not read as a palette file"));
}

int consoleWordLineCount(qsizetype byteCount) {
    const qsizetype lineBytes = paletteFileColourCount * 2;
    return int(std::clamp<qsizetype>((byteCount + lineBytes - 1) / lineBytes, 1, colourMemoryLines));
}

std::optional<std::vector<QRgb>> readConsoleWordLine(const QByteArray& bytes, int line, QString* error) {
    return readConsoleWords(bytes, line, error);
}

QByteArray writePaletteFile(PaletteFileFormat format, const PaletteFileColours& colours,
                            const QString& name) {
    switch (format) {
    case PaletteFileFormat::GimpPalette:
        return writeGimpPalette(colours, name);
    case PaletteFileFormat::JascPalette:
        return writeJascPalette(colours);
    case PaletteFileFormat::RiffPalette:
        return writeRiffPalette(colours);
    case PaletteFileFormat::AdobeColourTable:
        return writeAdobeColourTable(colours);
    case PaletteFileFormat::ConsoleWords:
        return writeConsoleWords(colours);
    case PaletteFileFormat::Picture:
        break;
    }
    return {};
}

} // namespace vortigan
