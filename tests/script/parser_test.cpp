// Parsing scripts: statement forms, declarations, list initialisers, line
// and column reporting, every error message, the one-blank rule, comments
// and chunk cutting; malformed and random input.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "tests/gfx/image_files.h"
#include "tests/script/script_harness.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

using script_test::ScriptHarness;

// [SECTION] Error messages

struct ErrorCase {
    // Used as the gtest parameter name and by PrintTo.
    const char* name;
    std::string script;
    // The exact text expected, with no "Effect file" tail because the fixture clears the effect
    // name.
    std::string message;
};

// Prints only the case name, since the script and message strings can span many lines.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Columns in the table count from 1. In "float a = 1);" the ")" is character 12, and in "pow(1);"
// col 16 is the ")" where a comma was expected. The "Variable named ... not found." form has no
// blank before the number ("col11"), and the table pins that text exactly.
class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

// The message is "Error on line N, col C:", a line break, then the chunk text, a blank line, and
// the description. The chunk keeps the line break left over after the previous ";", so line-2
// errors show "\n\nfloat b = a[q];".
TEST_P(ParseErrors, ShowOneMessageAndFail) {
    ScriptHarness script;
    script.program.effectName.clear();  // the bare text; named programs add the file
    // Empty chunks from a lone line break before ";" or extra blanks before ";" produce "Variable
    // named  not found." with an empty name. That is the one-blank rule seen from the error side.
    EXPECT_FALSE(script.parse(GetParam().script));
    // Exactly one message: parsing stops at the first error.
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].caption, "ERROR");
    EXPECT_EQ(script.messages[0].text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseErrors,
    ::testing::Values(
        ErrorCase{"UnexpectedBraceClose", "float a = 1);",
                  "Error on line 1, col 12:\nfloat a = 1);\n\nUnexpected brace close."},
        ErrorCase{"WrongParameterCount", "float a = pow(1);",
                  "Error on line 1, col 16:\nfloat a = pow(1);\n\n"
                  "Wrong number of function parameters. Expected comma separator."},
        ErrorCase{"NoBraceOpen", "float a = sin 1;",
                  "Error on line 1, col 15:\nfloat a = sin 1;\n\nNo brace open found after function sin."},
        ErrorCase{"BuiltinAsStatementNeedsBrace", "pow = 3;",
                  "Error on line 1, col 7:\npow = 3;\n\nNo brace open found after function pow."},
        ErrorCase{"VariableNotFoundHasNoBlankAfterCol", "float a = b;",
                  "Error on line 1, col11:\nfloat a = b;\n\nVariable named b not found."},
        ErrorCase{"ConditionOperandNotFound", "if (q < 1) {",
                  "Error on line 1, col5:\nif (q < 1) {\n\nVariable named q not found."},
        ErrorCase{"InvalidSubscript", "float a;\nfloat b = a[q];",
                  "Error on line 2, col 14:\n\nfloat b = a[q];\n\nInvalid array subscript q."},
        ErrorCase{"InvalidDeclarationSize", "float a[q];",
                  "Error on line 1, col 9:\nfloat a[q];\n\nInvalid array subscript q."},
        ErrorCase{"InvalidAssignmentSubscript", "float a;\na[b.c] = 1;",
                  "Error on line 2, col 6:\n\na[b.c] = 1;\n\nInvalid array subscript b.c."},
        ErrorCase{"NoBraceCloseReportsWhereItOpened", "float a = 2 * (1 + 3;",
                  "Error on line 1, col 15:\nfloat a = 2 * (1 + 3;\n\nNo brace close found for brace opened."},
        ErrorCase{"UnexpectedComma", "float a = pow(1, 2, 3);",
                  "Error on line 1, col 18:\nfloat a = pow(1, 2, 3);\n\n"
                  "Unexpected comma separator. Too many function parameters?"},
        ErrorCase{"CommaAtTopLevel", "float a = 1, 2;",
                  "Error on line 1, col 11:\nfloat a = 1, 2;\n\n"
                  "Unexpected comma separator. Too many function parameters?"},
        ErrorCase{"Redefinition", "float a;\nint a;", "Error on line 2, col 6:\n\nint a;\n\nParam a redefinition."},
        ErrorCase{"AliasRedefinition", "vec3 p;\nfloat p.y;",
                  "Error on line 2, col 10:\n\nfloat p.y;\n\nParam p.y redefinition."},
        ErrorCase{"VectorOverExistingAlias", "float p.x;\nvec3 p;",
                  "Error on line 2, col 7:\n\nvec3 p;\n\nParam p redefinition."},
        ErrorCase{"NameIsBuiltin", "float sin;",
                  "Error on line 1, col 9:\nfloat sin;\n\nVariable name expected after type name float."},
        ErrorCase{"NameIsType", "vec3 int;",
                  "Error on line 1, col 8:\nvec3 int;\n\nVariable name expected after type name vec3."},
        ErrorCase{"UndefinedParameter", "b = 1;", "Error on line 1, col 1:\nb = 1;\n\nUndefined parameter b."},
        ErrorCase{"ExpectedOpeningBrace", "if x < 1 {",
                  "Error on line 1, col 4:\nif x < 1 {\n\nExpected opening brace after condition if."},
        ErrorCase{"InvalidCompareAtOffendingCharacter", "float x;\nif (x =< 1) {",
                  "Error on line 2, col 7:\n\nif (x =< 1) {\n\nInvalid condition compare type in if."},
        ErrorCase{"TabIsNoBlankInCondition", "float x;\nwhile (x\t< 1) {",
                  "Error on line 2, col 9:\n\nwhile (x\t< 1) {\n\nInvalid condition compare type in while."},
        ErrorCase{"ExpectedBraceClose", "float x;\nwhile (x < 1 {",
                  "Error on line 2, col 15:\n\nwhile (x < 1 {\n\nExpected brace close after condition while."},
        ErrorCase{"UnexpectedSectionEnd", "float a;\n}",
                  "Error on line 2, col 1:\n\n}\n\nUnexpected sub-section ending."},
        ErrorCase{"ClosedOnceTooOften", "float a;\nif (a < 1) {\n}\n}",
                  "Error on line 4, col 1:\n\n}\n\nUnexpected sub-section ending."},
        ErrorCase{"BlockWithoutCondition", "{", "Error on line 1, col 0:\n{\n\nUnexpected sub-section opening."},
        ErrorCase{"ArrayTooLarge", "float a[2000000];",
                  "Error on line 1, col 16:\nfloat a[2000000];\n\nArray size 2000000 out of range."},
        ErrorCase{"ArrayOneTooLarge", "float a[1048577];",
                  "Error on line 1, col 16:\nfloat a[1048577];\n\nArray size 1048577 out of range."},
        // Sizes beyond int32 must not wrap into small ones.
        ErrorCase{"ArraySizeWithExponent", "float a[1e10];",
                  "Error on line 1, col 13:\nfloat a[1e10];\n\nArray size 1e10 out of range."},
        ErrorCase{"ArraySizeBeyondInt32", "float b[3000000000];",
                  "Error on line 1, col 19:\nfloat b[3000000000];\n\nArray size 3000000000 out of range."},
        // A block still open at the end names where it began.
        ErrorCase{"UnclosedIf", "float a;\nif (a < 1) {\na = 2;",
                  "Error on line 2, col 1:\n\nif (a < 1) {\n\nBlock if is not closed before the end of the script."},
        ErrorCase{"UnclosedWhileAroundAClosedIf", "float a;\n  while (a < 1) {\n  if (a > 0) {\n  }\n",
                  "Error on line 2, col 3:\n\n  while (a < 1) {\n\n"
                  "Block while is not closed before the end of the script."},
        ErrorCase{"UnclosedInnerBlock", "float a;\nif (a < 1) { if (a > 0)\n{ a = 1; }",
                  "Error on line 2, col 1:\n\nif (a < 1) {\n\nBlock if is not closed before the end of the script."},
        ErrorCase{"NestedTooDeeply", "float a = " + std::string(70, '(') + "1" + std::string(70, ')') + ";",
                  "Error on line 1, col 75:\nfloat a = " + std::string(70, '(') + "1" + std::string(70, ')') +
                      ";\n\nNested too deeply."},
        ErrorCase{"EmptyExpression", "float x;\nx = ;",
                  "Error on line 2, col5:\n\nx = ;\n\nVariable named  not found."},
        // Only one blank may stand between a term and ";" or ",".
        ErrorCase{"TwoBlanksBeforeSemicolon", "float a = 1  ;",
                  "Error on line 1, col13:\nfloat a = 1  ;\n\nVariable named  not found."},
        ErrorCase{"TabBeforeSemicolon", "float a = 1\t;",
                  "Error on line 1, col12:\nfloat a = 1\t;\n\nVariable named  not found."},
        ErrorCase{"LineBreakBeforeSemicolon", "float a = 1\n;",
                  "Error on line 2, col12:\nfloat a = 1\n;\n\nVariable named  not found."},
        ErrorCase{"TwoBlanksBeforeComma", "float a = pow(1  , 2);",
                  "Error on line 1, col 21:\nfloat a = pow(1  , 2);\n\n"
                  "Wrong number of function parameters. Expected comma separator."},
        // Line numbers count every line break before the failing chunk ends;
        // the message shows the chunk without its comments.
        ErrorCase{"LineAfterComment", "// first line\nfloat a = b; // trailing",
                  "Error on line 2, col12:\n\nfloat a = b;\n\nVariable named b not found."},
        // A ";" inside a comment still ends the chunk; the rest of that line
        // starts the next one, whose "=" search runs on into the next line.
        ErrorCase{"CommentWithSemicolonSplitsTheLine", "float a; // note; x\n\nfloat b = c;",
                  "Error on line 3, col 2:\n x\n\nfloat b = c;\n\nUndefined parameter x."},
        ErrorCase{"CarriageReturnsAreNoLines", "float a;\r\n\r\nfloat b = c;",
                  "Error on line 3, col15:\n\r\n\r\nfloat b = c;\n\nVariable named c not found."}),
    [](const auto& info) { return std::string(info.param.name); });

