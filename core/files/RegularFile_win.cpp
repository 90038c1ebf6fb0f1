// The file layer on Windows: wide-character paths, only disk files read, the writers' lock as a named mutex
// of the file, and replacement through a complete, flushed file beside the target that one rename puts in
// its place (ReplaceFileW, in two steps, only where another program holds the target open).
#include "core/files/FileMessages.h"
#include "core/files/RegularFile.h"
#include "core/files/WholeFile.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>
#include <windows.h>

namespace vortigan {

namespace {

void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

// A name as messages show it: with Windows' own separators, whichever the path was built with.
QString shown(const QString& shownName) {
    return QDir::toNativeSeparators(shownName);
}

// What the system says of code, with the cases people meet most said plainly.
QString windowsMessage(DWORD code) {
    switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("another program has it open and does not let others use it; close it there "
                              "and try again");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Permission denied");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("No such file or directory");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("No space left on device");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("a name in the path is too long: Windows takes up to 255 characters in each "
                              "name of a path; choose a shorter name");
    default:
        break;
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    if (message.endsWith(u'.'))
        message.chop(1);
    return message.isEmpty() ? QStringLiteral("system error %1").arg(code) : message;
}

// Sets error from the thread's last error (saved first: building the message may change it), returns false.
bool fail(QString* error, const QString& what, const QString& shownName) {
    const DWORD saved = GetLastError();
    setError(error, what.arg(shown(shownName), windowsMessage(saved)));
    return false;
}

// A path as the system takes it: with Windows' separators and, from the length where its old limit of
// MAX_PATH begins to bite (a folder's name needs room for an 8.3 name beside it), absolute and with the
// prefix \\?\ that lifts the limit to 32,767 characters whatever the system's long-path setting, as Qt does
// for its own file work. That prefix takes the path as it is, so it is cleaned first ('.', '..').
std::wstring widePath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() < MAX_PATH - 12 || native.startsWith(QLatin1String("\\\\?\\")) ||
        native.startsWith(QLatin1String("\\\\.\\")))
        return native.toStdWString();
    const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (absolute.startsWith(QLatin1String("\\\\"))) // \\server\share\...
        return (QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)).toStdWString();
    if (absolute.size() >= 3 && absolute.at(1) == u':' && absolute.at(2) == u'\\')
        return (QStringLiteral("\\\\?\\") + absolute).toStdWString();
    return native.toStdWString();
}

// Absolute, as ReplaceFileW needs (it fails on relative paths).
std::wstring absoluteWidePath(const QString& path) {
    return widePath(QFileInfo(path).absoluteFilePath());
}

HANDLE handleOf(const OpenFile& file) {
    return reinterpret_cast<HANDLE>(file.handle());
}

// Every process that opens a file here lets the others read, write, rename and replace it: the program's
// own writers wait on the writers' lock, not on sharing, and a replacement needs the old file's name free.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileStatus statusOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileStatus status;
    status.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.identity.device = info.dwVolumeSerialNumber;
    status.identity.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.permissions = info.dwFileAttributes;
    return status;
}

