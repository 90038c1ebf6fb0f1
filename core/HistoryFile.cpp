/*
 * Turns a ROM's change history into bytes and back: a 16-byte header, then records that each carry
 * a length, a body and a CRC-32. Reading runs from readHistoryFile through parseHistory, which
 * calls decodeBody for each record and notes where it ends; readChanges later uses those ends to
 * decode the bodies again. Writing runs from appendHistoryRecords through encodeHistoryRecord. The
 * encoder and decodeBody must agree on the order and width of the fields. An incomplete tail is
 * reported as tornBytes, whereas a complete record that fails its checks makes the whole file
 * refused.
 */
#include "core/HistoryFile.h"
#include "core/RegularFile.h"
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <zlib.h>

namespace vortigan {

namespace {

// "\x89VCHIST\r\n\x1a\n\0": the first byte is not text, the line ends and ^Z catch a transfer that changed
// them, as PNG's signature does.
constexpr char signature[12] = {'\x89', 'V', 'C', 'H', 'I', 'S', 'T', '\r', '\n', '\x1a', '\n', '\0'};
constexpr std::int64_t headerSize = 16; // the signature and the format version

// Digests are stored at this fixed width with no length before them, so changing it changes the
// format.
constexpr int digestSize = 32;
// No record is larger than a ROM written over twice, and its own fields.
constexpr std::int64_t maxRecordSize = std::int64_t(2) * 64 * 1024 * 1024 + 1024 * 1024;

// Little-endian fields, appended.
class RecordWriter {
  public:
    void u8(std::uint8_t value) { bytes_.append(char(value)); }
    void u32(std::uint32_t value) {
        char field[4];
        qToLittleEndian(value, field);
        bytes_.append(field, 4);
    }
    void u64(std::uint64_t value) {
        char field[8];
        qToLittleEndian(value, field);
        bytes_.append(field, 8);
    }
    void bytes(const QByteArray& value) { bytes_.append(value); }
    // Handed out by reference so that encodeHistoryRecord can fill in the length in place and then
    // go on appending to the same buffer.
    QByteArray& result() { return bytes_; }

  private:
    QByteArray bytes_;
};

// Little-endian fields of one record's body, read with bounds checked; the first failure sticks.
class RecordReader {
  public:
    RecordReader(const char* data, std::int64_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == size_; }
    // take moves at_ past the field first, so the value is read from just behind it. A failed read
    // gives 0, which is why callers must look at ok() before relying on a value.
    std::uint8_t u8() { return take(1) ? std::uint8_t(data_[at_ - 1]) : 0; }
    std::uint32_t u32() { return take(4) ? qFromLittleEndian<std::uint32_t>(data_ + at_ - 4) : 0; }
    std::uint64_t u64() { return take(8) ? qFromLittleEndian<std::uint64_t>(data_ + at_ - 8) : 0; }
    void skip(std::uint64_t count) {
        // Compared as unsigned, so a huge count cannot turn negative and pass.
        if (count > std::uint64_t(size_ - at_))
            ok_ = false;
        else
            take(std::int64_t(count));
    }
    QByteArray bytes(std::uint64_t count) {
        if (count > std::uint64_t(size_ - at_)) {
            ok_ = false;
            return {};
        }
        take(std::int64_t(count));
        return QByteArray(data_ + at_ - std::int64_t(count), qsizetype(count));
    }

