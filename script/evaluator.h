// The script evaluator: runs a compiled ScriptProgram against the variables
// its Statements point at.
//
// Owns expression evaluation and block execution. Holds no state between
// calls: everything lives in the Variables and the random generator.
//
// Rules:
// - Terms are taken strictly left to right with no precedence: the pending
//   operator (initially add) combines each term into the accumulator, which
//   starts at zero with no source variable.
// - What a term touches depends on the target type T: constants, int and
//   float variables and parenthesised groups (their x alone) go to x for no
//   target/int/float, to x, y (, z, w) for vec2 (vec3, vec4) and nowhere
//   for list types; vector variables always combine component by component.
// - Subscripts (constant, or the first element of a subscript variable,
//   truncated) are taken modulo the element count as unsigned 32-bit.
// - Stores: int truncates x toward zero; float stores x; vectors store their
//   components. Conditions read the element an expression would read.
// - Nothing is allocated while a script runs.
#pragma once
#include "script/parser.h"

// Executes block (the program's root block when null): its Statements in
// order, recursing into if/while blocks whose condition holds; a while
// block repeats until its condition fails.
// Returns false after showing a message (caption kScriptErrorCaption) when
// a built-in's first argument does not fit (kBuiltinArgumentMessage) or a
// while block's condition still holds after kMaxWhilePasses passes
// (kEndlessLoopMessage); the run stops there and the caller ends the process.
bool runScript(ScriptProgram& program, const Statement* block = nullptr);

// Passes one while block may make in one run; wanting one more counts as endless.
inline constexpr int kMaxWhilePasses = 10000000;

// Effect name, line, built-in name, what it needs.
inline constexpr const char* kBuiltinArgumentMessage =
    "Error in effect %s, line %d:\n%s needs %s as its first argument.";
// Effect name, line, passes.
inline constexpr const char* kEndlessLoopMessage =
    "Error in effect %s, line %d:\nwhile loop still running after %d passes.";
