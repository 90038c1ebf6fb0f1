#pragma once

class IndexedImage;
class TBitmap;

// How many times the preview enlarges a sprite: 48 pixels fill the 192-pixel box.
constexpr float previewZoom = 4.0f;

// Replaces picture by a copy stretched by factor in both directions; enlarging repeats each pixel.
void scaleBitmap(TBitmap& picture, float factor);

// Makes picture 24 bits a pixel and replaces it by its left-right mirror image.
void mirrorBitmap(TBitmap& picture);

// Makes picture the preview of image: its rendered picture enlarged previewZoom times, mirrored left-right
// when mirrored is set.
void makePreviewPicture(IndexedImage& image, bool mirrored, TBitmap& picture);
