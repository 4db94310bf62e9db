#include "platform/VideoReader.h"

#include "platform/GStreamer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {
// Longest wait for the pipeline to preroll after opening or seeking.
constexpr GstClockTime kStateTimeout = 10 * GST_SECOND;

bool ensureGstreamer() {
    return startGStreamer();
}
} // namespace

struct VideoReaderState {
    GstElement* pipeline = nullptr;
    GstElement* convert = nullptr;
    GstElement* sink = nullptr;
    bool videoLinked = false;
    int width = 0;
    int height = 0;
    int rateNum = 0;
    int rateDen = 1;
    int frames = 0;
    int pitch = 0;
    int held = -1; // index of the frame now in dib
    std::vector<uint8_t> dib;
};

namespace {
// decodebin offers one pad per stream: the first video stream goes to the
// converter, everything else into a fakesink so that it does not stall the
// demuxer.
void onPadAdded(GstElement* /*decodebin*/, GstPad* pad, gpointer data) {
    VideoReaderState* s = static_cast<VideoReaderState*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    bool isVideo = false;
    if (caps && gst_caps_get_size(caps) > 0) {
        const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        isVideo = name && std::strncmp(name, "video/", 6) == 0;
    }
    if (caps) gst_caps_unref(caps);
    if (isVideo && !s->videoLinked) {
        GstPad* sinkPad = gst_element_get_static_pad(s->convert, "sink");
        if (gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK) s->videoLinked = true;
        gst_object_unref(sinkPad);
        return;
    }
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (!fake) return;
    g_object_set(fake, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(s->pipeline), fake);
    gst_element_sync_state_with_parent(fake);
    GstPad* sinkPad = gst_element_get_static_pad(fake, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

// Nobody watches the bus; dropping its messages keeps them from piling up
// over many seeks.
void drainBus(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    if (!bus) return;
    while (GstMessage* msg = gst_bus_pop(bus))
        gst_message_unref(msg);
    gst_object_unref(bus);
}

// Waits for a state change to complete; false on error or timeout.
bool waitForState(GstElement* pipeline) {
    GstState state;
    bool ok = gst_element_get_state(pipeline, &state, nullptr, kStateTimeout) == GST_STATE_CHANGE_SUCCESS;
    drainBus(pipeline);
    return ok;
}

// Copies a decoded BGR sample into the bitmap layout (bottom row first).
bool copySample(VideoReaderState* s, GstSample* sample) {
    if (!sample) return false;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)) return false;
    if (GST_VIDEO_INFO_WIDTH(&info) != s->width || GST_VIDEO_INFO_HEIGHT(&info) != s->height) return false;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
    const size_t stride = static_cast<size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    const size_t offset = static_cast<size_t>(GST_VIDEO_INFO_PLANE_OFFSET(&info, 0));
    const size_t rowBytes = static_cast<size_t>(s->width) * 3;
    bool ok =
        stride >= rowBytes && offset + stride * static_cast<size_t>(s->height - 1) + rowBytes <= map.size;
    if (ok) {
        for (int y = 0; y < s->height; ++y) {
            const uint8_t* src = map.data + offset + stride * static_cast<size_t>(y);
            uint8_t* dst =
                s->dib.data() + static_cast<size_t>(s->height - 1 - y) * static_cast<size_t>(s->pitch);
            std::memcpy(dst, src, rowBytes);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return ok;
}
} // namespace

VideoReader::VideoReader() = default;

VideoReader::~VideoReader() {
    close();
}

bool VideoReader::isOpen() const {
    return state_ != nullptr;
}
int VideoReader::width() const {
    return state_ ? state_->width : 0;
}
int VideoReader::height() const {
    return state_ ? state_->height : 0;
}
int VideoReader::frameCount() const {
    return state_ ? state_->frames : 0;
}
int VideoReader::rateNumerator() const {
    return state_ ? state_->rateNum : 0;
}
int VideoReader::rateDenominator() const {
    return state_ ? state_->rateDen : 1;
}
int VideoReader::rowPitch() const {
    return state_ ? state_->pitch : 0;
}

void VideoReader::close() {
    if (!state_) return;
    if (state_->pipeline) {
        gst_element_set_state(state_->pipeline, GST_STATE_NULL);
        gst_object_unref(state_->pipeline);
    }
    delete state_;
    state_ = nullptr;
}

int VideoReader::open(const char* path) {
    close();
    if (!path || !*path || !ensureGstreamer()) return -1;
    if (!g_file_test(path, G_FILE_TEST_IS_REGULAR)) return -1;

    VideoReaderState* s = new VideoReaderState();
    state_ = s;
    s->pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    s->convert = gst_element_factory_make("videoconvert", nullptr);
    s->sink = gst_element_factory_make("appsink", nullptr);
    if (!s->pipeline || !src || !decode || !s->convert || !s->sink) {
        for (GstElement* e : {src, decode, s->convert, s->sink})
            if (e) gst_object_unref(e);
        close();
        return -1;
    }
    g_object_set(src, "location", path, nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr);
    g_object_set(s->sink, "caps", caps, "sync", FALSE, "max-buffers", 1u, "drop", FALSE, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(s->pipeline), src, decode, s->convert, s->sink, nullptr);
    if (!gst_element_link(src, decode) || !gst_element_link(s->convert, s->sink)) {
        close();
        return -1;
    }
    g_signal_connect(decode, "pad-added", G_CALLBACK(onPadAdded), s);

    gst_element_set_state(s->pipeline, GST_STATE_PAUSED);
    if (!waitForState(s->pipeline) || !s->videoLinked) {
        close();
        return -1;
    }

    // Size and rate from the negotiated caps at the sink.
    GstPad* pad = gst_element_get_static_pad(s->sink, "sink");
    GstCaps* current = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad) gst_object_unref(pad);
    GstVideoInfo info;
    bool ok = current && gst_video_info_from_caps(&info, current);
    if (current) gst_caps_unref(current);
    if (!ok || GST_VIDEO_INFO_WIDTH(&info) <= 0 || GST_VIDEO_INFO_HEIGHT(&info) <= 0 ||
        GST_VIDEO_INFO_WIDTH(&info) > 16384 || GST_VIDEO_INFO_HEIGHT(&info) > 16384) {
        close();
        return -1;
    }
    s->width = GST_VIDEO_INFO_WIDTH(&info);
    s->height = GST_VIDEO_INFO_HEIGHT(&info);
    s->rateNum = GST_VIDEO_INFO_FPS_N(&info);
    s->rateDen = GST_VIDEO_INFO_FPS_D(&info);
    if (s->rateNum <= 0 || s->rateDen <= 0) {
        // A stream without a rate: show it as one frame per second.
        s->rateNum = 1;
        s->rateDen = 1;
    }
    s->pitch = dibRowPitch(s->width);
    s->dib.assign(static_cast<size_t>(s->pitch) * static_cast<size_t>(s->height), 0);

    // Frame count of the video stream itself (asked along the video branch,
    // so that a longer sound stream does not count): the demuxer knows it in
    // frames; otherwise from the stream's duration.
    gint64 count = 0;
    GstPad* sinkPad = gst_element_get_static_pad(s->sink, "sink");
    if (sinkPad) {
        if (!gst_pad_peer_query_duration(sinkPad, GST_FORMAT_DEFAULT, &count) || count <= 0) {
            gint64 duration = 0;
            count = 0;
            if (gst_pad_peer_query_duration(sinkPad, GST_FORMAT_TIME, &duration) && duration > 0) {
                count = static_cast<gint64>(gst_util_uint64_scale_round(
                    static_cast<guint64>(duration), static_cast<guint64>(s->rateNum),
                    GST_SECOND * static_cast<guint64>(s->rateDen)));
            }
        }
        gst_object_unref(sinkPad);
    }
    if (count <= 0) count = 1;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    s->frames = static_cast<int>(count);

    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(s->sink), kStateTimeout);
    ok = copySample(s, sample);
    if (sample) gst_sample_unref(sample);
    if (!ok) {
        close();
        return -1;
    }
    s->held = 0;
    return 0;
}

