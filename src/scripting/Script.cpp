/*
 * Holds one compiled script: each instruction's text and source line in code_, a parallel fast_
 * array of 16-byte compact entries, and a fixed table of named subs. Instructions are read lazily:
 * decoded() parses a text once through decodeInstruction and caches the result, and prepareFast
 * turns that reading into a FastInstruction through makeFastInstruction. append and replace keep
 * code_ and fast_ the same length. replace drops both the cached reading and the compact entry, so
 * the next step reads the new text. A FAST_PUSHCONST entry points into the cached reading, so it
 * lasts only as long as that reading does.
 */
#include "scripting/Script.h"

#include <cstdlib>
#include <cstring>

#include "base/TextHelpers.h"
#include "scripting/ScriptManager.h"
#include "scripting/WordList.h"

// subs_() value-initialises the sub table, so unused entries start zeroed; the name is copied into
// the fixed name_ buffer.
Script::Script(ScriptManager* owner, const char* name) : owner_(owner), subs_() {
    copyText(name_, sizeof name_, name);
}

int Script::append(int sourceLine, const char* text) {
    try {
        Instruction ins;
        ins.line = sourceLine;
        ins.text = text ? text : "";
        // Longer text is cut, so a 300-character line keeps only its first 250 characters.
        if (ins.text.size() > static_cast<size_t>(kMaxInstructionLength))
            ins.text.resize(kMaxInstructionLength);
        // The compact entry is added first and removed again if code_ cannot grow, so both vectors
        // keep one length. The new entry is FAST_DECODE, which is read on first use.
        fast_.emplace_back();
        try {
            code_.push_back(std::move(ins));
        } catch (const std::exception&) {
            fast_.pop_back();
            throw;
        }
    } catch (const std::exception&) {
        // On allocation failure codeSize_ is left unchanged.
        return 0;
    }
    // codeSize_ changes only after both vectors have grown, since it is the bound every accessor
    // checks.
    codeSize_ = static_cast<int>(code_.size());
    return codeSize_ - 1;
}

int Script::replace(int index, const char* text) {
    if (index < 0 || index >= codeSize()) return 0;
    Instruction& ins = code_[static_cast<size_t>(index)];
    try {
        ins.text = text ? text : "";
    } catch (const std::exception&) {
        // If copying the new text throws, the instruction becomes empty text, which decodes as
        // OPC_EMPTY.
        ins.text.clear();
    }
    if (ins.text.size() > static_cast<size_t>(kMaxInstructionLength)) ins.text.resize(kMaxInstructionLength);
    // Both resets are needed: a FAST_PUSHCONST entry points at the old reading's constant, and
    // either cache would otherwise keep running the old text.
    ins.decoded.reset();
    fast_[static_cast<size_t>(index)] = FastInstruction();
    return index;
}

const char* Script::text(int index) const {
    if (index < 0 || index >= codeSize()) return "";
    return code_[static_cast<size_t>(index)].text.c_str();
}

int Script::lineOf(int index) const {
    if (index < 0 || index >= codeSize()) return 0;
    return code_[static_cast<size_t>(index)].line;
}

int Script::addSub(const char* name, int startIndex) {
    // With all 256 entries used it returns -1; the name is cut to fit the 79-character field.
    if (subCount_ >= kMaxSubs) return -1;
    copyText(subs_[subCount_].name, sizeof subs_[subCount_].name, name);
    subs_[subCount_].start = startIndex;
    ++subCount_;
    return 0;
}

int Script::findSub(const char* name) const {
    for (int i = 0; i < subCount_; ++i) {
        if (compareNoCase(subs_[i].name, name) == 0) return subs_[i].start;
    }
    return -1;
}

void Script::unload() {
    if (owner_) owner_->unloadScript(this);
}

// Runs from the const decoded(), hence the mutable member; the reading is built completely before
// it is stored.
void Script::decode(const Instruction& ins) const {
    auto d = std::make_unique<DecodedInstruction>();
    decodeInstruction(ins.text.c_str(), *d);
    ins.decoded = std::move(d);
}

