#pragma once
#include "core/model/IndexedImage.h"
#include "core/model/Palette.h"
#include <QString>
#include <optional>

namespace vortigan {

enum class PictureFormat { Bmp, Png };

// The format a picture is written in, by its file name: ".png" or ".bmp" (any case); nothing for any other
// name, which no picture is written under (a BMP named ".jpg" would mislead every program that opens it).
std::optional<PictureFormat> pictureFormatForFileName(const QString& fileName);

// Writes a picture of palette indices, complete or not at all. BMP: 24 bits a pixel, drawn through palette.
// PNG: an indexed picture whose colour table is the palette's 16 colours in order and whose pixels are the
// indices themselves, so that a paint program opens it in indexed mode with the right palette. Any other file
// name is refused before anything is written. On failure
// error receives "Cannot create file \"<fileName>\". <reason>".
bool writeIndexedPicture(const IndexedImage& picture, const Palette& palette, const QString& fileName,
                         QString* error = nullptr);

} // namespace vortigan
