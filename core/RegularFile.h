#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>

// File access underneath WholeFile, RomFile and PictureFile: reading regular files only, and replacing a
// file by a complete new one beside it. Paths are in the system's file-name encoding (QFile::encodeName);
// shownName is how messages call the file. Not part of the core's interface.

namespace vortigan {

// The system's words for errno value errorNumber.
QString systemMessage(int errorNumber);

// Which file a path names, through any symbolic links: two paths with the same identity name the same file,
// whatever names and links lead to it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The identity of the file at path, or nothing when there is none (or it cannot be looked at).
std::optional<FileIdentity> fileIdentity(const QByteArray& path);

// A file descriptor closed when it goes out of scope. close() reports a close that failed.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset(int fd);
    // Closes now; false (errno set) when the system reports an error.
    bool close();

  private:
    int fd_ = -1;
};

// Opens path for reading when it is a regular file. The open does not wait (a FIFO or a device without a
// writer would block it), and anything but a regular file is refused before a byte is read. status, when
// given, receives the file's fstat.
bool openRegularFile(const QByteArray& path, const QString& shownName, FileDescriptor& file,
                     struct stat* status, QString* error);

// Reads up to size bytes at offset; count receives how many arrived (fewer at the end of the file).
bool readAt(int fd, char* buffer, qint64 size, qint64 offset, qint64* count, const QString& shownName,
            QString* error);

// The whole content of the regular file at path, refused when larger than maxBytes.
std::optional<QByteArray> readRegularFile(const QByteArray& path, const QString& shownName, qint64 maxBytes,
                                          struct stat* status, QString* error);

// The writers' lock of a file that is changed by replacing it whole: an exclusive advisory lock on the file,
// held from reading it to replacing it, so that a second writer waits and then reads what the first wrote
// instead of writing back a copy it read before. Closing the file (when this goes) lets the lock go.
class WritersLock {
  public:
    // Opens the regular file at path and locks it, waiting at most waitMilliseconds while another writer
    // holds it. A writer that replaced the file meanwhile left its lock on a file that path no longer names:
    // the file path names now is locked instead. False, with the reason in error, when the file cannot be
    // opened or locked, or the wait runs out (the message then names the file).
    bool lock(const QByteArray& path, const QString& shownName, int waitMilliseconds, QString* error);
    // The whole content of the locked file, refused when larger than maxBytes; status receives its fstat.
    std::optional<QByteArray> readAll(qint64 maxBytes, struct stat* status, QString* error);

  private:
    FileDescriptor file_;
    QString shownName_;
};

// Where a replacement of path has to go: path itself, or the file its symbolic links lead to, so that the
// links stay (within a FolderSyncBatch the link itself is replaced). existing receives that file's status, or
// nothing when there is no file yet. A path that exists but is no regular file, or one the user may not
// write, is refused.
bool replacementTarget(const QByteArray& path, const QString& shownName, QByteArray* target,
                       std::optional<struct stat>* existing, QString* error);

enum class TemporaryKind {
    UnnamedWherePossible, // O_TMPFILE: nothing is left behind even when the process is killed
    Named,                // what the unnamed one falls back to; tests choose it to cover that route
};

// Replaces the file at target (a path from replacementTarget) by bytes: written to a temporary file in the
// same folder, flushed to the disk, renamed over target, and the folder flushed. The new file takes the
// permission bits (and, where allowed, the owner) of existing, or 0666 less the umask when there is none.
// On failure target is as it was and the temporary file is gone. Temporary files that an earlier
// replacement of the same target left when its process was killed are removed first.
bool replaceRegularFile(const QByteArray& target, const QString& shownName, const QByteArray& bytes,
                        const std::optional<struct stat>& existing, QString* error,
                        TemporaryKind kind = TemporaryKind::UnnamedWherePossible);

} // namespace vortigan
