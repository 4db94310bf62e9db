// tovrel-check [--listing] [--warnings] [--scene FILE.tvf] FILE.pde
// Compiles a performance definition as the loader does and prints the code,
// the subroutine table and the scripting log. Exit 0 without compile errors,
// 1 with, 2 when the file cannot be opened. With --warnings it also names
// what compiles but is likely not meant (see kCommandLine below).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"

#include "engine/Engine.h"
#include "input/KeyboardSource.h"
#include "media/TextureLibrary.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/SceneObject.h"
#include "scene/SceneSet.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"
#include "scripting/WordList.h"
#include "tvf/TvfReader.h"

namespace {

// Shared by check for the standard options, usage errors and readable-file checks, so help text
// and exit statuses come from one place.
const CommandLine kCommandLine{
    "tovrel-check", "tovrel-check [--listing] [--warnings] [--scene FILE.tvf] FILE.pde",
    "Compiles a performance definition as the program's loader does and prints\n"
    "its code, its subroutine table and the scripting log.\n"
    "  --warnings        after the log, a section \"# warnings\" names what compiles\n"
    "                    but is likely a slip: an expression without its \";\" that\n"
    "                    runs on into the next line, a key name that is not in the\n"
    "                    key table (only its first letter would be bound)\n"
    "  --scene FILE.tvf  with --warnings: also calls that name a camera, an object\n"
    "                    or a morph shape that this scene does not have\n"
    "Exit status: 0 no compile errors, 1 compile errors, 2 the file cannot be\n"
    "read, 64 usage error. Warnings do not change it."};

// One line of the file, for the warnings: its number and its text without
// the line end.
struct SourceLine {
    int number;
    std::string text;
};

// Returns an empty list when the file cannot be opened, which leaves the warning passes with
// nothing to report; line numbers start at 1.
std::vector<SourceLine> readLines(const char* path) {
    std::vector<SourceLine> lines;
    std::FILE* f = openFileNamed(path, "rb");
    if (!f) return lines;
    char buffer[1024];
    int number = 0;
    while (readTextLine(buffer, sizeof buffer, f))
        lines.push_back(SourceLine{++number, buffer});
    std::fclose(f);
    return lines;
}

// The line with any text in quotes blanked out, so that what is inside
// quotes is never read as code.
std::string codeOf(const std::string& line) {
    // Quote marks and what they enclose become spaces, so the length and columns are kept. A quote
    // of the other kind inside is blanked too, and an unclosed quote blanks the rest of the line.
    std::string out = line;
    char quote = 0;
    for (char& c : out) {
        if (quote) {
            if (c == quote) quote = 0;
            c = ' ';
        } else if (c == '"' || c == '\'') {
            quote = c;
            c = ' ';
        }
    }
    return out;
}

std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    // Every byte up to 32 counts as blank, so a CR left from a CRLF line end is trimmed as well.
    while (a < b && static_cast<unsigned char>(text[a]) <= 32)
        ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32)
        --b;
    return text.substr(a, b - a);
}

std::string firstWord(const std::string& text) {
    size_t i = 0;
    // Letters, digits and underscores only; text starting with anything else gives an empty word.
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
    return text.substr(0, i);
}

bool sameWord(const std::string& a, const char* b) {
    return compareNoCase(a.c_str(), b) == 0;
}

// Lines that are whole statements of their own: block words, and nothing.
bool isBlockLine(const std::string& code) {
    // The match ignores case, and because firstWord stops at punctuation, "endif;" and
    // "callsub(x)" still count as block lines.
    const std::string w = firstWord(code);
    for (const char* word : {"sub", "endsub", "onevent", "endonevent", "if", "elseif", "else", "endif",
                             "select", "endselect", "option", "callsub"})
        if (sameWord(w, word)) return true;
    return false;
}

// An assignment whose expression does not end on its line, where the next
// line starts a statement of its own: the compiler reads on into that line
// and the two make one wrong value ("x = 1" then "setCamera('a');" sets x
// from both).
void warnRunOnExpressions(const std::vector<SourceLine>& lines, std::vector<std::string>* out) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only a # in the first column marks a comment here; an indented "# x" is skipped anyway,
        // since its first word is empty.
        if (!lines[i].text.empty() && lines[i].text[0] == '#') continue;
        const std::string code = trimmed(codeOf(lines[i].text));
        const std::string name = firstWord(code);
        if (name.empty() || isBlockLine(code)) continue;
        const std::string rest = trimmed(code.substr(name.size()));
        // Only a single "=" after the first word counts as an assignment; "x == 1" is a comparison
        // and is skipped.
        if (rest.empty() || rest[0] != '=' || (rest.size() > 1 && rest[1] == '=')) continue;
        // code is not empty here, because name is not.
        const char last = code.back();
        if (last == ';' || last == ',' || last == ')') continue;
        // A line that ends in an operator goes on by intent.
        if (std::strchr("+-*/<>=!&|(", last)) continue;
        size_t next = i + 1;
        // Blank lines are passed over, so the warning names the first line that holds anything.
        while (next < lines.size() && trimmed(lines[next].text).empty())
            ++next;
        if (next >= lines.size()) continue;
        const std::string following = trimmed(codeOf(lines[next].text));
        const std::string word = firstWord(following);
        const std::string after = trimmed(following.substr(word.size()));
        // The next line starts a statement if it is a block line, a call or another assignment.
        // For example, "setCamera('a');" becomes "setCamera(   );" after blanking: the word
        // setCamera, then "(".
        const bool startsStatement = isBlockLine(following) || (!word.empty() && !after.empty() &&
                                                                (after[0] == '(' || after[0] == '='));
        if (!startsStatement) continue;
        char text[160];
        std::snprintf(text, sizeof text, "line %d: the expression has no \";\" and runs on into line %d",
                      lines[i].number, lines[next].number);
        out->push_back(text);
    }
}

