// Any bytes read as a ROM's history file: no crash; a refusal always says why; what reads encodes back to
// records that read the same; and the skimmed read of the same file, which a change uses, agrees with the
// whole read wherever the whole read takes the file.
#include "FuzzScratch.h"
#include "core/files/HistoryFile.h"
#include <cstdint>

using namespace vortigan;

namespace {

// Takes the result of a whole read that succeeded, so a refusal by the skimmed read is itself a
// finding. The bytes go through a real file because readHistoryFile works from a path.
void checkSkimAgrees(const QByteArray& bytes, const HistoryContent& whole) {
    // Static, so one folder serves all runs of the process and its file is overwritten each time.
    static const FuzzScratch scratch;
    QString error;
    const std::optional<HistoryContent> skimmed =
        readHistoryFile(scratch.write(QStringLiteral("fuzz.history"), bytes), &error, HistoryChanges::Skim);
    fuzzCheck(skimmed.has_value(), "a skimmed read refuses a file the whole read takes");
    fuzzCheck(skimmed->recordEnds == whole.recordEnds && skimmed->tornBytes == whole.tornBytes &&
                  skimmed->version == whole.version,
              "a skimmed read finds other records");
    for (std::size_t i = 0; i < whole.records.size(); ++i) {
        const HistoryRecord& a = whole.records[i];
        const HistoryRecord& b = skimmed->records[i];
        // Time, description, sizeBefore and the changes are not compared here, so a difference in
        // those between the two reads does not end the run.
        fuzzCheck(a.kind == b.kind && a.targets == b.targets && a.digestBefore == b.digestBefore &&
                      a.digestAfter == b.digestAfter && a.sizeAfter == b.sizeAfter,
                  "a skimmed record reads as another");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<HistoryContent> read = parseHistory(bytes, QStringLiteral("fuzz.history"), &error);
    // Most random input may end here, and that is a good outcome as long as the parser gave a
    // reason.
    if (!read) {
        fuzzCheck(!error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    fuzzCheck(read->records.size() == read->recordEnds.size(), "records and their ends differ in number");
    checkSkimAgrees(bytes, *read);
    // The header and the records must be encoded for the same version, or the rebuilt file would
    // not be consistent in itself. Only parsed records go in, so torn bytes at the end of the
    // input are dropped: a file with two records and 5 torn bytes is rebuilt as two records, and
    // tornBytes must then be 0.
    QByteArray again = historyHeader(read->appendVersion());
    for (const HistoryRecord& record : read->records)
        again += encodeHistoryRecord(record, read->appendVersion());
    const std::optional<HistoryContent> reread = parseHistory(again, QStringLiteral("again.history"), &error);
    fuzzCheck(reread.has_value(), "records that were read do not read again once written");
    // Equal counts have to be settled before the loop below, which uses one index for both lists.
    fuzzCheck(reread->records.size() == read->records.size(), "records written back read as another number");
    fuzzCheck(reread->tornBytes == 0, "records written back read as cut short");
    for (std::size_t i = 0; i < read->records.size(); ++i) {
        const HistoryRecord& a = read->records[i];
        const HistoryRecord& b = reread->records[i];
        // Changes are compared by their number alone, not by their contents.
        fuzzCheck(a.kind == b.kind && a.targets == b.targets && a.time == b.time &&
                      a.description == b.description && a.sizeBefore == b.sizeBefore &&
                      a.sizeAfter == b.sizeAfter && a.digestBefore == b.digestBefore &&
                      a.digestAfter == b.digestAfter && a.changes.size() == b.changes.size(),
                  "a record written back reads as another");
    }
    return 0;
}