static_assert(sizeof(FastInstruction) == 16, "the compact code packs an instruction into 16 bytes");

FastInstruction makeFastInstruction(const DecodedInstruction& d, int index) {
    FastInstruction f;
    // Any operation not handled below (RETURN, SELECT, CALLSUB, CALLFUNC, unknown words, a PUSHVAL
    // with no value) keeps FAST_GENERAL.
    f.code = FAST_GENERAL;
    switch (d.op) {
    case OPC_EMPTY:
    case OPC_MARKER:
        f.code = FAST_NEXT;
        break;
    case OPC_IF:
    case OPC_GOENDIF:
    case OPC_OPTION:
        // A jump to itself is an endless loop, which the general step reports.
        if (d.number != index) {
            // An OPTION's number is word 3, its select's ENDSELECT index, so running an OPTION
            // line jumps to the end of the select.
            f.code = d.op == OPC_IF ? FAST_IF : FAST_JUMP;
            f.number = d.number;
        }
        break;
    case OPC_POPACC:
        f.code = FAST_POPACC;
        break;
    case OPC_PUSHACC:
        f.code = FAST_PUSHACC;
        break;
    case OPC_POP:
        f.code = FAST_POP;
        f.number = d.number;
        break;
    case OPC_ACCTO:
        f.code = FAST_ACCTO;
        f.variableGeneration = 0; // remembers nothing yet
        f.variable = nullptr;
        break;
    case OPC_PUSHVAL:
        if (d.pushKind == PUSH_CONSTANT) {
            const ScriptValue& c = d.constant;
            // Only a plain number fits in the entry. A constant with text or a source position
            // needs the full ScriptValue and is pointed to instead, and the kind must fit the
            // one-byte field.
            if (!c.hasText() && c.index == 0 && c.line == 0 && c.column == 0 && c.kind >= 0 &&
                c.kind <= 255) {
                // What copyTo gives from c: kind and numbers, no text, no position.
                f.code = FAST_PUSHNUMBER;
                f.kind = static_cast<unsigned char>(c.kind);
                f.number = c.intValue;
                // This does not overwrite number, because the two fields lie in different unions
                // of the entry.
                f.floatValue = c.floatValue;
            } else {
                f.code = FAST_PUSHCONST;
                // The pointer refers into d, so it is valid only while the cached reading is kept;
                // replace resets this entry together with that reading.
                f.constant = &c;
            }
        } else if (d.pushKind == PUSH_IDENT) {
            f.code = FAST_PUSHVAR;
            f.variableGeneration = 0;
            f.variable = nullptr;
        }
        break;
    case OPC_STACKOP1:
        // A unary '+' has no effect and becomes FAST_NEXT.
        f.code = d.negate ? FAST_NEGATE : FAST_NEXT;
        break;
    case OPC_STACKOP2: {
        // The table follows the order of BinaryOp, so BIN_NONE (an operator the reading did not
        // know) maps to FAST_DROP and BIN_DIV to FAST_DIV.
        static const unsigned char codes[] = {FAST_DROP, FAST_ADD, FAST_SUB, FAST_MUL, FAST_DIV,
                                              FAST_EQ,   FAST_GT,  FAST_GE,  FAST_LT,  FAST_LE};
        if (d.binary >= 0 && d.binary < static_cast<int>(sizeof codes)) f.code = codes[d.binary];
        break;
    }
    default:
        break;
    }
    return f;
}

