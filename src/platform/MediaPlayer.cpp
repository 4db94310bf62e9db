#include "platform/MediaPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/GStreamer.h"

namespace platform {

namespace {
// Longest wait for a pipeline to show its first picture after opening or seeking.
constexpr GstClockTime kPrerollTimeout = 10 * GST_SECOND;

// playbin's stream switches (its "flags" property).
constexpr guint kPlayVideo = 0x1;
constexpr guint kPlayAudio = 0x2;

std::atomic<bool> gSilent{false};

// The silent sink keeps the clock running so that clips still advance in time.
GstElement* makeSilentSink() {
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (fake) g_object_set(fake, "sync", TRUE, nullptr);
    return fake;
}

GstElement* makeAudioSink() {
    if (gSilent.load() || !audioDeviceAvailable()) return makeSilentSink();
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    return sink ? sink : makeSilentSink();
}
} // namespace

bool audioDeviceAvailable() {
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        if (!startGStreamer()) return;
        // autoaudiosink picks the best device and falls back to a fake sink
        // when none opens; which one it chose shows once it is ready.
        GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
        if (probe && gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            available = true;
            if (GST_IS_BIN(probe)) {
                GstIterator* it = gst_bin_iterate_elements(GST_BIN(probe));
                GValue item = G_VALUE_INIT;
                while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                    GstElement* child = GST_ELEMENT(g_value_get_object(&item));
                    GstElementFactory* f = child ? gst_element_get_factory(child) : nullptr;
                    const gchar* name = f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : nullptr;
                    if (name && std::strcmp(name, "fakesink") == 0) available = false;
                    g_value_reset(&item);
                }
                g_value_unset(&item);
                gst_iterator_free(it);
            }
        }
        if (probe) {
            gst_element_set_state(probe, GST_STATE_NULL);
            gst_object_unref(probe);
        }
        if (!available) std::fprintf(stderr, "Tovrel: no audio device; media sound plays silently.\n");
    });
    return available;
}

void useSilentAudio(bool silent) {
    gSilent.store(silent);
}

struct MediaPipeline {
    GstElement* pipeline = nullptr;
    GstElement* appsink = nullptr;
    GstCaps* lastCaps = nullptr; // streaming thread only
    bool typeAccepted = false;   // streaming thread only
    int stride = 0;
    size_t offset = 0;
};

namespace {
GstFlowReturn onPreroll(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_preroll(sink);
    if (sample) {
        static_cast<MediaPlayer*>(data)->takeSample(sample, true);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    bool ok = true;
    if (sample) {
        ok = static_cast<MediaPlayer*>(data)->takeSample(sample, false);
        gst_sample_unref(sample);
    }
    if (!ok) {
        GST_ELEMENT_ERROR(sink, STREAM, DECODE, ("the stream broke off"), (nullptr));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

// The video end of the pipeline: conversion to packed 24-bit RGB and the sink
// whose callbacks feed the texture renderer, at each frame's presentation time.
GstElement* makeVideoSink(MediaPipeline* p, MediaPlayer* player) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!bin || !convert || !sink) {
        for (GstElement* e : {bin, convert, sink})
            if (e) gst_object_unref(e);
        return nullptr;
    }
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr);
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 2u, "drop", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = onPreroll;
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, player, nullptr);
    gst_bin_add_many(GST_BIN(bin), convert, sink, nullptr);
    gst_element_link(convert, sink);
    GstPad* pad = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    p->appsink = sink;
    return bin;
}

bool waitForPreroll(GstElement* pipeline, GstClockTime timeout) {
    GstState state;
    return gst_element_get_state(pipeline, &state, nullptr, timeout) == GST_STATE_CHANGE_SUCCESS;
}
} // namespace

MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() {
    close();
}

void MediaPlayer::close() {
    if (pipe_) {
        if (pipe_->pipeline) {
            // Stops the streaming threads before anything they use goes away.
            gst_element_set_state(pipe_->pipeline, GST_STATE_NULL);
            gst_object_unref(pipe_->pipeline);
        }
        if (pipe_->lastCaps) gst_caps_unref(pipe_->lastCaps);
        delete pipe_;
        pipe_ = nullptr;
    }
    delete renderer_;
    renderer_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        frameImage_.pixels.clear();
        frameImage_.width = frameImage_.height = 0;
    }
    open_ = 0;
    playing_ = 0;
    started_ = 0;
    ended_ = 0;
    duration_ = 0.0;
    lastPosition_ = 0.0;
    clockPosition_ = 0.0;
    stopAt_ = -1.0;
    frameSerial_.store(0);
}

