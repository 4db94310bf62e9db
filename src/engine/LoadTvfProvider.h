#pragma once
#include "base/FunctionProvider.h"

class Engine;

// The application layer's built-in "loadtvf": loads a TVF scene named by the
// script exactly as the menu's import does.
class LoadTvfProvider : public FunctionProvider {
  public:
    Engine* engine = nullptr;
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;
};
