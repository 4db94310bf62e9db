#pragma once
#include <string>
#include <vector>

#include "scripting/ScriptValue.h"

// The machine's reading of one instruction text: its words as the WordList
// cuts them, the operation named by the first word and the operands that the
// machine would otherwise read again at every step. Compiled code only
// changes through Script::replace, which drops this reading.
enum ScriptOp {
    OPC_EMPTY = 0, // no word at all
    OPC_RETURN,
    OPC_MARKER, // ONEVENT, ENDONEVENT, ENDSUB, ELSE, ENDIF, ENDSELECT
    OPC_IF,     // IF and ELSEIF
    OPC_GOENDIF,
    OPC_SELECT,
    OPC_OPTION,
    OPC_CALLSUB,
    OPC_CALLFUNC,
    OPC_POPACC,
    OPC_PUSHACC,
    OPC_POP,
    OPC_ACCTO,
    OPC_PUSHVAL,
    OPC_STACKOP1,
    OPC_STACKOP2,
    OPC_UNKNOWN
};

enum PushKind { PUSH_MISSING = 0, PUSH_CONSTANT, PUSH_IDENT };
enum BinaryOp { BIN_NONE = 0, BIN_ADD, BIN_SUB, BIN_MUL, BIN_DIV, BIN_EQ, BIN_GT, BIN_GE, BIN_LT, BIN_LE };

struct DecodedInstruction {
    int op = OPC_EMPTY;
    std::vector<std::string> words;
    int number = 0; // IF/ELSEIF/GOENDIF target, POP count, OPTION end
    int pushKind = PUSH_MISSING;
    ScriptValue constant; // PUSHVAL INT/FLOAT/STRING and the empty NULL value
    int binary = BIN_NONE;
    int negate = 0; // STACKOP1 -
    // Where the named variable was found, valid while the variable table keeps
    // its generation (slots only change when the table is reset).
    mutable int variableSlot = -1;
    mutable unsigned variableGeneration = 0;

    const char* word(int i) const {
        return (i >= 0 && i < static_cast<int>(words.size())) ? words[static_cast<size_t>(i)].c_str()
                                                              : nullptr;
    }
    int wordCount() const { return static_cast<int>(words.size()); }
};

// The machine's compact form of one instruction, kept beside the code so the
// instructions that only move numbers and text between the stack, the
// accumulator and existing variables run from a small array without touching
// the instruction's text or its full reading. Everything else (and the rare
// cases of the fast ones: a missing variable, a division by 0, a jump to
// itself) takes the general step.
enum FastCode : unsigned char {
    FAST_DECODE = 0, // not read yet: read it and go on
    FAST_GENERAL,    // takes the general step
    FAST_NEXT,       // no effect
    FAST_IF,
    FAST_JUMP,
    FAST_POPACC,
    FAST_PUSHACC,
    FAST_POP,
    FAST_ACCTO,
    FAST_PUSHCONST,  // a value with text or a position
    FAST_PUSHNUMBER, // a number alone, held in the instruction
    FAST_PUSHVAR,
    FAST_NEGATE,
    FAST_ADD,
    FAST_SUB,
    FAST_MUL,
    FAST_DIV,
    FAST_EQ,
    FAST_GT,
    FAST_GE,
    FAST_LT,
    FAST_LE,
    FAST_DROP, // a STACKOP2 with an unknown operator: drops the top value
};

// Sixteen bytes, so the code of a long handler stays in the fastest caches.
struct FastInstruction {
    unsigned char code = FAST_DECODE;
    unsigned char kind = SV_NULL; // FAST_PUSHNUMBER: the value's kind
    union {
        int number = 0;              // FAST_IF, FAST_JUMP: target; FAST_POP: count; FAST_PUSHNUMBER: intValue
        unsigned variableGeneration; // FAST_ACCTO, FAST_PUSHVAR: generation of the remembered variable
    };
    union {
        ScriptValue* variable = nullptr; // FAST_ACCTO, FAST_PUSHVAR: the remembered variable's value
        const ScriptValue* constant;     // FAST_PUSHCONST: the value, owned by the instruction's reading
        float floatValue;                // FAST_PUSHNUMBER
    };
};

// The compact form of d, the reading of instruction index (which a jump to
// itself needs).
FastInstruction makeFastInstruction(const DecodedInstruction& d, int index);

// Reads text the way the machine does at each step.
void decodeInstruction(const char* text, DecodedInstruction& out);
