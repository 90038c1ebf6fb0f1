// Any bytes read as a ROM's history file: no crash; a refusal always says why; what reads encodes back to
// records that read the same.
#include "FuzzScratch.h"
#include "core/HistoryFile.h"
#include <cstdint>

using namespace vortigan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<HistoryContent> read = parseHistory(bytes, QStringLiteral("fuzz.history"), &error);
    if (!read) {
        fuzzCheck(!error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    fuzzCheck(read->records.size() == read->recordEnds.size(), "records and their ends differ in number");
    QByteArray again = historyHeader();
    for (const HistoryRecord& record : read->records)
        again += encodeHistoryRecord(record);
    const std::optional<HistoryContent> reread = parseHistory(again, QStringLiteral("again.history"), &error);
    fuzzCheck(reread.has_value(), "records that were read do not read again once written");
    fuzzCheck(reread->records.size() == read->records.size(), "records written back read as another number");
    fuzzCheck(reread->tornBytes == 0, "records written back read as cut short");
    for (std::size_t i = 0; i < read->records.size(); ++i) {
        const HistoryRecord& a = read->records[i];
        const HistoryRecord& b = reread->records[i];
        fuzzCheck(a.kind == b.kind && a.targets == b.targets && a.time == b.time &&
                      a.description == b.description && a.sizeBefore == b.sizeBefore &&
                      a.sizeAfter == b.sizeAfter && a.digestBefore == b.digestBefore &&
                      a.digestAfter == b.digestAfter && a.changes.size() == b.changes.size(),
                  "a record written back reads as another");
    }
    return 0;
}
