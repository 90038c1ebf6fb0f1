#pragma once

class TBitmap;

// Replaces picture by a copy stretched by factor in both directions; enlarging repeats each pixel.
void scaleBitmap(TBitmap& picture, float factor);

// Makes picture 24 bits a pixel and replaces it by its left-right mirror image.
void mirrorBitmap(TBitmap& picture);
