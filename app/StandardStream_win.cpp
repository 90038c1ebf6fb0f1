#include "StandardStream.h"
#include <QStringDecoder>
#include <algorithm>
#include <io.h>
#include <windows.h>

namespace {

// Text to a console goes as UTF-16, which the console shows whatever its code page (a UTF-8 byte stream
// would be read in the console's code page, 437 or 1252 by default, and show "Ã¼" for "ü"). To a file or a
// pipe it stays UTF-8, through the C library's stream as before, so that it keeps its order with anything
// else written there.
class StandardStream : public QIODevice {
  public:
    explicit StandardStream(std::FILE* stream) : stream_(stream) {
        const intptr_t handle = _get_osfhandle(_fileno(stream));
        console_ = handle != -1 ? reinterpret_cast<HANDLE>(handle) : INVALID_HANDLE_VALUE;
        DWORD mode = 0;
        if (console_ == INVALID_HANDLE_VALUE || !GetConsoleMode(console_, &mode))
            console_ = INVALID_HANDLE_VALUE;
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override {
        if (console_ == INVALID_HANDLE_VALUE) {
            if (std::fwrite(data, 1, size_t(size), stream_) != size_t(size) || std::fflush(stream_) != 0)
                return -1;
            return size;
        }
        // The decoder keeps a character cut between two writes until its end arrives.
        const QString text = decoder_(QByteArrayView(data, size));
        const wchar_t* next = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 8192));
            if (!WriteConsoleW(console_, next, chunk, &written, nullptr) || written == 0)
                return -1;
            next += written;
            left -= written;
        }
        return size;
    }

  private:
    std::FILE* stream_;
    HANDLE console_ = INVALID_HANDLE_VALUE;
    QStringDecoder decoder_{QStringDecoder::Utf8};
};

} // namespace

std::unique_ptr<QIODevice> openStandardStream(std::FILE* stream) {
    return std::make_unique<StandardStream>(stream);
}