int MediaPlayer::open(const char* fileName, int textureMode, int renderFromPin) {
    close();
    if (!fileName || !*fileName || !startGStreamer()) return -1;
    // Only ordinary files: a device or a folder named by a script never opens.
    if (!g_file_test(fileName, G_FILE_TEST_IS_REGULAR)) return -1;
    std::snprintf(fileName_, sizeof fileName_, "%s", fileName);
    gchar* uri = gst_filename_to_uri(fileName, nullptr);
    if (!uri) return -1;

    pipe_ = new MediaPipeline();
    pipe_->pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipe_->pipeline) {
        g_free(uri);
        close();
        return -1;
    }
    g_object_set(pipe_->pipeline, "uri", uri, nullptr);
    g_free(uri);
    textureMode_ = textureMode != 0;
    soundWithVideo_ = renderFromPin != 0;
    guint flags = 0;
    if (textureMode_) {
        renderer_ = new TextureRenderer();
        renderer_->target = &frameImage_;
        renderer_->exactSize = exactSize;
        renderer_->useRequestedSize = useRequestedSize;
        renderer_->requestedWidth = requestedWidth;
        renderer_->requestedHeight = requestedHeight;
        GstElement* videoSink = makeVideoSink(pipe_, this);
        if (!videoSink) {
            close();
            return -1;
        }
        g_object_set(pipe_->pipeline, "video-sink", videoSink, nullptr);
        flags |= kPlayVideo;
        if (renderFromPin) flags |= kPlayAudio;
    } else {
        flags |= kPlayAudio;
        // With the video switch off playbin still makes a video output of its
        // own for a file with a video stream, and the one it picks may not
        // survive without a window (DirectFB's crashes the program). A sink
        // that drops everything keeps it from choosing.
        GstElement* noVideo = gst_element_factory_make("fakesink", nullptr);
        if (noVideo) {
            g_object_set(noVideo, "sync", FALSE, nullptr);
            g_object_set(pipe_->pipeline, "video-sink", noVideo, nullptr);
        }
    }
    if (flags & kPlayAudio) {
        GstElement* audioSink = makeAudioSink();
        if (audioSink) g_object_set(pipe_->pipeline, "audio-sink", audioSink, nullptr);
    }
    g_object_set(pipe_->pipeline, "flags", flags, nullptr);

    if (gst_element_set_state(pipe_->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !waitForPreroll(pipe_->pipeline, kPrerollTimeout)) {
        close();
        return -1;
    }
    if (textureMode_) {
        gint videoStreams = 0;
        g_object_get(pipe_->pipeline, "n-video", &videoStreams, nullptr);
        if (videoStreams <= 0) {
            close();
            return -1;
        }
    } else {
        gint audioStreams = 0;
        g_object_get(pipe_->pipeline, "n-audio", &audioStreams, nullptr);
        if (audioStreams <= 0) {
            close();
            return -1;
        }
    }
    gint64 length = 0;
    if (gst_element_query_duration(pipe_->pipeline, GST_FORMAT_TIME, &length) && length > 0)
        duration_ = static_cast<double>(length) / GST_SECOND;
    // A file cut short before its first picture, or with nothing to play,
    // prerolls on its end: that is no clip.
    if (duration_ <= 0.0 || (textureMode_ && frameSerial_.load() == 0)) {
        close();
        return -1;
    }
    // Whatever the pipeline said while it started is old news.
    GstBus* bus = gst_element_get_bus(pipe_->pipeline);
    while (GstMessage* m = gst_bus_pop(bus))
        gst_message_unref(m);
    gst_object_unref(bus);
    open_ = 1;
    playing_ = 0;
    return 0;
}

