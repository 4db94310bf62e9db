#pragma once
// Reads a picture by its file name's extension ("tga", "jpg", "avi", "pli",
// compared ignoring case); any other name gives null.
#include "image/AviFrameSource.h"
#include "image/Image.h"
#include "image/ImageList.h"
#include "image/JpegReader.h"
#include "image/TgaReader.h"

class ImageLoader : public ImageReader {
  public:
    // A new Image for still pictures and image lists (the caller's to delete);
    // for an AVI file the AVI source's own image, which stays the source's and
    // lives until the source is closed or the loader goes.
    Image* read(const char* fileName) override;

    TgaReader tgaReader;
    JpegReader jpegReader;
    ImageList imageList;
    AviFrameSource aviSource;
};
