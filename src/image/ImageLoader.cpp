/*
 * Picks a reader by the extension of the file name and marks the picture it returns with its kind:
 * 0 for TGA and JPEG, 1 for AVI, stamped with the clock time of opening, and 2 for image lists.
 */
#include "image/ImageLoader.h"

#include "base/Clock.h"
#include "base/TextHelpers.h"

Image* ImageLoader::read(const char* fileName) {
    // A null or empty name, or a name without extension, gives null before any reader runs.
    if (!fileName || !*fileName) return nullptr;
    const char* ext = fileExtension(fileName);
    if (!ext) return nullptr;
    Image* img = nullptr;
    if (compareNoCase(ext, "tga") == 0) {
        img = tgaReader.read(fileName);
        if (img) img->kind = 0;
    } else if (compareNoCase(ext, "avi") == 0) {
        img = aviSource.open(fileName);
        if (img) {
            img->loadTime = clockSeconds();
            img->kind = 1;
        }
    } else if (compareNoCase(ext, "jpg") == 0) {
        img = jpegReader.read(fileName);
        if (img) img->kind = 0;
    } else if (compareNoCase(ext, "pli") == 0) {
        img = imageList.read(fileName);
        if (img) img->kind = 2;
    }
    return img;
}
