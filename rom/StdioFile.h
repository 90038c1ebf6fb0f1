#pragma once
#include <QString>
#include <cstdint>
#include <cstdio>

// A C stdio file opened by path for one operation and closed when it goes out of scope. Every call reports
// whether it worked; the caller must look.
class StdioFile {
  public:
    // mode is "rb", "wb" or "rb+". The path reaches the system in its file-name encoding.
    StdioFile(const QString& path, const char* mode);
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Positions from the start; positions beyond what a signed 32-bit offset holds cannot be reached.
    bool seek(std::int64_t position);
    // Reads up to size bytes; returns false on a read error. Reaching the end early is no error: count
    // receives what arrived.
    bool read(void* buffer, std::size_t size, std::size_t& count);
    // Writes all size bytes or reports failure.
    bool write(const void* data, std::size_t size);
    // Flushes and closes; false when buffered bytes could not be written.
    bool close();

  private:
    std::FILE* file_ = nullptr;
    bool writable_ = false;
};
