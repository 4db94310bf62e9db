#include "image/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace {
// libjpeg's default error exit ends the process; this one jumps back into the
// reader, which then gives null.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

extern "C" void errorExit(j_common_ptr cinfo) {
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->escape, 1);
}

// Corrupt-data warnings would otherwise go to the user's terminal.
extern "C" void quietMessage(j_common_ptr, int) {}
extern "C" void quietOutput(j_common_ptr) {}

// Memory source for the 6b interface, which has no jpeg_mem_src in its
// original form. An exhausted buffer yields an end-of-image marker, as the
// library's own file source does for a truncated file.
struct MemorySource {
    jpeg_source_mgr pub;
    const uint8_t* data;
    size_t size;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

extern "C" void memInit(j_decompress_ptr) {}
extern "C" boolean memFill(j_decompress_ptr cinfo) {
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}
extern "C" void memSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        memFill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}
extern "C" void memTerm(j_decompress_ptr) {}

// One decode on a prepared source; the decompressor is always destroyed. Kept
// free of C++ objects with destructors because a longjmp may come back here
// from any library call.
Image* decodeWith(void (*setSource)(jpeg_decompress_struct*, void*), void* sourceArg) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = quietMessage;
    err.pub.output_message = quietOutput;
    Image* volatile img = nullptr;
    if (setjmp(err.escape)) {
        delete img;
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    setSource(&cinfo, sourceArg);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    const int ch = cinfo.output_components;
    // Only grey and colour pictures make sense as textures; CMYK files would
    // otherwise pass for RGBA.
    if (ch != 1 && ch != 3) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    img = new Image();
    if (img->allocate(w, h, ch) != 0) {
        delete img;
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    img->kind = 0;
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(ch);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[4];
        JDIMENSION n = 0;
        // The first scanline of the file is the top row, which is the last
        // row of the image.
        for (; n < 4 && cinfo.output_scanline + n < cinfo.output_height; ++n) {
            size_t row = static_cast<size_t>(h - 1) - (cinfo.output_scanline + n);
            rows[n] = img->pixels + row * rowBytes;
        }
        if (jpeg_read_scanlines(&cinfo, rows, n) == 0) break;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return img;
}

void fileSource(jpeg_decompress_struct* cinfo, void* arg) {
    jpeg_stdio_src(cinfo, static_cast<std::FILE*>(arg));
}

void memorySource(jpeg_decompress_struct* cinfo, void* arg) {
    MemorySource* ms = static_cast<MemorySource*>(arg);
    ms->pub.init_source = memInit;
    ms->pub.fill_input_buffer = memFill;
    ms->pub.skip_input_data = memSkip;
    ms->pub.resync_to_restart = jpeg_resync_to_restart;
    ms->pub.term_source = memTerm;
    ms->pub.next_input_byte = ms->data;
    ms->pub.bytes_in_buffer = ms->size;
    cinfo->src = &ms->pub;
}
} // namespace

Image* JpegReader::read(const char* fileName) {
    if (!fileName) return nullptr;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) return nullptr;
    Image* img = decodeWith(fileSource, f);
    std::fclose(f);
    return img;
}

Image* readJpegFromMemory(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) return nullptr;
    MemorySource ms;
    std::memset(&ms, 0, sizeof ms);
    ms.data = bytes;
    ms.size = size;
    return decodeWith(memorySource, &ms);
}
