/*
 * Encodes and decodes a log of length-prefixed, checksummed records behind a 16-byte header, and
 * reads and appends it on disk. readHistoryFile passes the bytes to parseHistory, which checks and
 * decodes each record in full, or the path to skimHistoryFile, which hops from length to length
 * and verifies the last record's checksum alone. Both begin with beginContent, whose version fixes
 * the digest width and so the offsets inside a record, and both fill a HistoryContent. Its
 * endOfRecords and appendVersion supply the keep and version for appendHistoryRecords.
 * encodeHistoryRecord writes the field order that decodeFields and decodeBody read, so the three
 * change together.
 */
#include "core/files/HistoryFile.h"
#include "core/files/RegularFile.h"
#include <QCryptographicHash>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <zlib.h>
// Header only: the same code on every system, nothing to link.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vortigan {

namespace {

// "\x89VCHIST\r\n\x1a\n\0": the first byte is not text, the line ends and ^Z catch a transfer that changed
// them, as PNG's signature does.
constexpr char signature[12] = {'\x89', 'V', 'C', 'H', 'I', 'S', 'T', '\r', '\n', '\x1a', '\n', '\0'};
constexpr std::int64_t headerSize = 16; // the signature and the format version

// digestSize and historyDigest treat any number but 1 as the newest format, so checkHeader has to
// stop an unknown version here before either is asked.
bool knownVersion(std::uint32_t version) {
    return version == 1 || version == historyFormatVersion;
}

// Must equal the length of what historyDigest returns for the same version, since the digests are
// stored without a length of their own.
int digestSize(std::uint32_t version) {
    return version == 1 ? 32 : 16;
}

// A record's fields before its description: length, kind, reserved, time, two lengths, two digests and the
// count of targets.
std::int64_t fixedFieldsSize(std::uint32_t version) {
    // Format 1: 4 + 4 + 24 + 64 + 4 = 100 bytes; format 2: 4 + 4 + 24 + 32 + 4 = 68. The targets
    // start at this offset from the record's start.
    return 4 + 4 + 3 * 8 + 2 * digestSize(version) + 4;
}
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
    // By reference, so that encodeHistoryRecord can fill in the length at the front and then
    // append the checksum to the same buffer.
    QByteArray& result() { return bytes_; }

  private:
    QByteArray bytes_;
};

// Little-endian fields of one record's body, read with bounds checked; the first failure sticks.
class RecordReader {
  public:
    // Borrows data, which must outlive the reader. Callers may read several fields in a row and
    // ask ok() once at the end, because a number that cannot be read comes back as 0.
    RecordReader(const char* data, std::int64_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == size_; }
    // take() moves at_ past the field first, so the value lies just before at_; the same holds for
    // u32 and u64.
    std::uint8_t u8() { return take(1) ? std::uint8_t(data_[at_ - 1]) : 0; }
    std::uint32_t u32() { return take(4) ? qFromLittleEndian<std::uint32_t>(data_ + at_ - 4) : 0; }
    std::uint64_t u64() { return take(8) ? qFromLittleEndian<std::uint64_t>(data_ + at_ - 8) : 0; }
    void skip(std::uint64_t count) {
        // Compared unsigned, before the cast: a count above the signed range would otherwise turn
        // negative and pass as small.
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
        // A deep copy, so a decoded record does not depend on the buffer it was read from.
        return QByteArray(data_ + at_ - std::int64_t(count), qsizetype(count));
    }

