#include "platform/VideoWriter.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/GStreamer.h"

namespace platform {

namespace {
// Longest wait for the muxer to finish the file after the last frame.
constexpr GstClockTime kFinishTimeout = 60 * GST_SECOND;
// How far the sound track should run ahead of the frames written.
constexpr GstClockTime kSoundLead = GST_SECOND;

struct CodecEntry {
    VideoCodec codec;
    const char* name;
    const char* description;
    const char* encoder; // null: frames go to the muxer as they are
};

const CodecEntry kCodecs[kVideoCodecCount] = {
    {VideoCodec::Raw, "raw", "Full Frames (Uncompressed)", nullptr},
    {VideoCodec::Mjpeg, "mjpeg", "Motion JPEG", "jpegenc"},
    {VideoCodec::Mpeg4, "mpeg4", "MPEG-4 Video", "avenc_mpeg4"},
};

const CodecEntry& entryOf(VideoCodec codec) {
    for (const CodecEntry& e : kCodecs)
        if (e.codec == codec) return e;
    return kCodecs[0];
}

bool haveElement(const char* name) {
    GstElementFactory* f = gst_element_factory_find(name);
    if (!f) return false;
    gst_object_unref(f);
    return true;
}
} // namespace

const char* videoCodecName(VideoCodec codec) {
    return entryOf(codec).name;
}

const char* videoCodecDescription(VideoCodec codec) {
    return entryOf(codec).description;
}

bool videoCodecFromName(const char* name, VideoCodec* codec) {
    if (!name) return false;
    for (const CodecEntry& e : kCodecs) {
        if (std::strcmp(e.name, name) == 0) {
            if (codec) *codec = e.codec;
            return true;
        }
    }
    return false;
}

bool videoCodecPresent(VideoCodec codec) {
    if (!startGStreamer()) return false;
    const CodecEntry& e = entryOf(codec);
    return haveElement("appsrc") && haveElement("avimux") && haveElement("filesink") &&
           haveElement("videoconvert") && (!e.encoder || haveElement(e.encoder));
}

std::vector<VideoCodec> presentVideoCodecs() {
    std::vector<VideoCodec> out;
    for (const CodecEntry& e : kCodecs)
        if (videoCodecPresent(e.codec)) out.push_back(e.codec);
    return out;
}

struct VideoWriterState {
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* audioSource = nullptr; // null: no sound track
    int audioRate = 0, audioChannels = 0;
    uint64_t audioWritten = 0; // sample frames
    int width = 0, height = 0;
    FrameRate rate;
    size_t stride = 0;   // bytes in a row as GStreamer lays out BGR
    bool failed = false; // the pipeline reported an error: no end of stream will come
    std::string path;
};

namespace {
// When frame `index` starts, in GStreamer's nanoseconds.
GstClockTime frameTime(const FrameRate& rate, int index) {
    return gst_util_uint64_scale(static_cast<guint64>(index) * static_cast<guint64>(rate.scale), GST_SECOND,
                                 static_cast<guint64>(rate.rate));
}

// An appsrc for the sound track, into the muxer's audio input.
int linkAudioTrack(VideoWriterState* s, GstElement* mux, const AudioTrackFormat& audio, std::string* error) {
    s->audioSource = gst_element_factory_make("appsrc", nullptr);
    if (!s->audioSource) {
        *error = "the sound track cannot be made";
        return -1;
    }
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                        G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, audio.rate,
                                        "channels", G_TYPE_INT, audio.channels, nullptr);
    // Sound is small beside the frames: it queues without a limit, and the
    // frames' wait in write() keeps both in step.
    g_object_set(s->audioSource, "caps", caps, "format", GST_FORMAT_TIME, "block", FALSE, "max-bytes",
                 static_cast<guint64>(0), nullptr);
    gst_caps_unref(caps);
    gst_bin_add(GST_BIN(s->pipeline), s->audioSource);
    GstPad* audioPad = gst_element_request_pad_simple(mux, "audio_%u");
    GstPad* out = audioPad ? gst_element_get_static_pad(s->audioSource, "src") : nullptr;
    const bool linked = out && gst_pad_link(out, audioPad) == GST_PAD_LINK_OK;
    if (out) gst_object_unref(out);
    if (audioPad) gst_object_unref(audioPad);
    if (!linked) {
        *error = "the sound track cannot be linked";
        return -1;
    }
    s->audioRate = audio.rate;
    s->audioChannels = audio.channels;
    return 0;
}
} // namespace

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() {
    close();
}

void VideoWriter::teardown() {
    if (!state_) return;
    if (state_->pipeline) {
        gst_element_set_state(state_->pipeline, GST_STATE_NULL);
        gst_object_unref(state_->pipeline);
    }
    delete state_;
    state_ = nullptr;
}

