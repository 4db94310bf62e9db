#pragma once
#include <memory>
#include <string>
#include <vector>

#include "scripting/DecodedInstruction.h"

class ScriptManager;

// One compiled performance definition: numbered text instructions for the
// stack machine and a table of named subroutines.
class Script {
  public:
    static constexpr int kMaxNameLength = 255;
    static constexpr int kMaxSubs = 256;
    static constexpr int kMaxSubNameLength = 79;
    static constexpr int kMaxInstructionLength = 250;

    Script(ScriptManager* owner, const char* name);

    ScriptManager* owner() const { return owner_; }
    const char* name() const { return name_; }

    // Appends an instruction (text cut to 250 characters); returns its index, 0 when the code cannot grow.
    int append(int sourceLine, const char* text);
    // Replaces the text of instruction index; returns index, or 0 outside the code.
    int replace(int index, const char* text);
    // The instruction text, or "" outside the code.
    const char* text(int index) const;
    // Source line of instruction index, or 0 outside the code.
    int lineOf(int index) const;
    int codeSize() const { return codeSize_; }

    // 0, or -1 when the table is full.
    int addSub(const char* name, int startIndex);
    // Start index of the first sub whose name equals name ignoring case, or -1.
    int findSub(const char* name) const;
    int subCount() const { return subCount_; }
    const char* subName(int i) const { return (i >= 0 && i < subCount_) ? subs_[i].name : ""; }
    int subStart(int i) const { return (i >= 0 && i < subCount_) ? subs_[i].start : -1; }

    // Asks the owner to forget and delete this script.
    void unload();

    // The machine's cached reading of instruction index (index must be inside the code).
    const DecodedInstruction& decoded(int index) const {
        const Instruction& ins = code_[static_cast<size_t>(index)];
        if (!ins.decoded) decode(ins);
        return *ins.decoded;
    }
    // The compact form of the code, one entry per instruction (codeSize() of
    // them). Valid until the code is appended to or replaced.
    FastInstruction* fastCode() { return fast_.data(); }
    // Fills the compact form of instruction index (inside the code) from its reading.
    void prepareFast(int index) {
        fast_[static_cast<size_t>(index)] = makeFastInstruction(decoded(index), index);
    }

  private:
    struct Instruction {
        int line = 0;
        std::string text;
        mutable std::unique_ptr<DecodedInstruction> decoded;
    };
    void decode(const Instruction& ins) const;
    struct Sub {
        char name[kMaxSubNameLength + 1];
        int start;
    };

    ScriptManager* owner_;
    char name_[kMaxNameLength + 1];
    Sub subs_[kMaxSubs];
    int subCount_ = 0;
    std::vector<Instruction> code_;
    std::vector<FastInstruction> fast_; // beside code_, same size
    int codeSize_ = 0;                  // code_.size(), read at every step
};
