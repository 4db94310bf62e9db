#include "image/JpegWriter.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jpeglib.h>
}

std::vector<uint8_t> writeJpegToMemory(int width, int height, int components,
                                       const std::vector<uint8_t>& pixels, const JpegOptions& options) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || (components != 1 && components != 3)) return out;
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
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&c);
    c.restart_interval = static_cast<unsigned>(options.restartInterval);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    out.assign(mem, mem + memSize);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}
