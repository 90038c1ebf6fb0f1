/*
 * Turns palette indices into a picture file, with the format chosen by the file name's ending. A
 * BMP is rendered to true colour and left to writeBmp. A PNG keeps its indices and is encoded
 * wholly in memory before writeWholeFile gets the bytes, so an encoding failure never reaches the
 * disk.
 */
#include "core/formats/PictureWriting.h"
#include "core/formats/PictureFile.h"
#include "core/files/WholeFile.h"
#include <QBuffer>
#include <QImageWriter>
#include <cstring>

namespace vortigan {

namespace {

QImage indexedPicture(const IndexedImage& picture, const Palette& palette) {
    QImage image(picture.width(), picture.height(), QImage::Format_Indexed8);
    if (image.isNull())
        return image;
    // Opaque entries: a colour without its alpha byte would be written as a transparent one.
    QVector<QRgb> table;
    for (QRgb colour : palette.colours())
        table.push_back(colour | 0xFF000000u);
    image.setColorTable(table);
    // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: a picture 50
    // wide has 52-byte lines, so one block copy would skew it.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image.scanLine(y), picture.row(y), std::size_t(picture.width()));
    return image;
}

} // namespace

std::optional<PictureFormat> pictureFormatForFileName(const QString& fileName) {
    // Only the ending counts: "car.png.bmp" is a BMP.
    if (fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return PictureFormat::Png;
    if (fileName.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        return PictureFormat::Bmp;
    return std::nullopt;
}

bool writeIndexedPicture(const IndexedImage& picture, const Palette& palette, const QString& fileName,
                         QString* error) {
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason);
        return false;
    };
    const std::optional<PictureFormat> format = pictureFormatForFileName(fileName);
    if (!format)
        return fail(QStringLiteral("Pictures are written as PNG (.png) or BMP (.bmp) only."));
    // writeBmp fills error in the same wording itself, so its result skips fail, which would wrap
    // the message twice.
    if (*format == PictureFormat::Bmp)
        return writeBmp(picture.render(palette), fileName, error);

    const QImage image = indexedPicture(picture, palette);
    // A width or height of 0 gives a null QImage, stopped here before the encoder.
    if (image.isNull())
        return fail(QStringLiteral("The picture is empty."));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly))
        return fail(buffer.errorString());
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return fail(writer.errorString());
    QString reason;
    if (!writeWholeFile(fileName, encoded, &reason))
        return fail(reason);
    return true;
}

} // namespace vortigan
