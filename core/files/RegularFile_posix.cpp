// The file layer on POSIX systems: descriptors, opening without waiting, pread, flock as the writers' lock,
// and replacement through an unnamed (O_TMPFILE) or named temporary file renamed over the target.
#include "core/files/FileMessages.h"
#include "core/files/RegularFile.h"
#include "core/files/WholeFile.h"
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vortigan {

namespace {

// A file descriptor closed when it goes out of scope. close() reports a close that failed.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(-1); } // closes only on paths that already report a failure
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false (errno set) when the system reports an error.
    bool close() { return closeDescriptor(release()); }
    // Linux frees the descriptor even when close reports an error, so it is never retried.
    static bool closeDescriptor(int fd) { return fd < 0 || ::close(fd) == 0 || errno == EINTR; }

  private:
    int fd_ = -1;
};

// The system's words for errno value errorNumber.
QString systemMessage(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

int descriptorOf(const OpenFile& file) {
    return int(file.handle());
}

FileStatus statusOf(const struct stat& st) {
    FileStatus status;
    status.size = st.st_size;
    status.identity = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    status.permissions = quint32(st.st_mode & 07777);
    status.owner = quint32(st.st_uid);
    status.group = quint32(st.st_gid);
    return status;
}

void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

// Sets error from errno (saved first: building the message may change it) and returns false.
bool fail(QString* error, const QString& what, const QString& shownName) {
    const int saved = errno;
    setError(error, what.arg(shownName, systemMessage(saved)));
    return false;
}

// Writes all of data, going on after short writes and interrupted calls.
bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) { // no progress and no reason: call it an I/O error rather than loop for ever
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// umask() can only read the mask by changing it, for every thread at once; the process status shows it
// without that, and the old way is kept for systems without /proc.
mode_t currentUmask() {
    const std::optional<QByteArray> status = readRegularFile(
        QStringLiteral("/proc/self/status"), QStringLiteral("/proc/self/status"), 1 << 20, nullptr, nullptr);
    if (status) {
        const qsizetype at = status->indexOf("\nUmask:");
        if (at >= 0) {
            const qsizetype end = status->indexOf('\n', at + 1);
            bool ok = false;
            const uint mask = status->mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toUInt(&ok, 8);
            if (ok)
                return static_cast<mode_t>(mask & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// ".<name>.vortigan-XXXXXX": hidden, recognisable, and short enough for any file name the folder takes.
QByteArray temporaryName(const QByteArray& name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray result = '.' + name.left(200) + ".vortigan-";
    for (int i = 0; i < 6; ++i)
        result += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return result;
}

constexpr int temporaryNameAttempts = 100;

// Whether entry is a name temporaryName makes for name.
bool isTemporaryNameOf(const char* entry, const QByteArray& name) {
    const QByteArray prefix = '.' + name.left(200) + ".vortigan-";
    const qsizetype length = qsizetype(std::strlen(entry));
    if (length != prefix.size() + 6 || std::strncmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    return std::all_of(entry + prefix.size(), entry + length, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// No system call puts a file over another without a name of its own first, so a process killed between
// naming its complete new file and renaming it over the target leaves that copy behind (and one killed while
// filling a named temporary file leaves a part). The next replacement of the same target removes them; no
// other name is touched. A save of the same file running at this moment in another process then fails
// without harm: its target stays as it was.
void removeLeftTemporaries(int folder, const QByteArray& name) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (isTemporaryNameOf(entry->d_name, name))
            ::unlinkat(folder, entry->d_name, 0); // a failure leaves a file that harms nothing
    }
    ::closedir(entries);
}

struct Replacement {
    int folder;
    QByteArray name; // target's name in folder
    const QString& shownName;
    const QByteArray& bytes;
    const std::optional<FileStatus>& existing;
    mode_t mode;
    // When set: the file the name must still hold at the moment of the rename (see replaceFileAsRead).
    const FileIdentity* mustStillBe;
    bool* replacedMeanwhile;
    const ReadyToReplace* ready; // see replaceFileAsRead
};

// Whether the target's name still holds the file it must (always, when none is required). A rename by
// another program after this check and before ours is the one race left, a window of one system call.
bool stillNamesTheFileRead(const Replacement& r, QString* error) {
    if (!r.mustStillBe)
        return true;
    struct stat now {};
    if (::fstatat(r.folder, r.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        statusOf(now).identity == *r.mustStillBe)
        return true;
    if (r.replacedMeanwhile)
        *r.replacedMeanwhile = true;
    setError(error, QStringLiteral("%1 was replaced by another program while this change was being made; "
                                   "nothing was written")
                        .arg(r.shownName));
    return false;
}

// Fills a new temporary file and gives it the target's owner and permission bits, all flushed to the disk
// before it can take the target's place.
bool fillTemporary(int fd, const Replacement& r, QString* error) {
    if (!writeAll(fd, r.bytes.constData(), r.bytes.size()))
        return fail(error, QStringLiteral("Cannot write %1: %2"), r.shownName);
    if (r.existing && (r.existing->owner != ::geteuid() || r.existing->group != ::getegid())) {
        // Keeping the owner needs the right to give files away; without it the new file belongs to whoever
        // saved it, as with any program that saves by replacing. Either way the save goes on.
        const auto owner = static_cast<uid_t>(r.existing->owner);
        const auto group = static_cast<gid_t>(r.existing->group);
        [[maybe_unused]] const bool ownerKept =
            ::fchown(fd, owner, group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
    }
    // After fchown, which may clear the set-id bits.
    if (::fchmod(fd, r.mode) != 0)
        return fail(error, QStringLiteral("Cannot set the permissions of %1: %2"), r.shownName);
    if (::fsync(fd) != 0)
        return fail(error, QStringLiteral("Cannot write %1: %2"), r.shownName);
    return true;
}

// Puts the complete temporary file (named temporary in the folder) in the target's place, or removes it.
bool renameOverTarget(const QByteArray& temporary, const Replacement& r, QString* error) {
    if ((r.ready && !(*r.ready)(error)) || !stillNamesTheFileRead(r, error)) {
        ::unlinkat(r.folder, temporary.constData(), 0);
        return false;
    }
    if (::renameat(r.folder, temporary.constData(), r.folder, r.name.constData()) != 0) {
        const int saved = errno;
        ::unlinkat(r.folder, temporary.constData(), 0);
        errno = saved;
        return fail(error, QStringLiteral("Cannot replace %1: %2"), r.shownName);
    }
    return true;
}

enum class Outcome { Done, Failed, Unsupported };

// The unnamed route: the file has no name until it is complete, so nothing is left behind whatever stops
// the process; only then is it linked under a temporary name and renamed over the target at once.
Outcome replaceThroughUnnamed(const Replacement& r, QString* error) {
#ifdef O_TMPFILE
    FileDescriptor file(::openat(r.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
        // Kernels and file systems without O_TMPFILE answer with one of these.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return Outcome::Unsupported;
        fail(error, QStringLiteral("Cannot create a temporary file beside %1: %2"), r.shownName);
        return Outcome::Failed;
    }
    if (!fillTemporary(file.get(), r, error))
        return Outcome::Failed; // closing the descriptor frees the unnamed file
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    QByteArray temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryName(r.name);
        if (::linkat(AT_FDCWD, self.constData(), r.folder, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno == ENOENT)
            return Outcome::Unsupported; // no /proc: the unnamed file cannot be given a name
        if (errno != EEXIST || attempt + 1 == temporaryNameAttempts) {
            fail(error, QStringLiteral("Cannot create a temporary file beside %1: %2"), r.shownName);
            return Outcome::Failed;
        }
    }
    if (!file.close()) {
        fail(error, QStringLiteral("Cannot write %1: %2"), r.shownName);
        ::unlinkat(r.folder, temporary.constData(), 0);
        return Outcome::Failed;
    }
    return renameOverTarget(temporary, r, error) ? Outcome::Done : Outcome::Failed;
#else
    Q_UNUSED(r);
    Q_UNUSED(error);
    return Outcome::Unsupported;
#endif
}

// The named route: a new file under a temporary name, removed again on any failure.
bool replaceThroughNamed(const Replacement& r, QString* error) {
    FileDescriptor file;
    QByteArray temporary;
    for (int attempt = 0; !file.isOpen(); ++attempt) {
        temporary = temporaryName(r.name);
        file.reset(::openat(r.folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file.isOpen() && (errno != EEXIST || attempt + 1 == temporaryNameAttempts))
            return fail(error, QStringLiteral("Cannot create a temporary file beside %1: %2"), r.shownName);
    }
    const bool filled = fillTemporary(file.get(), r, error);
    const int closeError = file.close() ? 0 : errno;
    if (!filled || closeError != 0) {
        ::unlinkat(r.folder, temporary.constData(), 0);
        if (filled) {
            errno = closeError;
            return fail(error, QStringLiteral("Cannot write %1: %2"), r.shownName);
        }
        return false;
    }
    return renameOverTarget(temporary, r, error);
}

} // namespace

void letWritesFailAtTheFileSizeLimit() {
    ::signal(SIGXFSZ, SIG_IGN);
}

std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return statusOf(status).identity;
}

quint32 linkCount(const QString& path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return quint32(status.st_nlink);
}

std::optional<QString> unconvertibleName(const char* name) {
    const QByteArray bytes(name);
    if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
        return std::nullopt;
    // Each run of bytes that is a character stays; any other byte is shown by its value.
    QString readable;
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        const QByteArray part = bytes.mid(at, std::max<qsizetype>(length, 1));
        const QString decoded = QFile::decodeName(part);
        if (length > 0 && part.size() == length && QFile::encodeName(decoded) == part) {
            readable += decoded;
            at += length;
        } else {
            readable +=
                QStringLiteral("\\x") + QStringLiteral("%1").arg(lead, 2, 16, QLatin1Char('0')).toUpper();
            ++at;
        }
    }
    return readable;
}

bool namesOtherThanARegularFile(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool isReservedDeviceName(const QString&) {
    return false; // devices live in /dev, under names of their own
}

bool isAllowedFileName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

OpenFile::~OpenFile() {
    reset(closed); // only reached on paths that already report a failure
}

void OpenFile::reset(std::intptr_t handle) {
    if (isOpen())
        ::close(int(handle_));
    handle_ = handle;
}

bool OpenFile::close(QString* error) {
    const int fd = int(handle_);
    handle_ = closed;
    if (FileDescriptor::closeDescriptor(fd))
        return true;
    setError(error, systemMessage(errno));
    return false;
}

namespace {

// The status of an open file: refused, with the reason, unless it is a regular (disk) file.
bool statusOfRegular(int descriptor, const QString& shownName, struct stat& st, QString* error) {
    if (::fstat(descriptor, &st) != 0)
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    if (!S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(shownName));
        return false;
    }
    return true;
}

// openRegularFile on the system's terms.
bool openDescriptor(const QByteArray& path, const QString& shownName, FileDescriptor& file,
                    struct stat* status, QString* error) {
    // O_NONBLOCK: opening a FIFO without a writer (or some devices) would otherwise wait for ever.
    file.reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    struct stat st {};
    if (!statusOfRegular(file.get(), shownName, st, error))
        return false;
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    if (status)
        *status = st;
    return true;
}

} // namespace

bool openRegularFile(const QString& path, const QString& shownName, OpenFile& file, FileStatus* status,
                     QString* error) {
    FileDescriptor descriptor;
    struct stat st {};
    if (!openDescriptor(QFile::encodeName(path), shownName, descriptor, &st, error))
        return false;
    file.reset(descriptor.release());
    if (status)
        *status = statusOf(st);
    return true;
}

bool readAt(OpenFile& file, char* buffer, qint64 size, qint64 offset, qint64* count, const QString& shownName,
            QString* error) {
    const int fd = descriptorOf(file);
    qint64 total = 0;
    while (total < size) {
        const ssize_t got = ::pread(fd, buffer + total, static_cast<size_t>(size - total), offset + total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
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

namespace {

// The whole content of the open regular file whose status is st, from where it stands (its start).
std::optional<QByteArray> readOpenFile(int fd, const struct stat& st, const QString& shownName,
                                       qint64 maxBytes, QString* error) {
    maxBytes = std::clamp<qint64>(maxBytes, 0, std::numeric_limits<qsizetype>::max() / 4);
    auto tooLarge = [&] {
        setError(error, QStringLiteral("%1 is larger than %2 bytes").arg(shownName).arg(maxBytes));
        return std::nullopt;
    };
    if (st.st_size > maxBytes)
        return tooLarge();
    QByteArray data;
    qint64 total = 0;
    try {
        // One byte more than the size says, so that the end is seen without growing; files whose size says
        // nothing (those of /proc) grow the buffer as they go.
        data.resize(st.st_size + 1);
        for (;;) {
            if (total == data.size()) {
                if (total > maxBytes)
                    return tooLarge();
                data.resize(std::min(2 * total, maxBytes + 1));
            }
            const ssize_t got = ::read(fd, data.data() + total, static_cast<size_t>(data.size() - total));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                fail(error, QStringLiteral("Cannot read %1: %2"), shownName);
                return std::nullopt;
            }
            if (got == 0)
                break;
            total += got;
        }
    } catch (const std::bad_alloc&) {
        setError(error, QStringLiteral("Not enough memory to read %1").arg(shownName));
        return std::nullopt;
    }
    if (total > maxBytes)
        return tooLarge();
    data.truncate(total);
    return data;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, const QString& shownName, qint64 maxBytes,
                                          FileStatus* status, QString* error) {
    FileDescriptor file;
    struct stat st {};
    if (!openDescriptor(QFile::encodeName(path), shownName, file, &st, error))
        return std::nullopt;
    std::optional<QByteArray> data = readOpenFile(file.get(), st, shownName, maxBytes, error);
    if (!data)
        return std::nullopt;
    if (!file.close()) {
        fail(error, QStringLiteral("Cannot read %1: %2"), shownName);
        return std::nullopt;
    }
    if (status)
        *status = statusOf(st);
    return data;
}

WritersLock::~WritersLock() = default; // closing the file lets the lock go

bool WritersLock::lock(const QString& path, const QString& shownName, int waitMilliseconds, QString* error) {
    shownName_ = shownName;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        FileStatus locked;
        if (!openRegularFile(path, shownName, file_, &locked, error))
            return false;
        for (;;) {
            if (::flock(descriptorOf(file_), LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno == EINTR)
                continue;
            // A file system that cannot lock at all leaves writers as unguarded as before; it does not stop
            // the change.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
                return true;
            if (errno != EWOULDBLOCK)
                return fail(error, QStringLiteral("Cannot lock %1: %2"), shownName);
            if (std::chrono::steady_clock::now() >= deadline) {
                setError(error,
                         QStringLiteral("%1 is being changed by another program; it was still busy after "
                                        "%2 seconds, so nothing was written")
                             .arg(shownName)
                             .arg(waitMilliseconds / 1000.0));
                return false;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
        // The lock counts only when path still names the file locked: a writer that held it before replaced
        // that file by a new one.
        struct stat now {};
        if (::stat(QFile::encodeName(path).constData(), &now) != 0)
            return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
        if (statusOf(now).identity == locked.identity)
            return true;
        file_.reset(OpenFile::closed);
    }
}

std::optional<QByteArray> WritersLock::readAll(qint64 maxBytes, FileStatus* status, QString* error) {
    struct stat st {};
    if (::fstat(descriptorOf(file_), &st) != 0) {
        fail(error, QStringLiteral("Cannot read %1: %2"), shownName_);
        return std::nullopt;
    }
    std::optional<QByteArray> data = readOpenFile(descriptorOf(file_), st, shownName_, maxBytes, error);
    if (data && status)
        *status = statusOf(st);
    return data;
}

namespace {

// The rule of Linux's protected_symlinks, kept whether or not the system has it on (containers often do not):
// a link in a sticky folder that anyone may write (/tmp) is followed only when it belongs to the user or to
// the folder's owner. Anyone can plant a link there under a name another user will write, and a write through
// it would replace whatever it points to with that user's rights.
bool mayFollowLink(const QByteArray& path, const struct stat& link, const QString& shownName,
                   QString* error) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folderPath = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : path.left(slash);
    struct stat folder {};
    if (::stat(folderPath.constData(), &folder) != 0)
        return fail(error, QStringLiteral("Cannot open the folder of %1: %2"), shownName);
    const bool stickyForAll = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (!stickyForAll || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid)
        return true;
    setError(error, QStringLiteral("%1 is a symbolic link that another user put in a folder anyone may write "
                                   "to; it is not followed, so nothing was written. Remove the link or "
                                   "choose another name")
                        .arg(shownName));
    return false;
}

} // namespace

bool replacementTarget(const QString& givenPath, const QString& shownName, QString* givenTarget,
                       std::optional<FileStatus>* existing, QString* error) {
    const QByteArray path = QFile::encodeName(givenPath);
    QByteArray nativeTarget;
    QByteArray* target = &nativeTarget; // in the system's encoding, as the calls below take it
    *givenTarget = givenPath;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
        *target = path;
        existing->reset();
        return true;
    }
    *target = path;
    if (S_ISLNK(st.st_mode) && FolderSyncBatch::isActive()) {
        existing->reset(); // the link itself makes way for a new file
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        if (!mayFollowLink(path, st, shownName, error))
            return false;
        char* resolved = ::realpath(path.constData(), nullptr);
        if (!resolved)
            return fail(error, QStringLiteral("Cannot follow the symbolic link %1: %2"), shownName);
        *target = resolved;
        *givenTarget = QFile::decodeName(resolved);
        std::free(resolved);
        if (::stat(target->constData(), &st) != 0)
            return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(shownName));
        return false;
    }
    // Replacing goes through the folder, which the user may write even where the file forbids it: the
    // file's own permission decides, as it would for a write in place (and as cp does).
    if (::access(target->constData(), W_OK) != 0)
        return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
    *existing = statusOf(st);
    return true;
}

namespace {

bool replaceInFolder(const QString& givenTarget, const QString& shownName, const QByteArray& bytes,
                     const std::optional<FileStatus>& existing, QString* error, TemporaryKind kind,
                     const FileIdentity* mustStillBe, bool* replacedMeanwhile, const ReadyToReplace* ready) {
    const QByteArray target = QFile::encodeName(givenTarget);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folderPath = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        setError(error, QStringLiteral("%1 is not a file name").arg(shownName));
        return false;
    }
    FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen() && errno == ENOENT) {
        setError(error, missingFolderMessage(shownName, givenTarget));
        return false;
    }
    if (!folder.isOpen())
        return fail(error, QStringLiteral("Cannot open the folder of %1: %2"), shownName);

    removeLeftTemporaries(folder.get(), name);
    const mode_t mode = existing ? mode_t(existing->permissions) : 0666 & ~currentUmask();
    const Replacement replacement{folder.get(), name,        shownName,         bytes, existing,
                                  mode,         mustStillBe, replacedMeanwhile, ready};
    Outcome outcome = Outcome::Unsupported;
    if (kind == TemporaryKind::UnnamedWherePossible)
        outcome = replaceThroughUnnamed(replacement, error);
    if (outcome == Outcome::Unsupported)
        outcome = replaceThroughNamed(replacement, error) ? Outcome::Done : Outcome::Failed;
    if (outcome != Outcome::Done)
        return false;

    // The rename is only lasting once the folder is on the disk. The file has been replaced by now, so a
    // failure here can only be reported. A batch of writes syncs each of its folders once, at its end.
    if (FolderSyncBatch::defer(QFile::decodeName(folderPath)))
        return true;
    if (::fsync(folder.get()) != 0 || !folder.close()) {
        const QString reason =
            QStringLiteral("%1 was written, but the system could not confirm it is on the disk: %2")
                .arg(shownName, systemMessage(errno));
        if (UnconfirmedSyncWarning::keep(reason))
            return true;
        setError(error, reason);
        return false;
    }
    return true;
}

} // namespace

bool replaceRegularFile(const QString& target, const QString& shownName, const QByteArray& bytes,
                        const std::optional<FileStatus>& existing, QString* error, TemporaryKind kind) {
    return replaceInFolder(target, shownName, bytes, existing, error, kind, nullptr, nullptr, nullptr);
}

bool replaceFileAsRead(const QString& target, const QString& shownName, const QByteArray& bytes,
                       const FileStatus& read, bool* replacedMeanwhile, QString* error, TemporaryKind kind,
                       const ReadyToReplace* ready) {
    if (replacedMeanwhile)
        *replacedMeanwhile = false;
    return replaceInFolder(target, shownName, bytes, read, error, kind, &read.identity, replacedMeanwhile,
                           ready);
}

bool appendToRegularFile(const QString& path, const QString& shownName, qint64 keep, const QByteArray& bytes,
                         QString* error) {
    // O_NOFOLLOW: a link planted at the log's name is not followed to a file elsewhere; O_NONBLOCK: a FIFO
    // there does not make the open wait.
    FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ELOOP) {
            setError(error,
                     QStringLiteral("%1 is a symbolic link; it is not followed, so nothing was written")
                         .arg(shownName));
            return false;
        }
        return fail(error, QStringLiteral("Cannot open %1: %2"), shownName);
    }
    struct stat st {};
    if (!statusOfRegular(file.get(), shownName, st, error))
        return false;
    if (st.st_size < keep) {
        setError(error, QStringLiteral("%1 was shortened by another program while it was read; nothing was "
                                       "written")
                            .arg(shownName));
        return false;
    }
    const int fd = file.get();
    auto cutBack = [&] {
        const int saved = errno;
        if (::ftruncate(fd, keep) == 0)
            ::fsync(fd);
        errno = saved;
    };
    if (st.st_size > keep && ::ftruncate(fd, keep) != 0)
        return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
    const char* data = bytes.constData();
    qint64 at = keep;
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, static_cast<size_t>(left), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            cutBack();
            return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
        }
        data += written;
        at += written;
        left -= written;
    }
    if (::fsync(fd) != 0) {
        cutBack();
        return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
    }
    if (!file.close())
        return fail(error, QStringLiteral("Cannot write %1: %2"), shownName);
    return true;
}

bool syncFolder(const QString& path, QString* reason) {
    FileDescriptor folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen() && ::fsync(folder.get()) == 0 && folder.close())
        return true;
    setError(reason, systemMessage(errno));
    return false;
}

} // namespace vortigan
