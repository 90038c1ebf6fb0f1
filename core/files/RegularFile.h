#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// File access underneath WholeFile, RomFile and PictureFile: reading regular files only, the writers' lock,
// and replacing a file by a complete new one beside it. One interface, one implementation a system
// (RegularFile_posix.cpp, RegularFile_win.cpp; CMake picks one), so nothing of either system shows here.
// Paths are as Qt gives them ('/' between names); shownName is how messages call the file. Not part of the
// core's interface.

namespace vortigan {

// Which file a path names, through any links: two paths with the same identity name the same file, whatever
// names and links lead to it. POSIX: the device and inode; Windows: the volume's serial number and the file
// index.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The identity of the file at path, or nothing when there is none (or it cannot be looked at).
std::optional<FileIdentity> fileIdentity(const QString& path);

// Whether path names something that exists but is no regular file (a folder, a FIFO, a device), without
// opening it for reading.
bool namesOtherThanARegularFile(const QString& path);

// Whether this system lets a file in a folder be named name (no folder separator; on Windows also none of
// the characters it reserves, < > : " | ? * and control characters, and no trailing dot or space).
bool isAllowedFileName(const QString& name);

// Whether the last name of path is one the system keeps for a device, whatever the folder: on Windows CON,
// PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, also with an extension ("con.png"); none elsewhere.
bool isReservedDeviceName(const QString& path);

// What the file layer knows of a file it opened or is about to replace.
struct FileStatus {
    qint64 size = 0;
    FileIdentity identity;
    // The file's own permission (and, where the system has them, its owner), which its replacement keeps.
    // Kept opaque: only the implementation that filled it reads them.
    quint32 permissions = 0;
    quint32 owner = 0;
    quint32 group = 0;
};

// An open file, closed when it goes out of scope. close() reports a close that failed.
class OpenFile {
  public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return handle_ != closed; }
    // Closes now; false, with the reason in error, when the system reports an error.
    bool close(QString* error = nullptr);

    // For the implementation: the system's descriptor or handle.
    std::intptr_t handle() const { return handle_; }
    void reset(std::intptr_t handle);

    static constexpr std::intptr_t closed = -1;

  private:
    std::intptr_t handle_ = closed;
};

// Opens path for reading when it is a regular file (a disk file). The open does not wait (a FIFO or a device
// without a writer would block it), and anything but a regular file is refused before a byte is read.
// status, when given, receives the file's status.
bool openRegularFile(const QString& path, const QString& shownName, OpenFile& file, FileStatus* status,
                     QString* error);

// Reads up to size bytes at offset; count receives how many arrived (fewer at the end of the file).
bool readAt(OpenFile& file, char* buffer, qint64 size, qint64 offset, qint64* count, const QString& shownName,
            QString* error);

// The whole content of the regular file at path, refused when larger than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, const QString& shownName, qint64 maxBytes,
                                          FileStatus* status, QString* error);

// The writers' lock of a file that is changed by replacing it whole, held from reading it to replacing it,
// so that a second writer waits and then reads what the first wrote instead of writing back a copy it read
// before. POSIX: an advisory lock on the open file. Windows: a named mutex of the file (its identity), since
// a rename there cannot put a new file over one that anybody holds open (before Windows 10, on FAT and
// network folders, under Wine), and the lock must not be what stops the replacement; a killed holder's mutex
// passes to the next writer. Letting this go lets the lock go.
class WritersLock {
  public:
    WritersLock() = default;
    ~WritersLock();
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

    // Opens the regular file at path and locks it, waiting at most waitMilliseconds while another writer
    // holds it. A writer that replaced the file meanwhile left its lock on a file that path no longer names:
    // the file path names now is locked instead. False, with the reason in error, when the file cannot be
    // opened or locked, or the wait runs out (the message then names the file).
    bool lock(const QString& path, const QString& shownName, int waitMilliseconds, QString* error);
    // The whole content of the locked file, refused when larger than maxBytes; status receives its status.
    // Once read, the file is closed where the lock does not need it open (Windows), so that nothing of this
    // process holds it open when it is replaced. Called once.
    std::optional<QByteArray> readAll(qint64 maxBytes, FileStatus* status, QString* error);

  private:
    OpenFile file_;
    // Windows only: the mutex, owned by the thread that locked, and the file it stands for; released and
    // closed when this goes.
    [[maybe_unused]] std::intptr_t mutex_ = OpenFile::closed;
    [[maybe_unused]] FileIdentity locked_;
    QString shownName_;
};

// Where a replacement of path has to go: path itself, or the file its symbolic links lead to, so that the
// links stay (within a FolderSyncBatch the link itself is replaced). existing receives that file's status, or
// nothing when there is no file yet. A path that exists but is no regular file, or one the user may not
// write, is refused.
bool replacementTarget(const QString& path, const QString& shownName, QString* target,
                       std::optional<FileStatus>* existing, QString* error);

enum class TemporaryKind {
    UnnamedWherePossible, // where the system has files without a name: nothing is left behind even on a kill
    Named,                // what the unnamed one falls back to; tests choose it to cover that route
};

// Replaces the file at target (a path from replacementTarget) by bytes: written to a temporary file in the
// same folder, flushed to the disk, put in target's place at once, and the folder flushed where the system
// can. The new file keeps what existing had (POSIX: the permission bits and, where allowed, the owner;
// Windows: the attributes), or gets the system's defaults when there is none. On failure target is as it was
// and the temporary file is gone. Temporary files that an earlier replacement of the same target left when
// its process was killed are removed first.
bool replaceRegularFile(const QString& target, const QString& shownName, const QByteArray& bytes,
                        const std::optional<FileStatus>& existing, QString* error,
                        TemporaryKind kind = TemporaryKind::UnnamedWherePossible);

// replaceRegularFile for a file changed under the writers' lock (read: its status when it was read): target
// is replaced only while it still names that file, checked the moment before the new file takes its place,
// so that a file another program put there since (a patcher's rename) is never replaced by a change made of
// the old one. When it names another file by then, or none, nothing is replaced, replacedMeanwhile is set and
// error says so. ready, when given, is called once the new file is complete and flushed, the moment before it
// takes target's place; when it says no (with its reason in error) nothing is replaced. It lets work that
// must be on the disk before the replacement (a log's record) go on while the new file is written.
using ReadyToReplace = std::function<bool(QString* error)>;
bool replaceFileAsRead(const QString& target, const QString& shownName, const QByteArray& bytes,
                       const FileStatus& read, bool* replacedMeanwhile, QString* error,
                       TemporaryKind kind = TemporaryKind::UnnamedWherePossible,
                       const ReadyToReplace* ready = nullptr);

// Writes bytes into the existing regular file at path right after its first keep bytes, cutting off what lay
// beyond them (the part of an append that a kill cut short), and flushes the file to the disk before
// returning: what a log is appended to. A symbolic link at path is refused, never followed; a file shorter
// than keep (changed meanwhile by someone else) is refused untouched. On failure the file is cut back to
// keep bytes, so that it holds what it held; should even that fail, the part written stays behind its
// complete content, which a reader of a log recognises by the lengths it records.
bool appendToRegularFile(const QString& path, const QString& shownName, qint64 keep, const QByteArray& bytes,
                         QString* error);

// Flushes the folder at path, so that the names replaced in it last; false, with the system's reason, when
// it cannot be. Where the system cannot flush a folder (Windows), the replacement's own write-through stands
// for it and this does nothing.
bool syncFolder(const QString& path, QString* reason);

} // namespace vortigan