// Writes all of data.
bool writeAll(HANDLE file, const char* data, qint64 size) {
    while (size > 0) {
        const DWORD chunk = DWORD(std::min<qint64>(size, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The names of a replacement's files beside its target, recognisable so that what a killed process left is
// found by the next replacement of the same file: ".<name>.vortigan-XXXXXX" for the new file while it is
// written, as on other systems, and ".<name>.vortigan-old-XXXXXX" for the old file between ReplaceFileW's two
// steps, when it may be the file's only copy.
constexpr QLatin1String oldFileMark("old-");

QString temporaryName(const QString& name, QLatin1String mark = QLatin1String("")) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString result = u'.' + name.left(200) + QStringLiteral(".vortigan-") + mark;
    for (int i = 0; i < 6; ++i)
        result += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return result;
}

constexpr int temporaryNameAttempts = 100;

constexpr int maxNameLength = 255;

// How long a replacement waits, pausing 1, 2, 4... ms, for a program that has the old file open for a
// moment to close it (about a quarter of a second in all).
constexpr int movePauseLimitMs = 128;

bool isTemporaryNameOf(const QString& entry, const QString& name, QLatin1String mark) {
    const QString prefix = u'.' + name.left(200) + QStringLiteral(".vortigan-") + mark;
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    return std::all_of(entry.begin() + prefix.size(), entry.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

// A new file that a killed replacement left is removed at once, complete or not; an old one only while
// the file itself is there, for until then it may be all that is left of it.
void removeLeftTemporaries(const QString& folder, const QString& name, bool fileExists) {
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = widePath(folder + QStringLiteral("/.") + name.left(200) + u'*');
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString found = QString::fromWCharArray(entry.cFileName);
        const bool left = isTemporaryNameOf(found, name, QLatin1String("")) ||
                          (fileExists && isTemporaryNameOf(found, name, oldFileMark));
        if (left && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW(
                widePath(folder + u'/' + found).c_str()); // a failure leaves a file that harms nothing
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// The whole content of the open file from its start.
std::optional<QByteArray> readOpenFile(OpenFile& file, const FileStatus& st, const QString& shownName,
                                       qint64 maxBytes, QString* error) {
    maxBytes = std::clamp<qint64>(maxBytes, 0, std::numeric_limits<qsizetype>::max() / 4);
    auto tooLarge = [&] {
        setError(error, QStringLiteral("%1 is larger than %2 bytes").arg(shown(shownName)).arg(maxBytes));
        return std::nullopt;
    };
    if (st.size > maxBytes)
        return tooLarge();
    QByteArray data;
    qint64 count = 0;
    try {
        // One byte more than the size says, so that a file that grew meanwhile shows as too large.
        data.resize(st.size + 1);
        if (!readAt(file, data.data(), data.size(), 0, &count, shownName, error))
            return std::nullopt;
    } catch (const std::bad_alloc&) {
        setError(error, QStringLiteral("Not enough memory to read %1").arg(shown(shownName)));
        return std::nullopt;
    }
    if (count > st.size && count > maxBytes)
        return tooLarge();
    data.truncate(count);
    return data;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    HANDLE file = CreateFileW(widePath(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return statusOf(info).identity;
}

quint32 linkCount(const QString& path) {
    if (path.isEmpty())
        return 0;
    HANDLE file = CreateFileW(widePath(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return known ? quint32(info.nNumberOfLinks) : 0;
}

std::optional<QString> unconvertibleName(const char*) {
    return std::nullopt; // names arrive as UTF-16 text, which Qt's strings hold as they are
}

bool isReservedDeviceName(const QString& path) {
    // The name up to its first dot, spaces at its end left out: "con.png" and "NUL .txt" are devices too.
    QString name = QDir::fromNativeSeparators(path).section(u'/', -1).section(u'.', 0, 0);
    while (name.endsWith(u' '))
        name.chop(1);
    name = name.toUpper();
    if (name == QLatin1String("CON") || name == QLatin1String("PRN") || name == QLatin1String("AUX") ||
        name == QLatin1String("NUL") || name == QLatin1String("CONIN$") || name == QLatin1String("CONOUT$"))
        return true;
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits 1 to 3 that Windows counts as well.
    return name.size() == 4 &&
           (name.startsWith(QLatin1String("COM")) || name.startsWith(QLatin1String("LPT"))) &&
           ((name.at(3) >= u'1' && name.at(3) <= u'9') || name.at(3) == u'\u00b9' ||
            name.at(3) == u'\u00b2' || name.at(3) == u'\u00b3');
}

bool namesOtherThanARegularFile(const QString& path) {
    if (isReservedDeviceName(path))
        return true;
    const std::wstring wide = widePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    // Devices such as NUL exist under every name; opened without any access, nothing is read from them.
    HANDLE file =
        CreateFileW(wide.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return !disk;
}

bool isAllowedFileName(const QString& name) {
    if (name.isEmpty() || name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c);
    });
}

OpenFile::~OpenFile() {
    if (isOpen())
        CloseHandle(handleOf(*this)); // only reached on paths that already report a failure
}

void OpenFile::reset(std::intptr_t handle) {
    if (isOpen())
        CloseHandle(handleOf(*this));
    handle_ = handle;
}

bool OpenFile::close(QString* error) {
    const HANDLE handle = handleOf(*this);
    const bool wasOpen = isOpen();
    handle_ = closed;
    if (!wasOpen || CloseHandle(handle))
        return true;
    setError(error, windowsMessage(GetLastError()));
    return false;
}

bool openRegularFile(const QString& path, const QString& shownName, OpenFile& file, FileStatus* status,
                     QString* error) {
    if (isReservedDeviceName(path)) {
        setError(error, reservedDeviceNameMessage(shownName));
        return false;
    }
    const std::wstring wide = widePath(path);
    // A folder opens only with backup semantics; asked first, it gets the same answer as on other systems.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(shown(shownName)));
        return false;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    file.reset(reinterpret_cast<std::intptr_t>(handle));
    // CON, NUL, pipes and other devices are not read: only files on a disk.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(shown(shownName)));
        file.reset(OpenFile::closed);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(shown(shownName)));
        return false;
    }
    if (status)
        *status = statusOf(info);
    return true;
}

bool readAt(OpenFile& file, char* buffer, qint64 size, qint64 offset, qint64* count, const QString& shownName,
            QString* error) {
    qint64 total = 0;
    while (total < size) {
        OVERLAPPED at{};
        const quint64 position = quint64(offset + total);
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD got = 0;
        const DWORD chunk = DWORD(std::min<qint64>(size - total, 1 << 30));
        if (!ReadFile(handleOf(file), buffer + total, chunk, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            *count = total;
            return fail(error, QStringLiteral("Cannot read %1: %2"), shownName);
        }
        if (got == 0)
            break;
        total += got;
    }
    *count = total;
    return true;
}

std::optional<QByteArray> readRegularFile(const QString& path, const QString& shownName, qint64 maxBytes,
                                          FileStatus* status, QString* error) {
    OpenFile file;
    FileStatus st;
    if (!openRegularFile(path, shownName, file, &st, error))
        return std::nullopt;
    std::optional<QByteArray> data = readOpenFile(file, st, shownName, maxBytes, error);
    if (!data)
        return std::nullopt;
    QString reason;
    if (!file.close(&reason)) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(shown(shownName), reason));
        return std::nullopt;
    }
    if (status)
        *status = st;
    return data;
}

namespace {

// The mutex that every writer of the file with this identity waits on, in the global namespace so that
// writers in other sessions (another user's, a service) wait on it too. Named after the identity rather than
// the path, so that every spelling of the file's name, and every hard link to it, meets at one lock.
HANDLE writersMutexOf(const FileIdentity& identity) {
    const std::wstring name = QStringLiteral("Global\\vortigan-cars-writers-%1-%2")
                                  .arg(identity.device, 0, 16)
                                  .arg(identity.inode, 0, 16)
                                  .toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Made by a process with other rights (elevated, say): opened with what waiting and releasing need.
    if (!mutex && GetLastError() == ERROR_ACCESS_DENIED)
        mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    return mutex;
}

// The files whose writers' lock this thread holds. A mutex is its owner's however often the owner takes it,
// where a second lock of a file this thread has locked must wait as any other writer does (and does
// elsewhere): that second lock is a writer that would read the file before the first one's change.
thread_local std::vector<FileIdentity> lockedByThisThread;

void releaseMutex(std::intptr_t& mutex, const FileIdentity& identity) {
    if (mutex == OpenFile::closed)
        return;
    const HANDLE handle = reinterpret_cast<HANDLE>(mutex);
    ReleaseMutex(handle);
    CloseHandle(handle);
    mutex = OpenFile::closed;
    const auto held = std::find(lockedByThisThread.begin(), lockedByThisThread.end(), identity);
    if (held != lockedByThisThread.end())
        lockedByThisThread.erase(held);
}

} // namespace

WritersLock::~WritersLock() {
    releaseMutex(mutex_, locked_);
}

bool WritersLock::lock(const QString& path, const QString& shownName, int waitMilliseconds, QString* error) {
    shownName_ = shownName;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(waitMilliseconds);
    // Where a replacement swaps the names in two steps (ReplaceFileW), the path names no file for a moment;
    // a file missing for longer is missing.
    const auto missingDeadline = start + std::chrono::milliseconds(std::min(waitMilliseconds, 500));
    const auto waitForMissing = [&] {
        if (GetLastError() != ERROR_FILE_NOT_FOUND || std::chrono::steady_clock::now() >= missingDeadline)
            return false;
        QThread::msleep(1);
        return true;
    };
    for (;;) {
        // Which file path names; looked at only for that moment, so that a writer waiting here holds nothing
        // open that would stop the one it waits for from replacing the file.
        std::optional<FileIdentity> identity = fileIdentity(path);
        if (!identity) {
            // Gone, or not to be looked at that way: opening it tells which, and gives the reason.
            FileStatus opened;
            if (!openRegularFile(path, shownName, file_, &opened, error)) {
                if (waitForMissing())
                    continue;
                return false;
            }
            identity = opened.identity;
            file_.reset(OpenFile::closed);
        }
        const auto busy = [&] {
            setError(error, QStringLiteral("%1 is being changed by another program; it was still busy after "
                                           "%2 seconds, so nothing was written")
                                .arg(shown(shownName))
                                .arg(waitMilliseconds / 1000.0));
            return false;
        };
        const auto left = [&] {
            return DWORD(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 deadline - std::chrono::steady_clock::now())
                                                 .count()));
        };
        if (std::find(lockedByThisThread.begin(), lockedByThisThread.end(), *identity) !=
            lockedByThisThread.end()) {
            QThread::msleep(left()); // held here: nothing lets it go while this thread waits
            return busy();
        }
        const HANDLE mutex = writersMutexOf(*identity);
        if (!mutex)
            return fail(error, QStringLiteral("Cannot lock %1: %2"), shownName);
        const DWORD waited = WaitForSingleObject(mutex, left());
        if (waited == WAIT_TIMEOUT) {
            CloseHandle(mutex);
            return busy();
        }
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            fail(error, QStringLiteral("Cannot lock %1: %2"), shownName);
            CloseHandle(mutex);
            return false;
        }
        // WAIT_ABANDONED: its holder was killed, leaving the file as every replacement leaves it, whole.
        mutex_ = reinterpret_cast<std::intptr_t>(mutex);
        locked_ = *identity;
        lockedByThisThread.push_back(locked_);
        // The lock counts only when path still names the file of that identity: a writer that held it
        // before replaced the file by a new one, which has a lock of its own.
        FileStatus locked;
        if (openRegularFile(path, shownName, file_, &locked, error)) {
            if (locked.identity == *identity)
                return true;
            file_.reset(OpenFile::closed);
            releaseMutex(mutex_, locked_);
            continue;
        }
        const DWORD code = GetLastError();
        releaseMutex(mutex_, locked_);
        SetLastError(code);
        if (!waitForMissing())
            return false;
    }
}

std::optional<QByteArray> WritersLock::readAll(qint64 maxBytes, FileStatus* status, QString* error) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handleOf(file_), &info)) {
        fail(error, QStringLiteral("Cannot read %1: %2"), shownName_);
        return std::nullopt;
    }
    const FileStatus st = statusOf(info);
    std::optional<QByteArray> data = readOpenFile(file_, st, shownName_, maxBytes, error);
    // Closed at once: the mutex is the lock, and an open handle would keep the file from being replaced
    // in one rename.
    QString reason;
    if (!file_.close(&reason) && data) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(shown(shownName_), reason));
        return std::nullopt;
    }
    if (data && status)
        *status = st;
    return data;
}

