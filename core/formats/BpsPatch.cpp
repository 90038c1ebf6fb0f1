#include "core/formats/BpsPatch.h"
#include "core/formats/ByteComparison.h"
#include "core/files/RomFile.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace vortigan::BpsPatch {

namespace {

const char magic[] = "BPS1";
constexpr qsizetype magicSize = 4;
constexpr qsizetype footerSize = 12;

// The largest file any command reads: a patch that declares a larger target is refused before anything is
// allocated for it, however few bytes it has.
constexpr quint64 largestFile = quint64(maxRomFileSize);

enum Action { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

quint32 crcOf(const char* data, qsizetype size) {
    // zlib takes 32-bit lengths; files here are far smaller, but chunks keep that true for any size.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt chunk = uInt(std::min<qsizetype>(size, qsizetype(1) << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return quint32(crc);
}

quint32 crcOf(const QByteArray& bytes) {
    return crcOf(bytes.constData(), bytes.size());
}

void appendNumber(QByteArray& out, quint64 value) {
    // Each byte holds 7 bits, the last one marked by its high bit; subtracting one after every byte but the
    // last gives each value exactly one spelling.
    for (;;) {
        const char low = char(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            out.append(char(low | 0x80));
            return;
        }
        out.append(low);
        --value;
    }
}

void appendLittleEndian32(QByteArray& out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

quint32 littleEndian32(const uchar* bytes) {
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) |
           (quint32(bytes[3]) << 24);
}

// Builds the actions for one pair of files in a single pass over the target: bytes that match the source in
// place become SourceRead, runs of one value TargetCopy from the byte before, stretches found elsewhere in
// the source SourceCopy, and everything else TargetRead.
class Encoder {
  public:
    Encoder(const QByteArray& source, const QByteArray& target, QByteArray& out)
        : source_(reinterpret_cast<const uchar*>(source.constData())), sourceSize_(source.size()),
          target_(reinterpret_cast<const uchar*>(target.constData())), targetSize_(target.size()), out_(out) {
    }

    void encode() {
        while (output_ < targetSize_) {
            const qsizetype same = sameInPlace();
            if (same >= minimumSourceRead || (same > 0 && output_ + same == targetSize_)) {
                flushLiteral();
                appendAction(SourceRead, same);
                advance(same);
                continue;
            }
            const qsizetype run = runLength();
            if (run >= minimumRun) {
                // The run is copied from the byte before it when that byte already holds the value; otherwise
                // its first byte is written literally and the rest copied from it, overlapping.
                qsizetype copyLength = run;
                if (output_ == 0 || target_[output_ - 1] != target_[output_]) {
                    ++output_;
                    --copyLength;
                }
                flushLiteral();
                appendAction(TargetCopy, copyLength);
                appendRelative(targetRelative_, output_ - 1);
                targetRelative_ += copyLength;
                advance(copyLength);
                continue;
            }
            if (copyFromSource())
                continue;
            ++output_;
        }
        flushLiteral();
    }

  private:
    static constexpr qsizetype minimumSourceRead = 4;
    static constexpr qsizetype minimumRun = 8;
    static constexpr qsizetype blockSize = 16;

    qsizetype sameInPlace() const {
        const qsizetype limit = std::min(sourceSize_, targetSize_);
        return output_ < limit ? firstDifference(source_, target_, output_, limit) - output_ : 0;
    }

    qsizetype runLength() const {
        qsizetype i = output_ + 1;
        while (i < targetSize_ && target_[i] == target_[output_])
            ++i;
        return i - output_;
    }

    void appendAction(Action action, qsizetype length) {
        appendNumber(out_, (quint64(length - 1) << 2) | quint64(action));
    }

    void appendRelative(qsizetype& pointer, qsizetype to) {
        const qsizetype delta = to - pointer;
        appendNumber(out_, delta < 0 ? (quint64(-delta) << 1) | 1 : quint64(delta) << 1);
        pointer = to;
    }

    void advance(qsizetype count) {
        output_ += count;
        literalStart_ = output_;
    }

    void flushLiteral() {
        if (output_ == literalStart_)
            return;
        appendAction(TargetRead, output_ - literalStart_);
        out_.append(reinterpret_cast<const char*>(target_ + literalStart_), output_ - literalStart_);
        literalStart_ = output_;
    }

    static quint64 blockKey(const uchar* bytes) {
        quint64 low;
        quint64 high;
        std::memcpy(&low, bytes, sizeof low);
        std::memcpy(&high, bytes + sizeof low, sizeof high);
        quint64 key = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
        return key ^ (key >> 29);
    }

