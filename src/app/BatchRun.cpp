#include "app/BatchRun.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "base/Clock.h"
#include "base/CommandLine.h"
#include "base/FrameRate.h"
#include "base/TextHelpers.h"
#include "engine/Engine.h"
#include "engine/StateDump.h"
#include "input/MicRecording.h"
#include "platform/MidiInput.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/VideoWriter.h"
#include "platform/Window.h"
#include "resources/AppResources.h"

using namespace platform;

namespace {

const CommandLine kBatchCommandLine{
    "tovrel",
    "tovrel --batch FILE.pde [--take FILE] [--mic FILE] [--midi FILE.mid]\n"
    "              [--osc-listen PORT] [--start-frame N] [--frames M] [--fps F]\n"
    "              [--size WxH] [--avi OUT.avi] [--codec raw|mjpeg|mpeg4] [--dump OUT.jsonl]",
    "Runs a performance without a screen: loads the performance definition (whose\n"
    "OnLoad loads its scene), starts the performance, replays the take and steps a\n"
    "clock of 1/F seconds per frame. With --avi the frames go into a video file,\n"
    "with --dump the state of every frame goes into a file of JSON lines.\n"
    "  --take FILE      a recorded take to replay (keyboard and mouse, and its\n"
    "                   voice from FILE's name with .wav when that is there)\n"
    "  --mic FILE       a recording as the microphone, the \"MIC\" source on: WAV,\n"
    "                   FLAC, Ogg, MP3 (decoded to 11025 Hz mono) or raw (signed\n"
    "                   16-bit little-endian mono, 11025 Hz); a frame measures\n"
    "                   each 512 samples that have passed since the last buffer,\n"
    "                   as a device delivers them; with --avi it is also the\n"
    "                   sound track\n"
    "  --midi FILE.mid  a Standard MIDI File played into the \"MIDI\" source at\n"
    "                   its own times, as a recording of pads and knobs\n"
    "  --osc-listen PORT  the \"OSC\" source on, listening on UDP PORT of this\n"
    "                   machine; frames then keep pace with the real clock\n"
    "  --start-frame N  render from frame N (default 0): the performance runs\n"
    "                   from frame 0 without drawing until then, so a take can\n"
    "                   be rendered in chunks that equal one whole run\n"
    "  --frames M       frames to render (default: the rest of the take, else\n"
    "                   the recording's length, else 150)\n"
    "  --fps F          frames per second, 1 to 1000 (default 30); 29.97 is 30000/1001\n"
    "  --size WxH       video frame size, 16 to 4096 each (default 640x480)\n"
    "  --avi OUT.avi    write the frames as a video\n"
    "  --codec NAME     the video's encoder: raw, mjpeg (default) or mpeg4\n"
    "  --dump OUT.jsonl write one JSON object per frame: frame, time, camera,\n"
    "                   objects (name, pos, rot, visible), morphs, vars\n"
    "Exit status: 0 done, 1 an input cannot be read or an output cannot be\n"
    "written, 64 usage error."};

LRESULT batchWindowProc(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
    return defWindowProc(window, message, wParam, lParam);
}

struct BatchOptions {
    const char* pde = nullptr;
    const char* take = nullptr;
    const char* mic = nullptr;
    const char* midi = nullptr;
    int oscPort = -1;
    const char* avi = nullptr;
    const char* dump = nullptr;
    int frames = 0; // 0: from the take
    int startFrame = 0;
    FrameRate fps; // 30 a second unless told
    int width = 640, height = 480;
    VideoCodec codec = VideoCodec::Mjpeg;
};

bool parseInt(const char* text, int low, int high, int* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

// 0 when parsed, or the exit status of a usage error already reported.
int parseOptions(int argc, char** argv, BatchOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (std::strcmp(a, "--batch") == 0) continue;
        if (std::strcmp(a, "--mic") == 0) {
            if (!value(&o->mic)) return kBatchCommandLine.usageError("--mic needs a file");
        } else if (std::strcmp(a, "--midi") == 0) {
            if (!value(&o->midi)) return kBatchCommandLine.usageError("--midi needs a file");
        } else if (std::strcmp(a, "--osc-listen") == 0) {
            if (!value(&v) || !parseInt(v, 1, 65535, &o->oscPort))
                return kBatchCommandLine.usageError("--osc-listen needs a UDP port from 1 to 65535");
        } else if (std::strcmp(a, "--take") == 0) {
            if (!value(&o->take)) return kBatchCommandLine.usageError("--take needs a file");
        } else if (std::strcmp(a, "--avi") == 0) {
            if (!value(&o->avi)) return kBatchCommandLine.usageError("--avi needs a file");
        } else if (std::strcmp(a, "--dump") == 0) {
            if (!value(&o->dump)) return kBatchCommandLine.usageError("--dump needs a file");
        } else if (std::strcmp(a, "--frames") == 0) {
            if (!value(&v) || !parseInt(v, 1, 10000000, &o->frames))
                return kBatchCommandLine.usageError("--frames needs a number of frames from 1 up");
        } else if (std::strcmp(a, "--start-frame") == 0) {
            if (!value(&v) || !parseInt(v, 0, 10000000, &o->startFrame))
                return kBatchCommandLine.usageError("--start-frame needs a frame number from 0 up");
        } else if (std::strcmp(a, "--fps") == 0) {
            if (!value(&v) || !FrameRate::parse(v, 1, 1000, &o->fps))
                return kBatchCommandLine.usageError("--fps needs a rate from 1 to 1000: a whole number, a "
                                                    "decimal such as 29.97, or 30000/1001");
        } else if (std::strcmp(a, "--size") == 0) {
            if (!value(&v)) return kBatchCommandLine.usageError("--size needs WIDTHxHEIGHT");
            const char* x = std::strchr(v, 'x');
            std::string w = x ? std::string(v, static_cast<size_t>(x - v)) : std::string();
            if (!x || !parseInt(w.c_str(), kMinVideoSide, kMaxEncodedSide, &o->width) ||
                !parseInt(x + 1, kMinVideoSide, kMaxEncodedSide, &o->height))
                return kBatchCommandLine.usageError("--size needs WIDTHxHEIGHT, each from 16 to 4096");
        } else if (std::strcmp(a, "--codec") == 0) {
            if (!value(&v) || !videoCodecFromName(v, &o->codec))
                return kBatchCommandLine.usageError("--codec needs raw, mjpeg or mpeg4");
        } else if (a[0] == '-' && a[1]) {
            return kBatchCommandLine.usageError((std::string("unknown option ") + a).c_str());
        } else if (!o->pde) {
            o->pde = a;
        } else {
            return kBatchCommandLine.usageError("only one performance definition at a time");
        }
    }
    if (!o->pde) return kBatchCommandLine.usageError("no performance definition given");
    return 0;
}

// Message boxes and dialogs of a run that nobody watches: their text goes to
// standard error and they are answered at once.
int answerModal(const ModalRequest& request) {
    if (request.kind == ModalKind::MessageBox) {
        std::fprintf(stderr, "tovrel: %s: %s\n", request.caption.c_str(), request.text.c_str());
        return IDOK;
    }
    return IDCANCEL;
}

class Progress {
  public:
    explicit Progress(int total)
        : total_(total), start_(std::chrono::steady_clock::now()), tty_(isatty(2) != 0) {}
    void frameDone(int done) {
        auto now = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(now - start_).count();
        bool last = done == total_;
        // On a terminal one line that counts up; in a log a line a second.
        if (!tty_ && !last && std::chrono::duration<double>(now - lastShown_).count() < 1.0) return;
        lastShown_ = now;
        double fps = elapsed > 0.0 ? done / elapsed : 0.0;
        std::fprintf(stderr, "%sframe %d of %d, %.1f frames per second%s", tty_ ? "\r" : "", done, total_,
                     fps, tty_ && !last ? "" : "\n");
        std::fflush(stderr);
    }