bool replacementTarget(const QString& path, const QString& shownName, QString* target,
                       std::optional<FileStatus>* existing, QString* error) {
    if (isReservedDeviceName(path)) {
        setError(error, reservedDeviceNameMessage(shownName));
        return false;
    }
    const std::wstring wide = widePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    *target = path;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE) {
            setError(error, missingFolderMessage(shownName, path));
            return false;
        }
        if (code != ERROR_FILE_NOT_FOUND)
            return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
        existing->reset();
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (FolderSyncBatch::isActive()) {
            existing->reset(); // the link itself makes way for a new file
            return true;
        }
        // A symbolic link: its target is replaced, so that the link stays.
        HANDLE file = CreateFileW(wide.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return fail(error, QStringLiteral("Cannot follow the symbolic link %1: %2"), shownName);
        wchar_t resolved[32768];
        const DWORD length = GetFinalPathNameByHandleW(file, resolved, DWORD(std::size(resolved)),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        CloseHandle(file);
        if (length == 0 || length >= std::size(resolved))
            return fail(error, QStringLiteral("Cannot follow the symbolic link %1: %2"), shownName);
        QString real = QString::fromWCharArray(resolved, int(length));
        if (real.startsWith(QStringLiteral("\\\\?\\")))
            real.remove(0, 4);
        *target = QDir::fromNativeSeparators(real);
    }
    OpenFile file;
    FileStatus st;
    if (!openRegularFile(*target, shownName, file, &st, error))
        return false;
    // The read-only attribute stands for a file without write permission: it is not replaced, as it would
    // not be written in place.
    if (st.permissions & FILE_ATTRIBUTE_READONLY) {
        setError(error, readOnlyFileMessage(shownName));
        return false;
    }
    *existing = st;
    return true;
}

