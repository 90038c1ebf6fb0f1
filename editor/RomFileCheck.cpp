/*
 * Sorts a path into one of four verdicts by tests that run in order, the first that fails
 * deciding. The file's bytes are read only once it is known to exist and to be a regular file.
 */
#include "editor/RomFileCheck.h"
#include "core/files/FileMessages.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include <QFileInfo>
#include <optional>

namespace vortigan {

namespace {

// A cartridge's header starts at 0x100 with the console's name: "SEGA MEGA DRIVE", "SEGA GENESIS", or the
// same one place further on.
constexpr std::int64_t headerPosition = 0x100;
// Covers 0x100 to 0x10F, so that the name fits at either starting place.
constexpr qint64 consoleNameRoom = 16;

} // namespace

RomFileCheck checkRomFile(const QString& path) {
    RomFileCheck check;
    // exists() follows links, so a link whose target is gone is not called missing here but goes
    // on to the tests below.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        check.verdict = RomFileCheck::Verdict::Missing;
        check.problem = missingFileMessage(path);
        return check;
    }
    if (isOtherThanARegularFile(path)) {
        check.verdict = RomFileCheck::Verdict::Unusable;
        check.problem = QStringLiteral("%1 is not a regular file").arg(path);
        return check;
    }
    QString error;
    const std::optional<QByteArray> header = readRomBytes(path, headerPosition, consoleNameRoom, &error);
    if (!header) {
        check.verdict = RomFileCheck::Verdict::Unusable;
        check.problem = error;
        return check;
    }
    if (!header->contains("SEGA")) {
        check.verdict = RomFileCheck::Verdict::NotMegaDrive;
        check.problem = QStringLiteral("%1 does not look like a Mega Drive ROM (no \"SEGA\" in its header at "
                                       "0x100)")
                            .arg(path);
    }
    // With no test failed, the verdict is still the default MegaDriveRom and problem is empty.
    return check;
}

} // namespace vortigan
