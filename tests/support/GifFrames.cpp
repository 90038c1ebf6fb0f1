#include "support/GifFrames.h"
#include <QImageReader>

GifFrames readGifFrames(const QString& path) {
    GifFrames gif;
    QImageReader reader(path, "gif");
    // The reader knows a frame's delay, and the loop count, once it has read the frame.
    QImage frame;
    while (reader.read(&frame)) {
        gif.frames.push_back(frame.convertToFormat(QImage::Format_ARGB32));
        gif.delaysMs.push_back(reader.nextImageDelay());
    }
    gif.loopCount = reader.loopCount();
    if (gif.frames.empty())
        gif.error = reader.errorString();
    return gif;
}

bool gifReaderAvailable() {
    return QImageReader::supportedImageFormats().contains("gif");
}