  private:
    int total_;
    std::chrono::steady_clock::time_point start_, lastShown_{};
    bool tty_;
};

// The microphone hears the recording as a device would: a buffer once 512
// fresh samples have passed. The render's sound track reads the same file
// separately.
struct BatchVoice {
    MicRecording heard;
};

// Hands the MIDI source every message of the file that is due by frame n's
// time; next is the first message not yet handed over.
void feedMidi(Engine& engine, const std::vector<platform::TimedMidiMessage>& midi, size_t* next, int frame,
              FrameRate fps) {
    const double now = fps.timeOfFrame(frame);
    while (*next < midi.size() && midi[*next].seconds <= now) {
        const platform::TimedMidiMessage& m = midi[(*next)++];
        engine.midiSource.feed(m.bytes, static_cast<size_t>(m.size));
    }
}

// Runs frames 0 .. first + frames - 1 and renders (draws, dumps) only the
// last `frames` of them: frame n is the same state whether the run started
// at 0 or skipped ahead, because everything before `first` still runs, only
// without being drawn.
int runFrames(Engine& engine, ManualClock& clock, const BatchOptions& o, int first, int frames,
              StateDump* dump, BatchVoice* recording, const std::vector<platform::TimedMidiMessage>& midi) {
    Progress progress(frames);
    size_t nextMidi = 0;
    // Taking OSC from outside, the frames keep pace with the real clock, so
    // that what is sent meanwhile lands at its own time.
    const auto started = std::chrono::steady_clock::now();
    const int end = first + frames;
    for (int frame = 0; frame < end; ++frame) {
        dispatchPendingMessages();
        if (platform::quitRequested()) {
            // A scheduler's time limit or Ctrl+C: the frames so far stay a
            // finished video and dump.
            std::fprintf(
                stderr,
                "tovrel: stopped by a signal before frame %d; the output holds the frames before it\n",
                frame);
            return 1;
        }
        if (o.oscPort > 0)
            std::this_thread::sleep_until(started + std::chrono::duration<double>(o.fps.timeOfFrame(frame)));
        if (recording &&
            recording->heard.feedUpTo(engine.micInput, MicRecording::sampleAtFrame(frame, o.fps)) < 0) {
            std::fprintf(stderr, "tovrel: cannot read %s: %s\n", o.mic, recording->heard.error().c_str());
            return 1;
        }
        feedMidi(engine, midi, &nextMidi, frame, o.fps);
        engine.process();
        if (frame >= first) {
            if (dump && dump->writeFrame(engine, frame) != 0) {
                std::fprintf(stderr, "tovrel: cannot write %s: %s\n", o.dump, dump->error().c_str());
                return 1;
            }
            engine.render();
            if (engine.renderFailed) {
                std::fprintf(stderr, "tovrel: %s\n", engine.renderOutcome.c_str());
                return 1;
            }
        }
        // The frame count steps the clock: frame n is at n / F seconds.
        clock.now = o.fps.timeOfFrame(frame + 1);
        if (frame >= first) progress.frameDone(frame + 1 - first);
    }
    return 0;
}

} // namespace

