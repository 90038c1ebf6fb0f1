#include "StandardStream.h"
#include <QFile>

std::unique_ptr<QIODevice> openStandardStream(std::FILE* stream) {
    // UTF-8 is what terminals, files and pipes take here.
    auto file = std::make_unique<QFile>();
    file->open(stream, QIODevice::WriteOnly);
    return file;
}
