#pragma once
#include "vcl/TCanvas.h"
#include <QImage>
#include <QString>
#include <cstdint>

// How a bitmap stores its pixels. pf24bit is 3 bytes a pixel in the order blue, green, red.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A picture in memory over a QImage. A new bitmap is 0 x 0 and 24 bits a pixel, the true-colour depth of
// this platform; a loaded picture keeps its own depth until code asks for another format.
class TBitmap {
  public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Resizing keeps the pixels of the overlapping area; new pixels are black.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const;
    // Converts the pixels to the format asked for; asking for the format held changes nothing.
    void SetPixelFormat(TPixelFormat format);

    // Row y, top row 0. Rows are padded: step between rows with ScanLine, never with Width.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;

    // Makes this bitmap a copy of source (the pixels are shared until either side writes).
    void Assign(const TBitmap& source);

    // Reads a picture of any format Qt reads; raises EInvalidGraphic when the file is not a valid picture.
    void LoadFromFile(const QString& fileName);
    // Writes a Windows BMP; the file is replaced only when the new one is complete. Raises Exception naming
    // the file when it cannot be written.
    void SaveToFile(const QString& fileName) const;

    TCanvas& Canvas() { return canvas_; }

    // The pixels as a QImage, for the canvas and the widgets. Null while either side is 0.
    const QImage& image() const { return image_; }
    QImage& image() { return image_; }
    // Replaces the pixels with a picture (a null one gives 0 x 0).
    void setImage(const QImage& image);

  private:
    void reallocate(int width, int height);

    int width_ = 0;
    int height_ = 0;
    QImage::Format format_ = QImage::Format_BGR888;
    QImage image_;
    TCanvas canvas_;
};