    // Looks for the target bytes at the output position elsewhere in the source, among blocks that start at
    // multiples of the block size; a hit is stretched both ways, backwards into the pending literal bytes.
    bool copyFromSource() {
        if (targetSize_ - output_ < blockSize)
            return false;
        if (!indexed_)
            indexSource();
        const qint32 candidate = blocks_[blockKey(target_ + output_) & slotMask_];
        if (candidate < 0)
            return false;
        qsizetype from = candidate;
        if (std::memcmp(source_ + from, target_ + output_, blockSize) != 0)
            return false;
        qsizetype length = blockSize;
        while (from + length < sourceSize_ && output_ + length < targetSize_ &&
               source_[from + length] == target_[output_ + length])
            ++length;
        while (output_ > literalStart_ && from > 0 && source_[from - 1] == target_[output_ - 1]) {
            --output_;
            --from;
            ++length;
        }
        flushLiteral();
        appendAction(SourceCopy, length);
        appendRelative(sourceRelative_, from);
        sourceRelative_ += length;
        advance(length);
        return true;
    }

    // One slot a key, the first block wins: a lost candidate only costs a few literal bytes, and a flat table
    // keeps the lookup made at every byte that matches nowhere in place down to one memory access. Built only
    // when some target bytes do not match in place.
    void indexSource() {
        indexed_ = true;
        const qsizetype blockCount = sourceSize_ / blockSize;
        qsizetype slotCount = 1;
        while (slotCount < 2 * blockCount)
            slotCount <<= 1;
        blocks_.assign(size_t(slotCount), -1);
        slotMask_ = quint64(slotCount - 1);
        for (qsizetype p = 0; p + blockSize <= sourceSize_; p += blockSize) {
            qint32& slot = blocks_[blockKey(source_ + p) & slotMask_];
            if (slot < 0)
                slot = qint32(p);
        }
    }

    const uchar* source_;
    qsizetype sourceSize_;
    const uchar* target_;
    qsizetype targetSize_;
    QByteArray& out_;
    qsizetype output_ = 0;
    // Target bytes from here up to output_ are still to be written as one TargetRead.
    qsizetype literalStart_ = 0;
    qsizetype sourceRelative_ = 0;
    qsizetype targetRelative_ = 0;
    bool indexed_ = false;
    // Source positions of blocks by key; files are at most largestFile bytes, so positions fit in 32 bits.
    std::vector<qint32> blocks_;
    quint64 slotMask_ = 0;
};

// Reads the patch between the magic and the footer, refusing anything that runs out.
class Decoder {
  public:
    Decoder(const uchar* bytes, qsizetype end) : bytes_(bytes), end_(end) {}

    qsizetype remaining() const { return end_ - position_; }
    bool atEnd() const { return position_ >= end_; }
    const uchar* take(qsizetype count) {
        const uchar* here = bytes_ + position_;
        position_ += count;
        return here;
    }

    // False when the number runs past the actions or is too large to be a size in any file.
    bool number(quint64& value) {
        value = 0;
        quint64 shift = 1;
        // Nine bytes already exceed 2^56, more than any file; a tenth could overflow the arithmetic.
        for (int count = 0; count < 9; ++count) {
            if (position_ == end_)
                return false;
            const uchar x = bytes_[position_++];
            value += (x & 0x7F) * shift;
            if (x & 0x80)
                return true;
            shift <<= 7;
            value += shift;
        }
        return false;
    }