bool isBatchRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--batch") == 0) return true;
    }
    return false;
}

int runBatch(int argc, char** argv) {
    int answered = kBatchCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    BatchOptions o;
    if (int usage = parseOptions(argc, argv, &o)) return usage;
    if (!kBatchCommandLine.checkReadableFile(o.pde)) return 1;
    if (o.take && !kBatchCommandLine.checkReadableFile(o.take)) return 1;
    if (o.mic && !kBatchCommandLine.checkReadableFile(o.mic)) return 1;
    if (o.midi && !kBatchCommandLine.checkReadableFile(o.midi)) return 1;
    std::vector<platform::TimedMidiMessage> midi;
    if (o.midi) {
        std::string error;
        if (!platform::readMidiFile(o.midi, &midi, &error)) {
            std::fprintf(stderr, "tovrel: cannot read %s: %s\n", o.midi, error.c_str());
            return 1;
        }
    }
    // The recording is checked and measured before anything starts; it is
    // read as a stream while the frames run.
    BatchVoice voice;
    int64_t voiceSamples = 0;
    if (o.mic) {
        std::string why;
        voiceSamples = MicRecording::countSamples(o.mic, &why);
        if (voiceSamples < 0) {
            std::fprintf(stderr, "tovrel: cannot read %s: %s\n", o.mic, why.c_str());
            return 1;
        }
        if (voiceSamples == 0) {
            std::fprintf(stderr, "tovrel: cannot read %s: it holds no sound\n", o.mic);
            return 1;
        }
        if (voice.heard.open(o.mic) != 0) {
            std::fprintf(stderr, "tovrel: cannot read %s: %s\n", o.mic, voice.heard.error().c_str());
            return 1;
        }
        if (!voice.heard.warning().empty())
            std::fprintf(stderr, "tovrel: %s: %s\n", o.mic, voice.heard.warning().c_str());
    }

    // Full paths: loading the definition makes its folder current.
    std::error_code ec;
    const std::string pde = std::filesystem::absolute(o.pde, ec).string();
    const std::string take = o.take ? std::filesystem::absolute(o.take, ec).string() : std::string();
    const std::string avi = o.avi ? std::filesystem::absolute(o.avi, ec).string() : std::string();
    const std::string dumpPath = o.dump ? std::filesystem::absolute(o.dump, ec).string() : std::string();

    // Nothing is shown: SDL draws offscreen and no message waits for a person.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    setModalResponder(answerModal);
    registerDialogTemplates();
    // Owns the Engine and the window system; its end is the run's end.
    Program program;
    if (initVideo() != 0) return 1;
    setVsync(false);
    WindowHandle window = createMainWindow("Tovrel", "Tovrel", 800, 600, batchWindowProc, &mainMenu());
    if (!window) return 1;
    ManualClock clock;
    clockSetManual(&clock);
    Engine& engine = program.engine();
    program.startEngine(nullptr, window);
    engine.renderHeadless = 1;
    if (o.mic) {
        // The recording is the microphone: the "MIC" source on, as the
        // performer would switch it, and no device opened.
        engine.micInput.setFedInput(true);
        engine.micSource.enable(1);
        engine.renderVoiceFile = std::filesystem::absolute(o.mic, ec).string();
    }
    // MIDI and OSC come from the file, the take or the port given: the
    // sources are on, and no MIDI port is opened.
    engine.midiSource.setFedInput(true);
    engine.midiSource.enable(1);
    engine.oscSource.setFedInput(o.oscPort <= 0);
    engine.oscSource.port = o.oscPort;
    int status = 0;
    if (engine.oscSource.enable(1) != 0) {
        std::fprintf(stderr, "tovrel: cannot listen for OSC on port %d: %s\n", o.oscPort,
                     engine.oscSource.listenError().c_str());
        status = 1;
    }

    StateDump dump;
    std::filesystem::path pdePath(pde);
    changeDirectory(pdePath.parent_path().string().c_str());
    engine.clearAll();
    if (engine.loadScript(pde.c_str()) != 0 || engine.scriptManager.errorCount() > 0) {
        std::fprintf(stderr, "tovrel: %s cannot be compiled\n", o.pde);
        for (const std::string& line : engine.loadWarnings)
            std::fprintf(stderr, "%s\n", line.c_str());
        status = 1;
    }
    // A scene the script could not load would leave an empty stage in the
    // video: the message was said above, and the run fails.
    if (status == 0 && engine.sceneLoadFailures > 0) {
        std::fprintf(stderr, "tovrel: the scene of %s cannot be loaded\n", o.pde);
        status = 1;
    }
    Recorder& recorder = engine.recorder;
    if (status == 0 && o.take && recorder.load(take.c_str(), 0) != 0) {
        std::fprintf(stderr, "tovrel: cannot read %s\n", o.take);
        status = 1;
    }
    if (status == 0 && o.take && !recorder.loadWarning(o.take).empty())
        std::fprintf(stderr, "tovrel: %s\n", recorder.loadWarning(o.take).c_str());
    // The take's own voice, saved beside it, is the microphone unless a
    // recording was given.
    if (status == 0 && o.take && !o.mic) {
        if (recorder.voice.load(take.c_str()) < 0) {
            std::fprintf(stderr, "tovrel: cannot read %s: %s\n", TakeVoice::fileFor(take.c_str()).c_str(),
                         recorder.voice.error().c_str());
            status = 1;
        } else if (!recorder.voice.empty()) {
            recorder.voice.playOn = 1;
            engine.micSource.enable(1);
        }
    }
    int frames = o.frames;
    if (status == 0 && frames == 0) {
        int total = 150;
        if (o.mic && recorder.eventCount() == 0 && midi.empty()) {
            // The recording's length: its last sample is heard by the last frame.
            const int64_t perScale = int64_t{MicRecording::kSampleRate} * o.fps.scale;
            total = static_cast<int>((voiceSamples * o.fps.rate + perScale - 1) / perScale) + 1;
        }
        if (recorder.eventCount() > 0 || !midi.empty() || !recorder.voice.empty()) {
            double last = recorder.eventCount() > 0 ? recorder.event(recorder.eventCount() - 1).time : 0.0;
            if (!midi.empty() && midi.back().seconds > last) last = midi.back().seconds;
            // The take's own voice, when it goes on after the last key.
            const double voice = static_cast<double>(recorder.voice.samples().size()) / TakeVoice::kRate;
            if (voice > last) last = voice;
            total = last > 0.0 ? static_cast<int>(std::ceil(last * o.fps.perSecond())) + 1 : 1;
        }
        frames = total - o.startFrame;
        if (frames <= 0) {
            std::fprintf(stderr, "tovrel: --start-frame %d is past the last frame (%d); give --frames\n",
                         o.startFrame, total - 1);
            status = 64;
        }
    }
    if (status == 0 && o.dump && dump.open(dumpPath.c_str()) != 0) {
        std::fprintf(stderr, "tovrel: cannot write %s: %s\n", o.dump, dump.error().c_str());
        status = 1;
    }
    if (status == 0) {
        recorder.setPlayKbd(1);
        recorder.setPlayMouse(1);
        engine.startPerformance();
        engine.renderWidth = o.width;
        engine.renderHeight = o.height;
        engine.renderFrames = frames;
        engine.renderFrameRate = o.fps;
        engine.renderSkippedFrames = o.startFrame;
        copyText(engine.renderFileName, sizeof engine.renderFileName, avi.c_str());
        engine.aviWriter.askForCodec = false;
        engine.aviWriter.codec = o.codec;
        // The render step: the video opens, the clock goes to 0, the take
        // starts from its beginning.
        clock.now = 0.0;
        engine.startRender();
        if (engine.renderFailed) {
            std::fprintf(stderr, "tovrel: %s\n", engine.renderOutcome.c_str());
            status = 1;
        }
    }
    if (status == 0 && o.oscPort > 0) {
        // Said once everything is ready, so a sender may start now.
        std::fprintf(stderr, "tovrel: listening for OSC on 127.0.0.1:%d\n", engine.oscSource.listeningPort());
        std::fflush(stderr);
    }
    if (status == 0)
        status = runFrames(engine, clock, o, o.startFrame, frames, o.dump ? &dump : nullptr,
                           o.mic ? &voice : nullptr, midi);
    if (engine.rendering) {
        // Ended early: what was written is still finished as a file.
        engine.rendering = 0;
        engine.aviWriter.close();
    }
    if (dump.close() != 0 && status == 0) {
        std::fprintf(stderr, "tovrel: cannot write %s: %s\n", o.dump, dump.error().c_str());
        status = 1;
    }
    if (status == 0 && engine.renderFailed) {
        std::fprintf(stderr, "tovrel: %s\n", engine.renderOutcome.c_str());
        status = 1;
    }
    if (status == 0 && engine.sceneLoadFailures > 0) {
        std::fprintf(stderr, "tovrel: a scene that %s loads while it performs cannot be loaded\n", o.pde);
        status = 1;
    }
    program.shutDown();
    clockSetManual(nullptr);
    setModalResponder(nullptr);
    return status;
}
