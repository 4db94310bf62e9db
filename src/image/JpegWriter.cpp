/*
 * Encodes a packed buffer of grey, RGB or CMYK pixels into JPEG bytes held in memory, with
 * quality, progression, restart interval, arithmetic coding and YCCK chosen by the options.
 * setJpegFrameSize then rewrites the height and width fields in the frame header of such encoded
 * bytes.
 */
#include "image/JpegWriter.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jpeglib.h>
}

std::vector<uint8_t> writeJpegToMemory(int width, int height, int components,
                                       const std::vector<uint8_t>& pixels, const JpegOptions& options) {
    std::vector<uint8_t> out;
    // Bad sizes, an unsupported channel count or too few pixel bytes give an empty vector.
    if (width <= 0 || height <= 0 || (components != 1 && components != 3 && components != 4)) return out;
    if (pixels.size() < static_cast<size_t>(width) * height * components) return out;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&c, &mem, &memSize);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    // Rows are taken in buffer order with the first buffer row as the file's first scanline, width
    // * components bytes each without padding.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    // YCCK is only asked for with four components; otherwise the library's default colour space
    // for the input stays.
    if (components == 4 && options.ycck) jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&c);
    c.restart_interval = static_cast<unsigned>(options.restartInterval);
    c.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The library's output buffer is copied out before the compressor is destroyed and the buffer
    // freed with free.
    out.assign(mem, mem + memSize);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

bool setJpegFrameSize(std::vector<uint8_t>& file, int width, int height) {
    // Start-of-frame markers: FF C0 to FF CF except C4 (Huffman tables), C8
    // (reserved) and CC (arithmetic conditioning). Segments are skipped by
    // their length until one is found.
    size_t i = 2;
    // Starts after the two-byte start-of-image marker; each segment's two-byte big-endian length
    // counts itself but not the marker, hence the 2 added when skipping. A byte other than 0xFF
    // where a marker should be, or running out of bytes, gives false.
    while (i + 9 < file.size()) {
        if (file[i] != 0xFF) return false;
        const uint8_t marker = file[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // In a frame header the bytes after marker and length are precision, then height and
            // width, each big-endian: a width of 300 is written as 0x01, 0x2C.
            file[i + 5] = static_cast<uint8_t>(height >> 8);
            file[i + 6] = static_cast<uint8_t>(height);
            file[i + 7] = static_cast<uint8_t>(width >> 8);
            file[i + 8] = static_cast<uint8_t>(width);
            return true;
        }
        i += 2 + (static_cast<size_t>(file[i + 2]) << 8 | file[i + 3]);
    }
    return false;
}
