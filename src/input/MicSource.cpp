/*
 * Turns each peak level from the microphone into a 0..1 opening value through threshold, maximum
 * and a ring of up to 30 entries, and runs every "volchange" binding when that value changes.
 * updateLevel does both steps, while trackLevel and raiseVolChange can be called apart, so the
 * microphone's analysis is current before handlers read it. The built-in mic reads the level and
 * the analyzer and vowel values of the microphone in micInput.
 */
#include "input/MicSource.h"

#include "base/TextHelpers.h"
#include "input/MicInput.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

int MicSource::draw() {
    if (displayWaveforms && micInput && displayHook) displayHook(displayContext, *micInput, *this);
    return 0;
}

int MicSource::enable(int flag) {
    // on follows the flag, so enabling undoes an earlier "off" given through the built-in.
    enabled = flag;
    if (micInput) micInput->setEnabled(flag != 0 ? 1 : 0);
    on = flag != 0 ? 1 : 0;
    return 0;
}

int MicSource::bind(int number, const char* eventText, Script* script, int startIndex) {
    (void)number;
    if (count_ >= kMaxBindings) return -1;
    WordList words;
    // Empty text names no event and is ignored with 0; any word but "volchange" is refused with
    // -1.
    if (words.split(eventText) < 1) return 0;
    if (words.isWord(0, "volchange") != 0) return -1;
    bindings_[count_].kind = 0;
    bindings_[count_].handler = EventHandler{script, startIndex};
    ++count_;
    return 0;
}

int MicSource::setFilterLength(int n) {
    if (n < 0 || n > kFilterCapacity) return -1;
    filterLength = n;
    return 0;
}

int MicSource::updateLevel(float peak) {
    if (trackLevel(peak) == 0) return 0;
    raiseVolChange();
    return 1;
}

int MicSource::trackLevel(float peak) {
    // Example: threshold 0.2, maximum 0.6 and peak 0.5 give 0.3 / 0.4 = 0.75; equal threshold and
    // maximum give 0 rather than a division by zero.
    float v;
    if (threshold == maximum)
        v = 0.0f;
    else
        v = (peak - threshold) / (maximum - threshold);
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    // The ring position survives a change of length: older entries inside
    // the new length count until they are overwritten.
    if (ringPos < 0 || ringPos >= kFilterCapacity) ringPos = 0;
    ring[ringPos] = v;
    ++ringPos;
    if (ringPos >= filterLength) ringPos = 0;
    previous = current;
    // A length of 0 turns the filter off and takes the raw peak, without threshold and maximum.
    if (filterLength <= 0) {
        current = peak;
    } else {
        float sum = 0.0f;
        // The sum always divides by filterLength, so slots not yet written count as 0: with length
        // 3 and an empty ring, a first 0.75 gives 0.25.
        for (int i = 0; i < filterLength; ++i)
            sum += ring[i];
        current = sum / static_cast<float>(filterLength);
    }
    // Exact float comparison: a steady level returns 0 and raises nothing.
    return current == previous ? 0 : 1;
}

int MicSource::raiseVolChange() {
    if (!engine) return -1;
    if (!enabled) return 0;
    // A handler may bind or clear while it runs; walk by index.
    for (int i = 0; i < count_; ++i) {
        if (bindings_[i].kind != 0) continue;
        // The handler is copied before delivery, so a handler that rebinds this slot does not
        // change the one being run.
        const EventHandler handler = bindings_[i].handler;
        deliver(handler);
    }
    return 0;
}

int MicSource::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    // 0 tells the caller the command is not this source's, so another provider may take it.
    if (words.split(text) <= 0 || words.isWord(0, "mic") != 0) return 0;
    if (signatureOnly) {
        // With signatureOnly the text buffer is overwritten with the signature instead of a value
        // being computed.
        copyText(text, kSignatureSize, "IS");
        return 1;
    }
    if (!arguments) return 1;
    WordList which;
    const bool any = which.split(arguments->argText(1, 2)) > 0;
    const char* word = any ? which.word(0) : "";
    ScriptValue& result = arguments->result();
    if (any && which.isWord(0, "vol") == 0) {
        // "vol" reads 0 while the switch is off, and the filtered level otherwise.
        result.setFloat(on == 1 ? current : 0.0f);
    } else if (any && which.isWord(0, "on") == 0) {
        on = 1;
        result.setFloat(0.0f);
    } else if (any && which.isWord(0, "off") == 0) {
        on = 0;
        result.setInt(0);
    } else if (any && (which.isWord(0, "mouthopen") == 0 || which.isWord(0, "Oo") == 0 ||
                       which.isWord(0, "Ee") == 0 || which.isWord(0, "S") == 0)) {
        // The word goes to the analyzer as typed; without a microphone the result is 0.
        result.setFloat(micInput ? micInput->analyzer.value(word) : 0.0f);
    } else if (any && which.isWord(0, "vowel") == 0) {
        // The strongest vowel's index (0 A, 1 I, 2 U, 3 E, 4 O), -1 in silence.
        result.setInt(micInput ? micInput->vowels.vowel() : -1);
    } else if (any && micInput && VowelRecognizer::isVowelName(word)) {
        result.setFloat(micInput->vowels.value(word));
    } else {
        result.setFloat(0.0f);
    }
    return 1;
}
