// The script parser: turns an effect's script, chunk by chunk, into a tree
// of Statements (a ScriptProgram) and creates the variables it declares.
//
// Owns Statement, Term, BuiltinCall, ScriptProgram, the two scanners, the
// statement forms, the expression parser and every parse error message.
//
// How an effect uses it (one VariableTable and one ScriptProgram each):
//   program.effectName = <effect file name>;          // named in error messages
//   createPredefinedVariables(table, ...);            // script/value.h
//   if (!parseScript(program, table, scriptText, inNames)) -> fatal
//   if (!runScript(program)) -> fatal                  // script/evaluator.h
// parseChunk() does the same for one chunk when the caller cuts them.
//
// Rules:
// - A chunk ends with (and includes) its first ";", "{" or "}". Before it
//   is parsed its line breaks are counted ("//" comments are then removed,
//   keeping the line break); a chunk left with only white space is ignored.
// - Declarations create their variables at once, wherever they stand (no
//   block scope); numeric initialisers and assignments become Statements
//   that run each time the script runs; list initialisers (curve, string,
//   texture, mesh, material) load their files now and leave no Statement.
// - Expressions keep their terms in source order: no precedence.
// - After one blank following a term, only ";" or "," may come; anything
//   else (a second blank, a tab, a line break) is read as an empty name.
// - The scanners never read past the chunk; its end counts as ";".
// - Every error shows one message (caption kScriptErrorCaption, error icon)
//   of the form "Error on line L, col C:\n<chunk>\n\n<reason>", followed by
//   kEffectFileSuffix and the effect name when the program has one, and
//   makes the call return false. The program is then unusable: the caller
//   ends the process (the player exits with status 255). Nothing is
//   recovered.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/builtins.h"
#include "script/value.h"

struct Term;

enum class StatementKind : int32_t { Expression = -1, If = 0, While = 1 };

enum class CompareType : int32_t {
    Equal = 0,           // ==
    Less = 1,            // <
    LessOrEqual = 2,     // <=
    Greater = 3,         // >
    GreaterOrEqual = 4,  // >=
    NotEqual = 5,        // !=
};

// An assignment or expression statement (kind Expression), or an if/while
// block whose children run while left <compare> right holds.
struct Statement {
    ValueType targetType = ValueType::None;
    Variable* target = nullptr;
    int32_t targetSubscript = 0;
    Variable* targetSubscriptVariable = nullptr;  // its first element replaces targetSubscript
    std::vector<Term> terms;                      // the expression, source order
    std::vector<std::unique_ptr<Statement>> children;
    Statement* parent = nullptr;  // null for the root block
    StatementKind kind = StatementKind::Expression;
    CompareType compare = CompareType::Equal;
    int32_t leftSubscript = 0;
    Variable* leftSubscriptVariable = nullptr;
    Variable* left = nullptr;
    Variable* right = nullptr;
    int32_t rightSubscript = 0;
    Variable* rightSubscriptVariable = nullptr;
    int32_t line = 0;  // script line, for run-time messages
};

struct BuiltinCall {
    Builtin function = Builtin::Sin;
    std::vector<Statement> arguments;  // each argument's terms; empty for randf/randfs
};

enum class TermKind : int32_t { Call = 0, Group = 1, Variable = 2, Constant = 3, Operator = 4 };

struct Term {
    TermKind kind = TermKind::Constant;
    Operator op = Operator::Add;            // Operator
    float constant = 0.0f;                  // Constant
    int32_t subscript = 0;                  // Variable: constant element index
    Variable* variable = nullptr;           // Variable
    Variable* subscriptVariable = nullptr;  // Variable: its first element replaces subscript
    std::unique_ptr<Statement> group;       // Group: parenthesised sub-expression
    std::unique_ptr<BuiltinCall> call;      // Call
};

// An effect's compiled script with the parser state that carries over from
// chunk to chunk. Not copyable or movable (currentBlock points into it).
struct ScriptProgram {
    // Where an if/while block that is still open began, for the message when
    // the script ends before its "}".
    struct OpenBlock {
        int32_t line = 0;
        int32_t column = 0;  // 1-based, of the keyword in its line
        std::string header;  // the chunk that opened it
    };

