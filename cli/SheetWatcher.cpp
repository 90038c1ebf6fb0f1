#include "cli/SheetWatcher.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTimer>

namespace vortigan::cli {

SheetWatcher::SheetWatcher(Import import) : import_(std::move(import)), watcher_(settleTime) {
    watcher_.changed = [this](const QString& path) {
        // A change means a writer at work: whatever was held back may yet be completed.
        const auto sheet = sheets_.find(path);
        if (sheet != sheets_.end())
            sheet->second.reportTimer->stop();
    };
    watcher_.settled = [this](const QString& path) { saveSettled(path); };
    watcher_.folderLost = [this](const QString& folder) {
        if (folderLost)
            folderLost(folder);
    };
    watcher_.folderReplaced = [this](const QString& folder) {
        for (auto& [path, sheet] : sheets_) {
            if (QFileInfo(path).absolutePath() != folder)
                continue;
            sheet.lastContent = contentDigest(path);
            sheet.held = Sheet::Held::Nothing;
            sheet.reportTimer->stop();
        }
        if (folderReplaced)
            folderReplaced(folder);
    };
}

SheetWatcher::~SheetWatcher() = default;

bool SheetWatcher::watch(const std::map<QString, int>& sheets, QString* error) {
    QStringList paths;
    for (const auto& [given, slot] : sheets) {
        const QString path = QFileInfo(given).absoluteFilePath();
        Sheet& sheet = sheets_[path];
        sheet.slot = slot;
        sheet.name = given;
        sheet.reportTimer = std::make_unique<QTimer>();
        sheet.reportTimer->setSingleShot(true);
        sheet.reportTimer->setInterval(damageReportDelay);
        QObject::connect(sheet.reportTimer.get(), &QTimer::timeout, sheet.reportTimer.get(),
                         [this, path] { reportHeld(path); });
        // What is there already has been imported, or not, before; only a change to it is a save.
        sheet.lastContent = contentDigest(path);
        paths << path;
    }
    return watcher_.watch(paths, error);
}

QByteArray SheetWatcher::contentDigest(const QString& path, std::optional<QByteArray>* bytes) {
    QString error;
    std::optional<QByteArray> content = readWholeFile(path, maxRomFileSize, &error);
    QByteArray digest = content ? QCryptographicHash::hash(*content, QCryptographicHash::Sha256)
                        : QFileInfo::exists(path) ? QByteArrayLiteral("unreadable: ") + error.toUtf8()
                                                  : QByteArray();
    if (bytes)
        *bytes = std::move(content);
    return digest;
}

// A save that is not yet complete shows as a picture that does not decode or, a header half written, one of
// another size. Other refusals (colours --strict refuses, a ROM that cannot be written) are final.
bool SheetWatcher::mayBeIncomplete(const Outcome& outcome) {
    return outcome.status == Outcome::Status::WrongSize ||
           (outcome.status == Outcome::Status::Refused && outcome.unmatchedPixels == 0);
}

// A PNG ends with its IEND chunk: empty, type "IEND", and the CRC-32 of the type. One without it is most
// likely being written still; it is not decoded yet, which would only fail (and noisily: libpng writes its
// complaints straight to standard error).
bool SheetWatcher::isUnfinishedPng(const QByteArray& bytes) {
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    static const QByteArray end = QByteArrayLiteral("\0\0\0\0IEND\xae\x42\x60\x82");
    return bytes.startsWith(signature) && !bytes.contains(end);
}

void SheetWatcher::saveSettled(const QString& path) {
    const auto found = sheets_.find(path);
    if (found == sheets_.end())
        return;
    Sheet& sheet = found->second;
    if (!QFileInfo::exists(path)) {
        // A sheet deleted, or renamed away: nothing to import, nothing to report.
        sheet.reportTimer->stop();
        sheet.held = Sheet::Held::Nothing;
        return;
    }
    // Read once more by the import itself; compared here so that a file rewritten the same, or a change
    // elsewhere in the folder, costs no ROM write.
    std::optional<QByteArray> bytes;
    const QByteArray content = contentDigest(path, &bytes);
    if (content == sheet.lastContent) {
        if (sheet.held != Sheet::Held::Nothing)
            sheet.reportTimer->start(); // still the same picture held back: its report waits only for quiet
        return;
    }
    sheet.lastContent = content;
    if (bytes && isUnfinishedPng(*bytes)) {
        sheet.held = Sheet::Held::UnfinishedPng;
        sheet.reportTimer->start();
        return;
    }
    const Outcome outcome = import_(sheet.slot, sheet.name);
    if (mayBeIncomplete(outcome)) {
        sheet.held = Sheet::Held::Outcome;
        sheet.heldOutcome = outcome;
        sheet.reportTimer->start();
        return;
    }
    sheet.held = Sheet::Held::Nothing;
    sheet.reportTimer->stop();
    if (handled)
        handled(sheet.slot, sheet.name, outcome);
}

// A picture held back has stayed the same since its writer's last change: it is as complete as it gets.
void SheetWatcher::reportHeld(const QString& path) {
    Sheet& sheet = sheets_[path];
    const Sheet::Held held = sheet.held;
    sheet.held = Sheet::Held::Nothing; // reported once
    if (held == Sheet::Held::Nothing || !handled)
        return;
    handled(sheet.slot, sheet.name,
            held == Sheet::Held::Outcome
                ? sheet.heldOutcome
                : Outcome::refused(
                      QStringLiteral("%1 is not a valid picture: the file ends before the picture does")
                          .arg(sheet.name)));
}

} // namespace vortigan::cli