// A non-empty effectName appends a blank line and "Effect file: " plus the name to the same
// message.
TEST(ParseErrorsNamed, MessageEndsWithTheEffectFile) {
    ScriptHarness script;
    script.program.effectName = "fx/tunnel.txt";
    EXPECT_FALSE(script.parse("float a;\nfloat b = c;"));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text,
              "Error on line 2, col12:\n\nfloat b = c;\n\nVariable named c not found.\n\nEffect file: fx/tunnel.txt");
}

// The fourth argument of createPredefinedVariables fills paramIn values (see Declarations below).
// The test expects the predefined name time to be in the table, so declaring it again is a
// redefinition at col 10.
TEST(ParseErrorsWithPredefined, PredefinedNameRedeclared) {
    ScriptHarness script;
    script.program.effectName.clear();
    createPredefinedVariables(script.table, 2.0f, 5.0f, {}, {});
    EXPECT_FALSE(script.parse("float time;"));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Error on line 1, col 10:\nfloat time;\n\nParam time redefinition.");
}

// [SECTION] Statement forms

TEST(ParseForms, ExpressionKeepsSourceOrder) {
    // Terms are stored flat in source order, alternating variable and operator, with no precedence
    // tree. This is why x evaluates as (1 + 2) * 3 = 9.
    ScriptHarness script;
    script.load("float p = 1; float q = 2; float r = 3; float x = p + q * r;");
    const Statement& root = script.program.root;
    // Each declaration with "=" adds one child statement to root; there are four here.
    ASSERT_EQ(root.children.size(), 4u);
    const Statement& x = *root.children[3];
    // The target points at the table entry itself, not at a copy.
    EXPECT_EQ(x.target, &script.variable("x"));
    EXPECT_EQ(x.targetType, ValueType::Float);
    ASSERT_EQ(x.terms.size(), 5u);
    const TermKind kinds[] = {TermKind::Variable, TermKind::Operator, TermKind::Variable, TermKind::Operator,
                              TermKind::Variable};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(x.terms[k].kind, kinds[k]) << k;
    EXPECT_EQ(x.terms[0].variable, &script.variable("p"));
    EXPECT_EQ(x.terms[1].op, Operator::Add);
    EXPECT_EQ(x.terms[3].op, Operator::Multiply);
    EXPECT_EQ(x.terms[4].variable, &script.variable("r"));
    EXPECT_FLOAT_EQ(script.f("x"), 9.0f);
}

