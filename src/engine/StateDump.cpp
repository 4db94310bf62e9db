/*
 * Writes a performance's state as lines of JSON. frameLine builds one line from the Engine's
 * current state, writeFrame appends it with a line end to the file that open created, and close
 * finishes that file. The helpers in the unnamed namespace append JSON strings, numbers and
 * three-number arrays to a growing std::string. The file handle and the last error message are the
 * only state: each failing call leaves its reason in error_ and returns -1. open must come before
 * writeFrame, and the destructor closes the file.
 */
#include "engine/StateDump.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/Engine.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/SceneObjectWalk.h"

namespace {

// Names come from files and scripts and may hold any byte: quotes,
// backslashes, control codes and bytes beyond ASCII are all escaped, so every
// line is valid JSON (a byte beyond ASCII reads as the Latin-1 character).
void appendString(std::string& out, const char* text) {
    out += '"';
    // A null name is written as the empty string "".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// JSON has no infinities or NaN: those are written as null.
void appendNumber(std::string& out, double value, int digits = 6) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[40];
    // %g keeps the given number of significant digits, so 3723.123456 is written as 3723.12 with
    // the default 6 digits and as 3723.123456 with 10.
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    out += text;
}

void appendVec(std::string& out, const Vec3& v) {
    out += '[';
    appendNumber(out, v.x);
    out += ',';
    appendNumber(out, v.y);
    out += ',';
    appendNumber(out, v.z);
    out += ']';
}

} // namespace

StateDump::~StateDump() {
    close();
}

int StateDump::open(const char* path) {
    // Opening again first closes any file already open; a failure from that close is not reported
    // here.
    close();
    error_.clear();
    file_ = path ? std::fopen(path, "wb") : nullptr;
    if (!file_) {
        error_ = path ? std::strerror(errno) : "no file name";
        return -1;
    }
    return 0;
}

std::string StateDump::frameLine(const Engine& engine, int frame) {
    std::string out;
    out.reserve(4096);
    out += "{\"frame\":";
    out += std::to_string(frame);
    out += ",\"time\":";
    // The clock to the microsecond and beyond, so that frames stay apart in any run.
    appendNumber(out, engine.timing.now, 10);
    out += ",\"camera\":";
    const SceneSet* set = engine.sceneSet;
    if (set && set->currentCamera)
        appendString(out, set->currentCamera->name);
    else
        out += "null";

    // Every object below the root, parents before children.
    std::string morphs;
    // Morph channels are gathered into their own string during the same walk, because the objects
    // array must be closed before the morphs array can start.
    out += ",\"objects\":[";
    bool firstObject = true;
    if (set) {
        // forEachObject takes a non-const pointer, but the callback only reads each object.
        forEachObject(const_cast<SceneObject*>(&set->root), [&](SceneObject* o) {
            if (o == &set->root) return;
            if (!firstObject) out += ',';
            firstObject = false;
            out += "{\"name\":";
            appendString(out, o->name);
            out += ",\"pos\":";
            appendVec(out, o->position);
            out += ",\"rot\":";
            appendVec(out, o->rotation);
            out += ",\"visible\":";
            // Visibility is written as the numbers 1 and 0, not as JSON true and false.
            out += o->visible ? '1' : '0';
            out += '}';
            // Only geometry objects have morph channels; the cast below relies on this type check.
            if (o->typeCode() != kTypeGeom) return;
            const auto* geom = static_cast<const GeomObj*>(o);
            for (int i = 0; i < geom->morphChannelCount(); ++i) {
                const MorphChannel* m = geom->morphChannel(i);
                if (!m) continue;
                if (!morphs.empty()) morphs += ',';
                morphs += "{\"object\":";
                appendString(morphs, o->name);
                morphs += ",\"channel\":";
                appendString(morphs, m->name);
                morphs += ",\"weight\":";
                appendNumber(morphs, m->weight);
                morphs += '}';
            }
        });
    }
    out += "],\"morphs\":[";
    out += morphs;
    out += "],\"vars\":{";
    const ScriptManager& scripts = engine.scriptManager;
    for (int i = 0; i < scripts.variableCount(); ++i) {
        const ScriptVariable* v = scripts.variableAt(i);
        if (!v) continue;
        if (i > 0) out += ',';
        appendString(out, v->name);
        out += ':';
        // Kinds without a JSON form are written as null.
        switch (v->value.kind) {
        case SV_INT:
            out += std::to_string(v->value.intValue);
            break;
        case SV_FLOAT:
            appendNumber(out, v->value.floatValue);
            break;
        case SV_STRING:
        case SV_IDENT:
        case SV_SYMBOL:
            appendString(out, v->value.textOf());
            break;
        default:
            out += "null";
        }
    }
    out += "}}";
    return out;
}

int StateDump::writeFrame(const Engine& engine, int frame) {
    if (!file_) {
        error_ = "the dump is not open";
        return -1;
    }
    std::string line = frameLine(engine, frame);
    line += '\n';
    // A short write counts as a failure, and the reason comes from errno.
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) {
        error_ = std::strerror(errno);
        return -1;
    }
    return 0;
}

int StateDump::close() {
    if (!file_) return 0;
    // The stream's error flag must be read before fclose, because the stream cannot be queried
    // once it is closed.
    int failed = std::ferror(file_);
    if (std::fclose(file_) != 0 || failed) {
        // An error saved by an earlier failed write is kept. If errno is 0, EIO supplies the
        // message.
        if (error_.empty()) error_ = std::strerror(errno ? errno : EIO);
        file_ = nullptr;
        return -1;
    }
    file_ = nullptr;
    return 0;
}
