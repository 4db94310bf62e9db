/*
 * Drains both input queues once a frame and merges them by sequence number, so MIDI and OSC
 * messages reach their sources in the order they arrived.
 */
#include "input/LiveInput.h"

#include <vector>

#include "input/MidiSource.h"
#include "input/OscSource.h"

int deliverLiveInput(MidiSource& midi, OscSource& osc, bool deliver) {
    // Kept between frames so that a busy stream does not allocate each frame.
    static std::vector<MidiSource::Message> midiMessages;
    static std::vector<OscSource::Message> oscMessages;
    midi.takeQueued(&midiMessages);
    osc.takeQueued(&oscMessages);
    // The queues are taken before this test, so they are emptied whether or not anything is
    // delivered.
    if (!deliver) return 0;
    size_t a = 0, b = 0;
    int delivered = 0;
    while (a < midiMessages.size() || b < oscMessages.size()) {
        // On equal sequence numbers the OSC message goes first. Once OSC runs out, the remaining
        // MIDI messages follow in order.
        const bool takeMidi = b >= oscMessages.size() ||
                              (a < midiMessages.size() && midiMessages[a].sequence < oscMessages[b].sequence);
        if (takeMidi) {
            const MidiSource::Message& m = midiMessages[a++];
            // The record hook sees each message before the source acts on it.
            if (midi.recordHook) midi.recordHook(midi.recordContext, m.status, m.data1, m.data2);
            midi.raiseMidi(m.status, m.data1, m.data2);
        } else {
            const OscSource::Message& m = oscMessages[b++];
            if (osc.recordHook) osc.recordHook(osc.recordContext, m.osc);
            osc.raiseOsc(m.osc);
        }
        ++delivered;
    }
    return delivered;
}