// Only the if becomes a root child: declarations without "=" add none. The while is the if's only
// child.
TEST(ParseForms, ConditionsAndBlocks) {
    ScriptHarness script;
    script.load("float a[2];\nint k;\nif (a[k] >= 2.5) {\nwhile (3 != a[1]) {\n}\n}\nfloat after;");
    const Statement& root = script.program.root;
    // After both "}" are consumed, the current block is back at root.
    EXPECT_EQ(script.program.currentBlock, &root);
    ASSERT_EQ(root.children.size(), 1u);
    const Statement& condition = *root.children[0];
    EXPECT_EQ(condition.kind, StatementKind::If);
    EXPECT_EQ(condition.compare, CompareType::GreaterOrEqual);
    EXPECT_EQ(condition.left, &script.variable("a"));
    // The subscript is kept as a variable and read on each run (compare
    // Subscripts.SubscriptReadEachRun).
    EXPECT_EQ(condition.leftSubscriptVariable, &script.variable("k"));
    // The literal 2.5 becomes an anonymous Float variable, which the last check shows is not in
    // the table.
    EXPECT_EQ(condition.right->type, ValueType::Float);
    EXPECT_EQ(condition.right->floats[0], 2.5f);
    EXPECT_EQ(condition.line, 3);
    ASSERT_EQ(condition.children.size(), 1u);
    const Statement& loop = *condition.children[0];
    EXPECT_EQ(loop.kind, StatementKind::While);
    EXPECT_EQ(loop.compare, CompareType::NotEqual);
    EXPECT_EQ(loop.parent, &condition);
    EXPECT_EQ(loop.right, &script.variable("a"));
    // A constant subscript is stored as its number.
    EXPECT_EQ(loop.rightSubscript, 1);
    EXPECT_FALSE(findVariable(script.table, ""));  // anonymous constants stay out of the table
}

