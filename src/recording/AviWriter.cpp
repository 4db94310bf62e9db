/*
 * Wraps the platform video writer. openFile fills in the frame layout and stream description,
 * picks the codec (asking when askForCodec is set) and opens the writer, with a mono sound track
 * when soundRate is above zero. writeFrame and writeSound pass data on and copy any writer error
 * into error(). close finishes the writer, frees the frame image and is run again by the
 * destructor.
 */
#include "recording/AviWriter.h"

#include "platform/CodecChooser.h"

AviWriter::~AviWriter() {
    close();
}

int AviWriter::openFile(const char* fileName, int width, int height, int frameCount, FrameRate frameRate) {
    error_.clear();
    if (!fileName || !*fileName) return -1;
    if (open) close();
    // Cleared again: closing a file that was still open can leave that file's error here.
    error_.clear();
    fileName_ = fileName;
    if (frameImage.allocate(width, height, 3) != 0) {
        error_ = "the frame size cannot be used";
        return -1;
    }
    frameFormat = FrameFormat();
    frameFormat.width = width;
    frameFormat.height = height;
    // For 640 by 480 this is 921600 bytes, the count writeFrame passes on for each frame.
    frameFormat.sizeImage = 3 * width * height;
    streamInfo = StreamInfo();
    streamInfo.scale = frameRate.scale;
    streamInfo.rate = frameRate.rate;
    streamInfo.length = frameCount;
    streamInfo.suggestedBufferSize = frameFormat.sizeImage;
    streamInfo.frame[2] = width;
    streamInfo.frame[3] = height;

    // The encoder is chosen before the file exists, so that a cancelled
    // choice leaves no empty file behind.
    platform::VideoCodec chosen = codec;
    if (askForCodec && platform::chooseVideoCodec(owner, &chosen) != platform::IDOK) {
        close();
        return -1;
    }
    platform::AudioTrackFormat sound;
    sound.rate = soundRate;
    sound.channels = 1;
    if (writer_.open(fileName, width, height, frameRate, chosen, soundRate > 0 ? &sound : nullptr) != 0) {
        error_ = writer_.error();
        close();
        // A fallback message for when the writer fails without one of its own.
        if (error_.empty()) error_ = "cannot create the file";
        return -1;
    }
    open = 1;
    return 0;
}

int AviWriter::writeFrame(int index, const unsigned char* pixels) {
    if (!open || !pixels) return -1;
    if (writer_.write(index, pixels, static_cast<size_t>(frameFormat.sizeImage)) != 0) {
        error_ = writer_.error();
        return -1;
    }
    return 0;
}

int AviWriter::writeSound(const int16_t* samples, int count) {
    if (!open || !writer_.hasAudio() || count < 0) return -1;
    if (writer_.writeAudio(samples, static_cast<size_t>(count)) != 0) {
        error_ = writer_.error();
        return -1;
    }
    return 0;
}

int AviWriter::close() {
    open = 0;
    int result = 0;
    // A writer that is not open is not closed, so closing twice returns 0.
    if (writer_.isOpen() && writer_.close() != 0) {
        error_ = writer_.error();
        result = -1;
    }
    frameImage.release();
    return result;
}
