// One run of a representative effect script: 200 assignment statements of
// vector arithmetic, subscripts and built-ins, the way an effect's render
// runs it every frame. The "statement" counter is the time per executed
// statement (shown with an SI prefix: "25n" is 25 ns).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/message.h"
#include "script/evaluator.h"
#include "script/parser.h"
#include "script/value.h"

namespace {

constexpr int kGroups = 20;  // ten statements each

// Declarations, then kGroups groups of ten statements that mix the
// operations scripts use most: vector arithmetic with broadcast scalars,
// trigonometry, shaping functions, rotations, dot/cross and array elements.
std::string benchmarkScript() {
    std::string script =
        "float phase; float speed = 0.5; float ring[16]; vec3 points[16]; vec4 colour;\n"
        "vec3 axis = vec3(0, 1, 0); vec3 up = vec3(0, 0, 1);\n";
    for (int g = 0; g < kGroups; ++g) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "vec3 p%d; vec3 q%d; float s%d; float t%d; vec4 c%d; vec2 uv%d;\n"
                      "s%d = time * speed + %d * 0.1;\n"
                      "p%d = vec3(sin(s%d), cos(s%d), s%d * 0.5);\n"
                      "q%d = rotate(p%d, time, 1) * 2 + axis;\n"
                      "t%d = dot(p%d, q%d) / (1 + s%d * s%d);\n"
                      "uv%d = vec2(mod(s%d), smooth(t%d));\n"
                      "c%d = vec4(linearPulse(time, 1, 3, 1), smoothOn(time, 2), 0.5, 1) * t%d;\n"
                      "points[%d] = cross(p%d, up) - q%d * 0.25;\n"
                      "ring[%d] = ring[%d] + pow(t%d, 2) - sqrt(s%d * s%d + 1);\n"
                      "colour = colour + c%d * 0.05;\n"
                      "phase = phase + atan(p%d.y, p%d.x) + randfs(0) * 0.01;\n",
                      g, g, g, g, g, g,               // declarations
                      g, g,                           // s
                      g, g, g, g,                     // p
                      g, g,                           // q
                      g, g, g, g, g,                  // t
                      g, g, g,                        // uv
                      g, g,                           // c
                      g % 16, g, g,                   // points
                      g % 16, (g + 1) % 16, g, g, g,  // ring
                      g,                              // colour
                      g, g);                          // phase
        script += text;
    }
    return script;
}

void BM_RunScript(benchmark::State& state) {
    platform::setMessagesHeadless(true);
    VariableTable table;
    ScriptProgram program;
    program.effectName = "bench.fx";
    createPredefinedVariables(table, 0.0f, 10.0f, {}, {});
    if (!parseScript(program, table, benchmarkScript(), {})) {
        state.SkipWithError("script did not parse");
        return;
    }
    const int statements = static_cast<int>(program.root.children.size());
    Variable* time = findVariable(table, "time");
    const Variable* phase = findVariable(table, "phase");
    float t = 0.0f;
    for (auto _ : state) {
        time->floats[0] = t;
        t += 0.016f;
        if (!runScript(program)) {
            state.SkipWithError("script failed");
            return;
        }
        benchmark::DoNotOptimize(phase->floats[0]);
    }
    state.counters["statements"] = statements;
    state.counters["statement"] =
        benchmark::Counter(statements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RunScript)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
