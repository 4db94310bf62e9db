#pragma once
// Frame-by-frame reading of video files (the AVI files used as moving
// textures): frame count, rate, size and any frame by its index as a packed
// 24-bit picture in the device-independent-bitmap layout.
#include <cstdint>

namespace platform {

struct VideoReaderState;

class VideoReader {
  public:
    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens the file and prerolls its first frame; 0, or -1 when the file
    // cannot be opened or holds no decodable video. A file already open is
    // closed first.
    int open(const char* path);
    void close();
    bool isOpen() const;

    int width() const;
    int height() const;
    int frameCount() const;
    // Frames per second as a fraction (numerator / denominator, both > 0 while open).
    int rateNumerator() const;
    int rateDenominator() const;

    // The frame at index (0-based) as rows of rowPitch() bytes, bottom row
    // first, bytes B, G, R per pixel; rows are padded to a multiple of 4 bytes.
    // The memory belongs to the reader and stays valid until the next call.
    // Null when the frame cannot be read.
    const uint8_t* frame(int index);
    int rowPitch() const;

  private:
    VideoReaderState* state_ = nullptr;
};

// Bytes in one row of a packed 24-bit bitmap of the given width.
inline int dibRowPitch(int width) {
    return (width * 3 + 3) / 4 * 4;
}

} // namespace platform