const uint8_t* VideoReader::frame(int index) {
    if (!state_ || index < 0 || index >= state_->frames) return nullptr;
    VideoReaderState* s = state_;
    if (index == s->held) return s->dib.data();
    const int previous = s->held;
    s->held = -1;
    bool moved = false;
    if (previous >= 0 && index == previous + 1) {
        // The next frame of a playing texture: stepping one buffer on from
        // the prerolled one needs no flush and no decoding from a key frame.
        GstEvent* step = gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE);
        moved = gst_element_send_event(s->pipeline, step) && waitForState(s->pipeline);
    }
    if (!moved) {
        // Seeking to the frame's own start time with ACCURATE makes the
        // decoder run up from the previous key frame and preroll exactly
        // this frame.
        GstClockTime t =
            gst_util_uint64_scale(static_cast<guint64>(index), GST_SECOND * static_cast<guint64>(s->rateDen),
                                  static_cast<guint64>(s->rateNum));
        if (!gst_element_seek_simple(s->pipeline, GST_FORMAT_TIME,
                                     static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                     static_cast<gint64>(t)))
            return nullptr;
        if (!waitForState(s->pipeline)) return nullptr;
    }
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(s->sink), kStateTimeout);
    bool ok = copySample(s, sample);
    if (sample) gst_sample_unref(sample);
    if (!ok) return nullptr;
    s->held = index;
    return s->dib.data();
}

} // namespace platform