void decodeInstruction(const char* text, DecodedInstruction& out) {
    WordList words;
    int n = words.split(text);
    // out is reset first, so no field of an earlier reading survives into this one.
    out = DecodedInstruction();
    if (n <= 0) {
        out.op = OPC_EMPTY;
        return;
    }
    for (int i = 0; i < n; ++i)
        out.words.emplace_back(words.word(i));

    struct Name {
        const char* word;
        int op;
    };
    // Words are compared through WordList::isWord. The first match wins, and any other word, a SUB
    // line included, gives OPC_UNKNOWN.
    static const Name names[] = {
        {"RETURN", OPC_RETURN},     {"ONEVENT", OPC_MARKER},
        {"ENDONEVENT", OPC_MARKER}, {"ENDSUB", OPC_MARKER},
        {"ELSE", OPC_MARKER},       {"ENDIF", OPC_MARKER},
        {"ENDSELECT", OPC_MARKER},  {"IF", OPC_IF},
        {"ELSEIF", OPC_IF},         {"GOENDIF", OPC_GOENDIF},
        {"SELECT", OPC_SELECT},     {"OPTION", OPC_OPTION},
        {"CALLSUB", OPC_CALLSUB},   {"CALLFUNC", OPC_CALLFUNC},
        {"POPACC", OPC_POPACC},     {"PUSHACC", OPC_PUSHACC},
        {"POP", OPC_POP},           {"ACCTO", OPC_ACCTO},
        {"PUSHVAL", OPC_PUSHVAL},   {"STACKOP1", OPC_STACKOP1},
        {"STACKOP2", OPC_STACKOP2},
    };
    out.op = OPC_UNKNOWN;
    for (const Name& name : names) {
        if (words.isWord(0, name.word) == 0) {
            out.op = name.op;
            break;
        }
    }

    const char* w1 = words.word(1);
    switch (out.op) {
    case OPC_IF:
    case OPC_GOENDIF:
        out.number = readDecimalInt(w1);
        break;
    case OPC_POP:
        // POP with no count removes one value.
        out.number = w1 ? readDecimalInt(w1) : 1;
        break;
    case OPC_OPTION:
        // The compiler writes 'OPTION kind next end value', so word 3 is the end index.
        out.number = readDecimalInt(words.word(3));
        break;
    case OPC_PUSHVAL: {
        // A bare PUSHVAL stays PUSH_MISSING and takes the general step.
        if (n < 2) {
            out.pushKind = PUSH_MISSING;
            break;
        }
        const char* value = words.word(2);
        // A missing value or another kind word leaves PUSH_CONSTANT with the default NULL
        // constant. 'PUSHVAL INT 42' gives an int constant of 42, and 'PUSHVAL IDENT x' gives
        // PUSH_IDENT with the name in word 2.
        out.pushKind = PUSH_CONSTANT;
        if (value && words.isWord(1, "INT") == 0) {
            out.constant.setInt(readDecimalInt(value));
        } else if (value && words.isWord(1, "FLOAT") == 0) {
            out.constant.setFloat(static_cast<float>(std::atof(value)));
        } else if (value && words.isWord(1, "STRING") == 0) {
            out.constant.setText(value);
        } else if (value && words.isWord(1, "IDENT") == 0) {
            out.pushKind = PUSH_IDENT;
        }
        break;
    }
    case OPC_STACKOP1:
        // Only an exact '-' negates; any other word, '+' included, leaves negate at 0.
        out.negate = (w1 && std::strcmp(w1, "-") == 0) ? 1 : 0;
        break;
    case OPC_STACKOP2: {
        static const struct {
            const char* word;
            int op;
        } ops[] = {{"+", BIN_ADD}, {"-", BIN_SUB}, {"*", BIN_MUL}, {"/", BIN_DIV}, {"==", BIN_EQ},
                   {">", BIN_GT},  {">=", BIN_GE}, {"<", BIN_LT},  {"<=", BIN_LE}};
        // The operator word must match exactly. An unmatched one stays BIN_NONE, which the compact
        // form turns into FAST_DROP.
        out.binary = BIN_NONE;
        if (w1) {
            for (const auto& o : ops) {
                if (std::strcmp(w1, o.word) == 0) {
                    out.binary = o.op;
                    break;
                }
            }
        }
        break;
    }
    default:
        break;
    }
}