// "onevent KBD n press NAME": a name of more than one character that is not
// in the key table binds its first character only.
void warnUnknownKeys(const std::vector<SourceLine>& lines, std::vector<std::string>* out) {
    // The line must have at least five words, with "onevent" first and "KBD" second; the key name
    // is the fifth word.
    for (const SourceLine& line : lines) {
        WordList words;
        if (words.split(line.text.c_str()) < 5 || words.isWord(0, "onevent") != 0 ||
            words.isWord(1, "KBD") != 0)
            continue;
        const char* key = words.word(4);
        // Single characters bind themselves, and a name the key table knows gives a code of 0 or
        // more; only longer unknown names are reported.
        if (!key || std::strlen(key) <= 1 || keyCodeOfName(key) >= 0) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "line %d: %.60s is not a key name; the binding takes its first character %c",
                      line.number, key, key[0]);
        out->push_back(text);
    }
}

// What a scene holds, by name, compared ignoring case.
struct SceneNames {
    // All three sets hold lower-cased names, so lookups must go through key as well.
    std::set<std::string> cameras, objects, shapes;
    // A null name gives an empty key; each byte is lower-cased on its own.
    static std::string key(const char* name) {
        std::string k(name ? name : "");
        for (char& c : k)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    }
};

bool readSceneNames(const char* path, SceneNames* names) {
    const std::string full(path);
    const char* file = filePart(path);
    // The folder keeps its trailing separator; a bare file name gets "." so the reader still has a
    // folder.
    std::string directory = full.substr(0, static_cast<size_t>(file - path));
    if (directory.empty()) directory = ".";
    SceneSet scene;
    TextureLibrary library;
    TvfReader reader;
    // The reader returns null when the scene cannot be read, which check reports with exit status
    // 2.
    SceneObject* root = reader.readScene(&scene.root, directory.c_str(), file, &library, nullptr);
    if (!root) return false;
    // Every object is listed by name; cameras also go in their own set, and every non-null morph
    // channel of a geometry object goes into the shapes.
    forEachObject(root, [names](SceneObject* o) {
        names->objects.insert(SceneNames::key(o->name));
        if (dynamic_cast<CameraObj*>(o)) names->cameras.insert(SceneNames::key(o->name));
        if (auto* g = dynamic_cast<GeomObj*>(o))
            for (int i = 0; i < g->morphChannelCount(); ++i)
                if (g->morphChannel(i)) names->shapes.insert(SceneNames::key(g->morphChannel(i)->name));
    });
    // Only the names are kept: the file's objects go.
    clearTree(root);
    return true;
}

// The texts in quotes on a line, in order, with the call they follow: for
// "poseToFrame('head', 0, 5, '', 0);" the call poseToFrame and 'head', ''.
struct QuotedCall {
    std::string call;
    std::vector<std::string> texts;
};

// Scans left to right: a name followed by spaces and "(" opens a call, and each quoted text goes
// to the latest call. Quoted text before any call is dropped, and an unclosed quote ends the scan.
std::vector<QuotedCall> callsOf(const std::string& line) {
    std::vector<QuotedCall> calls;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"' || c == '\'') {
            const size_t close = line.find(c, i + 1);
            if (close == std::string::npos) break;
            if (!calls.empty()) calls.back().texts.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
                ++j;
            size_t k = j;
            while (k < line.size() && line[k] == ' ')
                ++k;
            if (k < line.size() && line[k] == '(') calls.push_back(QuotedCall{line.substr(i, j - i), {}});
            i = j;
        } else {
            ++i;
        }
    }
    return calls;
}

