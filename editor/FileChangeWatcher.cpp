#include "editor/FileChangeWatcher.h"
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
        if (!filesByFolder_.count(folder)) {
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
        }
        QStringList& files = filesByFolder_[folder];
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

// Something in the folder changed: a file created, removed or renamed (in place writes show only on the
// files' own watches). Each followed file may be another one now, so its watch is renewed and it settles
// anew; those that did not change are for settled's caller to recognise.
void FileChangeWatcher::folderChanged(const QString& folder) {
    const auto files = filesByFolder_.find(folder);
    if (files == filesByFolder_.end())
        return;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        watcher_->removePath(folder);
        for (const QString& path : files->second) {
            watcher_->removePath(path);
            settleTimers_[path]->stop();
        }
        const QString lost = files->first;
        filesByFolder_.erase(files);
        if (folderLost)
            folderLost(lost);
        return;
    }
    for (const QString& path : files->second) {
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