bool VideoWriter::takeBusError() {
    if (!state_ || !state_->pipeline) return false;
    GstBus* bus = gst_element_get_bus(state_->pipeline);
    if (!bus) return false;
    bool found = false;
    while (GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        if (!found) {
            GError* err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            error_ = err && err->message ? err->message : "the video encoder failed";
            if (err) g_error_free(err);
        }
        found = true;
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    if (found) state_->failed = true;
    return found || state_->failed;
}

int VideoWriter::open(const char* path, int width, int height, FrameRate frameRate, VideoCodec codec) {
    return open(path, width, height, frameRate, codec, nullptr);
}

int VideoWriter::open(const char* path, int width, int height, FrameRate frameRate, VideoCodec codec,
                      const AudioTrackFormat* audio) {
    close();
    error_.clear();
    if (!path || !*path) {
        error_ = "no file name";
        return -1;
    }
    if (width < kMinVideoSide || height < kMinVideoSide || width > kMaxEncodedSide ||
        height > kMaxEncodedSide) {
        error_ = "the frame size must be from 16 to 4096 pixels each way";
        return -1;
    }
    if (frameRate.rate <= 0 || frameRate.scale <= 0 || frameRate.rate > 1000LL * frameRate.scale) {
        error_ = "the frame rate must be from 1 to 1000 frames per second";
        return -1;
    }
    if (audio && (audio->rate < 1000 || audio->rate > 96000 || audio->channels < 1 || audio->channels > 2)) {
        error_ = "the sound track must have 1000 to 96000 samples per second and 1 or 2 channels";
        return -1;
    }
    if (!startGStreamer()) {
        error_ = "GStreamer cannot start";
        return -1;
    }
    if (!videoCodecPresent(codec)) {
        error_ = std::string("the ") + videoCodecDescription(codec) + " encoder is not installed";
        return -1;
    }
    const CodecEntry& entry = entryOf(codec);

    state_ = new VideoWriterState();
    VideoWriterState* s = state_;
    s->width = width;
    s->height = height;
    s->rate = frameRate;
    s->stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    s->path = path;
    s->pipeline = gst_pipeline_new(nullptr);
    s->source = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = entry.encoder ? gst_element_factory_make("videoconvert", nullptr) : nullptr;
    GstElement* encoder = entry.encoder ? gst_element_factory_make(entry.encoder, nullptr) : nullptr;
    GstElement* mux = gst_element_factory_make("avimux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    if (!s->pipeline || !s->source || !mux || !sink || (entry.encoder && (!convert || !encoder))) {
        for (GstElement* e : {s->source, convert, encoder, mux, sink})
            if (e) gst_object_unref(e);
        s->source = nullptr;
        teardown();
        error_ = "the video pipeline cannot be made";
        return -1;
    }
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT,
                                        width, "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                        frameRate.rate, frameRate.scale, nullptr);
    // The writer itself waits while frames queue up (see write), so that a
    // pipeline that has failed can never hold it for good.
    g_object_set(s->source, "caps", caps, "format", GST_FORMAT_TIME, "block", FALSE, "max-bytes",
                 static_cast<guint64>(0), nullptr);
    gst_caps_unref(caps);
    // Quality 75 looks like the drawn frames (about 38 dB on the demo take)
    // at two thirds of the size of 90, which spent 37 Mbit/s at 640 x 480.
    if (codec == VideoCodec::Mjpeg) g_object_set(encoder, "quality", 75, nullptr);
    // Every frame a key frame.
    if (codec == VideoCodec::Mpeg4) g_object_set(encoder, "gop-size", 1, "bitrate", 8000000, nullptr);
    g_object_set(sink, "location", path, nullptr);
    bool linked;
    GstElement* last = s->source; // what feeds the muxer
    if (encoder) {
        gst_bin_add_many(GST_BIN(s->pipeline), s->source, convert, encoder, mux, sink, nullptr);
        linked = gst_element_link_many(s->source, convert, encoder, nullptr);
        last = encoder;
    } else {
        gst_bin_add_many(GST_BIN(s->pipeline), s->source, mux, sink, nullptr);
        linked = true;
    }
    // The muxer's video input is asked for by name: left to itself, linking
    // raw frames may pick its audio input.
    GstPad* videoPad = linked ? gst_element_request_pad_simple(mux, "video_%u") : nullptr;
    GstPad* out = videoPad ? gst_element_get_static_pad(last, "src") : nullptr;
    linked = out && gst_pad_link(out, videoPad) == GST_PAD_LINK_OK && gst_element_link(mux, sink);
    if (out) gst_object_unref(out);
    if (videoPad) gst_object_unref(videoPad);
    if (!linked) {
        teardown();
        error_ = "the video pipeline cannot be linked";
        return -1;
    }
    if (audio && linkAudioTrack(s, mux, *audio, &error_) != 0) {
        teardown();
        return -1;
    }
    // The file is created on the way to PLAYING; a file that cannot be
    // created fails here, synchronously.
    if (gst_element_set_state(s->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE || takeBusError()) {
        if (error_.empty()) error_ = "cannot create the file";
        teardown();
        return -1;
    }
    return 0;
}

bool VideoWriter::hasAudio() const {
    return state_ && state_->audioSource;
}

uint64_t VideoWriter::audioWritten() const {
    return state_ ? state_->audioWritten : 0;
}

int VideoWriter::writeAudio(const int16_t* samples, size_t count) {
    if (!state_ || !state_->audioSource) {
        error_ = state_ ? "the video has no sound track" : "no video file is open";
        return -1;
    }
    VideoWriterState* s = state_;
    if (count == 0) return 0;
    if (!samples) {
        error_ = "no sound to write";
        return -1;
    }
    if (takeBusError()) return -1;
    const size_t bytes = count * static_cast<size_t>(s->audioChannels) * 2;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer) gst_buffer_unref(buffer);
        error_ = "out of memory";
        return -1;
    }
    // Little-endian whatever the machine.
    for (size_t i = 0; i < count * static_cast<size_t>(s->audioChannels); ++i) {
        const uint16_t v = static_cast<uint16_t>(samples[i]);
        map.data[2 * i] = static_cast<uint8_t>(v & 0xff);
        map.data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    gst_buffer_unmap(buffer, &map);
    const guint64 rate = static_cast<guint64>(s->audioRate);
    const GstClockTime start = gst_util_uint64_scale(s->audioWritten, GST_SECOND, rate);
    const GstClockTime end = gst_util_uint64_scale(s->audioWritten + count, GST_SECOND, rate);
    GST_BUFFER_PTS(buffer) = start;
    GST_BUFFER_DURATION(buffer) = end - start;
    GST_BUFFER_OFFSET(buffer) = s->audioWritten;
    GST_BUFFER_OFFSET_END(buffer) = s->audioWritten + count;
    GstFlowReturn flow = gst_app_src_push_buffer(GST_APP_SRC(s->audioSource), buffer);
    if (flow != GST_FLOW_OK) {
        s->failed = true;
        if (!takeBusError() || error_.empty())
            error_ = std::string("the sound track stopped (") + gst_flow_get_name(flow) + ")";
        return -1;
    }
    s->audioWritten += count;
    return 0;
}

int VideoWriter::write(int index, const uint8_t* pixels, size_t size) {
    if (!state_) {
        error_ = "no video file is open";
        return -1;
    }
    VideoWriterState* s = state_;
    const size_t rowBytes = static_cast<size_t>(s->width) * 3;
    if (!pixels || index < 0 || size < rowBytes * static_cast<size_t>(s->height)) {
        error_ = "a frame of the wrong size";
        return -1;
    }
    if (takeBusError()) return -1;
    // A few frames may wait for the encoder; beyond that the writer waits, so
    // a long render never piles frames up in memory. An error ends the wait.
    const guint64 limit = static_cast<guint64>(s->stride) * static_cast<guint64>(s->height) * 4;
    // The muxer interleaves sound up to half a second ahead of the frames:
    // it holds a frame until it has the sound up to beyond half a second past
    // it. While the sound is not a second ahead of this frame, waiting for
    // the frames' queue could wait for ever.
    const bool soundBehind = s->audioSource && gst_util_uint64_scale(s->audioWritten, GST_SECOND,
                                                                     static_cast<guint64>(s->audioRate)) <
                                                   frameTime(s->rate, index) + kSoundLead;
    while (!soundBehind && gst_app_src_get_current_level_bytes(GST_APP_SRC(s->source)) > limit) {
        GstBus* bus = gst_element_get_bus(s->pipeline);
        GstMessage* msg =
            bus ? gst_bus_timed_pop_filtered(bus, 10 * GST_MSECOND, GST_MESSAGE_ERROR) : nullptr;
        if (bus) gst_object_unref(bus);
        if (msg) {
            GError* err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            error_ = err && err->message ? err->message : "the video encoder failed";
            if (err) g_error_free(err);
            gst_message_unref(msg);
            s->failed = true;
            return -1;
        }
    }
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, s->stride * static_cast<size_t>(s->height), nullptr);
    if (!buffer) {
        error_ = "out of memory";
        return -1;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        error_ = "out of memory";
        return -1;
    }
    // Frames come bottom row first; GStreamer's rows go top down.
    for (int y = 0; y < s->height; ++y) {
        uint8_t* dst = map.data + s->stride * static_cast<size_t>(y);
        std::memcpy(dst, pixels + rowBytes * static_cast<size_t>(s->height - 1 - y), rowBytes);
        if (s->stride > rowBytes) std::memset(dst + rowBytes, 0, s->stride - rowBytes);
    }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = frameTime(s->rate, index);
    GST_BUFFER_DURATION(buffer) = frameTime(s->rate, index + 1) - frameTime(s->rate, index);
    GstFlowReturn flow = gst_app_src_push_buffer(GST_APP_SRC(s->source), buffer);
    if (flow != GST_FLOW_OK) {
        s->failed = true;
        if (!takeBusError() || error_.empty())
            error_ = std::string("the video stream stopped (") + gst_flow_get_name(flow) + ")";
        return -1;
    }
    return 0;
}

