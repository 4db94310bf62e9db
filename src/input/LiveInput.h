#pragma once
// The frame's event step for input that arrives on other threads: the MIDI
// and OSC messages queued since the last frame are delivered in the order they
// came, each first handed to its source's record hook.
class MidiSource;
class OscSource;

// Returns the number of messages delivered. With deliver false (no
// performance runs) the queues are emptied and nothing takes effect, as keys
// then reach no source either.
int deliverLiveInput(MidiSource& midi, OscSource& osc, bool deliver = true);
