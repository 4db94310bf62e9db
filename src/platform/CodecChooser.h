#pragma once
// The video compression choice made before a video is written: a modal dialog
// listing the encoders present here. The dialog remembers the last choice and
// offers it first next time.
#include "platform/VideoWriter.h"
#include "platform/Win.h"

namespace platform {

constexpr int IDD_CODECCHOOSER = 32600;
constexpr int IDC_CODEC_LIST = 32601;
constexpr int IDC_CODEC_NOTE = 32602;

// Shows the chooser (as a modal dialog, or through the modal responder).
// Answers IDOK with the chosen codec in *codec, or IDCANCEL when the person
// cancelled or no encoder is present.
int chooseVideoCodec(WindowHandle owner, VideoCodec* codec);

// The codec offered first: the last one chosen, at the start Motion JPEG
// when present.
VideoCodec rememberedVideoCodec();
void rememberVideoCodec(VideoCodec codec);

} // namespace platform