  private:
    const uchar* bytes_;
    qsizetype end_;
    qsizetype position_ = magicSize;
};

// Moves a relative pointer by an encoded offset (bit 0 the sign, the rest the distance), staying within
// [0, limit].
bool moveRelative(qsizetype& pointer, quint64 encoded, qsizetype limit) {
    const quint64 distance = encoded >> 1;
    if (encoded & 1) {
        if (distance > quint64(pointer))
            return false;
        pointer -= qsizetype(distance);
    } else {
        if (distance > quint64(limit - pointer))
            return false;
        pointer += qsizetype(distance);
    }
    return true;
}

} // namespace

std::optional<QByteArray> make(const QByteArray& original, const QByteArray& modified,
                               const QByteArray& metadata, QString* error) {
    if (quint64(original.size()) > largestFile || quint64(modified.size()) > largestFile) {
        setError(error,
                 QStringLiteral("the files are too large for a patch (this program handles up to %1 MiB)")
                     .arg(largestFile >> 20));
        return std::nullopt;
    }
    QByteArray patch(magic);
    appendNumber(patch, quint64(original.size()));
    appendNumber(patch, quint64(modified.size()));
    appendNumber(patch, quint64(metadata.size()));
    patch.append(metadata);
    Encoder(original, modified, patch).encode();
    appendLittleEndian32(patch, crcOf(original));
    appendLittleEndian32(patch, crcOf(modified));
    appendLittleEndian32(patch, crcOf(patch));
    return patch;
}

std::optional<QByteArray> apply(const QByteArray& source, const QByteArray& patch, QString* error) {
    const auto refuse = [error](const QString& message) {
        setError(error, message);
        return std::nullopt;
    };
    const auto damaged = [&refuse](const QString& why) {
        return refuse(QStringLiteral("the patch is damaged (%1)").arg(why));
    };
    if (!patch.startsWith(QByteArrayView(magic, magicSize)))
        return refuse(QStringLiteral("this is not a BPS patch (it does not start with \"BPS1\")"));
    if (patch.size() < magicSize + footerSize)
        return refuse(QStringLiteral("the patch is cut short (it ends before its checksums)"));
    const uchar* bytes = reinterpret_cast<const uchar*>(patch.constData());
    const qsizetype footer = patch.size() - footerSize;
    if (crcOf(patch.constData(), patch.size() - 4) != littleEndian32(bytes + footer + 8))
        return refuse(
            QStringLiteral("the patch is damaged or cut short (its CRC-32 does not match its contents)"));

    Decoder in(bytes, footer);
    quint64 sourceSize = 0;
    quint64 targetSize = 0;
    quint64 metadataSize = 0;
    if (!in.number(sourceSize) || !in.number(targetSize) || !in.number(metadataSize))
        return damaged(QStringLiteral("its header is incomplete"));
    if (sourceSize != quint64(source.size()))
        return refuse(
            QStringLiteral("the patch was made for another file (it expects %1 bytes, this file has %2)")
                .arg(sourceSize)
                .arg(source.size()));
    if (crcOf(source) != littleEndian32(bytes + footer))
        return refuse(QStringLiteral("the patch was made for another file (CRC-32 of the source differs)"));
    if (targetSize > largestFile)
        return refuse(
            QStringLiteral("the patch makes a file of %1 bytes, more than the %2 bytes this program "
                           "handles")
                .arg(targetSize)
                .arg(largestFile));
    if (metadataSize > quint64(in.remaining()))
        return damaged(QStringLiteral("its metadata runs past its end"));
    in.take(qsizetype(metadataSize));

    const uchar* from = reinterpret_cast<const uchar*>(source.constData());
    const qsizetype fromSize = source.size();
    QByteArray target(qsizetype(targetSize), '\0');
    uchar* to = reinterpret_cast<uchar*>(target.data());
    const qsizetype toSize = target.size();
    qsizetype output = 0;
    qsizetype sourceRelative = 0;
    qsizetype targetRelative = 0;
    while (!in.atEnd()) {
        quint64 command = 0;
        if (!in.number(command))
            return damaged(QStringLiteral("an action is incomplete"));
        const quint64 length = (command >> 2) + 1;
        if (length > quint64(toSize - output))
            return damaged(QStringLiteral("an action writes past the end of the %1-byte result").arg(toSize));
        const qsizetype count = qsizetype(length);
        switch (command & 3) {
        case SourceRead:
            if (output + count > fromSize)
                return damaged(QStringLiteral("an action reads past the end of the source"));
            std::memcpy(to + output, from + output, size_t(count));
            break;
        case TargetRead:
            if (count > in.remaining())
                return damaged(QStringLiteral("an action's bytes run past its end"));
            std::memcpy(to + output, in.take(count), size_t(count));
            break;
        case SourceCopy: {
            quint64 offset = 0;
            if (!in.number(offset))
                return damaged(QStringLiteral("an action is incomplete"));
            if (!moveRelative(sourceRelative, offset, fromSize) || count > fromSize - sourceRelative)
                return damaged(QStringLiteral("an action reads outside the source"));
            std::memcpy(to + output, from + sourceRelative, size_t(count));
            sourceRelative += count;
            break;
        }
        case TargetCopy: {
            quint64 offset = 0;
            if (!in.number(offset))
                return damaged(QStringLiteral("an action is incomplete"));
            // Only bytes already written may be copied; byte by byte, so a copy may overlap what it writes.
            if (!moveRelative(targetRelative, offset, toSize) || targetRelative >= output)
                return damaged(QStringLiteral("an action reads result bytes not yet written"));
            for (qsizetype i = 0; i < count; ++i)
                to[output + i] = to[targetRelative + i];
            targetRelative += count;
            break;
        }
        }
        output += count;
    }
    if (output != toSize)
        return damaged(
            QStringLiteral("its actions make %1 of the %2 bytes it promises").arg(output).arg(toSize));
    if (crcOf(target) != littleEndian32(bytes + footer + 4))
        return refuse(QStringLiteral("the patched file does not match the CRC-32 the patch expects"));
    return target;
}

} // namespace vortigan::BpsPatch