  private:
    // Advances only when the whole field fits. After a failure at_ stays put and later calls fail
    // too, so decodeBody can read several fields and check ok() once. Subtracting from size_ keeps
    // the comparison from overflowing.
    bool take(std::int64_t count) {
        if (!ok_ || count > size_ - at_) {
            ok_ = false;
            return false;
        }
        at_ += count;
        return true;
    }
    const char* data_;
    std::int64_t size_;
    std::int64_t at_ = 0;
    bool ok_ = true;
};

std::uint32_t crcOf(const char* data, std::int64_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes the length as a uInt, so larger data is fed in pieces, with the running
        // checksum carried from one to the next.
        const uInt chunk = uInt(std::min<std::int64_t>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return std::uint32_t(crc);
}

bool knownKind(std::uint8_t kind) {
    // Relies on the kinds being numbered without gaps from Change to Merged; a kind added outside
    // that range is refused until this test includes it.
    return kind >= std::uint8_t(HistoryKind::Change) && kind <= std::uint8_t(HistoryKind::Merged);
}

// The fields of one record's body; false when they do not make a record this version knows.
bool decodeBody(const char* data, std::int64_t size, HistoryRecord& record, bool withChanges) {
    RecordReader in(data, size);
    const std::uint8_t kind = in.u8();
    in.bytes(3); // reserved, zero
    // Any byte fits the enum's underlying type, so an unknown kind can be held here and is refused
    // by the last line.
    record.kind = HistoryKind(kind);
    record.time = std::int64_t(in.u64());
    record.sizeBefore = std::int64_t(in.u64());
    record.sizeAfter = std::int64_t(in.u64());
    record.digestBefore = in.bytes(digestSize);
    record.digestAfter = in.bytes(digestSize);
    const std::uint32_t targetCount = in.u32();
    // Each target takes four bytes, so a larger count cannot be true. Testing it before the resize
    // keeps a bad count from asking for gigabytes.
    if (!in.ok() || targetCount > size / 4)
        return false;
    record.targets.resize(targetCount);
    for (std::uint32_t& target : record.targets)
        target = in.u32();
    record.description = QString::fromUtf8(in.bytes(in.u32()));
    const std::uint32_t changeCount = in.u32();
    // A change takes at least 16 bytes: 8 for its position and 4 for each of its two sizes.
    if (!in.ok() || changeCount > size / 16)
        return false;
    // Without withChanges the list stays empty, but the loop still walks each change so that the
    // body is checked to its end.
    record.changes.resize(withChanges ? changeCount : 0);
    for (std::uint32_t i = 0; i < changeCount; ++i) {
        const auto position = std::int64_t(in.u64());
        const std::uint32_t beforeSize = in.u32();
        const std::uint32_t afterSize = in.u32();
        if (position < 0)
            return false;
        if (!withChanges) { // checked, not copied: most reads need only the records' other fields
            // Widened before adding, since two 32-bit sizes can add up to more than 32 bits hold.
            in.skip(std::uint64_t(beforeSize) + afterSize);
            continue;
        }
        ChangedBytes& change = record.changes[i];
        change.position = position;
        change.before = in.bytes(beforeSize);
        change.after = in.bytes(afterSize);
    }
    // Bytes left over after the last change also make the record invalid.
    return in.ok() && in.atEnd() && knownKind(kind) && record.sizeBefore >= 0 && record.sizeAfter >= 0;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

std::int64_t HistoryRecord::changedByteCount() const {
    std::int64_t count = 0;
    // The longer side counts: 4 bytes replaced by 6 count as 6, and 10 bytes replaced by none
    // count as 10.
    for (const ChangedBytes& change : changes)
        count += std::max(change.before.size(), change.after.size());
    return count;
}

// Decodes each record a second time from the kept bytes, overwriting all its fields. records and
// recordEnds must therefore still match those bytes, entry for entry. Calling it again does
// nothing.
void HistoryContent::readChanges() {
    if (unreadChanges.isEmpty())
        return;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int64_t start = i == 0 ? headerSize : recordEnds[i - 1];
        // The 8 are the length before the body and the CRC after it. A first record with no
        // targets, text or changes ends at 128, so its body is 128 - 16 - 8 = 104 bytes.
        const std::int64_t bodySize = recordEnds[i] - start - 8;
        decodeBody(unreadChanges.constData() + start + 4, bodySize, records[i],
                   true); // checked when first read
    }
    // Frees the file's bytes and marks the changes as read.
    unreadChanges.clear();
}

QString historyPathFor(const QString& romPath) {
    return romPath + QStringLiteral(".history");
}

QByteArray historyHeader() {
    RecordWriter out;
    out.bytes(QByteArray(signature, sizeof signature));
    out.u32(historyFormatVersion);
    return out.result();
}

QByteArray encodeHistoryRecord(const HistoryRecord& record) {
    RecordWriter out;
    out.u32(0); // the body's length, filled in below
    out.u8(std::uint8_t(record.kind));
    out.bytes(QByteArray(3, '\0'));
    out.u64(std::uint64_t(record.time));
    out.u64(std::uint64_t(record.sizeBefore));
    out.u64(std::uint64_t(record.sizeAfter));
    // Padded with zeros or cut to exactly 32 bytes, so that a missing or odd-sized digest cannot
    // shift the fields after it.
    out.bytes(record.digestBefore.leftJustified(digestSize, '\0', true));
    out.bytes(record.digestAfter.leftJustified(digestSize, '\0', true));
    out.u32(std::uint32_t(record.targets.size()));
    for (std::uint32_t target : record.targets)
        out.u32(target);
    const QByteArray description = record.description.toUtf8();
    out.u32(std::uint32_t(description.size()));
    out.bytes(description);
    out.u32(std::uint32_t(record.changes.size()));
    for (const ChangedBytes& change : record.changes) {
        out.u64(std::uint64_t(change.position));
        out.u32(std::uint32_t(change.before.size()));
        out.u32(std::uint32_t(change.after.size()));
        out.bytes(change.before);
        out.bytes(change.after);
    }
    QByteArray& bytes = out.result();
    // The length counts the body alone, without its own four bytes. It must be filled in before
    // the CRC is computed, because the CRC covers it, and before the CRC is appended, because it
    // does not count it.
    qToLittleEndian(std::uint32_t(bytes.size() - 4), bytes.data());
    out.u32(crcOf(bytes.constData(), bytes.size()));
    return bytes;
}

std::optional<HistoryContent> parseHistory(const QByteArray& bytes, const QString& shownName, QString* error,
                                           HistoryChanges changes) {
    HistoryContent content;
    const bool withChanges = changes == HistoryChanges::Read;
    if (!withChanges)
        content.unreadChanges = bytes;
    const QByteArray header = historyHeader();
    // A header cut short by a kill while the file was first written: as if there were no file yet.
    if (bytes.size() < headerSize && header.startsWith(bytes)) {
        // headerSize stays 0, so endOfRecords(0) is 0, the keep value that makes
        // appendHistoryRecords write a new file. An empty file comes this way too.
        content.tornBytes = bytes.size();
        return content;
    }
    if (bytes.size() < headerSize || std::memcmp(bytes.constData(), signature, sizeof signature) != 0) {
        setError(error, QStringLiteral("%1 is not a history file of this program; move it away (the ROM has "
                                       "not been changed)")
                            .arg(shownName));
        return std::nullopt;
    }
    const std::uint32_t version = qFromLittleEndian<std::uint32_t>(bytes.constData() + sizeof signature);
    if (version != historyFormatVersion) {
        setError(error,
                 QStringLiteral("%1 was written in history format %2, which this version of the program "
                                "does not read (it reads format %3); use a newer version of the "
                                "program (the ROM has not been changed)")
                     .arg(shownName)
                     .arg(version)
                     .arg(historyFormatVersion));
        return std::nullopt;
    }
    content.headerSize = headerSize;
    std::int64_t at = headerSize;
    const std::int64_t size = bytes.size();
    while (at < size) {
        const std::int64_t left = size - at;
        if (left < 4)
            break; // the length itself cut short
        // Held in 64 bits so that adding the 8 bytes around the body cannot wrap.
        const std::int64_t bodySize = qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
        // Tested before the check for a cut-short record; otherwise an absurd length would pass
        // for a torn tail, and every record after it would be dropped without an error.
        if (bodySize > maxRecordSize) {
            setError(error,
                     QStringLiteral("%1 is damaged: the record at byte %2 claims %3 bytes, more than any "
                                    "record holds (the ROM has not been changed)")
                         .arg(shownName)
                         .arg(at)
                         .arg(bodySize));
            return std::nullopt;
        }
        if (4 + bodySize + 4 > left)
            break; // cut short
        const char* record = bytes.constData() + at;
        const std::uint32_t stored = qFromLittleEndian<std::uint32_t>(record + 4 + bodySize);
        HistoryRecord decoded;
        // The checksum is compared first, so decodeBody only sees bodies whose bytes match it.
        if (stored != crcOf(record, 4 + bodySize) ||
            !decodeBody(record + 4, bodySize, decoded, withChanges)) {
            setError(error,
                     QStringLiteral("%1 is damaged: record %2 (at byte %3) does not match its checksum "
                                    "(the ROM has not been changed)")
                         .arg(shownName)
                         .arg(content.records.size() + 1)
                         .arg(at));
            return std::nullopt;
        }
        at += 4 + bodySize + 4;
        content.records.push_back(std::move(decoded));
        content.recordEnds.push_back(at);
    }
    // Zero when the last record ends exactly at the end of the file.
    content.tornBytes = size - at;
    return content;
}

std::optional<HistoryContent> readHistoryFile(const QString& path, QString* error, HistoryChanges changes) {
    const QFileInfo info(path);
    // Tested before exists(), which follows links: a link to a missing file would otherwise count
    // as an absent history.
    if (info.isSymLink()) {
        setError(error, QStringLiteral("%1 is a symbolic link; the history is not read or written through "
                                       "links (the ROM has not been changed)")
                            .arg(path));
        return std::nullopt;
    }
    if (!info.exists())
        return HistoryContent{};
    const std::optional<QByteArray> bytes = readRegularFile(path, path, maxHistoryFileSize, nullptr, error);
    if (!bytes) {
        if (error)
            *error += QStringLiteral(" (the history of the ROM beside it, which has not been changed)");
        return std::nullopt;
    }
    return parseHistory(*bytes, path, error, changes);
}

bool appendHistoryRecords(const QString& path, std::int64_t keep, const std::vector<HistoryRecord>& records,
                          QString* error) {
    // With keep above 0 the header is already in the file, so only records are added. All of them
    // are encoded before the file is touched.
    QByteArray bytes = keep == 0 ? historyHeader() : QByteArray();
    for (const HistoryRecord& record : records)
        bytes += encodeHistoryRecord(record);
    if (keep > 0)
        return appendToRegularFile(path, path, keep, bytes, error);
    if (QFileInfo(path).isSymLink()) {
        setError(
            error,
            QStringLiteral("%1 is a symbolic link; it is not followed, so nothing was written").arg(path));
        return false;
    }
    // A new file appears whole: a rename puts it in place of whatever was there (a header cut short, or a
    // link planted since the check above, which is replaced, never followed).
    std::optional<FileStatus> none;
    return replaceRegularFile(path, path, bytes, none, error);
}

} // namespace vortigan