bool MediaPlayer::takeSample(void* sampleHandle, bool preroll) {
    GstSample* sample = static_cast<GstSample*>(sampleHandle);
    MediaPipeline* p = pipe_;
    if (!sample || !p || !renderer_) return true;
    if (!preroll) {
        unsigned left = failAfter_.load();
        if (left == 1) {
            failAfter_.store(0);
            return false;
        }
        if (left > 1) failAfter_.store(left - 1);
    }
    GstCaps* caps = gst_sample_get_caps(sample);
    if (caps && (!p->lastCaps || !gst_caps_is_equal(caps, p->lastCaps))) {
        if (p->lastCaps) gst_caps_unref(p->lastCaps);
        p->lastCaps = gst_caps_ref(caps);
        GstVideoInfo info;
        VideoMediaType type;
        const GstStructure* s = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
        const gchar* kind = s ? gst_structure_get_name(s) : nullptr;
        if (kind && std::strncmp(kind, "video/", 6) == 0) type.majorType = "video";
        if (gst_video_info_from_caps(&info, caps)) {
            type.formatType = "VideoInfo";
            type.subtype = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGR
                               ? "RGB24"
                               : gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
            type.width = GST_VIDEO_INFO_WIDTH(&info);
            type.height = GST_VIDEO_INFO_HEIGHT(&info);
            p->stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
            p->offset = GST_VIDEO_INFO_PLANE_OFFSET(&info, 0);
        }
        p->typeAccepted = TextureRenderer::checkMediaType(&type) == kRenderOk;
        if (p->typeAccepted) {
            std::lock_guard<std::mutex> lock(frameMutex_);
            p->typeAccepted = renderer_->setMediaType(type) == kRenderOk;
        }
    }
    if (!p->typeAccepted) return true;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return true;
    if (map.size > p->offset) {
        const uint8_t* data = map.data + p->offset;
        const size_t size = map.size - p->offset;
        bool copied;
        {
            std::lock_guard<std::mutex> lock(frameMutex_);
            if (preroll) {
                renderer_->copySample(data, size, p->stride, true);
                copied = true;
            } else {
                renderer_->doRenderSample(data, size, p->stride, true);
                copied = renderer_->sampleCounter == 0;
            }
        }
        if (copied) frameSerial_.fetch_add(1);
    }
    gst_buffer_unmap(buffer, &map);
    return true;
}

void MediaPlayer::pollMessages() {
    if (!pipe_ || !pipe_->pipeline) return;
    GstBus* bus = gst_element_get_bus(pipe_->pipeline);
    if (!bus) return;
    bool failed = false;
    while (GstMessage* m = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) ended_ = 1;
        if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR && !failed) {
            failed = true;
            GError* error = nullptr;
            gst_message_parse_error(m, &error, nullptr);
            std::fprintf(stderr, "Tovrel: media file \"%s\" stopped: %s\n", fileName_,
                         error && error->message ? error->message : "decoding failed");
            if (error) g_error_free(error);
        }
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    // A broken stream is not played on: it ends there, as at the end of the
    // file, and the error is told once. The pipeline that failed cannot seek
    // any more, so a fresh one takes its place for whatever comes next.
    if (failed) {
        const std::string file = fileName_;
        const int texture = textureMode_ ? 1 : 0, sound = soundWithVideo_ ? 1 : 0;
        const double stopAt = stopAt_;
        if (open(file.c_str(), texture, sound) != 0) return;
        started_ = 1;
        playing_ = 0;
        ended_ = 1;
        stopAt_ = stopAt;
        lastPosition_ = clockPosition_ = stopAt_ >= 0.0 ? stopAt_ : duration_;
    }
}

