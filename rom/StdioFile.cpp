/*
 * Wraps one C stream so that each call answers with a plain success flag. A null file_ stands for
 * a file that never opened or is already closed; the calls test it first, so a failed open shows
 * up as failing calls and the destructor may follow an earlier close().
 */
#include "rom/StdioFile.h"
#include <QFile>
#include <cstring>
#include <limits>

StdioFile::StdioFile(const QString& path, const char* mode) {
    if (!path.isEmpty())
        file_ = std::fopen(QFile::encodeName(path).constData(), mode);
    writable_ = std::strpbrk(mode, "wa+") != nullptr;
}

StdioFile::~StdioFile() {
    close();
}

bool StdioFile::seek(std::int64_t position) {
    if (!file_ || position < 0 || position > std::numeric_limits<std::int32_t>::max())
        return false;
    // long has 32 bits on Windows, which is why larger positions are turned away before this cast.
    return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

bool StdioFile::read(void* buffer, std::size_t size, std::size_t& count) {
    count = file_ ? std::fread(buffer, 1, size, file_) : 0;
    return file_ && !std::ferror(file_);
}

bool StdioFile::write(const void* data, std::size_t size) {
    return file_ && std::fwrite(data, 1, size, file_) == size;
}

bool StdioFile::close() {
    if (!file_)
        return false;
    // Only written bytes need flushing; flushing a read stream costs a needless seek.
    const bool flushed = !writable_ || std::fflush(file_) == 0;
    // The stream is closed even after a failed flush, so it is released either way.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed;
}
