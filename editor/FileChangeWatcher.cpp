#include "editor/FileChangeWatcher.h"
#include "core/files/WholeFile.h"
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace vortigan {

FileChangeWatcher::FileChangeWatcher(std::chrono::milliseconds settle)
    : settle_(settle), watcher_(std::make_unique<QFileSystemWatcher>()) {
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                     [this](const QString& folder) { folderChanged(folder); });
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(),
                     [this](const QString& path) { fileChanged(path); });
}

FileChangeWatcher::~FileChangeWatcher() = default;

bool FileChangeWatcher::watch(const QStringList& paths, QString* error) {
    for (const QString& given : paths) {
        const QString path = QFileInfo(given).absoluteFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders_.count(folder)) {
            const QFileInfo info(folder);
            if (!info.isDir() || !info.isReadable() || !watcher_->addPath(folder)) {
                if (error)
                    *error =
                        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder),
                                                     !info.exists()  ? QStringLiteral("no such folder")
                                                     : !info.isDir() ? QStringLiteral("not a folder")
                                                                     : QStringLiteral("cannot watch it"));
                return false;
            }
            folders_[folder].key = fileKey(folder);
            // A parent that cannot be watched (the root, a folder closed to the user) only leaves the
            // replacement of the folder unnoticed, as it was before.
            const QString parent = QFileInfo(folder).absolutePath();
            if (parent != folder) {
                if (!parents_.count(parent))
                    watcher_->addPath(parent);
                parents_[parent] << folder;
            }
        }
        QStringList& files = folders_[folder].files;
        if (files.contains(path))
            continue;
        files << path;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(settle_);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, path] {
            if (settled)
                settled(path);
        });
        settleTimers_[path] = std::move(timer);
        watchFile(path, false);
    }
    return true;
}

// A folder of the system's report may be one of the files' folders, the folder above some, or both.
void FileChangeWatcher::folderChanged(const QString& folder) {
    if (parents_.count(folder))
        parentChanged(folder);
    if (folders_.count(folder))
        checkFolder(folder);
}

// Something in the folder above changed: a watched folder's name may stand for another folder now.
void FileChangeWatcher::parentChanged(const QString& parent) {
    const QStringList folders = parents_[parent]; // a copy: checking may stop watching one
    for (const QString& folder : folders) {
        const auto found = folders_.find(folder);
        if (found != folders_.end() && fileKey(folder) != found->second.key)
            checkFolder(folder);
    }
}

// Something in the folder changed: a file created, removed or renamed (in place writes show only on the
// files' own watches), or the folder itself moved or removed. Each followed file may be another one now, so
// its watch is renewed and it settles anew; those that did not change are for settled's caller to recognise.
void FileChangeWatcher::checkFolder(const QString& folder) {
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return;
    Folder& watched = found->second;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        watcher_->removePath(folder);
        for (const QString& path : watched.files) {
            watcher_->removePath(path);
            settleTimers_[path]->stop();
        }
        const QString parent = info.absolutePath();
        parents_[parent].removeAll(folder);
        if (parents_[parent].isEmpty()) {
            watcher_->removePath(parent);
            parents_.erase(parent);
        }
        folders_.erase(found);
        if (folderLost)
            folderLost(folder);
        return;
    }
    const QByteArray key = fileKey(folder);
    const bool replaced = key != watched.key;
    if (replaced) {
        // The system's watch follows the old folder (or went with it): the new one is watched instead.
        watcher_->removePath(folder);
        watcher_->addPath(folder);
        watched.key = key;
        if (folderReplaced)
            folderReplaced(folder);
    }
    for (const QString& path : watched.files) {
        watchFile(path, true);
        restartSettling(path);
    }
}

void FileChangeWatcher::fileChanged(const QString& path) {
    if (!settleTimers_.count(path))
        return;
    // A file removed or renamed away loses its watch; one put in its place gets a new one.
    watchFile(path, false);
    restartSettling(path);
}

// Watches the file now at path, if there is one. renew: the watch is made anew even when there is one, as
// it may follow a file that another has replaced.
void FileChangeWatcher::watchFile(const QString& path, bool renew) {
    const bool watched = watcher_->files().contains(path);
    if (watched && !renew)
        return;
    if (watched)
        watcher_->removePath(path);
    if (QFileInfo(path).isFile())
        watcher_->addPath(path);
}

void FileChangeWatcher::restartSettling(const QString& path) {
    if (changed)
        changed(path);
    settleTimers_[path]->start();
}

} // namespace vortigan
