#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace vortigan {

// Writes bytes as the whole file at path. An existing file is replaced only by the complete new one, and only
// when the user may write that file; on any failure it is left as it was and nothing else is left behind.
// error receives the reason.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The whole content of a regular file of at most maxBytes; nothing (with the reason in error) for a file that
// cannot be read, is larger, or is not a regular file.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error = nullptr);

// Reads the regular file at path once from start to end, handing consume each piece in order: every piece
// but the last holds pieceSize bytes (pieceSize is made even). A file larger than maxBytes is refused before
// a byte is read. For scans of a whole ROM, which need no copy of it in memory.
bool readFileInPieces(const QString& path, qint64 maxBytes, qint64 pieceSize,
                      const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                      QString* error = nullptr);
// Makes a write beyond the process's file-size limit fail with "File too large", as any other failed write,
// instead of ending the process without a word. For main(), before anything is written.
void letWritesFailAtTheFileSizeLimit();

// A name given as the system's bytes (a program's argument) that does not survive the conversion to Qt's
// strings and back (bytes that are no UTF-8 character on a UTF-8 system): any file opened by the converted
// name would be another file. Such a name is returned in a readable form, each byte that is no character as
// \xNN; a name that survives gives nothing. Windows hands names over as text: always nothing there.
std::optional<QString> unconvertibleName(const char* name);

// How many names (hard links) the file at path has, through any links; 0 when it cannot be looked at. A file
// changed by replacing it keeps its other names on the old content.
quint32 linkCount(const QString& path);

// Whether two paths name the same existing file (the same file on the same device), through any links and
// names: an output that is one of the inputs would destroy it.
bool isSameFile(const QString& first, const QString& second);

// Which file or folder path names now (through any links), as a key: two equal keys are the same one. Empty
// when there is none. For noticing that a name has come to stand for another file since.
QByteArray fileKey(const QString& path);

// Whether path names something that exists but is no regular file: a folder, a FIFO, a device (on Windows
// also CON, NUL and the like, which exist under every name).
bool isOtherThanARegularFile(const QString& path);

// While a batch lives, whole-file writes on its thread leave syncing their folder to it, and it syncs each
// folder once at its end: for commands that write many files into one folder. Every file is still synced
// before it replaces the old one, so each is complete or untouched whatever happens; only the moment when
// the renames are sure to survive a power cut moves to the batch's end. The files a batch writes are entries
// of their folder: a symbolic link at a path written is replaced itself, never followed (the batch's command
// refuses links it finds beforehand; this holds for one planted while it runs).
class FolderSyncBatch {
  public:
    FolderSyncBatch();
    ~FolderSyncBatch(); // syncs what finish() has not
    FolderSyncBatch(const FolderSyncBatch&) = delete;
    FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

    // Syncs every folder written into so far; false, with the reason in error, when one could not be.
    bool finish(QString* error = nullptr);

    // For the file layer: true when a batch takes over syncing folderPath.
    static bool defer(const QString& folderPath);
    // For the file layer: whether a batch lives on this thread.
    static bool isActive();
    // The folders not synced yet, handed over (to the batch of the thread the writes were made for); this
    // batch then has none left to sync.
    QStringList takeFolders();

  private:
    FolderSyncBatch* outer_;
    QStringList folders_;
};

// While one lives, a whole-file write on its thread whose file has been renamed into place but whose folder
// could not be synced afterwards counts as written: the file is there, complete, and only its surviving a
// power cut is unconfirmed. The write then succeeds and the reason is kept here, for the operation to report
// as a warning on what it did. Without one, such a write fails, naming the reason.
class UnconfirmedSyncWarning {
  public:
    UnconfirmedSyncWarning();
    ~UnconfirmedSyncWarning();
    UnconfirmedSyncWarning(const UnconfirmedSyncWarning&) = delete;
    UnconfirmedSyncWarning& operator=(const UnconfirmedSyncWarning&) = delete;

    // What could not be confirmed; empty when every write was.
    const QString& text() const { return text_; }

    // For the file layer: keeps reason and returns true when a warning lives on this thread.
    static bool keep(const QString& reason);
    static bool isActive();

  private:
    UnconfirmedSyncWarning* outer_;
    QString text_;
};

} // namespace vortigan