// None of these chunks has "=" or a recognised call. Each one, including an undeclared y[3], a
// lone "-x" and a bare "sin" after the last ";", is dropped without a message and without a
// statement.
TEST(ParseForms, ChunksWithoutAStatementAreIgnored) {
    ScriptHarness script;
    script.load("nothing;\nx ;\na b c;\n;\n   \t;\ny[3];\n// only a comment;\n-x;\nfloat z;\nz.w;\nsin");
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(script.program.root.children.empty());
}

// Call chunks without "=" become target-less statements. To predict the draw that follows the run,
// the test seeds 5 and skips one draw. The script's srand(5) and single randf must leave the
// generator at exactly that point.
TEST(ParseForms, ExpressionStatementsRunForTheirSideEffects) {
    ScriptHarness script;
    script.load("srand(5); randf(); sin(1) + 2;");
    ASSERT_EQ(script.program.root.children.size(), 3u);
    for (const auto& statement : script.program.root.children) {
        EXPECT_EQ(statement->targetType, ValueType::None);
        EXPECT_EQ(statement->target, nullptr);
    }
    seedRandom(5);
    nextRandom();
    const int expected = nextRandom();
    ASSERT_TRUE(script.run());
    EXPECT_EQ(nextRandom(), expected);
}

TEST(ParseForms, CommentsInsideChunks) {
    ScriptHarness script;
    script.load("float a = 1 // one ; two\n + 2;\nfloat b = a + 1; // tail\n");
    // The ";" inside the comment still ended the first chunk: its tail " two\n + 2;"
    // is a chunk of its own without "=", so a stays 1.
    EXPECT_FLOAT_EQ(script.f("a"), 1.0f);
    // b reads a = 1, so b is 1 + 1.
    EXPECT_FLOAT_EQ(script.f("b"), 2.0f);
    // lineNumber ends at the line of the last chunk's ";". Two line breaks precede it, giving 3;
    // the trailing "// tail\n" is not counted.
    EXPECT_EQ(script.program.lineNumber, 3);
}

TEST(ParseForms, CommentRemovesOnlyItsLine) {
    ScriptHarness script;
    script.load("float a = 1 // one\n + 2;");
    EXPECT_FLOAT_EQ(script.f("a"), 3.0f);
    EXPECT_EQ(script.program.lineNumber, 2);
}

TEST(ParseForms, ChunkCutting) {
    ScriptHarness script;
    // 0xFF ends a chunk (its end reads as ";"), text after the last
    // terminator is ignored, and a NUL is just another character.
    script.load("float a = 1\xFF float b = 2;\xFF\xFF float c = 3; float d");
    EXPECT_FLOAT_EQ(script.f("a"), 1.0f);
    EXPECT_FLOAT_EQ(script.f("b"), 2.0f);
    EXPECT_FLOAT_EQ(script.f("c"), 3.0f);
    // "float d" follows the last terminator and is never parsed, so d is not declared.
    EXPECT_FALSE(findVariable(script.table, "d"));
    ScriptHarness withNul;
    // The explicit length 25 keeps the embedded NUL (12 + 1 + 12 characters). Without it, the
    // string would end at "\0".
    withNul.load(std::string("float e = 4;\0float f = 5;", 25));
    EXPECT_FLOAT_EQ(withNul.f("f"), 5.0f);
}

