/*
 * Draws palettes as rows of coloured squares in memory and saves that picture as PNG or BMP. The
 * writer settles the format from the file name, has the picture drawn, then encodes it; the file
 * is touched last, so earlier failures leave it alone.
 */
#include "core/formats/PaletteSwatches.h"
#include "core/formats/PictureFile.h"
#include "core/formats/PictureWriting.h"
#include "core/files/WholeFile.h"
#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace vortigan {

QImage paletteSwatches(const std::vector<Palette>& palettes, int side) {
    if (palettes.empty() || side <= 0)
        return {};
    QImage picture(paletteSize * side, int(palettes.size()) * side, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    for (int row = 0; row < int(palettes.size()); ++row) {
        // One row of pixels is drawn, then copied to the rest of the squares' height.
        auto* first = reinterpret_cast<QRgb*>(picture.scanLine(row * side));
        // The top byte is forced to FF because Format_RGB32 expects opaque pixels.
        for (int i = 0; i < paletteSize; ++i)
            std::fill(first + i * side, first + (i + 1) * side, palettes[row].colour(i) | 0xFF000000u);
        // first stays valid across these scanLine calls because picture shares its data with no
        // other QImage.
        for (int y = 1; y < side; ++y)
            std::copy(first, first + paletteSize * side,
                      reinterpret_cast<QRgb*>(picture.scanLine(row * side + y)));
    }
    return picture;
}

bool writePaletteSwatches(const std::vector<Palette>& palettes, const QString& fileName, QString* error) {
    auto cannotCreate = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason);
        return false;
    };
    const std::optional<PictureFormat> format = pictureFormatForFileName(fileName);
    if (!format)
        return cannotCreate(QStringLiteral("Pictures are written as PNG (.png) or BMP (.bmp) only."));
    const QImage picture = paletteSwatches(palettes);
    // The default side is positive, so a null picture means either no palettes or a failed
    // allocation.
    if (picture.isNull())
        return cannotCreate(palettes.empty() ? QStringLiteral("There are no palettes to draw.")
                                             : QStringLiteral("Not enough memory for the picture."));
    // writeBmp words its own failures in error, so its result bypasses cannotCreate.
    if (*format == PictureFormat::Bmp)
        return writeBmp(picture, fileName, error);
    // Encoded in memory first, so that the file is written in one piece.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly))
        return cannotCreate(buffer.errorString());
    // The format is named because a buffer has no file extension to infer it from.
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return cannotCreate(writer.errorString());
    QString reason;
    if (!writeWholeFile(fileName, encoded, &reason))
        return cannotCreate(reason);
    return true;
}

} // namespace vortigan
