/*
 * Reads a sound file as signed 16-bit samples at a requested rate and channel count. open() picks
 * one of two paths. Headerless mono 16-bit input at kRawRate is read straight from the file with
 * stdio. Everything else goes through a GStreamer pipeline: filesrc, then decodebin or
 * rawaudioparse, then audioconvert, audioresample, a 32-bit float capsfilter and an appsink. The
 * per-open state lives in an AudioFileReaderState that openRaw or openDecoded creates and close()
 * deletes, and read() dispatches on raw_. Decoded blocks are rounded to int16 into held and handed
 * out across read calls.
 */
#include "platform/AudioFileReader.h"

#include "platform/GStreamer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {
// The longest wait for the first decoded sound, and for each later block.
constexpr GstClockTime kWait = 20 * GST_SECOND;
// The poll step for bus and sink waits; 200 steps make up kWait.
constexpr GstClockTime kPoll = 100 * GST_MSECOND;

// Lower-cases only the ASCII letters of text. The tail must already be lower case, so ".WAV"
// matches ".wav".
bool endsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = text[text.size() - n + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != tail[i]) return false;
    }
    return true;
}
} // namespace

struct AudioFileReaderState {
    // Raw reading
    std::FILE* file = nullptr;
    bool carried = false; // a last odd byte was seen
    // Decoding
    GstElement* pipeline = nullptr;
    GstElement* convert = nullptr;
    GstElement* sink = nullptr;
    // Atomic because decodebin's pad signals come on a streaming thread while open() polls these
    // flags.
    std::atomic<bool> audioLinked{false};
    std::atomic<bool> noMorePads{false};
    std::vector<int16_t> held; // decoded values not yet read
    // Index of the next value in held to hand out; once it equals held.size(), everything held has
    // been read.
    size_t heldAt = 0;
    bool ended = false;
};

namespace {

// decodebin offers one pad per stream: the first sound stream goes to the
// converter, everything else into a fakesink so that it does not stall the
// demuxer (a video file's picture, a second sound stream).
void onPadAdded(GstElement* /*decodebin*/, GstPad* pad, gpointer data) {
    AudioFileReaderState* s = static_cast<AudioFileReaderState*>(data);
    // Caps that are not fixed yet fall back to a caps query.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    bool isAudio = false;
    if (caps && gst_caps_get_size(caps) > 0) {
        const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        isAudio = name && std::strncmp(name, "audio/", 6) == 0;
    }
    if (caps) gst_caps_unref(caps);
    // Only the first audio pad is linked. If that link fails, audioLinked stays false and a later
    // audio pad can try.
    if (isAudio && !s->audioLinked.load()) {
        GstPad* sinkPad = gst_element_get_static_pad(s->convert, "sink");
        if (gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK) s->audioLinked.store(true);
        gst_object_unref(sinkPad);
        return;
    }
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (!fake) return;
    // Sync and async are off, so the fakesink neither waits on a clock nor holds back the
    // pipeline's preroll.
    g_object_set(fake, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(s->pipeline), fake);
    // The fakesink is added while the pipeline may already be running, so its state is raised to
    // match the pipeline's.
    gst_element_sync_state_with_parent(fake);
    GstPad* sinkPad = gst_element_get_static_pad(fake, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

void onNoMorePads(GstElement* /*decodebin*/, gpointer data) {
    static_cast<AudioFileReaderState*>(data)->noMorePads.store(true);
}

// The text of an error message on the bus, or empty when there is none.
std::string busError(GstElement* pipeline) {
    std::string text;
    GstBus* bus = gst_element_get_bus(pipeline);
    if (!bus) return text;
    // Drains every queued error message but keeps the text of the first one.
    while (GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        if (text.empty()) {
            GError* err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            text = err && err->message ? err->message : "a decoding error";
            if (err) g_error_free(err);
        }
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return text;
}

} // namespace

AudioFileReader::AudioFileReader() = default;

AudioFileReader::~AudioFileReader() {
    close();
}

bool AudioFileReader::isOpen() const {
    return state_ != nullptr;
}

void AudioFileReader::close() {
    if (!state_) return;
    if (state_->file) std::fclose(state_->file);
    if (state_->pipeline) {
        // Setting the state to NULL stops the pipeline's streaming threads before the last
        // reference goes.
        gst_element_set_state(state_->pipeline, GST_STATE_NULL);
        gst_object_unref(state_->pipeline);
    }
    delete state_;
    state_ = nullptr;
    raw_ = false;
}

// Decides by extension first. For other names it reads the first 12 bytes: a known container
// signature, an ID3 tag, "ftyp" at offset 4 or a full MPEG frame header means the file is decoded.
// Anything else is taken as raw.
bool AudioFileReader::isRawFile(const char* path) {
    if (!path) return false;
    const std::string name(path);
    for (const char* ext : {".raw", ".pcm", ".s16"})
        if (endsWithNoCase(name, ext)) return true;
    for (const char* ext :
         {".wav", ".flac", ".ogg", ".oga", ".opus", ".mp3", ".m4a", ".aac", ".aif", ".aiff"})
        if (endsWithNoCase(name, ext)) return false;
    unsigned char head[12] = {};
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return true; // opening it says why it cannot be read
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got >= 4 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "fLaC", 4) == 0 ||
                     std::memcmp(head, "OggS", 4) == 0 || std::memcmp(head, "FORM", 4) == 0))
        return false;
    if (got >= 3 && std::memcmp(head, "ID3", 3) == 0) return false;
    if (got >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0) return false;
    // An MPEG audio frame header: eleven set bits, a layer, a valid bit rate
    // and sample rate. Raw sound can start that way too (-1 is 0xFF 0xFF), so
    // it takes the whole header to count.
    if (got >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0 &&
        (head[2] & 0xF0) != 0xF0 && (head[2] & 0xF0) != 0 && (head[2] & 0x0C) != 0x0C)
        return false;
    return true;
}

