#pragma once
#include <QImage>
#include <QString>
#include <vector>

// An animated GIF as Qt's own GIF reader decodes it: an independent check of what the program writes.
struct GifFrames {
    std::vector<QImage> frames; // each as Format_ARGB32, as a viewer composes it
    std::vector<int> delaysMs;  // how long each frame shows
    int loopCount = 0;          // -1: for ever
    QString error;              // empty when the file was read
};
GifFrames readGifFrames(const QString& path);

// Whether Qt's GIF reader is there (the plugin is part of Debian's qt6-base, but a build may leave it out);
// tests that decode GIFs are skipped with this reason otherwise.
bool gifReaderAvailable();
#define SKIP_WITHOUT_GIF_READER()                                                                            \
    if (!gifReaderAvailable())                                                                               \
    GTEST_SKIP() << "Qt's GIF image format plugin is missing, so no GIF can be decoded"