// parseChunk is called directly on one chunk. Its two leading line breaks move lineNumber to 3. A
// 5000-character name and 1000 added terms must parse, and the run gives 1 + 1000 = 1001.
TEST(ParseForms, ParseChunkCountsLinesAndAcceptsLongChunks) {
    ScriptHarness script;
    const std::string longName(5000, 'n');
    std::string chunk = "\n\nfloat " + longName + " = 1";
    for (int k = 0; k < 1000; ++k) chunk += " + 1";
    chunk += ";";
    ASSERT_TRUE(parseChunk(script.program, script.table, chunk, script.inNames));
    EXPECT_EQ(script.program.lineNumber, 3);
    ASSERT_TRUE(script.run());
    EXPECT_FLOAT_EQ(script.f(longName), 1001.0f);
}

// [SECTION] Declarations

TEST(Declarations, SizesAndStorage) {
    // One declaration and the element count expected for the named variable.
    struct Case {
        const char* script;
        const char* name;
        int count;
    };
    // A float size truncates (2.9 to 2), and sizes below 1 become 1. A blank between name and "["
    // drops the size. An int or vec2 size variable still gives 1, since its value is set only at
    // run time. A missing "]" still reads 4.
    const Case cases[] = {
        {"float a[3];", "a", 3},
        {"float a[2.9];", "a", 2},
        {"float a[0];", "a", 1},             // at least one element
        {"vec3 a [3];", "a", 1},             // "[" must follow the name directly
        {"float a[paramIn0];", "a", 3},      // paramIn0 holds 3.7
        {"int n = 4; float a[n];", "a", 1},  // n is assigned only when the script runs
        {"vec2 v; float a[v];", "a", 1},     // other types give 1
        {"float a[4;", "a", 4},
        {"vec4 a[5];", "a.w", 5},
    };
    // A fresh harness per case, with paramIn0 set to 3.7 so "a[paramIn0]" yields 3.
    for (const Case& c : cases) {
        ScriptHarness script;
        createPredefinedVariables(script.table, 0.0f, 1.0f, {3.7f}, {});
        script.load(c.script);
        // "a.w" of vec4 a[5] reports the same count of 5 as the vector.
        EXPECT_EQ(script.variable(c.name).count, c.count) << c.script;
    }
}

// Float sizes are range-checked before conversion to int32. So 3e9, NaN and both infinities fail
// instead of wrapping, 1048576 passes, and -3e9 falls into the below-1 rule.
TEST(Declarations, SizesFromVariablesAreCheckedBeforeConversion) {
    struct Case {
        float value;
        bool accepted;
    };
    const Case cases[] = {
        {1048576.0f, true},  // exactly the limit
        {1048577.0f, false},
        {3e9f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), false},
        {-3e9f, true},  // below 1: one element
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptHarness script;
        createPredefinedVariables(script.table, 0.0f, 1.0f, {c.value}, {});
        EXPECT_EQ(script.parse("float a[paramIn0];"), c.accepted) << script.lastMessage();
        if (c.accepted) {
            // The rule the parser keeps: values above 1 truncate, everything else gives one
            // element.
            EXPECT_EQ(script.variable("a").count, c.value > 1.0f ? static_cast<int32_t>(c.value) : 1);
        } else {
            ASSERT_EQ(script.messages.size(), 1u);
            // The message names the size variable, not its value.
            EXPECT_NE(script.messages[0].text.find("Array size paramIn0 out of range."), std::string::npos)
                << script.messages[0].text;
        }
    }
}

// inner is declared at parse time and stays visible after the block; there is no block scope. Its
// initialiser is a child of the if, so it runs only when go == 1, and outer then reads 5.
TEST(Declarations, NoBlockScopeAndInitialiserBelongsToBlock) {
    ScriptHarness script;
    script.load("int go = 1; if (go == 1) { float inner = 5; } float outer = inner;");
    ASSERT_EQ(script.program.root.children.size(), 3u);
    const Statement& block = *script.program.root.children[1];
    ASSERT_EQ(block.children.size(), 1u);
    EXPECT_EQ(block.children[0]->target, &script.variable("inner"));
    EXPECT_FLOAT_EQ(script.f("outer"), 5.0f);
}

// Each harness has its own table, so the same name in two scripts gives two independent variables.
TEST(Declarations, SameNameInTwoEffectsIsIndependent) {
    ScriptHarness first;
    ScriptHarness second;
    first.load("float shared = 1;");
    second.load("float shared = 2;");
    EXPECT_FLOAT_EQ(first.f("shared"), 1.0f);
    EXPECT_FLOAT_EQ(second.f("shared"), 2.0f);
}

// [SECTION] List initialisers without files or GL

