// The commands on whole ROM files: the header checksum, and patches to share a hack. They know nothing of
// cars and work on any file.
#include "cli/CommandContext.h"
#include "cli/OutputChecks.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include "core/formats/BpsPatch.h"
#include "core/formats/IpsPatch.h"
#include "core/model/RomChecksum.h"
#include "editor/RomHistory.h"
#include <memory>

namespace vortigan::cli {

namespace {

// Pads to four digits, so 0xAB shows as 0x00AB. Only the digits are put in upper case; the prefix
// is added outside that call and keeps its small x.
QString hexWord(quint16 value) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// The whole file, or nothing after a message.
std::optional<QByteArray> readInput(const CommandContext& context, const QString& path) {
    QString error;
    // The size limit for ROMs holds for whatever is read through here, patches included; makePatch
    // relies on that when it checks the size of its result.
    std::optional<QByteArray> bytes = readWholeFile(path, maxRomFileSize, &error);
    if (!bytes)
        context.message(error);
    return bytes;
}

// A file written whose folder could not be synced afterwards is written: a warning, not a failure.
void warnUnconfirmed(const CommandContext& context, const UnconfirmedSyncWarning& unconfirmed) {
    if (!unconfirmed.text().isEmpty())
        context.message(QStringLiteral("warning: %1").arg(unconfirmed.text()));
}

// Gives false only when the write itself failed, after passing its message on. A warning about the
// sync still counts as success, so the callers turn the result straight into an exit status.
bool writeOutput(const CommandContext& context, const QString& path, const QByteArray& bytes) {
    QString error;
    // Has to exist before the write starts, since what it holds is read once the write has
    // succeeded.
    UnconfirmedSyncWarning unconfirmed;
    if (writeWholeFile(path, bytes, &error)) {
        warnUnconfirmed(context, unconfirmed);
        return true;
    }
    context.message(error); // it names the file and says why
    return false;
}

enum class PatchFormat { Ips, Bps, Unknown };
// Goes by the end of the name in either case: HACK.BPS is Bps, while hack.bps.txt is Unknown.
// makePatch chooses the format to write by this; applyPatch uses it only to word an error.
PatchFormat patchFormatFor(const QString& path) {
    if (path.endsWith(QLatin1String(".ips"), Qt::CaseInsensitive))
        return PatchFormat::Ips;
    if (path.endsWith(QLatin1String(".bps"), Qt::CaseInsensitive))
        return PatchFormat::Bps;
    return PatchFormat::Unknown;
}

// A file that cannot be read, a checksum that cannot be had and a mismatch all end in exitFailure;
// only two equal sums give exitSuccess. A script therefore cannot tell a mismatch from an
// unreadable file by the status alone.
int checksum(CommandContext& context) {
    const std::optional<QByteArray> rom = readInput(context, context.arguments.value(0));
    if (!rom)
        return exitFailure;
    QString error;
    const std::optional<quint16> stored = RomChecksum::stored(*rom, &error);
    const std::optional<quint16> computed = RomChecksum::compute(*rom, &error);
    if (!stored || !computed) {
        context.message(QStringLiteral("%1: %2").arg(context.arguments.value(0), error));
        return exitFailure;
    }
    // Both sums are printed before they are compared, so that a mismatch still shows the two
    // values.
    context.out << "header:   " << hexWord(*stored) << '\n' << "computed: " << hexWord(*computed) << '\n';
    if (*stored != *computed) {
        context.message(QStringLiteral("the header's checksum differs from the computed one"));
        return exitFailure;
    }
    return exitSuccess;
}

// The checksum is worked out inside the ROM change, from the ROM as it is under the writers' lock: a change
// another writer makes meanwhile is neither lost nor left out of the sum.
int fixChecksum(CommandContext& context) {
    const QString path = context.arguments.value(0);
    quint16 checksum = 0;
    QString error;
    // Worked out before the ROM is changed, but shown only once the change has succeeded; a failed
    // run reports its error alone.
    const QString otherNames = otherNamesWarning(path);
    UnconfirmedSyncWarning unconfirmed;
    // Stays null with --no-history, so each later use tests it first, and changeRom is then handed
    // a null recorder.
    std::unique_ptr<RomHistoryRecorder> history;
    if (!context.noHistory)
        history = std::make_unique<RomHistoryRecorder>(path, QStringLiteral("Fix checksum"));
    if (history && context.historyLimit)
        history->setSizeLimit(*context.historyLimit);
    const bool fixed = changeRom(
        path,
        [&](QByteArray& rom, QString* reason) {
            const std::optional<quint16> computed = RomChecksum::compute(rom, reason);
            if (!computed) {
                *reason = QStringLiteral("%1: %2").arg(path, *reason);
                return RomEdit::Refused;
            }
            // Set before the comparison below, so that the line printed at the end has the sum
            // even when the header already held it and nothing was changed.
            checksum = *computed;
            // Built byte by byte: QByteArray{char, char} would be the (size, fill) constructor.
            QByteArray word(2, Qt::Uninitialized);
            // High byte first: a checksum of 0x1A2B is stored as 0x1A, then 0x2B. The casts keep
            // the bit pattern even where char is signed.
            word[0] = char(checksum >> 8);
            word[1] = char(checksum & 0xFF);
            if (rom.mid(RomChecksum::checksumOffset, 2) == word)
                return RomEdit::Unchanged;
            // Two bytes replace two bytes, so the ROM keeps its size and nothing after the
            // checksum moves.
            rom.replace(RomChecksum::checksumOffset, 2, word);
            if (history)
                history->setKind(HistoryKind::Change, {},
                                 QStringLiteral("Fix checksum (%1)").arg(hexWord(checksum)));
            return RomEdit::Changed;
        },
        &error, history.get());
    // Covers a refusal by the edit above as well as a failure of changeRom itself; the reason is
    // in error.
    if (!fixed) {
        context.message(error);
        return exitFailure;
    }
    if (!otherNames.isEmpty())
        context.message(QStringLiteral("warning: %1").arg(otherNames));
    warnUnconfirmed(context, unconfirmed);
    context.out << "checksum: " << hexWord(checksum) << '\n';
    return exitSuccess;
}

// The cheap checks come first: a patch name with neither extension is a usage error, found before
// any file is read. The patch is then built whole in memory and written as the last step, so each
// earlier failure leaves the output path untouched.
int makePatch(CommandContext& context) {
    const QString patchPath = context.arguments.value(2);
    const PatchFormat format = patchFormatFor(patchPath);
    if (format == PatchFormat::Unknown) {
        context.message(QStringLiteral("%1: a patch is named .ips or .bps").arg(patchPath));
        return exitUsage;
    }
    // Without this, naming the original or the modified ROM as the patch would replace that ROM
    // with the patch.
    if (outputIsAnInput(context, patchPath, {context.arguments.value(0), context.arguments.value(1)}))
        return exitFailure;
    const std::optional<QByteArray> original = readInput(context, context.arguments.value(0));
    if (!original)
        return exitFailure;
    const std::optional<QByteArray> modified = readInput(context, context.arguments.value(1));
    if (!modified)
        return exitFailure;
    QString error;
    const std::optional<QByteArray> patch = format == PatchFormat::Ips
                                                ? IpsPatch::make(*original, *modified, &error)
                                                : BpsPatch::make(*original, *modified, QByteArray(), &error);
    if (!patch) {
        context.message(QStringLiteral("cannot make %1: %2").arg(patchPath, error));
        return exitFailure;
    }
    // apply-patch reads a patch as it reads a ROM: one that it would refuse is not made.
    if (patch->size() > maxRomFileSize) {
        context.message(
            QStringLiteral("cannot make %1: the patch would be %2 bytes, larger than %3 bytes, the "
                           "largest file apply-patch reads; nothing was written")
                .arg(patchPath)
                .arg(patch->size())
                .arg(maxRomFileSize));
        return exitFailure;
    }
    return writeOutput(context, patchPath, *patch) ? exitSuccess : exitFailure;
}

// The arguments are ROM, PATCH, OUT, so the patch is number 1 here but number 2 in makePatch. The
// result is built in memory and written only when the whole patch has applied.
int applyPatch(CommandContext& context) {
    const QString patchPath = context.arguments.value(1);
    const PatchFormat format = patchFormatFor(patchPath);
    if (outputIsAnInput(context, context.arguments.value(2), {context.arguments.value(0), patchPath}))
        return exitFailure;
    const std::optional<QByteArray> source = readInput(context, context.arguments.value(0));
    if (!source)
        return exitFailure;
    const std::optional<QByteArray> patch = readInput(context, patchPath);
    if (!patch)
        return exitFailure;
    // The format is told by the patch's own first bytes, whatever its name.
    QString error;
    std::optional<QByteArray> target;
    // A file named hack.ips that starts with BPS1 is applied as BPS. With neither mark, the name
    // decides the message: hack.ips is called damaged, hack.txt is called no patch at all.
    if (patch->startsWith("PATCH"))
        target = IpsPatch::apply(*source, *patch, &error);
    else if (patch->startsWith("BPS1"))
        target = BpsPatch::apply(*source, *patch, &error);
    else
        error = format == PatchFormat::Unknown
                    ? QStringLiteral("not an IPS or BPS patch")
                    : QStringLiteral("the patch is damaged: its header is missing");
    // Reached with no target both when the first bytes were not recognised and when applying
    // failed; error was filled on either way.
    if (!target) {
        context.message(QStringLiteral("%1: %2; nothing was written").arg(patchPath, error));
        return exitFailure;
    }
    return writeOutput(context, context.arguments.value(2), *target) ? exitSuccess : exitFailure;
}

// The order of the names in each usage text is the order in which its function reads
// context.arguments, and the number after it is how many there are. Change the text, the number
// and the indexes together.
const Command commands[] = {
    {"checksum", "ROM", 1, "",
     "prints the header's checksum and the computed one; exit status 1 when they differ", "checksum game.bin",
     false, false, false, false, checksum},
    {"fix-checksum", "ROM", 1, "", "writes the computed checksum into the header (two bytes, in place)",
     "fix-checksum game.bin", false, false, false, false, fixChecksum},
    {"make-patch", "ORIGINAL MODIFIED PATCH", 3, "",
     "makes an IPS or BPS patch (by PATCH's extension) that turns ORIGINAL into MODIFIED",
     "make-patch original.bin game.bin my-hack.bps", false, false, false, false, makePatch},
    {"apply-patch", "ROM PATCH OUT", 3, "", "applies an IPS or BPS patch to ROM and writes the result to OUT",
     "apply-patch original.bin my-hack.bps patched.bin", false, false, false, false, applyPatch},
};

} // namespace

// The table has static storage, so the pointer stays valid for the whole run and the caller must
// not free it. count comes from the array itself and follows when a command is added.
const Command* romCommands(int& count) {
    count = int(std::size(commands));
    return commands;
}

} // namespace vortigan::cli