namespace {

// Renames the open file over target in one step, target open in other handles or not, as POSIX's rename
// does (Windows 10 and later, on NTFS). False where the system cannot.
bool renameOverAtOnce(HANDLE file, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<char> buffer(size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The first member is a flags word on the systems that know these flags (ReplaceIfExists before):
    // FILE_RENAME_FLAG_REPLACE_IF_EXISTS and FILE_RENAME_FLAG_POSIX_SEMANTICS.
    const DWORD flags = 0x1 | 0x2;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(nameBytes);
    std::memcpy(rename->FileName, target.c_str(), nameBytes);
    // FileRenameInfoEx, which older headers leave out.
    constexpr auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    return SetFileInformationByHandle(file, renameInfoEx, rename, DWORD(size));
}

// replaceRegularFile, and when mustStillBe is given the check of replaceFileAsRead just before the rename
// (and ready's, when given).
bool replaceInFolder(const QString& target, const QString& shownName, const QByteArray& bytes,
                     const std::optional<FileStatus>& existing, QString* error,
                     const FileIdentity* mustStillBe, bool* replacedMeanwhile, const ReadyToReplace* ready) {
    const QFileInfo where(target);
    const QString name = where.fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        setError(error, QStringLiteral("%1 is not a file name").arg(shown(shownName)));
        return false;
    }
    // Windows' file systems take up to 255 characters a name: said before anything is made, as some would
    // only call the file missing.
    if (name.size() > maxNameLength) {
        setError(error, QStringLiteral("Cannot write %1: %2")
                            .arg(shown(shownName), windowsMessage(ERROR_FILENAME_EXCED_RANGE)));
        return false;
    }
    const QString folder = where.absolutePath();
    removeLeftTemporaries(folder, name, existing.has_value());
    // A batch checks at its end that the folders it wrote into are still there.
    FolderSyncBatch::defer(folder);

    // Windows has no file without a name: the new file is made under a temporary one, and removed again on
    // any failure. Kept open (DELETE access) until it is renamed into place through its handle.
    HANDLE file = INVALID_HANDLE_VALUE;
    QString temporary;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + u'/' + temporaryName(name);
        // Hidden, as its name is elsewhere: what a killed process leaves is out of sight until the next
        // replacement of the file removes it.
        file = CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE &&
            (GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_INVALID_DRIVE)) {
            setError(error, missingFolderMessage(shownName, target));
            return false;
        }
        if (file == INVALID_HANDLE_VALUE &&
            (GetLastError() != ERROR_FILE_EXISTS || attempt + 1 == temporaryNameAttempts))
            return fail(error, QStringLiteral("Cannot create a temporary file beside %1: %2"), shownName);
    }
    const std::wstring wideTemporary = absoluteWidePath(temporary);
    auto discard = [&](const QString& what) {
        const DWORD saved = GetLastError();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteFileW(wideTemporary.c_str());
        setError(error, what.arg(shown(shownName), windowsMessage(saved)));
        return false;
    };
    if (!writeAll(file, bytes.constData(), bytes.size()) || !FlushFileBuffers(file))
        return discard(QStringLiteral("Cannot write %1: %2"));
    // The temporary file was hidden; the new file takes the old one's attributes (hidden, archive...), as a
    // rename keeps the new file's own, or a new file's usual one.
    constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{}; // times of zero stay as they are
    basic.FileAttributes = existing ? existing->permissions & keptAttributes : FILE_ATTRIBUTE_ARCHIVE;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL; // zero would leave them as they are
    if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic))
        return discard(QStringLiteral("Cannot set the attributes of %1: %2"));
    const std::wstring wideTarget = absoluteWidePath(target);
    if (ready && !(*ready)(error)) {
        CloseHandle(file);
        DeleteFileW(wideTemporary.c_str());
        return false;
    }
    const std::optional<FileIdentity> now = mustStillBe ? fileIdentity(target) : std::nullopt;
    if (mustStillBe && !(now && *now == *mustStillBe)) {
        if (replacedMeanwhile)
            *replacedMeanwhile = true;
        CloseHandle(file);
        DeleteFileW(wideTemporary.c_str());
        setError(error, QStringLiteral("%1 was replaced by another program while this change was being made; "
                                       "nothing was written")
                            .arg(shown(shownName)));
        return false;
    }
    if (renameOverAtOnce(file, wideTarget)) {
        CloseHandle(file); // renamed already: the new file is in place whatever the close says
        return true;
    }
    const bool closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed)
        return discard(QStringLiteral("Cannot write %1: %2"));
    // Where a rename cannot replace a file that is open (systems before Windows 10, FAT, network folders,
    // Wine): MoveFileExW, one rename too, replaces a file nobody holds open. The writers' lock holds nothing
    // open; a reader that has the file open for a moment (a window showing it) is given that moment.
    for (int pause = 1; pause <= movePauseLimitMs; pause *= 2) {
        if (MoveFileExW(wideTemporary.c_str(), wideTarget.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD moveError = GetLastError();
        const bool heldOpen =
            existing && (moveError == ERROR_ACCESS_DENIED || moveError == ERROR_SHARING_VIOLATION);
        if (!heldOpen)
            return discard(QStringLiteral("Cannot replace %1: %2")); // the move's error is still the last
        QThread::msleep(pause);
    }
    // Held open for longer by a program that lets others delete it: only ReplaceFileW can put the new file
    // in its place. It takes two steps, the old file moved to a name of ours first, so a kill between them
    // leaves the path without a file for a moment; the old file is then under that name.
    const std::wstring wideBackup = absoluteWidePath(folder + u'/' + temporaryName(name, oldFileMark));
    if (!ReplaceFileW(wideTarget.c_str(), wideTemporary.c_str(), wideBackup.c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        const DWORD code = GetLastError();
        // The old file was moved away but the new one could not take its place: the old one goes back.
        if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            MoveFileExW(wideBackup.c_str(), wideTarget.c_str(), MOVEFILE_WRITE_THROUGH);
        SetLastError(code);
        return discard(QStringLiteral("Cannot replace %1: %2"));
    }
    DeleteFileW(wideBackup.c_str()); // gone once the last handle to the old file closes
    return true;
}

} // namespace

bool replaceRegularFile(const QString& target, const QString& shownName, const QByteArray& bytes,
                        const std::optional<FileStatus>& existing, QString* error, TemporaryKind) {
    return replaceInFolder(target, shownName, bytes, existing, error, nullptr, nullptr, nullptr);
}

bool replaceFileAsRead(const QString& target, const QString& shownName, const QByteArray& bytes,
                       const FileStatus& read, bool* replacedMeanwhile, QString* error, TemporaryKind,
                       const ReadyToReplace* ready) {
    if (replacedMeanwhile)
        *replacedMeanwhile = false;
    return replaceInFolder(target, shownName, bytes, read, error, &read.identity, replacedMeanwhile, ready);
}

bool appendToRegularFile(const QString& path, const QString& shownName, qint64 keep, const QByteArray& bytes,
                         QString* error) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a link planted at the log's name is opened itself, and refused below,
    // instead of being followed to a file elsewhere.
    const HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    OpenFile file;
    file.reset(reinterpret_cast<std::intptr_t>(handle));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        setError(error, QStringLiteral("%1 is a symbolic link; it is not followed, so nothing was written")
                            .arg(shown(shownName)));
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(shown(shownName)));
        return false;
    }
    if (statusOf(info).size < keep) {
        setError(error, QStringLiteral("%1 was shortened by another program while it was read; nothing was "
                                       "written")
                            .arg(shown(shownName)));
        return false;
    }
    LARGE_INTEGER position;
    position.QuadPart = keep;
    auto cutBack = [&] {
        const DWORD saved = GetLastError();
        if (SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && SetEndOfFile(handle))
            FlushFileBuffers(handle);
        SetLastError(saved);
    };
    if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
    if (!writeAll(handle, bytes.constData(), bytes.size()) || !FlushFileBuffers(handle)) {
        cutBack();
        return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
    }
    QString reason;
    if (!file.close(&reason)) {
        setError(error, QStringLiteral("Cannot write %1: %2").arg(shown(shownName), reason));
        return false;
    }
    return true;
}

void letWritesFailAtTheFileSizeLimit() {
    // Windows has no limit on the size of the files a process writes that would end it: nothing to change.
}

bool syncFolder(const QString& path, QString* reason) {
    // Windows has no way to flush a folder on its own; the replacement's write-through covers the rename.
    // A folder that is gone cannot hold what was written into it.
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    setError(reason,
             windowsMessage(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY));
    return false;
}

} // namespace vortigan