TEST(ListInitialisers, StringsAndTextureNames) {
    // For a string, the last quoted item wins ("b"), and the 7 is skipped. For texture names,
    // "in1" and "in0" map to inNames entries, "in5" becomes empty, and "in6" and plain names stay
    // as written. A later "t = ..." appends.
    ScriptHarness script;
    script.inNames = {"first", "second"};
    script.load(
        "string s = \"a\" 7 \"b\";\nstring empty;\nstring cut = \"semi;colon\";\n"
        "texture t = \"in1\" \"in0\" \"in5\" \"in6\" \"plain name\";\nt = \"more\";\n"
        "if (1 > 2) { string late = \"parsed anyway\"; }");
    EXPECT_EQ(script.variable("s").text, "b");
    EXPECT_FALSE(script.variable("empty").text.has_value());
    // A ";" inside quotes still ends the chunk, so only "semi" is read.
    EXPECT_EQ(script.variable("cut").text, "semi");
    EXPECT_EQ(script.variable("t").textureNames,
              (std::vector<std::string>{"second", "first", "", "in6", "plain name", "more"}));
    // List initialisers run at parse time, so late is set even though its if is false.
    EXPECT_EQ(script.variable("late").text, "parsed anyway");
    // List initialisers add no statements: root holds only the if, and the if has no children.
    EXPECT_TRUE(script.program.root.children.size() == 1u && script.program.root.children[0]->children.empty());
}

// [SECTION] List initialisers with files

void putU32(std::string& out, uint32_t v) {
    // Writes the value big-endian, most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}
// The 16-bit big-endian counterpart of putU32.
void putU16(std::string& out, uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// One triangle as an LWO2 object.
std::string triangleLwo() {
    // Three vertices stored as the raw big-endian bit patterns of their floats.
    std::string points;
    const float coordinates[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float c : coordinates) putU32(points, std::bit_cast<uint32_t>(c));
    // A FACE polygon list: a vertex count of 3, then the three vertex indices.
    std::string polygons = "FACE";
    putU16(polygons, 3);
    for (uint16_t index : {0, 1, 2}) putU16(polygons, index);
    // Each chunk is a four-letter tag, then a 32-bit size, then its bytes.
    std::string body = "LWO2";
    body += "PNTS";
    putU32(body, static_cast<uint32_t>(points.size()));
    body += points;
    body += "POLS";
    putU32(body, static_cast<uint32_t>(polygons.size()));
    body += polygons;
    // The FORM size counts everything after itself: the "LWO2" tag and both chunks.
    std::string file = "FORM";
    putU32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// Writes two curve files, a one-triangle mesh and a material into a temporary working directory
// before each test.
class FileInitialisers : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("a.crv", "0,0,0,0,0\n1,0,1,0,0\n2,0,2,0,0\n3,0,3,0,0\n");
        dir.write("b.crv", "2\n0,0,5,0,0\n1,0,6,0,0\n2,0,7,0,0\n3,0,8,0,0\n");
        dir.write("tri.lwo", triangleLwo());
        dir.write("red.mat", "diffuse = 1,0.5,0.25\nspecularPow = 8\n");
        resetDataPack();
    }
    void TearDown() override { resetDataPack(); }
    testing_support::TempDir dir;
    // Member order creates the directory before switching into it, and restores the old directory
    // before removing it.
    testing_support::ScopedCwd cwd{dir.path()};
};

// Only parse is called, so the curves, mesh and material must all be loaded while parsing. The
// second "c = ..." appends a third curve, and count follows curves.size().
TEST_F(FileInitialisers, LoadAtParseTimeAndAppend) {
    ScriptHarness script;
    ASSERT_TRUE(
        script.parse("curve c = \"a.crv\", \"b.crv\";\nc = \"a.crv\";\nmesh m = \"tri.lwo\";\n"
                     "material mat = \"red.mat\";\nif (1 > 2) { mesh late = \"tri.lwo\"; }"));
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    const Variable& c = script.variable("c");
    ASSERT_EQ(c.curves.size(), 3u);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.curves[0]->count, 4);
    EXPECT_EQ(c.curves[1]->timeAsX, 1);
    const Variable& m = script.variable("m");
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0]->vertexCount, 3);
    EXPECT_EQ(m.meshes[0]->triangleCount, 1);
    ASSERT_EQ(script.variable("mat").materials.size(), 1u);
    EXPECT_FLOAT_EQ(script.variable("mat").materials[0]->diffuse.y, 0.5f);
    EXPECT_FLOAT_EQ(script.variable("mat").materials[0]->specularPow, 8.0f);
    EXPECT_EQ(script.variable("late").meshes.size(), 1u);
    // The late mesh inside the false if is still loaded, yet root holds only the if.
    EXPECT_TRUE(script.program.root.children.size() == 1u);
}

