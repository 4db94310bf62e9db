/*
 * Cuts one media command string into words and fills an MciCommand from them. splitWords splits on
 * blanks and double quotes; parseMciCommand then drops each "notify" after the device, chooses the
 * verb from the first word, copies the device name and hands the remaining words to the parser for
 * that verb. Keywords match without regard to case but never when quoted. On any error *out is
 * reset to its defaults and the error code is returned.
 */
#include "media/MciCommand.h"

#include <cstring>

#include "base/TextHelpers.h"

namespace {

// A word points into the caller's text and is not terminated; for a quoted word, text and length
// leave the quotes out.
struct Word {
    const char* text;
    size_t length;
    bool quoted;
};

// Only space and tab separate words; other control characters are refused.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Cuts the command into words; a word in double quotes may hold blanks.
int splitWords(const char* text, Word* words, int* count) {
    *count = 0;
    // strnlen reads at most kMaxLength + 1 bytes, so exactly 1024 characters pass and anything
    // longer is too long.
    const size_t length = strnlen(text, MciCommand::kMaxLength + 1);
    if (length > MciCommand::kMaxLength) return kMciTooLong;
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) < 32 || c == 127) return kMciBadParameter;
        if (*count >= MciCommand::kMaxWords) return kMciTooManyWords;
        Word w{text + i, 0, false};
        if (c == '"') {
            // Looks for the closing quote only in the bytes after the opening one. Example: "a b"
            // (with its quotes) at i 0, length 5: the close is at 4, the word is a b of length 3,
            // and i becomes 5.
            const char* close = static_cast<const char*>(std::memchr(text + i + 1, '"', length - i - 1));
            if (!close) return kMciUnbalancedQuotes;
            w.text = text + i + 1;
            w.length = static_cast<size_t>(close - w.text);
            w.quoted = true;
            i = static_cast<size_t>(close - text) + 1;
            // A closing quote ends the word.
            if (i < length && !isBlank(text[i])) return kMciUnbalancedQuotes;
        } else {
            size_t j = i;
            while (j < length && !isBlank(text[j])) {
                // A quote may only open a word; one inside an unquoted word is refused.
                if (text[j] == '"') return kMciUnbalancedQuotes;
                if (static_cast<unsigned char>(text[j]) < 32 || text[j] == 127) return kMciBadParameter;
                ++j;
            }
            w.length = j - i;
            i = j;
        }
        // An empty quoted word is kept with length 0; the copy functions later refuse it where a
        // name is needed.
        words[(*count)++] = w;
    }
    return kMciOk;
}

