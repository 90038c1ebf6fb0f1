#include "gui/DroppedFile.h"
#include <QDir>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace vortigan {

QString droppedLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    // Named as the user reads it ('\\' between names on Windows), in every message too.
    return QDir::toNativeSeparators(urls.first().toLocalFile());
}

std::optional<QSize> pictureSize(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    // Most formats say their size from the header; the others have to be decoded.
    const QSize size = reader.size();
    return size.isValid() ? size : reader.read().size();
}

} // namespace vortigan
