#include "image/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "base/FileNames.h"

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

// A CMYK row (as libjpeg gives it for CMYK and YCCK files) to RGB. Files
// with an Adobe marker store the inks inverted, as Photoshop writes them.
void cmykToRgb(const JSAMPLE* cmyk, uint8_t* rgb, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // What is left of white after the ink, in each primary.
        rgb[0] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

// The least number of bytes in which the coded data of a complete picture of
// the header's size fits. With Huffman coding every 8 x 8 block of every
// component costs at least one bit (its DC code), so a file that is far
// shorter is mostly missing. Decoding it would still cost the full picture's
// work and memory, which a few hundred hostile bytes could claim by the
// hundreds of megabytes.
long long leastCodedBytes(const jpeg_decompress_struct& cinfo) {
    long long blocks = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci)
        blocks += static_cast<long long>(cinfo.comp_info[ci].width_in_blocks) *
                  static_cast<long long>(cinfo.comp_info[ci].height_in_blocks);
    return blocks / 8;
}

// Where a decode takes its bytes from: how to set the source up, and how many
// bytes are left after the header.
struct Source {
    void (*set)(jpeg_decompress_struct*, void*);
    long long (*bytesLeft)(const jpeg_decompress_struct*, void*);
    void* arg;
};

// One decode on a prepared source; the decompressor is always destroyed. Kept
// free of C++ objects with destructors because a longjmp may come back here
// from any library call.
Image* decodeWith(const Source& source) {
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
    // Whole-image buffers (progressive and multi-scan files) beyond this
    // make the library give up instead of reserving the memory.
    cinfo.mem->max_memory_to_use = kJpegWorkingMemory;
    source.set(&cinfo, source.arg);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // A header may claim any size up to 65500 x 65500 in a few bytes: a
    // picture no texture can hold, or one the file is far too short to hold,
    // is refused before any of it is decoded. Arithmetic-coded files, which
    // the 6b library never read, are refused as it refused them.
    if (!pictureSizeUsable(static_cast<long>(cinfo.image_width), static_cast<long>(cinfo.image_height)) ||
        cinfo.arith_code || source.bytesLeft(&cinfo, source.arg) < leastCodedBytes(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk) cinfo.out_color_space = JCS_CMYK; // the library turns YCCK into CMYK
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    const int ch = cmyk ? 3 : cinfo.output_components;
    // Only grey and colour pictures make sense as textures; four-channel
    // output other than CMYK would otherwise pass for RGBA.
    if ((ch != 1 && ch != 3) || (cmyk && cinfo.output_components != 4)) {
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
    // CMYK rows are decoded into one row of the library's own memory, which
    // it frees however the decoding ends.
    JSAMPARRAY inkRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                          static_cast<JDIMENSION>(w) * 4, 1)
                             : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        // The first scanline of the file is the top row, which is the last
        // row of the image.
        if (inkRow) {
            uint8_t* row = img->pixels + (static_cast<size_t>(h - 1) - cinfo.output_scanline) * rowBytes;
            if (jpeg_read_scanlines(&cinfo, inkRow, 1) == 0) break;
            cmykToRgb(inkRow[0], row, w, cinfo.saw_Adobe_marker != 0);
            continue;
        }
        JSAMPROW rows[4];
        JDIMENSION n = 0;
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

// What the library has buffered and the file has not yet given.
long long fileBytesLeft(const jpeg_decompress_struct* cinfo, void* arg) {
    std::FILE* f = static_cast<std::FILE*>(arg);
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return static_cast<long long>(end - here) + static_cast<long long>(cinfo->src->bytes_in_buffer);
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

long long memoryBytesLeft(const jpeg_decompress_struct* cinfo, void*) {
    return static_cast<long long>(cinfo->src->bytes_in_buffer);
}
} // namespace

Image* JpegReader::read(const char* fileName) {
    if (!fileName) return nullptr;
    std::FILE* f = openFileNamed(fileName, "rb");
    if (!f) return nullptr;
    Image* img = decodeWith(Source{fileSource, fileBytesLeft, f});
    std::fclose(f);
    return img;
}

Image* readJpegFromMemory(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) return nullptr;
    MemorySource ms;
    std::memset(&ms, 0, sizeof ms);
    ms.data = bytes;
    ms.size = size;
    return decodeWith(Source{memorySource, memoryBytesLeft, &ms});
}