int AudioFileReader::open(const char* path, int rate, int channels) {
    close();
    error_.clear();
    warning_.clear();
    if (!path || !*path) {
        error_ = "no file name";
        return -1;
    }
    // Rates outside 1000..96000 or channel counts other than 1 and 2 fail before any file is
    // touched.
    if (rate < 1000 || rate > 96000 || channels < 1 || channels > 2) {
        error_ = "an unsupported sound format was asked for";
        return -1;
    }
    struct stat info;
    // Checked before any opening, so a folder gets its own message. A failing stat lets the later
    // open report the reason.
    if (::stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        error_ = "it is a folder, not a file";
        return -1;
    }
    const bool rawInput = isRawFile(path);
    // Raw input already at kRawRate mono is read directly. Raw input at another rate or channel
    // count still goes through rawaudioparse, the converter and the resampler.
    if (rawInput && rate == kRawRate && channels == 1) return openRaw(path);
    return openDecoded(path, rate, channels, rawInput);
}

int AudioFileReader::openRaw(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        error_ = std::strerror(errno);
        return -1;
    }
    state_ = new AudioFileReaderState;
    state_->file = f;
    raw_ = true;
    // Said at once, not only once the reading reaches the end.
    struct stat info;
    // A 1001-byte file gives 500 samples and this warning.
    if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size % 2 != 0)
        warning_ = "the file ends in half a sample, which is left out";
    return 0;
}

