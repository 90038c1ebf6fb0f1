#pragma once
#include <QSize>
#include <QString>
#include <optional>

class QMimeData;

namespace vortigan {

// The one local file a drag carries; empty when it carries anything else: no file, several files, a file
// that is not on this machine, or text.
QString droppedLocalFile(const QMimeData* data);

// The size of the picture in the file when Qt can read the file as a picture, told by its content and not
// by its name (a ROM is never taken for one because of a picture's extension); nothing otherwise. A picture
// whose size cannot be read without decoding it, because it is damaged, gives an empty size.
std::optional<QSize> pictureSize(const QString& path);

} // namespace vortigan