// The keyword must be given in lower case; only the word's letters are folded. Example: PLAY
// matches "play", while a quoted "play" matches nothing.
bool is(const Word& w, const char* keyword) {
    if (w.quoted) return false;
    const size_t n = std::strlen(keyword);
    if (w.length != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = w.text[i], b = keyword[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Device names and types: letters, digits, "_", "-" and ".".
bool copyName(const Word& w, char* out, size_t size) {
    // The length must leave room for the terminator: with size 32 at most 31 characters fit.
    if (w.length == 0 || w.length >= size) return false;
    for (size_t i = 0; i < w.length; ++i) {
        const char c = w.text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    std::memcpy(out, w.text, w.length);
    out[w.length] = '\0';
    return true;
}

// File names: any printable text that fits.
bool copyFileName(const Word& w, char* out, size_t size) {
    // Unlike copyName, no characters are checked here, only the length.
    if (w.length == 0 || w.length >= size) return false;
    std::memcpy(out, w.text, w.length);
    out[w.length] = '\0';
    return true;
}

int readNumber(const Word& w, long* value) {
    // At most nine digits, so the value stays below 1,000,000,000 and fits a long even at 32 bits;
    // signs, quotes and any non-digit are refused.
    if (w.quoted || w.length == 0 || w.length > static_cast<size_t>(MciCommand::kMaxDigits))
        return kMciBadNumber;
    long v = 0;
    for (size_t i = 0; i < w.length; ++i) {
        if (w.text[i] < '0' || w.text[i] > '9') return kMciBadNumber;
        v = v * 10 + (w.text[i] - '0');
    }
    *value = v;
    return kMciOk;
}

// Example: open "a b.wav" type waveaudio alias song gives file a b.wav, type waveaudio and device
// song.
int parseOpen(const Word* words, int count, MciCommand* out) {
    if (count < 2) return kMciMissingParameter;
    if (!copyFileName(words[1], out->file, sizeof out->file)) return kMciBadName;
    // Without an alias the device is known by its file name.
    copyText(out->device, sizeof out->device, out->file);
    bool aliased = false;
    // After the file name, words come in keyword and value pairs; "wait" is checked before the
    // pair is, so it is refused even as the last word. A repeated type keeps the last one; a
    // second alias is refused.
    for (int i = 2; i < count; i += 2) {
        if (is(words[i], "wait")) return kMciRefused;
        if (i + 1 >= count) return kMciMissingParameter;
        if (is(words[i], "type")) {
            if (!copyName(words[i + 1], out->type, sizeof out->type)) return kMciBadName;
        } else if (is(words[i], "alias")) {
            if (aliased) return kMciBadParameter;
            // "all" in any case is refused as an alias, since close all closes every device.
            if (!copyName(words[i + 1], out->device, sizeof out->device) || is(words[i + 1], "all"))
                return kMciBadName;
            aliased = true;
        } else {
            return kMciBadParameter;
        }
    }
    return kMciOk;
}

// Example: play song from 0 to 1500 repeat sets from 0, to 1500 and repeat; from and to may come
// in either order but each only once.
int parsePlay(const Word* words, int count, MciCommand* out) {
    for (int i = 2; i < count; ++i) {
        if (is(words[i], "wait")) return kMciRefused;
        if (is(words[i], "repeat")) {
            out->repeat = true;
            continue;
        }
        const bool from = is(words[i], "from");
        if (!from && !is(words[i], "to")) return kMciBadParameter;
        if (i + 1 >= count) return kMciMissingParameter;
        bool& has = from ? out->hasFrom : out->hasTo;
        if (has) return kMciBadParameter;
        int rc = readNumber(words[i + 1], from ? &out->from : &out->to);
        if (rc != kMciOk) return rc;
        has = true;
        // Skips the number that was just read.
        ++i;
    }
    return kMciOk;
}

int parseSeek(const Word* words, int count, MciCommand* out) {
    if (count < 4) return kMciMissingParameter;
    // Exactly seek, device, to and a target; only the fifth word is checked for "wait", whatever
    // follows it.
    if (count > 4) return is(words[4], "wait") ? kMciRefused : kMciBadParameter;
    if (!is(words[2], "to")) return kMciBadParameter;
    if (is(words[3], "start")) {
        out->seek = MciSeek::Start;
    } else if (is(words[3], "end")) {
        out->seek = MciSeek::End;
    } else {
        int rc = readNumber(words[3], &out->seekTo);
        if (rc != kMciOk) return rc;
        out->seek = MciSeek::Position;
    }
    return kMciOk;
}

int parseStatus(const Word* words, int count, MciCommand* out) {
    if (count < 3) return kMciMissingParameter;
    if (count > 3) return kMciBadParameter;
    if (is(words[2], "position"))
        out->status = MciStatus::Position;
    else if (is(words[2], "length"))
        out->status = MciStatus::Length;
    else if (is(words[2], "mode"))
        out->status = MciStatus::Mode;
    else
        return kMciBadParameter;
    return kMciOk;
}

// Nothing is stored: milliseconds are the only format accepted, so the command only checks that it
// asks for them.
int parseSet(const Word* words, int count, MciCommand*) {
    if (count < 5) return kMciMissingParameter;
    if (count > 5 || !is(words[2], "time") || !is(words[3], "format")) return kMciBadParameter;
    if (is(words[4], "milliseconds") || is(words[4], "ms")) return kMciOk;
    return kMciBadTimeFormat;
}

} // namespace

int parseMciCommand(const char* text, MciCommand* out) {
    if (!out) return kMciMissingParameter;
    *out = MciCommand();
    if (!text) return kMciMissingParameter;
    Word words[MciCommand::kMaxWords];
    int count = 0;
    int rc = splitWords(text, words, &count);
    if (rc != kMciOk) return rc;
    // "notify" asks for a message to a window when the command is done; the
    // script has no window to be told, so the word is dropped wherever it
    // stands after the device.
    int kept = count > 2 ? 2 : count;
    for (int i = 2; i < count; ++i)
        if (!is(words[i], "notify")) words[kept++] = words[i];
    count = kept;
    // Text of blanks alone gives no words.
    if (count == 0) return kMciMissingParameter;
    const Word& verb = words[0];
    MciVerb v = MciVerb::None;
    if (is(verb, "open"))
        v = MciVerb::Open;
    else if (is(verb, "play"))
        v = MciVerb::Play;
    else if (is(verb, "pause"))
        v = MciVerb::Pause;
    else if (is(verb, "resume"))
        v = MciVerb::Resume;
    else if (is(verb, "stop"))
        v = MciVerb::Stop;
    else if (is(verb, "seek"))
        v = MciVerb::Seek;
    else if (is(verb, "close"))
        v = MciVerb::Close;
    else if (is(verb, "status"))
        v = MciVerb::Status;
    else if (is(verb, "set"))
        v = MciVerb::Set;
    else
        return kMciUnknownCommand;
    if (v == MciVerb::Open) {
        rc = parseOpen(words, count, out);
    } else {
        if (count < 2) return kMciMissingParameter;
        // A device opened without an alias is known by its file name, so
        // every name open takes names a device here too. It is only looked
        // up among the open devices, never opened as a file.
        if (!copyFileName(words[1], out->device, sizeof out->device)) return kMciBadName;
        switch (v) {
        case MciVerb::Play:
            rc = parsePlay(words, count, out);
            break;
        case MciVerb::Seek:
            rc = parseSeek(words, count, out);
            break;
        case MciVerb::Status:
            rc = parseStatus(words, count, out);
            break;
        case MciVerb::Set:
            rc = parseSet(words, count, out);
            break;
        default:
            // pause, resume, stop, close: the device and nothing else.
            if (count > 2) rc = is(words[2], "wait") ? kMciRefused : kMciBadParameter;
            break;
        }
    }
    if (rc != kMciOk) {
        *out = MciCommand();
        return rc;
    }
    // The verb is set only on success, so a verb of None marks a command that was not read.
    out->verb = v;
    return kMciOk;
}

// Codes 10 to 14 come from the interpreter, not from the parser; any code not listed gives
// "unknown error".
const char* mciErrorText(int code) {
    switch (code) {
    case kMciOk:
        return "ok";
    case kMciUnknownCommand:
        return "unknown command";
    case kMciMissingParameter:
        return "missing parameter";
    case kMciBadParameter:
        return "unknown or misplaced word";
    case kMciBadNumber:
        return "bad number";
    case kMciTooLong:
        return "command too long";
    case kMciUnbalancedQuotes:
        return "unbalanced quotes";
    case kMciTooManyWords:
        return "too many words";
    case kMciBadName:
        return "bad name";
    case kMciRefused:
        return "refused: \"wait\" would hold the performance up";
    case kMciUnknownDevice:
        return "no device of that name is open";
    case kMciDeviceInUse:
        return "a device of that name is already open";
    case kMciTooManyDevices:
        return "too many devices open";
    case kMciCannotOpen:
        return "the file cannot be opened";
    case kMciDeviceFailed:
        return "the device failed";
    case kMciBadTimeFormat:
        return "only milliseconds are supported";
    default:
        return "unknown error";
    }
}
