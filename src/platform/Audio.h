#pragma once
// SDL's audio system, started and stopped on its own: closing the video
// (windows, GL) never stops sound or capture, and the other way round.
namespace platform {

// 0, or -1 with a message on stderr when no audio driver starts. Counted:
// every start needs its stop.
int startAudio();
void stopAudio();
bool audioRunning();

} // namespace platform