// Each missing file still appends an empty entry (count 0, no vertices), so later indices do not
// shift. Parsing succeeds with one message per file.
TEST_F(FileInitialisers, MissingFilesStillAppendEmptyEntries) {
    ScriptHarness script;
    ASSERT_TRUE(script.parse("curve c = \"nope.crv\"; mesh m = \"nope.lwo\";"));
    EXPECT_EQ(script.messages.size(), 2u);  // the data pack names each missing file
    ASSERT_EQ(script.variable("c").curves.size(), 1u);
    EXPECT_EQ(script.variable("c").curves[0]->count, 0);
    ASSERT_EQ(script.variable("m").meshes.size(), 1u);
    EXPECT_EQ(script.variable("m").meshes[0]->vertexCount, 0);
}

// [SECTION] Texture initialisers (GL)

class TextureInitialisers : public FileInitialisers {
protected:
    // A GL context must exist before any texture is made. The base SetUp writes the other files,
    // then a 2x2 red RGBA PNG and a 2x2 green RGB JPEG are added.
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(64, 64));
        FileInitialisers::SetUp();
        std::vector<unsigned char> red;
        for (int k = 0; k < 4; ++k) red.insert(red.end(), {255, 0, 0, 255});
        dir.write("red.png", test_images::encodeRgbaPng(2, 2, red));
        std::vector<unsigned char> green;
        for (int k = 0; k < 4; ++k) green.insert(green.end(), {0, 255, 0});
        dir.write("green.jpg", test_images::encodeJpeg(2, 2, 3, green));
    }

    // Reads the level-0 width and height of the named texture, or returns an empty vector if no
    // texture has that name.
    static std::vector<int> sizeOf(std::string_view name) {
        const Texture* texture = findTexture(name);
        if (!texture) return {};
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        return {width, height};
    }

    // The first texel of the named texture, RGB.
    static std::vector<int> firstTexel(std::string_view name) {
        const Texture* texture = findTexture(name);
        if (!texture) return {};
        const std::vector<int> size = sizeOf(name);
        // Four bytes per texel, because the read below requests RGBA.
        std::vector<unsigned char> pixels(static_cast<size_t>(size[0]) * size[1] * 4);
        glBindTexture(GL_TEXTURE_2D, texture->id);
        // Alignment 1 keeps the rows of a narrow texture unpadded, so the buffer size above is
        // exact.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return {pixels[0], pixels[1], pixels[2]};
    }
};

