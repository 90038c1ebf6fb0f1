#pragma once
#include "editor/FileChangeWatcher.h"
#include "editor/Outcome.h"
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace vortigan::cli {

// Imports sheets when a save of them is complete. A save is taken once its file has been quiet for the settle
// time; a content seen before (a file touched, or rewritten the same) is not imported again. A picture that
// does not decode, or not at the sheet's size, may be a save still under way (paint programs that write in
// place truncate first and may pause between writes): it is tried again at its next change, and reported
// only if it stays so for the report delay, when its writer has surely stopped. A file that is gone is
// nothing to import.
class SheetWatcher {
  public:
    // How long a file must be quiet before it is read; and how long a picture that does not decode must stay
    // unchanged before it is reported.
    static constexpr std::chrono::milliseconds settleTime{50};
    static constexpr std::chrono::milliseconds damageReportDelay{1000};

    // Writes the sheet at path into slot and says how it went.
    using Import = std::function<Outcome(int slot, const QString& path)>;
    explicit SheetWatcher(Import import);
    ~SheetWatcher();

    // What became of a save: Done (it was written) or why not, once final.
    std::function<void(int slot, const QString& path, const Outcome& outcome)> handled;
    // The folder was removed or can no longer be read.
    std::function<void(const QString& folder)> folderLost;
    // The folder's name stands for another folder now (see FileChangeWatcher); its sheets are watched there,
    // and, as when watching starts, what is there already is not imported: only saves from then on.
    std::function<void(const QString& folder)> folderReplaced;

    // Starts watching sheets: each path with the slot it goes into. Imports and outcomes name a sheet by its
    // path as given here. False, with the reason in error, when their folder cannot be watched.
    bool watch(const std::map<QString, int>& sheets, QString* error);

  private:
    struct Sheet {
        int slot = 0;
        QString name;           // the path as given: what the import and the messages use
        QByteArray lastContent; // a digest of the content last tried, or of why it could not be read
        std::unique_ptr<QTimer> reportTimer;
        enum class Held {
            Nothing,
            Outcome,       // a refusal that may be a save under way: heldOutcome
            UnfinishedPng, // a PNG that has not reached its end: not tried yet
        };
        Held held = Held::Nothing;
        Outcome heldOutcome;
    };

    void saveSettled(const QString& path);
    void reportHeld(const QString& path);
    static bool mayBeIncomplete(const Outcome& outcome);
    static bool isUnfinishedPng(const QByteArray& bytes);
    // A digest of the file's content, or of why it cannot be read (empty when there is no file); bytes
    // receives the content.
    static QByteArray contentDigest(const QString& path, std::optional<QByteArray>* bytes = nullptr);

    Import import_;
    FileChangeWatcher watcher_;
    std::map<QString, Sheet> sheets_; // by absolute path
};

} // namespace vortigan::cli