void warnSceneNames(const std::vector<SourceLine>& lines, const SceneNames& names, const char* scenePath,
                    std::vector<std::string>* out) {
    // The built-ins whose first argument names an object, and those whose
    // second names a morph shape.
    static const char* const kObjectCalls[] = {"poseToFrame",  "playFrames",   "poseToRange",
                                               "morphToRange", "MorphToShape", "MorphPlayFrames",
                                               "showobject",   "setuselight"};
    static const char* const kShapeCalls[] = {"morphToRange", "MorphToShape", "MorphPlayFrames"};
    // Messages name only the scene's file part, and the name is cut to 80 characters to fit the
    // buffer.
    auto say = [&](int number, const char* what, const std::string& name) {
        char text[300];
        std::snprintf(text, sizeof text, "line %d: %s has no %s \"%.80s\"", number, filePart(scenePath), what,
                      name.c_str());
        out->push_back(text);
    };
    for (const SourceLine& line : lines) {
        if (!line.text.empty() && line.text[0] == '#') continue;
        for (const QuotedCall& c : callsOf(line.text)) {
            // Call names and scene names are both compared ignoring case.
            if (sameWord(c.call, "setCamera") && !c.texts.empty() &&
                !names.cameras.count(SceneNames::key(c.texts[0].c_str())))
                say(line.number, "camera", c.texts[0]);
            // Calls that are in both lists can give two warnings on one line, one for the object
            // and one for the shape.
            for (const char* call : kObjectCalls)
                if (sameWord(c.call, call) && !c.texts.empty() &&
                    !names.objects.count(SceneNames::key(c.texts[0].c_str())))
                    say(line.number, "object", c.texts[0]);
            for (const char* call : kShapeCalls)
                if (sameWord(c.call, call) && c.texts.size() > 1 &&
                    !names.shapes.count(SceneNames::key(c.texts[1].c_str())))
                    say(line.number, "morph shape", c.texts[1]);
        }
    }
}

// Reads the options, compiles the file through the engine's script manager, prints the code,
// subroutines and log, then the warnings if asked for. The exit status comes only from the compile
// errors.
int check(int argc, char** argv) {
    int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    int listing = 0;
    bool warnings = false;
    const char* scenePath = nullptr;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--listing") == 0) {
            listing = 1;
        } else if (std::strcmp(argv[i], "--warnings") == 0) {
            warnings = true;
        } else if (std::strcmp(argv[i], "--scene") == 0) {
            // --scene takes the next word as its file, even when that word starts with "-".
            if (i + 1 >= argc) return kCommandLine.usageError("--scene needs a scene file");
            scenePath = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return kCommandLine.usageError((std::string("unknown option ") + argv[i]).c_str());
        } else if (!path) {
            path = argv[i];
        } else {
            return kCommandLine.usageError("only one performance definition at a time");
        }
    }
    if (!path) return kCommandLine.usageError("no performance definition given");
    if (scenePath && !warnings) return kCommandLine.usageError("--scene goes with --warnings");
    if (!kCommandLine.checkReadableFile(path)) return 2;
    SceneNames sceneNames;
    // The scene is read before compiling, so an unreadable scene ends the run with status 2 before
    // any output.
    if (scenePath &&
        (!kCommandLine.checkReadableFile(scenePath) || !readSceneNames(scenePath, &sceneNames))) {
        std::fprintf(stderr, "tovrel-check: %s is not a scene that can be read\n", scenePath);
        return 2;
    }

    static Engine engine;
    ScriptManager& manager = engine.scriptManager;
    // The manager is set up and the providers registered before loading; the listing flag is set
    // first so that it applies to this compile.
    manager.init(&engine);
    engine.registerProviders();
    manager.setListing(listing);
    Script* script = manager.loadScript("mainScript", path);
    // A script that compiles with errors is still returned; only a file that cannot be read ends
    // here.
    if (!script) {
        std::fprintf(stderr, "tovrel-check: cannot read %s\n", path);
        return 2;
    }

    std::fputs("# code\n", stdout);
    for (int i = 0; i < script->codeSize(); ++i)
        std::printf("%d\t%s\n", i, script->text(i));
    std::fputs("# subs\n", stdout);
    for (int i = 0; i < script->subCount(); ++i)
        std::printf("%s\t%d\n", script->subName(i), script->subStart(i));
    std::fputs("# log\n", stdout);
    for (int i = 0; i < manager.logCount(); ++i) {
        std::fputs(manager.logLine(i), stdout);
        std::fputc('\n', stdout);
    }
    if (warnings) {
        // The warnings read the file again from disk, apart from the compiler, line by line.
        const std::vector<SourceLine> lines = readLines(path);
        std::vector<std::string> found;
        warnRunOnExpressions(lines, &found);
        warnUnknownKeys(lines, &found);
        // Warnings come in a fixed order: run-on expressions, then key names, then scene names.
        if (scenePath) warnSceneNames(lines, sceneNames, scenePath, &found);
        std::fputs("# warnings\n", stdout);
        for (const std::string& w : found) {
            std::fputs(w.c_str(), stdout);
            std::fputc('\n', stdout);
        }
    }
    std::fflush(stdout);
    // Warnings never change the status; only the compiler's error count does.
    return manager.errorCount() != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return check(argc, argv);
    } catch (const std::exception& e) {
        // Any exception from the loader or the reader ends the run with status 2, the same as an
        // unreadable file.
        std::fprintf(stderr, "tovrel-check: %s\n", e.what());
        return 2;
    }
}
