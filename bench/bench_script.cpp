// Straight-line arithmetic in an event handler: the script machine's
// instructions per second next to the same computation in Lua 5.4.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <lua5.4/lua.hpp>

#include "scripting/Script.h"
#include "scripting/ScriptManager.h"

namespace {

constexpr int kLines = 400;

// Each statement in the script's own grouping (every operator takes the whole
// rest of the expression as its right side) and the same grouping written out
// for Lua.
struct Statement {
    const char* pde;
    const char* lua;
};
const Statement kStatements[] = {
    {"a = b + c * 2 - d / 4;", "a = b + (c * (2 - (d / 4)))"},
    {"b = a * 0.5 - c + 1;", "b = a * (0.5 - (c + 1))"},
    {"c = (a + b) / 3 + 1;", "c = (a + b) / (3 + 1)"},
    {"d = a - b - c;", "d = a - (b - c)"},
    {"e = d * 0.25 + a > b;", "e = d * (0.25 + (a > b and 1 or 0))"},
};

std::string pdeSource() {
    std::string src = "onevent KBD 0 press KEY_A\na = 1;\nb = 2;\nc = 3;\nd = 4;\n";
    for (int i = 0; i < kLines; ++i) {
        src += kStatements[i % 5].pde;
        src += '\n';
    }
    src += "endonevent\n";
    return src;
}

std::string luaSource() {
    std::string src = "function handler()\na = 1\nb = 2\nc = 3\nd = 4\n";
    for (int i = 0; i < kLines; ++i) {
        src += kStatements[i % 5].lua;
        src += '\n';
    }
    src += "end\n";
    return src;
}

void BM_ScriptHandler(benchmark::State& state) {
    ScriptManager manager;
    std::string src = pdeSource();
    std::FILE* f = std::tmpfile();
    std::fwrite(src.data(), 1, src.size(), f);
    std::rewind(f);
    Script* script = manager.loadScriptFromFile("bench", f);
    std::fclose(f);
    if (!script || manager.errorCount() != 0) {
        state.SkipWithError("compile failed");
        return;
    }
    // The handler starts after the ONEVENT at index 0 and runs to its RETURN.
    const int start = 1;
    const int instructions = script->codeSize() - 2 - start;
    for (auto _ : state) {
        manager.startThread(script, start);
        benchmark::DoNotOptimize(manager.findVariable("e"));
    }
    state.counters["instructions"] = instructions;
    state.SetItemsProcessed(state.iterations() * instructions);
}
BENCHMARK(BM_ScriptHandler);

void luaBench(benchmark::State& state, bool locals) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string src = luaSource();
    if (locals) src = "local a, b, c, d, e\n" + src;
    if (luaL_dostring(L, src.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    // Counted in the script machine's instructions for the same work, so the
    // two rates compare directly.
    ScriptManager manager;
    std::string pde = pdeSource();
    std::FILE* f = std::tmpfile();
    std::fwrite(pde.data(), 1, pde.size(), f);
    std::rewind(f);
    Script* script = manager.loadScriptFromFile("bench", f);
    std::fclose(f);
    const int instructions = script ? script->codeSize() - 3 : 0;
    for (auto _ : state) {
        lua_getglobal(L, "handler");
        lua_call(L, 0, 0);
    }
    state.counters["instructions"] = instructions;
    state.SetItemsProcessed(state.iterations() * instructions);
    lua_close(L);
}

void BM_LuaHandlerGlobals(benchmark::State& state) {
    luaBench(state, false);
}
void BM_LuaHandlerUpvalues(benchmark::State& state) {
    luaBench(state, true);
}
BENCHMARK(BM_LuaHandlerGlobals);
BENCHMARK(BM_LuaHandlerUpvalues);

} // namespace

BENCHMARK_MAIN();
