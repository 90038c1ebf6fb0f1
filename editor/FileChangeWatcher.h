#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace vortigan {

// Follows files that other programs write, without polling: the system tells of each change (inotify on
// Linux, through QFileSystemWatcher). Each file's folder is watched as well as the file itself, because most
// programs save by writing a temporary file and renaming it over the old one, which the watch on the old file
// never sees; and the watch on the file is renewed whenever the folder changes, since it follows the file
// that was there before. A burst of changes (a program writing in several pieces, or a temporary file and its
// rename) is collected by a single-shot timer restarted by each change: settled is called once the file has
// been quiet for the settle time. The folder above each folder is watched too, to notice the folder's name
// coming to stand for another folder. Nothing runs while nothing changes. The files need not exist.
class FileChangeWatcher {
  public:
    explicit FileChangeWatcher(std::chrono::milliseconds settle);
    ~FileChangeWatcher();
    FileChangeWatcher(const FileChangeWatcher&) = delete;
    FileChangeWatcher& operator=(const FileChangeWatcher&) = delete;

    // Called at each change the system reports for path (it may be a change to its folder only).
    std::function<void(const QString& path)> changed;
    // Called once path has been quiet for the settle time after one or more changes. It may be unchanged
    // (another file of its folder changed), written anew, or gone.
    std::function<void(const QString& path)> settled;
    // Called when a folder of the files is removed or can no longer be read; it is watched no more.
    std::function<void(const QString& folder)> folderLost;
    // Called when the folder's name has come to stand for another folder (the old one moved away and a new
    // one made in its place, or a link to it pointed elsewhere): the new one is watched from then on, and
    // each of its files settles once.
    std::function<void(const QString& folder)> folderReplaced;

    // Follows paths (made absolute; settled receives them in that form). False, with the reason in error,
    // when a folder of theirs cannot be watched: it does not exist, or cannot be read.
    bool watch(const QStringList& paths, QString* error = nullptr);

  private:
    struct Folder {
        QStringList files;
        QByteArray key; // which folder the name stood for when it was last watched (see fileKey)
    };
    void folderChanged(const QString& folder);
    void checkFolder(const QString& folder);
    void parentChanged(const QString& parent);
    void fileChanged(const QString& path);
    void watchFile(const QString& path, bool renew);
    void restartSettling(const QString& path);

    std::chrono::milliseconds settle_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::map<QString, Folder> folders_;
    // The folders above those watched, where a folder replaced by a rename or a link pointed elsewhere shows
    // (the folder's own watch follows the old folder, which may see nothing at all): each with the watched
    // folders it holds.
    std::map<QString, QStringList> parents_;
    std::map<QString, std::unique_ptr<QTimer>> settleTimers_; // by file
};

} // namespace vortigan
