#include "core/formats/IpsPatch.h"
#include "core/formats/ByteComparison.h"
#include <algorithm>
#include <cstring>

namespace vortigan::IpsPatch {

namespace {

const char header[] = "PATCH";
const char footer[] = "EOF";
constexpr qsizetype headerSize = 5;
constexpr qsizetype footerSize = 3;

// A record starting here would begin with the bytes "EOF" and end the patch for every reader.
constexpr qsizetype eofOffset = 0x454F46;
constexpr qsizetype largestOffset = 0xFFFFFF;
constexpr qsizetype largestRecord = 0xFFFF;
constexpr qsizetype recordHeaderSize = 5;
constexpr qsizetype runRecordSize = 8;

void appendBigEndian(QByteArray& out, quint32 value, int byteCount) {
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

// Chooses the records for one pair of files. A byte needs writing when it differs from the original or lies
// past the original's end.
class Encoder {
  public:
    Encoder(const QByteArray& original, const QByteArray& modified)
        : original_(reinterpret_cast<const uchar*>(original.constData())), originalSize_(original.size()),
          modified_(reinterpret_cast<const uchar*>(modified.constData())), modifiedSize_(modified.size()) {}

    bool encode(QByteArray& patch, QString* error) {
        patch = QByteArray(header);
        qsizetype position = 0;
        for (;;) {
            position =
                firstDifference(original_, modified_, position, std::min(originalSize_, modifiedSize_));
            // Bytes past the original's end always need writing.
            if (position >= modifiedSize_)
                break;
            qsizetype start = position;
            // Starting one byte earlier rewrites that byte with the value it already has in the result.
            const bool mustStartEarlier = start == eofOffset;
            if (mustStartEarlier)
                --start;
            if (start > largestOffset) {
                setError(error, QStringLiteral("the file is too large for an IPS patch (a change at offset "
                                               "0x%1 lies beyond the 16 MiB a patch can reach)")
                                    .arg(start, 0, 16));
                return false;
            }
            if (!mustStartEarlier && !reachesPastLimit(start)) {
                const qsizetype run = worthwhileRun(start, true);
                if (run > 0) {
                    appendBigEndian(patch, quint32(start), 3);
                    appendBigEndian(patch, 0, 2);
                    appendBigEndian(patch, quint32(run), 2);
                    patch.append(char(modified_[start]));
                    position = start + run;
                    continue;
                }
            }
            const qsizetype end = literalEnd(start);
            appendBigEndian(patch, quint32(start), 3);
            appendBigEndian(patch, quint32(end - start), 2);
            patch.append(reinterpret_cast<const char*>(modified_ + start), end - start);
            position = end;
        }
        patch.append(footer);
        if (modifiedSize_ < originalSize_) {
            if (modifiedSize_ > largestOffset) {
                setError(error,
                         QStringLiteral("the file is too large for an IPS patch (a shortened file must "
                                        "be smaller than 16 MiB)"));
                return false;
            }
            appendBigEndian(patch, quint32(modifiedSize_), 3);
        }
        return true;
    }

  private:
    bool changed(qsizetype i) const { return i >= originalSize_ || original_[i] != modified_[i]; }

    // The first byte needing writing in [from, from + limit), or -1.
    qsizetype nextChange(qsizetype from, qsizetype limit) const {
        const qsizetype end = std::min(modifiedSize_, from + limit);
        for (qsizetype i = from; i < end; ++i) {
            if (changed(i))
                return i;
        }
        return -1;
    }

    // The length of the run of one byte value at the changed byte p that a run-length record should write, or
    // 0 when literal bytes are cheaper. atRecordStart tells whether the literal alternative would need a
    // record of its own or would simply go on with the current one.
    qsizetype worthwhileRun(qsizetype p, bool atRecordStart) const {
        const qsizetype limit = std::min(modifiedSize_, p + largestRecord);
        qsizetype runEnd = p + 1;
        while (runEnd < limit && modified_[runEnd] == modified_[p])
            ++runEnd;
        // Unchanged bytes at the end of the run need no writing.
        while (runEnd - 1 > p && !changed(runEnd - 1))
            --runEnd;
        const qsizetype run = runEnd - p;
        // When more changes follow closely, splitting the literal around the run costs a new record header.
        const bool moreFollow = nextChange(runEnd, recordHeaderSize) >= 0;
        const qsizetype runCost = runRecordSize + (moreFollow ? recordHeaderSize : 0);
        const qsizetype literalCost = run + (atRecordStart ? recordHeaderSize : 0);
        return runCost < literalCost ? run : 0;
    }

    // Past 16 MiB no record can start, so a record that reaches beyond keeps whole whatever it can hold.
    static bool reachesPastLimit(qsizetype start) { return start + largestRecord > largestOffset + 1; }

    // The end of the literal record that starts at start: it takes in changed bytes and the short unchanged
    // gaps between them (a gap shorter than a record header is cheaper to repeat than to skip), and stops
    // before a run worth a record of its own.
    qsizetype literalEnd(qsizetype start) const {
        const bool keepWhole = reachesPastLimit(start);
        qsizetype end = start + 1;
        while (end < modifiedSize_ && end - start < largestRecord) {
            if (changed(end)) {
                if (end != eofOffset && !keepWhole && worthwhileRun(end, false) > 0)
                    break;
                ++end;
                continue;
            }
            qsizetype next = nextChange(end, recordHeaderSize);
            if (next < 0 && keepWhole) {
                const qsizetype far = nextChange(end, start + largestRecord - end);
                if (far > largestOffset)
                    next = far;
            }
            if (next < 0 || next - start + 1 > largestRecord)
                break;
            end = next;
        }
        return end;
    }

    const uchar* original_;
    qsizetype originalSize_;
    const uchar* modified_;
    qsizetype modifiedSize_;
};

// Reads the patch front to back, refusing anything cut short.
class Decoder {
  public:
    explicit Decoder(const QByteArray& patch)
        : bytes_(reinterpret_cast<const uchar*>(patch.constData())), size_(patch.size()) {}

    bool atLeast(qsizetype count) const { return size_ - position_ >= count; }
    qsizetype remaining() const { return size_ - position_; }
    qsizetype position() const { return position_; }
    bool startsWith(const char* text, qsizetype length) const {
        return atLeast(length) && std::memcmp(bytes_ + position_, text, size_t(length)) == 0;
    }
    void skip(qsizetype count) { position_ += count; }
    const uchar* here() const { return bytes_ + position_; }
    quint32 bigEndian(int byteCount) {
        quint32 value = 0;
        for (int i = 0; i < byteCount; ++i)
            value = (value << 8) | bytes_[position_++];
        return value;
    }

  private:
    const uchar* bytes_;
    qsizetype size_;
    qsizetype position_ = 0;
};

// Makes target at least size bytes long; bytes a patch skips over past the old end become zero.
void growTo(QByteArray& target, qsizetype size) {
    if (target.size() < size)
        target.append(QByteArray(size - target.size(), '\0'));
}

} // namespace

std::optional<QByteArray> make(const QByteArray& original, const QByteArray& modified, QString* error) {
    if (modified.isEmpty() && !original.isEmpty()) {
        setError(error, QStringLiteral("the modified file is empty, and a patch never truncates to nothing"));
        return std::nullopt;
    }
    QByteArray patch;
    if (!Encoder(original, modified).encode(patch, error))
        return std::nullopt;
    return patch;
}

std::optional<QByteArray> apply(const QByteArray& source, const QByteArray& patch, QString* error) {
    Decoder in(patch);
    if (!in.startsWith(header, headerSize)) {
        setError(error, QStringLiteral("this is not an IPS patch (it does not start with \"PATCH\")"));
        return std::nullopt;
    }
    in.skip(headerSize);
    QByteArray target = source;
    const auto cutShort = [&](qsizetype recordStart) {
        setError(error,
                 QStringLiteral("the patch is damaged or cut short (the record at byte %1 is incomplete)")
                     .arg(recordStart));
        return std::nullopt;
    };
    for (;;) {
        if (in.startsWith(footer, footerSize)) {
            in.skip(footerSize);
            break;
        }
        if (!in.atLeast(footerSize)) {
            setError(error,
                     QStringLiteral("the patch is damaged or cut short (its \"EOF\" marker is missing)"));
            return std::nullopt;
        }
        const qsizetype recordStart = in.position();
        if (!in.atLeast(recordHeaderSize))
            return cutShort(recordStart);
        const qsizetype offset = in.bigEndian(3);
        const qsizetype size = in.bigEndian(2);
        if (size == 0) {
            if (!in.atLeast(3))
                return cutShort(recordStart);
            const qsizetype run = in.bigEndian(2);
            const char value = char(in.bigEndian(1));
            growTo(target, offset + run);
            std::memset(target.data() + offset, value, size_t(run));
        } else {
            if (!in.atLeast(size))
                return cutShort(recordStart);
            growTo(target, offset + size);
            std::memcpy(target.data() + offset, in.here(), size_t(size));
            in.skip(size);
        }
    }
    if (in.remaining() == 3) {
        const qsizetype truncatedSize = in.bigEndian(3);
        if (truncatedSize == 0) {
            // An empty result is no ROM; what gives one is a damaged patch, not a hack.
            setError(error, QStringLiteral("the patch is damaged (it truncates the file to nothing)"));
            return std::nullopt;
        }
        if (truncatedSize < target.size())
            target.truncate(truncatedSize);
    } else if (in.remaining() != 0) {
        setError(error, QStringLiteral("the patch is damaged (%1 unexpected bytes follow its \"EOF\" marker)")
                            .arg(in.remaining()));
        return std::nullopt;
    }
    return target;
}

} // namespace vortigan::IpsPatch
