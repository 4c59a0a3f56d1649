// Script built-in functions and the process-wide random generator.
//
// Owns the table of the 25 built-ins (name, argument count), their effect
// on an expression's accumulator, and the one random generator that scripts
// and effects share.
//
// Rules:
// - Scalar built-ins combine their result into x alone with the pending
//   operator (x op v); vec2/vec3/vec4 combine into the leading components;
//   dot, cross, rotate, curvePos and curveTan replace components and ignore
//   the operator; srand leaves the accumulator alone.
// - The random generator is the C runtime's linear congruential one:
//   state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 32767.
//   Its state starts at 1 when the program starts and is shared by every
//   user, so the order of calls decides what each user sees.
// - Nothing here allocates.
#pragma once
#include <cstdint>
#include <string_view>

#include "script/value.h"

enum class Builtin : int32_t {
    Sin = 0,
    Cos = 1,
    Sqrt = 2,
    Pow = 3,
    Atan = 4,
    Mod = 5,
    MakeVec2 = 6,
    MakeVec3 = 7,
    MakeVec4 = 8,
    CurvePos = 9,
    CurveTan = 10,
    Unit = 11,
    Dot = 12,
    Cross = 13,
    Rotate = 14,
    Smooth = 15,
    LinearPulse = 16,
    SmoothPulse = 17,
    LinearOn = 18,
    LinearOff = 19,
    SmoothOn = 20,
    SmoothOff = 21,
    Srand = 22,
    Randf = 23,
    Randfs = 24,
};

inline constexpr int kBuiltinCount = 25;
// Most arguments any built-in takes.
inline constexpr int kMaxBuiltinArguments = 4;

struct BuiltinInfo {
    const char* name;
    int argumentCount;  // randf and randfs: one argument, parsed and dropped
};

// Indexed by the Builtin code.
inline constexpr BuiltinInfo kBuiltins[kBuiltinCount] = {
    {"sin", 1},      {"cos", 1},         {"sqrt", 1},        {"pow", 2},      {"atan", 2},
    {"mod", 1},      {"vec2", 2},        {"vec3", 3},        {"vec4", 4},     {"curvePos", 2},
    {"curveTan", 2}, {"unit", 1},        {"dot", 2},         {"cross", 2},    {"rotate", 3},
    {"smooth", 1},   {"linearPulse", 4}, {"smoothPulse", 4}, {"linearOn", 2}, {"linearOff", 2},
    {"smoothOn", 2}, {"smoothOff", 2},   {"srand", 1},       {"randf", 1},    {"randfs", 1},
};

// The built-in called word (exact match), or -1.
int findBuiltin(std::string_view word);

// Operator codes of the expression language.
enum class Operator : int32_t { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };

// s op v; an unknown operator gives 0.
inline float applyOperator(float s, float v, Operator op) {
    switch (op) {
    case Operator::Add: return s + v;
    case Operator::Subtract: return s - v;
    case Operator::Multiply: return s * v;
    case Operator::Divide: return s / v;
    }
    return 0.0f;
}

// Applies built-in `function` to the accumulator with the argument values
// args (kBuiltins[function].argumentCount of them; randf and randfs read
// none) and the pending operator. Returns null on success. When the first
// argument of dot, cross, curvePos or curveTan references no variable of a
// type the function works on, leaves the accumulator unchanged and returns
// what the function needs (text for a message: "a vec3 variable", ...).
const char* applyBuiltin(Builtin function, ScriptValue& value, const ScriptValue* args, Operator op);

// [SECTION] Random generator

struct RandomGenerator {
    uint32_t state = 1;
};

inline RandomGenerator g_randomGenerator;

// Replaces the state with seed (srand).
inline void seedRandom(uint32_t seed) {
    g_randomGenerator.state = seed;
}

// Advances the state and returns the next number, 0..32767 (rand).
inline int32_t nextRandom() {
    g_randomGenerator.state = g_randomGenerator.state * 214013u + 2531011u;
    return static_cast<int32_t>((g_randomGenerator.state >> 16) & 32767u);
}

// The float nearest 1/32767 (bit pattern 0x38000100): randf = r * this.
inline constexpr float kRandomScale = 3.0518509e-05f;