namespace {
uint32_t readLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// avimux leaves the frame format's image size at width x height whatever the
// pixels take; readers that size their buffers by it get a third of a frame.
// Writes the true size into the video stream's format in the finished file's
// header. Every length read from the file is checked against what was read.
bool patchImageSize(const std::string& path, uint32_t sizeImage) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    unsigned char head[65536];
    const size_t got = std::fread(head, 1, sizeof head, f);
    bool patched = false;
    // RIFF "AVI " then LIST "hdrl", whose lists "strl" hold "strh" and "strf".
    if (got >= 24 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0 &&
        std::memcmp(head + 12, "LIST", 4) == 0 && std::memcmp(head + 20, "hdrl", 4) == 0) {
        const size_t hdrlEnd = std::min(got, 20 + static_cast<size_t>(readLe32(head + 16)));
        size_t at = 24;
        while (!patched && at + 12 <= hdrlEnd) {
            const size_t size = readLe32(head + at + 4);
            if (size > hdrlEnd - at - 8) break;
            if (std::memcmp(head + at, "LIST", 4) == 0 && std::memcmp(head + at + 8, "strl", 4) == 0) {
                const size_t end = at + 8 + size;
                size_t in = at + 12;
                bool video = false;
                while (in + 8 <= end) {
                    const size_t chunk = readLe32(head + in + 4);
                    if (chunk > end - in - 8) break;
                    if (std::memcmp(head + in, "strh", 4) == 0 && chunk >= 4)
                        video = std::memcmp(head + in + 8, "vids", 4) == 0;
                    if (video && std::memcmp(head + in, "strf", 4) == 0 && chunk >= 40) {
                        const size_t field = in + 8 + 20; // biSizeImage
                        unsigned char value[4] = {static_cast<unsigned char>(sizeImage),
                                                  static_cast<unsigned char>(sizeImage >> 8),
                                                  static_cast<unsigned char>(sizeImage >> 16),
                                                  static_cast<unsigned char>(sizeImage >> 24)};
                        patched = std::fseek(f, static_cast<long>(field), SEEK_SET) == 0 &&
                                  std::fwrite(value, 1, 4, f) == 4;
                        break;
                    }
                    in += 8 + chunk + (chunk & 1);
                }
            }
            at += 8 + size + (size & 1);
        }
    }
    if (std::fclose(f) != 0) patched = false;
    return patched;
}
} // namespace