  private:
    bool take(std::int64_t count) {
        // Compares with what is left instead of adding to at_, which could overflow. at_ moves on
        // success alone and so stays between 0 and size_.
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
        // zlib takes the length as a uInt, so the data goes in pieces of at most 1 GiB, each
        // continuing the checksum of the one before. A record within maxRecordSize fits in one
        // piece.
        const uInt chunk = uInt(std::min<std::int64_t>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return std::uint32_t(crc);
}

// The fields of a record's body up to its targets, and the targets when the reader holds them.
void decodeFields(RecordReader& in, std::int64_t bodySize, HistoryRecord& record, std::uint32_t version,
                  bool withTargets) {
    // The cast accepts any byte; fieldsMakeSense checks afterwards that it is a kind that exists.
    record.kind = HistoryKind(in.u8());
    in.bytes(3); // reserved, zero
    record.time = std::int64_t(in.u64());
    record.sizeBefore = std::int64_t(in.u64());
    record.sizeAfter = std::int64_t(in.u64());
    record.digestBefore = in.bytes(std::uint64_t(digestSize(version)));
    record.digestAfter = in.bytes(std::uint64_t(digestSize(version)));
    const std::uint32_t targetCount = in.u32();
    // Each target takes 4 bytes, so a body of 72 bytes cannot hold more than 18. Checking this
    // before the resize keeps a damaged count from claiming gigabytes of memory. bodySize is the
    // whole body's length, which may be more than the reader holds.
    if (!in.ok() || targetCount > bodySize / 4) {
        // The reader holds at most bodySize bytes, so skipping one more is sure to clear ok(),
        // which is how the caller learns of the bad count.
        in.skip(std::uint64_t(bodySize) + 1); // fails
        return;
    }
    // Sized even without withTargets: skimHistoryFile takes the count from here and then fills the
    // numbers in from a read of its own.
    record.targets.resize(targetCount);
    if (withTargets)
        for (std::uint32_t& target : record.targets)
            target = in.u32();
}

// The sizes are stored unsigned, so a value of 2^63 or more arrives here as a negative number and
// is refused.
bool fieldsMakeSense(const HistoryRecord& record) {
    return std::uint8_t(record.kind) >= std::uint8_t(HistoryKind::Change) &&
           std::uint8_t(record.kind) <= std::uint8_t(HistoryKind::Merged) && record.sizeBefore >= 0 &&
           record.sizeAfter >= 0;
}

// The fields of one record's body; false when they do not make a record this version knows.
bool decodeBody(const char* data, std::int64_t size, HistoryRecord& record, std::uint32_t version,
                bool withChanges) {
    // Reads the fixed fields and targets, then the description, then the changes. A failed read
    // along the way leaves the reader failed, and the last line turns that into false.
    RecordReader in(data, size);
    decodeFields(in, size, record, version, true);
    record.description = QString::fromUtf8(in.bytes(in.u32()));
    const std::uint32_t changeCount = in.u32();
    // A change takes at least 16 bytes (8 for the position, 4 for each length), so a larger count
    // is damage and is refused before memory is set aside for it.
    if (!in.ok() || changeCount > size / 16)
        return false;
    record.changes.resize(withChanges ? changeCount : 0);
    for (std::uint32_t i = 0; i < changeCount; ++i) {
        const auto position = std::int64_t(in.u64());
        const std::uint32_t beforeSize = in.u32();
        const std::uint32_t afterSize = in.u32();
        if (position < 0)
            return false;
        if (!withChanges) { // checked, not copied
            // The first length is widened to 64 bits before the addition, so two lengths near 4
            // GiB do not wrap round to a small skip.
            in.skip(std::uint64_t(beforeSize) + afterSize);
            continue;
        }
        ChangedBytes& change = record.changes[i];
        change.position = position;
        change.before = in.bytes(beforeSize);
        change.after = in.bytes(afterSize);
    }
    // The fields have to use up the body exactly: bytes left over mean that a length or a count
    // inside is wrong, even when each read stayed within bounds.
    return in.ok() && in.atEnd() && fieldsMakeSense(record);
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// CutShort is handled like a new file and sets no error; Refused comes with the reason in error.
enum class HeaderState { Valid, CutShort, Refused };

// Whether the size bytes at data begin a header of a version this program writes.
bool cutShortHeader(const char* data, std::int64_t size) {
    // Compares with the newest header, but lets byte 12, the low byte of the version, be that of
    // any known version; the three bytes after it are zero in all of them. With size 0 nothing is
    // compared, so an empty file counts as cut short.
    const QByteArray header = historyHeader(historyFormatVersion);
    for (std::int64_t i = 0; i < size; ++i) {
        const bool versionByte = i == qint64(sizeof signature);
        if (versionByte ? !knownVersion(std::uint8_t(data[i])) : data[i] != header[qsizetype(i)])
            return false;
    }
    return true;
}

// Checks a history file's first bytes (all of them when fewer than a header); version receives the format.
HeaderState checkHeader(const char* data, std::int64_t size, const QString& shownName, std::uint32_t* version,
                        QString* error) {
    // A header cut short by a kill while the file was first written: as if there were no file yet.
    if (size < headerSize && cutShortHeader(data, size))
        return HeaderState::CutShort;
    // A short file that gets here did not match the start of a header. The size is tested first,
    // so memcmp and the version read below stay within the data.
    if (size < headerSize || std::memcmp(data, signature, sizeof signature) != 0) {
        setError(error, QStringLiteral("%1 is not a history file of this program; move it away (the ROM has "
                                       "not been changed)")
                            .arg(shownName));
        return HeaderState::Refused;
    }
    *version = qFromLittleEndian<std::uint32_t>(data + sizeof signature);
    if (!knownVersion(*version)) {
        setError(error,
                 QStringLiteral("%1 was written in history format %2, which this version of the program "
                                "does not read (it reads formats 1 to %3); use a newer version of the "
                                "program (the ROM has not been changed)")
                     .arg(shownName)
                     .arg(*version)
                     .arg(historyFormatVersion));
        return HeaderState::Refused;
    }
    return HeaderState::Valid;
}

// Starts content from the file's first bytes (headerBytes of them, of a file of fileSize): false when they
// are refused; a header cut short leaves content empty, headerSize 0, the whole file torn.
bool beginContent(const char* header, std::int64_t headerBytes, std::int64_t fileSize,
                  const QString& shownName, HistoryContent& content, QString* error) {
    switch (checkHeader(header, headerBytes, shownName, &content.version, error)) {
    case HeaderState::CutShort:
        // version is still 0 here, as checkHeader sets it for a complete signature only, so
        // appendVersion picks the newest format and endOfRecords(0) gives 0: the next append
        // writes the file anew.
        content.tornBytes = fileSize;
        return true;
    case HeaderState::Refused:
        return false;
    case HeaderState::Valid:
        break;
    }
    content.headerSize = headerSize;
    return true;
}

QString tooLongRecord(const QString& shownName, std::int64_t at, std::int64_t bodySize) {
    return QStringLiteral("%1 is damaged: the record at byte %2 claims %3 bytes, more than any record holds "
                          "(the ROM has not been changed)")
        .arg(shownName)
        .arg(at)
        .arg(bodySize);
}

// number counts from 1, as the record numbers in targets do; at is the file offset of the record's
// length field.
QString badRecord(const QString& shownName, std::size_t number, std::int64_t at) {
    return QStringLiteral(
               "%1 is damaged: record %2 (at byte %3) does not match its checksum (the ROM has not "
               "been changed)")
        .arg(shownName)
        .arg(number)
        .arg(at);
}

// One whole record's bytes (length, body, CRC), checked and decoded.
bool decodeRecord(const char* bytes, std::int64_t bodySize, HistoryRecord& record, std::uint32_t version,
                  bool withChanges) {
    // The caller must have made sure that 4 + bodySize + 4 bytes are there. The checksum covers
    // the length as well as the body, and is compared before any field is decoded.
    const std::uint32_t stored = qFromLittleEndian<std::uint32_t>(bytes + 4 + bodySize);
    return stored == crcOf(bytes, 4 + bodySize) &&
           decodeBody(bytes + 4, bodySize, record, version, withChanges);
}

// Reads a history file as HistoryChanges::Skim says: a few small reads a record, and the last one whole.
std::optional<HistoryContent> skimHistoryFile(const QString& path, QString* error) {
    OpenFile file;
    FileStatus status;
    if (!openRegularFile(path, path, file, &status, error))
        return std::nullopt;
    // The same limit that readHistoryFile gives to readRegularFile, so a file too large to be read
    // whole is not skimmed either.
    if (status.size > maxHistoryFileSize) {
        setError(error,
                 QStringLiteral("%1 is larger than any history this program writes (%2 bytes); move it "
                                "away (the ROM has not been changed)")
                     .arg(path)
                     .arg(status.size));
        return std::nullopt;
    }
    // A short count is an error here, as the sizes asked for come from the status taken at the
    // opening: fewer bytes mean that the file shrank since.
    const auto readExactly = [&](char* buffer, std::int64_t size, std::int64_t at) {
        qint64 count = 0;
        if (!readAt(file, buffer, size, at, &count, path, error))
            return false;
        if (count == size)
            return true;
        setError(
            error,
            QStringLiteral("%1 grew shorter while it was read (the ROM has not been changed)").arg(path));
        return false;
    };
    HistoryContent content;
    char header[headerSize];
    const std::int64_t headerRead = std::min<std::int64_t>(headerSize, status.size);
    if (!readExactly(header, headerRead, 0) ||
        !beginContent(header, headerRead, status.size, path, content, error))
        return std::nullopt;
    if (content.headerSize == 0)
        return content;
    const std::int64_t fixedSize = fixedFieldsSize(content.version);
    // One buffer for all records: a single read brings a record's length together with its fixed
    // fields.
    std::vector<char> fields(std::size_t(fixedSize), '\0');
    std::int64_t at = headerSize;
    std::int64_t lastAt = 0;
    while (at < status.size) {
        const std::int64_t left = status.size - at;
        if (left < 4)
            break; // the length itself cut short
        // May run past a short record into the next one; the reader below is limited to this
        // record's own body.
        if (!readExactly(fields.data(), std::min(fixedSize, left), at))
            return std::nullopt;
        const std::int64_t bodySize = qFromLittleEndian<std::uint32_t>(fields.data());
        // Tested before the cut-short case: a damaged, huge length would otherwise pass for a torn
        // tail, and the good records after it would be dropped without a word.
        if (bodySize > maxRecordSize) {
            setError(error, tooLongRecord(path, at, bodySize));
            return std::nullopt;
        }
        // A record with a 72-byte body takes 80 bytes; with 79 left it is torn. at stays at its
        // start, so it is counted in tornBytes.
        if (4 + bodySize + 4 > left)
            break; // cut short
        HistoryRecord record;
        // Ends at the body's end or the buffer's, whichever comes first. In format 2 a body of 72
        // bytes gives a reader of 64, while a body of 10 gives one of 10, in which the fields
        // fail.
        RecordReader in(fields.data() + 4, std::min(fixedSize, 4 + bodySize) - 4);
        decodeFields(in, bodySize, record, content.version, false);
        const std::int64_t targetsSize = std::int64_t(record.targets.size()) * 4;
        // The targets have to lie inside the body as well: in format 2, three of them need 64 + 12
        // = 76 bytes. Without this test the read below could take bytes of the next record for
        // targets.
        if (!in.ok() || !fieldsMakeSense(record) || fixedSize - 4 + targetsSize > bodySize) {
            setError(error, badRecord(path, content.records.size() + 1, at));
            return std::nullopt;
        }
        if (targetsSize > 0) {
            std::vector<char> targets(std::size_t(targetsSize), '\0');
            if (!readExactly(targets.data(), targetsSize, at + fixedSize))
                return std::nullopt;
            for (std::size_t i = 0; i < record.targets.size(); ++i)
                record.targets[i] = qFromLittleEndian<std::uint32_t>(targets.data() + 4 * i);
        }
        lastAt = at;
        at += 4 + bodySize + 4;
        content.records.push_back(std::move(record));
        content.recordEnds.push_back(at);
    }
    // The loop leaves at just after the last complete record, so this is 0 when the file ends
    // cleanly.
    content.tornBytes = status.size - at;
    if (!content.records.empty()) { // the record that says what state the ROM is in: read whole, checked
        QByteArray last(qsizetype(at - lastAt), Qt::Uninitialized);
        if (!readExactly(last.data(), last.size(), lastAt))
            return std::nullopt;
        // The length and the checksum take 4 bytes each, so the rest is the body. Decoding into
        // the record already in the list adds its description; its changes are checked but left
        // empty.
        if (!decodeRecord(last.constData(), last.size() - 8, content.records.back(), content.version,
                          false)) {
            setError(error, badRecord(path, content.records.size(), lastAt));
            return std::nullopt;
        }
    }
    return content;
}

} // namespace

// Each change counts its longer side: 2 bytes replaced by 5 count as 5. A skimmed record has no
// changes to count and gives 0.
std::int64_t HistoryRecord::changedByteCount() const {
    std::int64_t count = 0;
    for (const ChangedBytes& change : changes)
        count += std::max(change.before.size(), change.after.size());
    return count;
}

// The version stands once, in the header, and applies to all records, so a file in format 1 has to
// go on in format 1.
std::uint32_t HistoryContent::appendVersion() const {
    return version == 0 ? historyFormatVersion : version;
}

QString historyPathFor(const QString& romPath) {
    return romPath + QStringLiteral(".history");
}

QByteArray historyDigest(const QByteArray& rom, std::uint32_t version) {
    if (version == 1)
        return QCryptographicHash::hash(rom, QCryptographicHash::Blake2b_256);
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so a history written on one machine matches the
    // digests computed on another.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(rom.constData(), std::size_t(rom.size())));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

QByteArray historyHeader(std::uint32_t version) {
    RecordWriter out;
    out.bytes(QByteArray(signature, sizeof signature));
    out.u32(version);
    return out.result();
}

// The caller has to pass the version of the file the record goes into, and digests that
// historyDigest made for that version.
QByteArray encodeHistoryRecord(const HistoryRecord& record, std::uint32_t version) {
    RecordWriter out;
    out.u32(0); // the body's length, filled in below
    out.u8(std::uint8_t(record.kind));
    out.bytes(QByteArray(3, '\0'));
    out.u64(std::uint64_t(record.time));
    out.u64(std::uint64_t(record.sizeBefore));
    out.u64(std::uint64_t(record.sizeAfter));
    // Padded with zeros or cut to the exact width, because a digest of another length would shift
    // each field after it.
    out.bytes(record.digestBefore.leftJustified(digestSize(version), '\0', true));
    out.bytes(record.digestAfter.leftJustified(digestSize(version), '\0', true));
    out.u32(std::uint32_t(record.targets.size()));
    for (std::uint32_t target : record.targets)
        out.u32(target);
    // The length stored is that of the UTF-8 bytes, not of the characters: one accented letter may
    // count 2.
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
    // The length leaves out its own 4 bytes, and goes in before the checksum is computed, which
    // covers it. In format 2 a record without targets, description or changes has 76 bytes here:
    // length 72, and 80 bytes in all with the checksum.
    qToLittleEndian(std::uint32_t(bytes.size() - 4), bytes.data());
    out.u32(crcOf(bytes.constData(), bytes.size()));
    return bytes;
}

std::optional<HistoryContent> parseHistory(const QByteArray& bytes, const QString& shownName,
                                           QString* error) {
    HistoryContent content;
    // The whole content is passed as the header's bytes; checkHeader looks at the first 16 at
    // most.
    if (!beginContent(bytes.constData(), bytes.size(), bytes.size(), shownName, content, error))
        return std::nullopt;
    if (content.headerSize == 0)
        return content;
    std::int64_t at = headerSize;
    const std::int64_t size = bytes.size();
    while (at < size) {
        const std::int64_t left = size - at;
        if (left < 4)
            break; // the length itself cut short
        const std::int64_t bodySize = qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
        // As in skimHistoryFile, this comes before the cut-short test, so that a damaged length is
        // reported and not taken for a torn tail.
        if (bodySize > maxRecordSize) {
            setError(error, tooLongRecord(shownName, at, bodySize));
            return std::nullopt;
        }
        if (4 + bodySize + 4 > left)
            break; // cut short
        HistoryRecord decoded;
        if (!decodeRecord(bytes.constData() + at, bodySize, decoded, content.version, true)) {
            setError(error, badRecord(shownName, content.records.size() + 1, at));
            return std::nullopt;
        }
        at += 4 + bodySize + 4;
        content.records.push_back(std::move(decoded));
        // Also the offset where the next record starts, and the keep to pass to
        // appendHistoryRecords to drop all that follows this record.
        content.recordEnds.push_back(at);
    }
    content.tornBytes = size - at;
    return content;
}

std::optional<HistoryContent> readHistoryFile(const QString& path, QString* error, HistoryChanges changes) {
    const QFileInfo info(path);
    // Asked before exists(), which is false for a link whose target is gone: such a link would
    // otherwise pass for an absent history.
    if (info.isSymLink()) {
        setError(error, QStringLiteral("%1 is a symbolic link; the history is not read or written through "
                                       "links (the ROM has not been changed)")
                            .arg(path));
        return std::nullopt;
    }
    // Version and header size 0, the same as for a file whose header was cut short, so the next
    // append creates the file.
    if (!info.exists())
        return HistoryContent{};
    if (changes == HistoryChanges::Skim)
        return skimHistoryFile(path, error);
    const std::optional<QByteArray> bytes = readRegularFile(path, path, maxHistoryFileSize, nullptr, error);
    if (!bytes) {
        if (error)
            *error += QStringLiteral(" (the history of the ROM beside it, which has not been changed)");
        return std::nullopt;
    }
    return parseHistory(*bytes, path, error);
}

bool appendHistoryRecords(const QString& path, std::int64_t keep, const std::vector<HistoryRecord>& records,
                          std::uint32_t version, QString* error) {
    // With keep above 0 the header on disk stays as it is, so version has to be the one it names,
    // as appendVersion gives it.
    QByteArray bytes = keep == 0 ? historyHeader(version) : QByteArray();
    for (const HistoryRecord& record : records)
        bytes += encodeHistoryRecord(record, version);
    // All records go out in one call, so a failure cuts the file back to keep and not to a point
    // between two of them.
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
    // An empty status means there is nothing to take permissions from: the new file gets the
    // system's defaults.
    return replaceRegularFile(path, path, bytes, none, error);
}

} // namespace vortigan
