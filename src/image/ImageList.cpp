/*
 * Reads a ".pli" text list line by line into a fixed table of frames (owned file names, durations
 * and start times), then makes one image of the list's size and shows frames in it. Each line is
 * cut into words, and its first word, compared ignoring case, selects what parseLine changes. read
 * must come first: it resets the table, fixes the first and last frame and leaves currentFrame at
 * -1 so the first showFrame always loads. showFrame decodes a frame's TGA or JPEG file into a
 * temporary image and resamples it into the caller's image, and frameAtTime maps playing time to a
 * frame index.
 */
#include "image/ImageList.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/FileNames.h"
#include "base/TextHelpers.h"

namespace {
// Cuts a line into words the way every small text format of the program is
// read: runs of letters, digits, "_" and "." form a word; characters 1..32
// and bytes above 127 separate; any other character is a word by itself; a
// quote starts a word that runs to the next quote of either kind (dropped
// when not closed). Words are written into storage, each terminated.
constexpr int kMaxWords = 8;

// Classes: 0 end of text, 1 separator, 2 quote, 3 word character, 4 a word by itself.
int classOf(unsigned char c) {
    if (c == 0) return 0;
    if (c <= 32 || c >= 128) return 1;
    if (c == '"' || c == '\'') return 2;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.')
        return 3;
    return 4;
}

// Words past kMaxWords, or that no longer fit in storage, are dropped while scanning goes on; the
// count of words kept is returned. For example, imgfile "a b.tga" 2 gives three words: imgfile, a
// b.tga and 2.
int splitWords(const char* line, char* storage, size_t storageSize, const char* words[kMaxWords]) {
    int n = 0;
    size_t used = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
    auto add = [&](const unsigned char* from, size_t len) {
        if (n >= kMaxWords || used + len + 1 > storageSize) return;
        std::memcpy(storage + used, from, len);
        storage[used + len] = '\0';
        words[n++] = storage + used;
        used += len + 1;
    };
    while (*p) {
        int cls = classOf(*p);
        if (cls == 1) {
            ++p;
        } else if (cls == 2) {
            const unsigned char* start = ++p;
            while (*p && classOf(*p) != 2)
                ++p;
            if (!*p) break; // not closed: dropped
            add(start, static_cast<size_t>(p - start));
            ++p;
        } else if (cls == 3) {
            const unsigned char* start = p;
            while (classOf(*p) == 3)
                ++p;
            add(start, static_cast<size_t>(p - start));
        } else {
            add(p, 1);
            ++p;
        }
    }
    return n;
}

float finiteOrZero(double v) {
    // NaN, infinities and magnitudes above 1e30 become 0, so a duration or rate never turns into
    // an infinity or NaN as a float.
    if (!std::isfinite(v) || v > 1e30 || v < -1e30) return 0.0f;
    return static_cast<float>(v);
}

bool hasExtension(const char* name, const char* ext) {
    const char* e = fileExtension(name);
    return e && compareNoCase(e, ext) == 0;
}
} // namespace

