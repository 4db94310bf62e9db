/*
 * Turns strings into compiled scripts through a temporary file, dumps compiled instructions and
 * the manager's log as text, and provides two test doubles: a provider that records calls by their
 * signature letters, and a modal responder that records message boxes and answers from a list.
 */
#include "support/ScriptTestSupport.h"

#include <cstring>
#include <sstream>

#include "base/TextHelpers.h"
#include "platform/Modal.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptThread.h"
#include "scripting/WordList.h"

namespace scripttest {

// Each byte that is not an ASCII letter or digit becomes one underscore, and a null description
// counts as empty: ("a-b", 3) gives "a_b_3" and (nullptr, 0) gives "_0".
std::string caseName(const char* description, size_t index) {
    std::string out;
    for (const char* p = description ? description : ""; *p; ++p) {
        const char c = *p;
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += alnum ? c : '_';
    }
    return out + "_" + std::to_string(index);
}

std::FILE* textFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    // Empty text skips the write, and the file is rewound either way so reading starts at offset
    // zero.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

Script* compileText(ScriptManager& manager, const std::string& text) {
    std::FILE* f = textFile(text);
    if (!f) return nullptr;
    Script* s = manager.loadScriptFromFile("mainScript", f);
    std::fclose(f);
    return s;
}

std::string listing(const Script& script) {
    std::ostringstream out;
    for (int i = 0; i < script.codeSize(); ++i)
        out << i << '\t' << script.text(i) << '\n';
    return out.str();
}

std::vector<std::string> code(const Script& script) {
    std::vector<std::string> out;
    for (int i = 0; i < script.codeSize(); ++i)
        out.emplace_back(script.text(i));
    return out;
}

std::string logText(ScriptManager& manager) {
    std::string out;
    for (int i = 0; i < manager.logCount(); ++i) {
        out += manager.logLine(i);
        out += '\n';
    }
    return out;
}

int RecordingProvider::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    WordList words;
    // Text with no words matches nothing and returns 0, as an unknown name does.
    if (words.split(text) <= 0) return 0;
    for (const auto& entry : signatures_) {
        // Zero from isWord is treated as a match; any other value moves on to the next registered
        // name.
        if (words.isWord(0, entry.first.c_str()) != 0) continue;
        const std::string& sig = entry.second;
        if (signatureOnly) {
            // In signature mode the command text buffer is overwritten with the signature letters,
            // bounded by kSignatureSize.
            copyText(text, kSignatureSize, sig.c_str());
            return 1;
        }
        std::string call = entry.first + "(";
        const int n = static_cast<int>(sig.size());
        for (int k = 0; k < n; ++k) {
            if (k) call += ",";
            char buf[64];
            switch (sig[static_cast<size_t>(k)]) {
            case 'S':
                call += arguments->argText(k, n);
                break;
            case 'I':
                std::snprintf(buf, sizeof buf, "%d", arguments->argInt(k, n));
                call += buf;
                break;
            default:
                std::snprintf(buf, sizeof buf, "%g", static_cast<double>(arguments->argFloat(k, n)));
                call += buf;
                break;
            }
        }
        call += ")";
        calls.push_back(call);
        result.copyTo(&arguments->result());
        return 1;
    }
    return 0;
}

ModalCapture::ModalCapture() {
    platform::setModalResponder([this](const platform::ModalRequest& request) {
        texts.push_back(request.text);
        captions.push_back(request.caption);
        // Answers are used in order; once the list runs out every further box gets IDOK, and next
        // keeps counting past the list's size.
        int answer = next < answers.size() ? answers[next] : platform::IDOK;
        ++next;
        return answer;
    });
}

ModalCapture::~ModalCapture() {
    platform::setModalResponder(nullptr);
}

} // namespace scripttest
