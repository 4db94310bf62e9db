// Straight-line arithmetic in an event handler: the script machine's
// instructions per second next to the same computation in Lua 5.4.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The benchmark's handler compiled into manager; null (with the reason in
// state) when it does not compile.
Script* loadHandler(ScriptManager& manager, benchmark::State& state) {
    std::string src = pdeSource();
    std::FILE* f = std::tmpfile();
    std::fwrite(src.data(), 1, src.size(), f);
    std::rewind(f);
    Script* script = manager.loadScriptFromFile("bench", f);
    std::fclose(f);
    if (!script || manager.errorCount() != 0) {
        state.SkipWithError("compile failed");
        return nullptr;
    }
    return script;
}

// The handler starts after the ONEVENT at index 0 and runs to its RETURN.
constexpr int kHandlerStart = 1;
int handlerInstructions(const Script* script) {
    return script->codeSize() - 2 - kHandlerStart;
}

// The same computation as a Lua function "handler"; null (with the reason in
// state) when it does not load.
lua_State* loadLua(bool locals, benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string src = luaSource();
    if (locals) src = "local a, b, c, d, e\n" + src;
    if (luaL_dostring(L, src.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return nullptr;
    }
    return L;
}

void runLua(lua_State* L) {
    lua_getglobal(L, "handler");
    lua_call(L, 0, 0);
}

void BM_ScriptHandler(benchmark::State& state) {
    ScriptManager manager;
    Script* script = loadHandler(manager, state);
    if (!script) return;
    const int instructions = handlerInstructions(script);
    for (auto _ : state) {
        manager.startThread(script, kHandlerStart);
        benchmark::DoNotOptimize(manager.findVariable("e"));
    }
    state.counters["instructions"] = instructions;
    state.SetItemsProcessed(state.iterations() * instructions);
}
BENCHMARK(BM_ScriptHandler);

void luaBench(benchmark::State& state, bool locals) {
    lua_State* L = loadLua(locals, state);
    if (!L) return;
    // Counted in the script machine's instructions for the same work, so the
    // two rates compare directly.
    ScriptManager manager;
    Script* script = loadHandler(manager, state);
    const int instructions = script ? handlerInstructions(script) : 0;
    for (auto _ : state)
        runLua(L);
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

// Both handlers in turn in each iteration, so a busy machine slows both
// alike: script_us and lua_us are their times per run, ratio the script
// machine's time over Lua's (with globals).
void BM_ScriptOverLuaGlobals(benchmark::State& state) {
    lua_State* L = loadLua(false, state);
    if (!L) return;
    ScriptManager manager;
    Script* script = loadHandler(manager, state);
    if (!script) {
        lua_close(L);
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration scriptTime{};
    Clock::duration luaTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        manager.startThread(script, kHandlerStart);
        const Clock::time_point t1 = Clock::now();
        runLua(L);
        const Clock::time_point t2 = Clock::now();
        scriptTime += t1 - t0;
        luaTime += t2 - t1;
    }
    const double runs = static_cast<double>(state.iterations());
    const double scriptUs = std::chrono::duration<double, std::micro>(scriptTime).count() / runs;
    const double luaUs = std::chrono::duration<double, std::micro>(luaTime).count() / runs;
    state.counters["script_us"] = scriptUs;
    state.counters["lua_us"] = luaUs;
    state.counters["ratio"] = luaUs > 0.0 ? scriptUs / luaUs : 0.0;
    lua_close(L);
}
BENCHMARK(BM_ScriptOverLuaGlobals);

} // namespace

BENCHMARK_MAIN();