int copyPictureInto(const Image& src, Image* dst) {
    if (!dst || !dst->pixels || !src.pixels || src.width <= 0 || src.height <= 0) return -1;
    const int sc = src.channels;
    const int dc = dst->channels;
    if ((sc != 1 && sc != 3 && sc != 4) || (dc != 3 && dc != 4)) return -1;
    // The plain copy needs equal size and equal channels; a grey source of the same size still
    // takes the loop below to spread into R, G and B.
    if (src.width == dst->width && src.height == dst->height && sc == dc) {
        std::memcpy(dst->pixels, src.pixels, static_cast<size_t>(dst->byteSize()));
        return 0;
    }
    // Nearest neighbour by truncation: a 512-wide source into a 256-wide image gives colRatio 2,
    // so column 3 takes source column 6; the clamps keep float rounding from passing the last row
    // or column.
    const float rowRatio = static_cast<float>(src.height) / static_cast<float>(dst->height);
    const float colRatio = static_cast<float>(src.width) / static_cast<float>(dst->width);
    for (int i = 0; i < dst->height; ++i) {
        int sy = static_cast<int>(static_cast<float>(i) * rowRatio);
        if (sy > src.height - 1) sy = src.height - 1;
        const uint8_t* srow = src.pixels + static_cast<size_t>(sy) * static_cast<size_t>(src.width) * sc;
        uint8_t* d = dst->pixels + static_cast<size_t>(i) * static_cast<size_t>(dst->width) * dc;
        for (int j = 0; j < dst->width; ++j, d += dc) {
            int sx = static_cast<int>(static_cast<float>(j) * colRatio);
            if (sx > src.width - 1) sx = src.width - 1;
            const uint8_t* s = srow + static_cast<size_t>(sx) * sc;
            if (sc == 1) {
                d[0] = d[1] = d[2] = s[0];
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
            if (dc == 4) d[3] = sc == 4 ? s[3] : 255;
        }
    }
    return 0;
}

void ImageList::freeFrames() {
    for (int i = 0; i < count; ++i) {
        delete[] frames[i].name;
        frames[i] = Frame();
    }
    count = 0;
}

void ImageList::parseLine(const char* line, float* defaultDuration, bool* stop) {
    if (line[0] == '#') return;
    // Room for the whole line plus a terminator for every word kept.
    char storage[kMaxLine + 2 * kMaxWords + 2];
    const char* w[kMaxWords];
    int n = splitWords(line, storage, sizeof storage, w);
    if (n <= 0) return;
    if (compareNoCase(w[0], "endList") == 0) {
        *stop = true;
    } else if (compareNoCase(w[0], "imagesize") == 0) {
        if (n != 3) return;
        long wv = std::strtol(w[1], nullptr, 10);
        long hv = std::strtol(w[2], nullptr, 10);
        // A non-numeric word parses as 0 and is refused here; for example, "imagesize 8000 300"
        // gives 4096 x 300.
        if (wv < 1 || hv < 1) return;
        // A larger size is taken as the largest one: a picture that big is
        // meant sharp, and the default would be far blurrier.
        width = static_cast<int>(wv > kMaxSide ? kMaxSide : wv);
        height = static_cast<int>(hv > kMaxSide ? kMaxSide : hv);
    } else if (compareNoCase(w[0], "hasTransparency") == 0) {
        channels = 4;
    } else if (compareNoCase(w[0], "framesPerSec") == 0) {
        if (n < 2) return;
        fps = finiteOrZero(std::strtod(w[1], nullptr));
        // The rate only sets the duration of imgfile lines that follow it; 4 frames per second
        // gives 0.25 s each. A zero or negative rate keeps the previous default.
        if (fps > 0.0f) *defaultDuration = 1.0f / fps;
    } else if (compareNoCase(w[0], "imgfile") == 0) {
        // A line without a name or beyond kMaxFrames entries adds nothing; a third word, when
        // present, gives this frame its own duration.
        if (n < 2 || count >= kMaxFrames) return;
        size_t len = std::strlen(w[1]);
        char* name = new (std::nothrow) char[len + 1];
        if (!name) return;
        std::memcpy(name, w[1], len + 1);
        Frame& f = frames[count++];
        f.name = name;
        f.duration = n >= 3 ? finiteOrZero(std::strtod(w[2], nullptr)) : *defaultDuration;
        f.start = 0.0f;
    }
    // "startList" and unknown keys are ignored.
}

Image* ImageList::read(const char* fileName) {
    if (!fileName) return nullptr;
    std::FILE* f = openFileNamed(fileName, "rb");
    if (!f) return nullptr;
    // The old frames are freed only once the new file has opened, and every list setting goes back
    // to its default before parsing.
    freeFrames();
    width = 256;
    height = 256;
    channels = 3;
    fps = 1.0f;
    totalTime = 0.0f;
    float defaultDuration = 1.0f;

    char line[kMaxLine + 3];
    bool stop = false;
    bool overlong = false; // inside a line longer than kMaxLine
    while (!stop && readTextLine(line, sizeof line, f)) {
        size_t len = std::strlen(line);
        // A read that ends without a newline is part of a longer line or the file's last line;
        // overlong carries the skipping over to the pieces that follow.
        bool complete = len > 0 && line[len - 1] == '\n';
        if (complete) line[--len] = '\0';
        if (overlong || len > static_cast<size_t>(kMaxLine)) {
            // Too long to be one of ours: the whole line is ignored.
            overlong = !complete;
            continue;
        }
        if (!complete && len == sizeof line - 1) {
            overlong = true;
            continue;
        }
        parseLine(line, &defaultDuration, &stop);
    }
    std::fclose(f);

    // Starts are the sums of earlier durations: durations 0.5, 1 and 0.25 give starts 0, 0.5 and
    // 1.5 and a totalTime of 1.75.
    float start = 0.0f;
    for (int i = 0; i < count; ++i) {
        frames[i].start = start;
        start += frames[i].duration;
    }
    totalTime = start;

    Image* img = new (std::nothrow) Image();
    if (!img) return nullptr;
    // The image has the list's size and channels, not those of any frame; frames are resampled
    // into it. If the first frame cannot be read, its pixels stay zero.
    if (img->allocate(width, height, channels) != 0) {
        delete img;
        return nullptr;
    }
    img->kind = 2;
    currentFrame = -1;
    firstFrame = 0;
    lastFrame = count - 1;
    int changed = 0;
    showFrame(firstFrame, img, &changed);
    return img;
}

int ImageList::showFrame(int index, Image* image, int* changed) {
    if (changed) *changed = 0;
    // With no frames there is nothing to show, however often it is asked.
    if (count <= 0) return -1;
    if (index > lastFrame) index = lastFrame;
    if (index < firstFrame) index = firstFrame;
    // currentFrame is set before the file is read, so changed reports a new index even when
    // reading fails, and that frame is not tried again until another index is asked for.
    if (index == currentFrame) return 0;
    if (changed) *changed = 1;
    currentFrame = index;
    if (index < 0 || index >= count || !frames[index].name) return -1;
    const char* name = frames[index].name;
    Image* frame = nullptr;
    // Only "tga" and "jpg" names, ignoring case, are decoded; any other frame gives -1.
    if (hasExtension(name, "tga"))
        frame = tgaReader_.read(name);
    else if (hasExtension(name, "jpg"))
        frame = jpegReader_.read(name);
    if (!frame) return -1;
    int rc = copyPictureInto(*frame, image);
    delete frame;
    return rc;
}

int ImageList::frameAtTime(float t, int direction) const {
    // Backwards, time is measured from the end: with totalTime 1.75, t = 0.5 looks for 1.25.
    if (direction < 0) t = totalTime - t;
    if (count <= 0 || t < 0.0f) return -1;
    // A time on a boundary belongs to the earlier frame: with starts 0 and 0.5, t = 0.5 gives
    // frame 0.
    for (int i = 0; i < count; ++i)
        if (frames[i].start <= t && t <= frames[i].start + frames[i].duration) return i;
    return count;
}
