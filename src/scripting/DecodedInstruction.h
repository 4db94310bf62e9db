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

// Reads text the way the machine does at each step.
void decodeInstruction(const char* text, DecodedInstruction& out);