    Statement root;
    Statement* currentBlock = &root;    // where the next statement goes
    int32_t lineNumber = 1;             // line of the chunk parsed last
    std::string effectName;             // names the effect in error messages
    std::deque<Variable> constants;     // anonymous number operands of conditions
    std::vector<OpenBlock> openBlocks;  // innermost last; one per block below root

    ScriptProgram() = default;
    ScriptProgram(const ScriptProgram&) = delete;
    ScriptProgram& operator=(const ScriptProgram&) = delete;
};

// Parses one chunk into program, creating declared variables in table and
// loading list initialisers' files (textures need a current GL context).
// inNames are the effect's input texture names, which the texture texts
// "in0".."in5" stand for. Returns false after showing the error message.
bool parseChunk(ScriptProgram& program, VariableTable& table, std::string_view chunk,
                const std::vector<std::string>& inNames);

// Cuts script text into chunks and parses them in order: characters are
// collected, line breaks included, up to and including ";", "{" or "}"; a
// 0xFF byte ends a chunk and is dropped; text after the last terminator is
// ignored. Stops at, and returns false after, the first failing chunk. An
// if/while block still open at the end is an error (kUnclosedBlockMessage,
// naming the line and column of its keyword).
bool parseScript(ScriptProgram& program, VariableTable& table, std::string_view text,
                 const std::vector<std::string>& inNames);

// [SECTION] Messages: printf formats of line, column, chunk text [, word].

inline constexpr const char* kUnexpectedBraceCloseMessage = "Error on line %d, col %d:\n%s\n\nUnexpected brace close.";
inline constexpr const char* kWrongParameterCountMessage =
    "Error on line %d, col %d:\n%s\n\nWrong number of function parameters. Expected comma separator.";
inline constexpr const char* kNoBraceOpenMessage =
    "Error on line %d, col %d:\n%s\n\nNo brace open found after function %s.";
inline constexpr const char* kVariableNotFoundMessage = "Error on line %d, col%d:\n%s\n\nVariable named %s not found.";
inline constexpr const char* kInvalidSubscriptMessage = "Error on line %d, col %d:\n%s\n\nInvalid array subscript %s.";
inline constexpr const char* kNoBraceCloseMessage =
    "Error on line %d, col %d:\n%s\n\nNo brace close found for brace opened.";
inline constexpr const char* kUnexpectedCommaMessage =
    "Error on line %d, col %d:\n%s\n\nUnexpected comma separator. Too many function parameters?";
inline constexpr const char* kRedefinitionMessage = "Error on line %d, col %d:\n%s\n\nParam %s redefinition.";
inline constexpr const char* kNameExpectedMessage =
    "Error on line %d, col %d:\n%s\n\nVariable name expected after type name %s.";
inline constexpr const char* kUndefinedParameterMessage = "Error on line %d, col %d:\n%s\n\nUndefined parameter %s.";
inline constexpr const char* kExpectedOpeningBraceMessage =
    "Error on line %d, col %d:\n%s\n\nExpected opening brace after condition %s.";
inline constexpr const char* kInvalidCompareMessage =
    "Error on line %d, col %d:\n%s\n\nInvalid condition compare type in %s.";
inline constexpr const char* kExpectedBraceCloseMessage =
    "Error on line %d, col %d:\n%s\n\nExpected brace close after condition %s.";
inline constexpr const char* kUnexpectedSectionEndMessage =
    "Error on line %d, col %d:\n%s\n\nUnexpected sub-section ending.";
// Appended, with the effect name, to every parse error of a named program.
inline constexpr const char* kEffectFileSuffix = "\n\nEffect file: ";
// Added for inputs that would otherwise crash or misbehave.
inline constexpr const char* kUnexpectedSectionOpenMessage =
    "Error on line %d, col %d:\n%s\n\nUnexpected sub-section opening.";
inline constexpr const char* kArraySizeMessage = "Error on line %d, col %d:\n%s\n\nArray size %s out of range.";
inline constexpr const char* kNestedTooDeepMessage = "Error on line %d, col %d:\n%s\n\nNested too deeply.";
inline constexpr const char* kUnclosedBlockMessage =
    "Error on line %d, col %d:\n%s\n\nBlock %s is not closed before the end of the script.";

// Largest array a declaration may ask for (elements).
inline constexpr int32_t kMaxArraySize = 1 << 20;
// Deepest nesting of parentheses/calls in one expression, and of if/while blocks.
inline constexpr int kMaxNestingDepth = 64;