// A lone file name names the texture after the file. A second argument renames it. The third and
// fourth arguments select the grey result (76, as the comment below states) or the bump result,
// whether the third is 1 or the word yes. textureMake takes width and height, one size for a
// square, or none for the render size.
TEST_F(TextureInitialisers, LoadAndMake) {
    ScriptHarness script;
    script.inNames = {"input"};
    script.load(
        "texture t = textureLoad(\"red.png\");\n"
        "t = textureLoad(\"red.png\", \"scriptRedGrey\", 0, 0);\n"
        "t = textureLoad(\"red.png\", \"scriptRedBump\", 1);\n"
        "t = textureLoad(\"red.png\", \"scriptRedBumpWord\", yes);\n"
        "texture j = textureLoad(\"green.jpg\", \"scriptGreen\");\n"
        "texture made = textureMake(\"scriptMade\", 64, 32), textureMake(\"scriptSquare\", 16) \"in0\";\n"
        "texture full = textureMake(\"scriptFull\");");
    EXPECT_EQ(script.variable("t").textureNames,
              (std::vector<std::string>{"red.png", "scriptRedGrey", "scriptRedBump", "scriptRedBumpWord"}));
    EXPECT_EQ(firstTexel("red.png"), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(firstTexel("scriptRedGrey"), (std::vector<int>{76, 76, 76}));  // saturation 0: luminance
    EXPECT_EQ(firstTexel("scriptRedBump"), (std::vector<int>{127, 127, 255 - 76}));
    EXPECT_EQ(firstTexel("scriptRedBumpWord"), (std::vector<int>{127, 127, 255 - 76}));
    EXPECT_EQ(script.variable("j").textureNames, (std::vector<std::string>{"scriptGreen"}));
    // JPEG is lossy, so green is checked against thresholds, not exact bytes.
    const std::vector<int> green = firstTexel("scriptGreen");
    ASSERT_EQ(green.size(), 3u);
    EXPECT_LT(green[0], 10);
    EXPECT_GT(green[1], 245);
    // "in0" maps to inNames[0], "input", after the two made textures.
    EXPECT_EQ(script.variable("made").textureNames, (std::vector<std::string>{"scriptMade", "scriptSquare", "input"}));
    EXPECT_EQ(sizeOf("scriptMade"), (std::vector<int>{64, 32}));
    EXPECT_EQ(sizeOf("scriptSquare"), (std::vector<int>{16, 16}));
    EXPECT_EQ(sizeOf("scriptFull"), (std::vector<int>{g_renderGeometry.renderWidth, g_renderGeometry.renderHeight}));
}

TEST_F(TextureInitialisers, BlanksAroundCommasKeepTheMeaning) {
    // Blanks, tabs and line breaks around a comma keep the second argument as the name. This
    // differs from the one-blank rule before ";" and ",".
    const char* const separators[] = {" , ", "\t,\t", "\n ,\n ", ","};
    int n = 0;
    for (const char* separator : separators) {
        const std::string name = "scriptSpaced" + std::to_string(n++);
        const std::string call = std::string("textureLoad(\"red.png\"") + separator + "\"" + name + "\")";
        SCOPED_TRACE(call);
        ScriptHarness script;
        script.load("texture t = " + call + ";");
        EXPECT_EQ(script.variable("t").textureNames, (std::vector<std::string>{name}));
        // The red texel shows the file was really loaded under the new name, not just named.
        EXPECT_EQ(firstTexel(name), (std::vector<int>{255, 0, 0}));  // loaded from red.png
        EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    }
    ScriptHarness made;
    // Blanks around both commas still give a 32 by 16 texture.
    made.load("texture m = textureMake(\"scriptSpacedMade\" , 32 , 16);");
    EXPECT_EQ(sizeOf("scriptSpacedMade"), (std::vector<int>{32, 16}));
}

// [SECTION] Malformed and random input

bool hasWhile(const Statement& block) {
    // Searches the block tree depth-first for any while statement.
    for (const auto& child : block.children)
        if (child->kind == StatementKind::While || hasWhile(*child)) return true;
    return false;
}

// 5000 random scripts of up to 59 pieces, with about one piece in ten a random byte. Odd rounds go
// through parse, even rounds through parseChunk. Parsed scripts without a while are run, and every
// failure must end with an ERROR message.
TEST(RandomInput, NeverCrashesOrHangs) {
    ASSERT_TRUE(testing_support::ensureHiddenGlContext(64, 64));
    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd(dir.path());
    resetDataPack();
    const char* pieces[] = {
        "float",       "int",    "vec2", "vec3",        "vec4",        "curve",   "texture",  "mesh",
        "material",    "string", "if",   "while",       "a",           "b",       "p",        "p.x",
        "p.w",         "v",      "sin",  "pow",         "dot",         "cross",   "curvePos", "rotate",
        "randf",       "srand",  "vec3", "textureLoad", "textureMake", "\"in0\"", "\"in9\"",  "\"x.png\"",
        "\"fuzzTex\"", "1",      "2.5",  "1e3",         "0",           "(",       ")",        "[",
        "]",           "=",      "==",   "<",           "<=",          ">",       ">=",       "!=",
        "+",           "-",      "*",    "/",           ",",           ";",       "{",        "}",
        "\"",          "//",     "\n",   "\t",          " ",           " ",       " ",        "."};
    // A fixed seed makes every round reproducible.
    std::mt19937 random(20240611);
    int parsed = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 60);
        for (int k = 0; k < length; ++k) {
            if (random() % 10 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % std::size(pieces)];
        }
        ScriptHarness script;
        script.inNames = {"fuzzIn"};
        const bool ok = round % 2 ? script.parse(text) : parseChunk(script.program, script.table, text, script.inNames);
        if (ok) {
            ++parsed;
            // Scripts with a while are not run, since a random loop condition may never change and
            // would run up to the pass limit.
            if (!hasWhile(script.program.root)) script.run();
        } else {
            EXPECT_EQ(script.messages.back().caption, "ERROR");
        }
    }
    // More than 100 successful parses show the pieces are not producing only failures.
    EXPECT_GT(parsed, 100);
    // Resets the pack again before the temporary directory is removed.
    resetDataPack();
}

}  // namespace