int AudioFileReader::openDecoded(const char* path, int rate, int channels, bool rawInput) {
    // Said before GStreamer would say it less plainly.
    if (std::FILE* f = std::fopen(path, "rb")) {
        std::fclose(f);
    } else {
        error_ = std::strerror(errno);
        return -1;
    }
    if (!startGStreamer()) {
        error_ = "GStreamer cannot start";
        return -1;
    }
    state_ = new AudioFileReaderState;
    AudioFileReaderState* s = state_;
    s->pipeline = gst_pipeline_new("audio-file-reader");
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* front = gst_element_factory_make(rawInput ? "rawaudioparse" : "decodebin", nullptr);
    s->convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    s->sink = gst_element_factory_make("appsink", nullptr);
    // No element is in the pipeline yet, so each one made is unreffed here. close() then unrefs
    // the pipeline itself.
    if (!s->pipeline || !src || !front || !s->convert || !resample || !filter || !s->sink) {
        for (GstElement* e : {src, front, s->convert, resample, filter, s->sink})
            if (e) gst_object_unref(e);
        s->convert = s->sink = nullptr;
        close();
        error_ = "GStreamer's sound decoding elements are missing";
        return -1;
    }
    // The name goes in as a property, never through a pipeline description.
    g_object_set(src, "location", path, nullptr);
    // Decoders work in floating point; the samples are rounded here to the
    // nearest (halves to even), as the reference decoders' own 16-bit output
    // is, never dithered: the same file gives the same samples as other
    // programs read from it.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout",
                                        G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, rate, "channels",
                                        G_TYPE_INT, channels, nullptr);
    // The capsfilter forces interleaved F32LE at the requested rate and channel count, so the
    // appsink only ever receives that format.
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Not paced by a clock, and only a few blocks ahead of the reader.
    g_object_set(s->sink, "sync", FALSE, "max-buffers", 8u, "drop", FALSE, nullptr);
    // Once added, the bin owns the elements, and the pipeline's unref in close() releases them
    // all.
    gst_bin_add_many(GST_BIN(s->pipeline), src, front, s->convert, resample, filter, s->sink, nullptr);
    // The back half is linked now. The front is linked just below, or, with decodebin, later from
    // onPadAdded.
    bool linked = gst_element_link_many(s->convert, resample, filter, s->sink, nullptr);
    if (rawInput) {
        // rawaudioparse ignores upstream caps and reads the bytes as mono s16le at kRawRate;
        // conversion and resampling then reach the requested format.
        g_object_set(front, "use-sink-caps", FALSE, "sample-rate", kRawRate, "num-channels", 1, nullptr);
        gst_util_set_object_arg(G_OBJECT(front), "format", "pcm");
        gst_util_set_object_arg(G_OBJECT(front), "pcm-format", "s16le");
        linked = linked && gst_element_link_many(src, front, s->convert, nullptr);
        // Raw input has exactly one sound stream and it is already linked, so the no-sound check
        // below never fires for it.
        s->audioLinked.store(true);
    } else {
        linked = linked && gst_element_link(src, front);
        // The pads only appear once decodebin has read the stream, so they are linked from these
        // callbacks.
        g_signal_connect(front, "pad-added", G_CALLBACK(onPadAdded), s);
        g_signal_connect(front, "no-more-pads", G_CALLBACK(onNoMorePads), s);
    }
    if (!linked) {
        close();
        error_ = "GStreamer cannot link the sound decoder";
        return -1;
    }
    gst_element_set_state(s->pipeline, GST_STATE_PLAYING);
    // Wait for the first sound, an error, or the end; a file whose streams
    // are all found and none of them is sound has none to give.
    GstBus* bus = gst_element_get_bus(s->pipeline);
    // Counts in kPoll steps, so the loop polls at most 200 times.
    GstClockTime waited = 0;
    bool ready = false;
    while (!ready && waited < kWait) {
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, kPoll,
            static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE));
        waited += kPoll;
        if (msg) {
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
                GError* err = nullptr;
                gst_message_parse_error(msg, &err, nullptr);
                error_ = err && err->message ? err->message : "it cannot be decoded";
                if (err) g_error_free(err);
            } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
                ready = true; // no sound at all: read() gives 0
            } else if (GST_MESSAGE_SRC(msg) == GST_OBJECT(s->pipeline)) {
                ready = true;
            }
            gst_message_unref(msg);
            if (!error_.empty()) break;
        }
        // Every pad has been announced and none was sound, so waiting longer cannot help.
        if (!ready && s->noMorePads.load() && !s->audioLinked.load()) {
            error_ = "it holds no sound";
            break;
        }
    }
    gst_object_unref(bus);
    if (!ready && error_.empty()) error_ = "decoding did not start in time";
    if (!error_.empty()) {
        std::string why = error_;
        close();
        error_ = why;
        return -1;
    }
    return 0;
}

int AudioFileReader::read(int16_t* out, int count) {
    if (!state_) {
        // An error from a failed open() is kept rather than replaced.
        if (error_.empty()) error_ = "not open";
        return -1;
    }
    // A null buffer or a non-positive count returns 0, which is also what the end of the file
    // returns.
    if (!out || count <= 0) return 0;
    return raw_ ? readRaw(out, count) : readDecoded(out, count);
}