int MediaPlayer::play() {
    if (!open_) return -1;
    pollMessages();
    if (!open_) return -1;
    if (clockDriven_) {
        // It stays paused where it is; advance() moves it.
        if (!started_) {
            double current = 0.0;
            getPosition(&current, nullptr);
            clockPosition_ = current;
        }
        playing_ = 1;
        started_ = 1;
        return 0;
    }
    if (gst_element_set_state(pipe_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        close();
        return -1;
    }
    playing_ = 1;
    started_ = 1;
    return 0;
}

int MediaPlayer::stop() {
    if (!open_) return -1;
    if (gst_element_set_state(pipe_->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        close();
        return -1;
    }
    playing_ = 0;
    started_ = 0;
    return 0;
}

int MediaPlayer::getPosition(double* current, double* length) {
    if (current) *current = 0.0;
    if (length) *length = 0.0;
    if (!open_) return -1;
    pollMessages();
    if (!open_) return -1;
    gint64 position = 0;
    if (ended_) {
        // At the end of the stream: the end of a played range, or of the clip.
        lastPosition_ = stopAt_ >= 0.0 ? stopAt_ : duration_;
    } else if (clockDriven_) {
        lastPosition_ = clockPosition_;
    } else if (gst_element_query_position(pipe_->pipeline, GST_FORMAT_TIME, &position) && position >= 0) {
        lastPosition_ = static_cast<double>(position) / GST_SECOND;
    }
    if (current) *current = lastPosition_;
    if (length) *length = duration_;
    return 0;
}

int MediaPlayer::isRunning() {
    if (!open_) return 0;
    double current = 0.0, length = 0.0;
    if (getPosition(&current, &length) != 0) return 0;
    playing_ = !ended_ && current < length ? 1 : 0;
    return playing_;
}

namespace {
bool seekPipeline(GstElement* pipeline, double from, double to) {
    const gint64 start = static_cast<gint64>(from * GST_SECOND);
    const gint64 stop = to >= 0.0 ? static_cast<gint64>(to * GST_SECOND) : -1;
    return gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            GST_SEEK_TYPE_SET, start, GST_SEEK_TYPE_SET, stop) != FALSE;
}
} // namespace

void MediaPlayer::seek(double seconds) {
    // An end of stream told before the seek must not end the clip after it.
    pollMessages();
    if (!open_) return;
    if (!(seconds > 0.0)) seconds = 0.0; // negative or not a number
    if (seconds > 1.0e6) seconds = 1.0e6;
    if (!seekPipeline(pipe_->pipeline, seconds, -1.0)) return;
    ended_ = 0;
    stopAt_ = -1.0;
    lastPosition_ = seconds;
    clockPosition_ = seconds;
    waitForPreroll(pipe_->pipeline, kPrerollTimeout);
}

void MediaPlayer::setClockDriven(bool on) {
    if (on == clockDriven_) return;
    if (!open_) {
        clockDriven_ = on;
        return;
    }
    pollMessages();
    if (!open_) {
        clockDriven_ = on;
        return;
    }
    if (on) {
        double current = 0.0;
        getPosition(&current, nullptr);
        clockDriven_ = true;
        clockPosition_ = current;
        if (started_ && !ended_) {
            gst_element_set_state(pipe_->pipeline, GST_STATE_PAUSED);
            waitForPreroll(pipe_->pipeline, kPrerollTimeout);
        }
        return;
    }
    clockDriven_ = false;
    // A clip that was moving goes on by itself from where the clock left it.
    if (started_ && !ended_ &&
        gst_element_set_state(pipe_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        close();
}

void MediaPlayer::advance(double seconds) {
    if (!open_ || !clockDriven_ || !started_ || ended_) return;
    pollMessages();
    if (!open_ || ended_) return;
    if (!(seconds > 0.0)) return;
    const double end = stopAt_ >= 0.0 ? stopAt_ : duration_;
    double to = clockPosition_ + seconds;
    if (to >= end) {
        // The end of the range or of the clip: as at the end of the stream,
        // the last picture stays.
        clockPosition_ = end;
        ended_ = 1;
        playing_ = 0;
        return;
    }
    // A clock summed frame by frame lands a hair before a frame's own time
    // as often as on it; aiming half a millisecond on shows that frame and
    // not the one before.
    if (!seekPipeline(pipe_->pipeline, std::min(to + 0.0005, end), stopAt_)) return;
    clockPosition_ = to;
    waitForPreroll(pipe_->pipeline, kPrerollTimeout);
}

int MediaPlayer::playRange(double from, double to) {
    pollMessages();
    if (!open_) return -1;
    if (!(from > 0.0)) from = 0.0;
    if (from > 1.0e6) from = 1.0e6;
    if (!(to > from) || to > 1.0e6) to = -1.0;
    if (!seekPipeline(pipe_->pipeline, from, to)) return -1;
    ended_ = 0;
    stopAt_ = to;
    lastPosition_ = from;
    clockPosition_ = from;
    waitForPreroll(pipe_->pipeline, kPrerollTimeout);
    return play();
}

void MediaPlayer::setSamplesPerFrame(int n) {
    if (!renderer_) return;
    std::lock_guard<std::mutex> lock(frameMutex_);
    renderer_->samplesPerFrame = n;
    renderer_->sampleCounter = 0;
}

} // namespace platform