int VideoWriter::close() {
    if (!state_) return 0;
    VideoWriterState* s = state_;
    int result = 0;
    bool failed = takeBusError();
    if (failed && error_.empty()) error_ = "the video file could not be finished";
    if (!failed) {
        gst_app_src_end_of_stream(GST_APP_SRC(s->source));
        if (s->audioSource) gst_app_src_end_of_stream(GST_APP_SRC(s->audioSource));
        // The muxer writes the index and the header at the end of the stream.
        GstBus* bus = gst_element_get_bus(s->pipeline);
        GstMessage* msg =
            bus ? gst_bus_timed_pop_filtered(bus, kFinishTimeout,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))
                : nullptr;
        if (!msg) {
            error_ = "the video file was not finished in time";
            failed = true;
        } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            GError* err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            error_ = err && err->message ? err->message : "the video file could not be finished";
            if (err) g_error_free(err);
            failed = true;
        }
        if (msg) gst_message_unref(msg);
        if (bus) gst_object_unref(bus);
    }
    if (failed) result = -1;
    // A frame as the file holds it: 3 bytes a pixel, rows as laid out above.
    const std::string path = s->path;
    const uint32_t sizeImage = static_cast<uint32_t>(s->stride * static_cast<size_t>(s->height));
    teardown();
    // The frames are all there either way; only a reader that trusts the
    // field would miss it.
    if (!failed) patchImageSize(path, sizeImage);
    return result;
}

} // namespace platform