int AudioFileReader::readRaw(int16_t* out, int count) {
    AudioFileReaderState* s = state_;
    int done = 0;
    uint8_t bytes[4096];
    while (done < count && !s->ended) {
        // At most 4096 bytes are read per pass. A count of 3000 reads 4096 bytes (2048 samples)
        // and then 1904 bytes (952 samples).
        size_t want = static_cast<size_t>(count - done) * 2;
        if (want > sizeof bytes) want = sizeof bytes;
        const size_t got = std::fread(bytes, 1, want, s->file);
        // An odd byte count leaves its last byte unused; got/2 keeps only whole samples.
        const size_t whole = got / 2;
        for (size_t i = 0; i < whole; ++i)
            out[done++] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        if (got < want) {
            if (std::ferror(s->file)) {
                error_ = "a read error";
                return -1;
            }
            // ended stays set, so every later read returns 0.
            s->ended = true;
            if (got % 2) warning_ = "the file ends in half a sample, which is left out";
        }
    }
    return done;
}

int AudioFileReader::readDecoded(int16_t* out, int count) {
    AudioFileReaderState* s = state_;
    int done = 0;
    while (done < count) {
        // Values left from an earlier sample go out first, so one decoded block can span several
        // read calls.
        if (s->heldAt < s->held.size()) {
            size_t n = s->held.size() - s->heldAt;
            if (n > static_cast<size_t>(count - done)) n = static_cast<size_t>(count - done);
            std::memcpy(out + done, s->held.data() + s->heldAt, n * sizeof(int16_t));
            s->heldAt += n;
            done += static_cast<int>(n);
            continue;
        }
        if (s->ended) break;
        GstSample* sample = nullptr;
        GstClockTime waited = 0;
        // Waits in kPoll steps, checking the bus for errors and the sink for end of stream between
        // tries. 200 empty tries with neither are an error.
        while (!sample) {
            sample = gst_app_sink_try_pull_sample(GST_APP_SINK(s->sink), kPoll);
            if (sample) break;
            const std::string why = busError(s->pipeline);
            if (!why.empty()) {
                error_ = why;
                return -1;
            }
            if (gst_app_sink_is_eos(GST_APP_SINK(s->sink))) break;
            waited += kPoll;
            if (waited >= kWait) {
                error_ = "decoding stopped before the end";
                return -1;
            }
        }
        if (!sample) {
            s->ended = true;
            break;
        }
        // held is refilled from scratch for each pulled sample, and heldAt starts over at its
        // front.
        s->held.clear();
        s->heldAt = 0;
        if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const size_t values = map.size / sizeof(float);
                s->held.resize(values);
                for (size_t i = 0; i < values; ++i) {
                    float f;
                    std::memcpy(&f, map.data + i * sizeof(float), sizeof f);
                    // Scaling and clamping: 1.0 gives 32768, which is clamped to 32767; -1.0 gives
                    // -32768; 0.5 gives 16384. lrintf rounds in the current rounding mode, by
                    // default to nearest with halves to even.
                    float v = f * 32768.0f;
                    if (!(v > -32768.0f)) v = -32768.0f; // also a NaN
                    if (v > 32767.0f) v = 32767.0f;
                    s->held[i] = static_cast<int16_t>(std::lrintf(v));
                }
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
    }
    return done;
}

// Uses a reader of its own, so the caller's reader is left untouched. Raw files are measured by
// their size; everything else is decoded to the end.
int64_t AudioFileReader::countFrames(const char* path, int rate, int channels, std::string* error) {
    AudioFileReader reader;
    if (reader.open(path, rate, channels) != 0) {
        if (error) *error = reader.error();
        return -1;
    }
    if (reader.raw()) {
        // Raw at its own rate: the size says it.
        std::FILE* f = std::fopen(path, "rb");
        if (f && std::fseek(f, 0, SEEK_END) == 0) {
            const long size = std::ftell(f);
            std::fclose(f);
            // Raw input here is mono, so each two bytes are one frame: 1001 bytes count as 500
            // frames.
            if (size >= 0) return static_cast<int64_t>(size / 2);
        } else if (f) {
            // When seeking fails, the count falls through to reading the whole file below.
            std::fclose(f);
        }
    }
    int16_t block[4096];
    int64_t total = 0;
    for (;;) {
        const int got = reader.read(block, static_cast<int>(sizeof block / sizeof block[0]));
        if (got < 0) {
            if (error) *error = reader.error();
            return -1;
        }
        if (got == 0) break;
        total += got;
    }
    // Values interleave the channels, so 2000 stereo values make 1000 frames.
    return total / channels;
}

} // namespace platform
