#pragma once
#include <QImage>
#include <QString>

// Reads a picture through Qt's readers, refusing damaged files that Qt would otherwise half-read (pixel
// data shorter than the header needs, palette indices beyond the palette). Raises EInvalidGraphic.
QImage readPictureFile(const QString& fileName);

// Writes image as a Windows BMP. An existing file is replaced only by a complete new one. Raises Exception
// naming the file when it cannot be written.
void writeBmpFile(const QImage& image, const QString& fileName);
