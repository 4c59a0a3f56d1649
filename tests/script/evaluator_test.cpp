// Running scripts: left-to-right arithmetic, broadcast by target type,
// subscripts, stores, conditions and loops, every built-in, the shared
// random generator and the run-time errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/curve.h"
#include "script/builtins.h"
#include "tests/script/script_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using script_test::ScriptHarness;

// Single-precision pi, used to build the expected atan results such as kPi / 4 for atan(1, 1).
constexpr float kPi = 3.14159265358979f;

// One parameterised case: the harness loads the script, then every component of the named variable
// is compared with the expected list, one float per component.
struct ValueCase {
    const char* name;
    const char* script;
    const char* variable;  // read after one run
    // Its length must equal the variable's component count: one entry for float, three for vec3,
    // and so on.
    std::vector<float> expected;
};

// gtest calls this overload to print the parameter on failure, so a failing case shows its script
// text rather than raw struct bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.script;
}

// Shared by the four suites below. In the Arithmetic cases, operators bind strictly left to right:
// 2 + 3 * 4 becomes 5 * 4 = 20, and 10 - 2 * 3 becomes 8 * 3 = 24. A missing operator adds, so "2
// 3" gives 5. A pending operator waits for the next term, so "2 * 3 4" gives 6 * 4 = 24. A literal
// reads only its numeric prefix: "2x" is 2 and "1e" is 1, so "1e-3" is 1 - 3 = -2.
class ScriptValues : public ::testing::TestWithParam<ValueCase> {};

// Broadcast cases: a vec2 stored into a vec3 fills z with 0, and a vec4 stored into a float keeps
// x. A group hands only its x to every component, so (vec3(1, 2, 3)) * 2 gives 2, 2, 2. A scalar
// built-in adds only to x, so 1 + cos(0) into a vec3 gives 2, 1, 1.
TEST_P(ScriptValues, RunOnceGives) {
    const ValueCase& c = GetParam();
    ScriptHarness script;
    // load parses and also runs the script once, which is why the value can be read right away.
    // Statements.RunEveryTimeTheScriptRuns shows n is 1 straight after load.
    script.load(c.script);
    // Subscript cases wrap modulo the element count: a[5] of three elements is a[2]. An int of -1
    // read as unsigned is 4294967295, and that value mod 3 is 0. A float subscript of 1.9
    // truncates to 1.
    const std::vector<float> actual = script.vec(c.variable);
    // The size is asserted first, so the loop below never indexes past either vector.
    ASSERT_EQ(actual.size(), c.expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        // NaN never compares equal to itself, so EXPECT_FLOAT_EQ cannot match it. Cases such as
        // ZeroByZero and SqrtOfNegative are checked with isnan instead.
        if (std::isnan(c.expected[k]))
            EXPECT_TRUE(std::isnan(actual[k])) << "component " << k;
        else
            EXPECT_FLOAT_EQ(actual[k], c.expected[k]) << "component " << k;
    }
}

// Operators, constants, groups and variables: strictly left to right.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ScriptValues,
    ::testing::Values(ValueCase{"NoPrecedence", "float r = 2 + 3 * 4;", "r", {20.0f}},
                      ValueCase{"SubtractThenMultiply", "float r = 10 - 2 * 3;", "r", {24.0f}},
                      ValueCase{"DivideThenAdd", "float r = 1 / 4 + 1;", "r", {1.25f}},
                      ValueCase{"LeadingMinusNegates", "float y = 3; float r = - y;", "r", {-3.0f}},
                      ValueCase{"LeadingMinusWithoutBlank", "float y = 3; float r = -y;", "r", {-3.0f}},
                      ValueCase{"MissingOperatorAdds", "float r = 2 3;", "r", {5.0f}},
                      ValueCase{"OperatorStaysPending", "float r = 2 * 3 4;", "r", {24.0f}},
                      ValueCase{"GroupFirst", "float r = 2 * (3 + 4);", "r", {14.0f}},
                      ValueCase{"TwoGroups", "float r = (1 + 2) * (3 + 4);", "r", {21.0f}},
                      ValueCase{"NestedGroups", "float r = ((1 + 1) * (2 + 1)) / 4;", "r", {1.5f}},
                      ValueCase{"DivisionByZero", "float r = 1 / 0;", "r", {INFINITY}},
                      ValueCase{"ZeroByZero", "float r = 0 / 0;", "r", {NAN}},
                      ValueCase{"LiteralPrefix", "float r = 2x + 1e3;", "r", {1002.0f}},
                      ValueCase{"ExponentSignIsAnOperator", "float r = 1e-3;", "r", {-2.0f}},
                      ValueCase{"TrailingOperatorIgnored", "float r = 4 + ;", "r", {4.0f}},
                      ValueCase{"Reassigned", "float r = 1; r = r + 1; r = r * 10;", "r", {20.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// What each term reaches for each target type.
INSTANTIATE_TEST_SUITE_P(
    Broadcast, ScriptValues,
    ::testing::Values(
        ValueCase{"ConstantToVec3", "vec3 r = 1 + 2;", "r", {3.0f, 3.0f, 3.0f}},
        ValueCase{"FloatVariableToVec4", "float s = 2; vec4 r = s;", "r", {2.0f, 2.0f, 2.0f, 2.0f}},
        ValueCase{"IntVariableToVec2", "int n = 7; vec2 r = n;", "r", {7.0f, 7.0f}},
        ValueCase{"Vec2VariableToVec3", "vec2 a = vec2(1, 2); vec3 r = a;", "r", {1.0f, 2.0f, 0.0f}},
        ValueCase{"Vec4VariableToFloatStoresX", "vec4 a = vec4(1, 2, 3, 4); float r = a;", "r", {1.0f}},
        ValueCase{"Vec4IntoVec3ThenScalar", "vec4 a = vec4(1, 2, 3, 4); vec3 r = a + 1;", "r", {2.0f, 3.0f, 4.0f}},
        ValueCase{"VectorsComponentWise",
                  "vec3 a = vec3(1, 2, 3); vec3 b = vec3(4, 5, 6); vec3 r = a * b;",
                  "r",
                  {4.0f, 10.0f, 18.0f}},
        ValueCase{"GroupGivesItsXToAll", "vec3 r = (vec3(1, 2, 3)) * 2;", "r", {2.0f, 2.0f, 2.0f}},
        ValueCase{"ScalarBuiltinOnlyX", "vec3 r = 1 + cos(0);", "r", {2.0f, 1.0f, 1.0f}},
        ValueCase{"AliasReadsComponent", "vec3 p = vec3(1, 2, 3); float r = p.y + p.z;", "r", {5.0f}},
        ValueCase{"AliasWritesComponent", "vec3 p = vec3(1, 2, 3); p.y = 9;", "p", {1.0f, 9.0f, 3.0f}},
        ValueCase{"AliasOfElement", "vec2 p[3]; p.y[2] = 4; p.x[1] = 5; vec2 r = p[2] + p[1];", "r", {5.0f, 4.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Element indices wrap modulo the count, as unsigned numbers.
INSTANTIATE_TEST_SUITE_P(
    Subscripts, ScriptValues,
    ::testing::Values(
        ValueCase{"ConstantWraps", "float a[3]; a[5] = 7; float r = a[2];", "r", {7.0f}},
        ValueCase{"IntVariable", "int i = 4; float a[3]; a[i] = 9; float r = a[1];", "r", {9.0f}},
        ValueCase{"FloatVariableTruncated", "float i = 1.9; float a[3]; a[i] = 6; float r = a[1];", "r", {6.0f}},
        ValueCase{"NegativeIsUnsigned", "int i = -1; float a[3]; a[i] = 8; float r = a[0];", "r", {8.0f}},
        ValueCase{"VectorElement", "vec3 a[2]; a[1] = vec3(1, 2, 3); vec3 r = a[3];", "r", {1.0f, 2.0f, 3.0f}},
        ValueCase{"SubscriptReadEachRun",
                  "int i = 2; float a[4]; a[i] = 1; i = 3; a[i] = 2; float r = a[2] + a[3];",
                  "r",
                  {3.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every built-in's formula and constants.
INSTANTIATE_TEST_SUITE_P(
    Builtins, ScriptValues,
    ::testing::Values(
        ValueCase{"Sin", "float r = sin(1);", "r", {std::sin(1.0f)}},
        ValueCase{"Cos", "float r = cos(1);", "r", {std::cos(1.0f)}},
        ValueCase{"Sqrt", "float r = sqrt(2);", "r", {std::sqrt(2.0f)}},
        ValueCase{"SqrtOfNegative", "float r = sqrt(0 - 1);", "r", {NAN}},
        ValueCase{"PowNegativeCubeRoot", "float r = pow(-8, 1 / 3);", "r", {-2.0f}},
        ValueCase{"PowPositive", "float r = pow(3, 2);", "r", {9.0f}},
        ValueCase{"PowZeroIsNegativeZero", "float r = 1 / pow(0, 2);", "r", {-INFINITY}},
        ValueCase{"AtanFirstQuadrant", "float r = atan(1, 1);", "r", {kPi / 4}},
        ValueCase{"AtanSecondQuadrant", "float r = atan(1, -1);", "r", {std::atan(-1.0f) + kPi}},
        ValueCase{"AtanThirdQuadrant", "float r = atan(-1, -1);", "r", {std::atan(1.0f) + kPi}},
        ValueCase{"AtanOnPositiveAxis", "float r = atan(2, 0);", "r", {kPi / 2}},
        ValueCase{"AtanOnNegativeAxis", "float r = atan(-2, 0);", "r", {-kPi / 2}},
        ValueCase{"AtanOfZeroZero", "float r = atan(0, 0);", "r", {kPi / 2}},
        ValueCase{"ModKeepsSign", "float r = mod(-1.25);", "r", {-0.25f}},
        ValueCase{"ModPositive", "float r = mod(7.75);", "r", {0.75f}},
        ValueCase{"Vec2", "vec2 r = vec2(1, 2);", "r", {1.0f, 2.0f}},
        ValueCase{"Vec3UsesPendingOperator", "vec3 r = 10 - vec3(1, 2, 3);", "r", {9.0f, 8.0f, 7.0f}},
        ValueCase{"Vec4", "vec4 r = vec4(1, 2, 3, 4);", "r", {1.0f, 2.0f, 3.0f, 4.0f}},
        ValueCase{"UnitOfZero", "float r = unit(0);", "r", {1.0f}},
        ValueCase{"UnitOfNegative", "float r = unit(-0.5);", "r", {0.0f}},
        ValueCase{"DotIgnoresOperator",
                  "vec3 u = vec3(1, 2, 3); vec3 v = vec3(4, 5, 6); float r = 1 + dot(u, v);",
                  "r",
                  {32.0f}},
        ValueCase{"DotOverVec2", "vec2 u = vec2(1, 2); vec4 v = vec4(3, 4, 5, 6); float r = dot(u, v);", "r", {11.0f}},
        ValueCase{"DotOverFloat", "float u = 3; vec4 v = vec4(3, 4, 5, 6); float r = dot(u, v);", "r", {9.0f}},
        ValueCase{
            "DotOverVec4", "vec4 u = vec4(1, 1, 1, 1); vec4 v = vec4(3, 4, 5, 6); float r = dot(u, v);", "r", {18.0f}},
        ValueCase{"Cross",
                  "vec3 u = vec3(1, 0, 0); vec3 v = vec3(0, 1, 0); vec3 r = 5 + cross(u, v);",
                  "r",
                  {0.0f, 0.0f, 1.0f}},
        ValueCase{"RotateAboutZ",
                  "vec3 p = vec3(1, 0, 0); vec3 r = rotate(p, 0.5, 2);",
                  "r",
                  {std::cos(0.5f), std::sin(0.5f), 0.0f}},
        ValueCase{"RotateAboutX",
                  "vec3 p = vec3(0, 1, 0); vec3 r = rotate(p, 0.5, 0);",
                  "r",
                  {0.0f, std::cos(0.5f), -std::sin(0.5f)}},
        ValueCase{"RotateAxisTruncated",
                  "vec3 p = vec3(0, 0, 1); vec3 r = rotate(p, 0.5, 1.9);",
                  "r",
                  {std::sin(0.5f), 0.0f, std::cos(0.5f)}},
        ValueCase{"RotateUnknownAxis", "vec3 p = vec3(1, 2, 3); vec3 r = rotate(p, 0.5, 3);", "r", {0.0f, 0.0f, 0.0f}},
        ValueCase{"SmoothBelow", "float r = smooth(-1);", "r", {0.0f}},
        ValueCase{"SmoothHalf",
                  "float r = smooth(0.5);",
                  "r",
                  {1.0f - (1.0f - 2.4444444f * 0.25f + 1.8888888f * 0.0625f - 0.44444445f * 0.015625f)}},
        ValueCase{"SmoothAbove", "float r = smooth(2);", "r", {1.0f}},
        ValueCase{"LinearPulseRising", "float r = linearPulse(0.5, 1, 3, 1);", "r", {0.5f}},
        ValueCase{"LinearPulsePlateau", "float r = linearPulse(2, 1, 3, 1);", "r", {1.0f}},
        ValueCase{"LinearPulseFalling", "float r = linearPulse(3.25, 1, 3, 1);", "r", {0.75f}},
        ValueCase{"LinearPulseAfter", "float r = linearPulse(5, 1, 3, 1);", "r", {0.0f}},
        ValueCase{"SmoothPulseBefore", "float r = smoothPulse(-1, 1, 3, 1);", "r", {1.0f}},
        ValueCase{"SmoothPulsePlateauIsZero", "float r = smoothPulse(2, 1, 3, 1);", "r", {0.0f}},
        ValueCase{"SmoothPulseRising", "float r = smoothPulse(0.5, 1, 3, 1);", "r", {softFalloff(0.5f, 1.0f)}},
        ValueCase{"SmoothPulseAfter", "float r = smoothPulse(5, 1, 3, 1);", "r", {1.0f}},
        ValueCase{"LinearOn", "float r = linearOn(0.5, 2);", "r", {0.25f}},
        ValueCase{"LinearOff", "float r = linearOff(0.5, 2);", "r", {0.75f}},
        ValueCase{"SmoothOn", "float r = smoothOn(0.5, 2);", "r", {softFalloff(0.75f, 1.0f)}},
        ValueCase{"SmoothOnDone", "float r = smoothOn(3, 2);", "r", {1.0f}},
        ValueCase{"SmoothOff", "float r = smoothOff(0.5, 2);", "r", {softFalloff(0.25f, 1.0f)}},
        ValueCase{"SmoothOffDone", "float r = smoothOff(3, 2);", "r", {0.0f}},
        ValueCase{"SrandLeavesValue", "float r = 3 + srand(5);", "r", {3.0f}},
        ValueCase{"RandfAfterSrand", "srand(1); float r = randf(0);", "r", {41.0f * 3.0518509e-05f}},
        ValueCase{"RandfsAfterSrand", "srand(1); float r = randfs();", "r", {(41.0f * 3.0518509e-05f - 0.5f) * 2.0f}},
        ValueCase{"NestedCalls", "float r = sqrt(pow(3, 2) + 7);", "r", {4.0f}},
        ValueCase{"ArgumentsUseTargetType", "vec3 r = vec3(1, 2, 3) + sin(0);", "r", {1.0f, 2.0f, 3.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// An int target truncates toward zero, whatever the expression yields; element stores into an int
// array do the same.
TEST(IntStores, TruncateTowardZero) {
    ScriptHarness script;
    // c is written as 0 - 0.5, which evaluates left to right to -0.5 and stores 0. d is far beyond
    // int32, and e is 0 / 0, a NaN.
    script.load("int a = 2.9; int b = -2.9; int c = 0 - 0.5; int d = 1e20; int e = 0 / 0; int f[2]; f[1] = 7.99;");
    EXPECT_EQ(script.i("a"), 2);
    EXPECT_EQ(script.i("b"), -2);
    EXPECT_EQ(script.i("c"), 0);
    EXPECT_EQ(script.i("d"), INT32_MIN);  // out of range: the x86 conversion result
    // The NaN from 0 / 0 stores the same INT32_MIN as the out-of-range d.
    EXPECT_EQ(script.i("e"), INT32_MIN);
    // Element 1 of the int array also truncates: 7.99 becomes 7.
    EXPECT_EQ(script.i("f", 1), 7);
}

// Declaration initialisers are statements that run again on every run, and the new n reads as 0 on
// the first run. So load gives 1, and two more runs give 3.
TEST(Statements, RunEveryTimeTheScriptRuns) {
    ScriptHarness script;
    script.load("int n = n + 1;");
    EXPECT_EQ(script.i("n"), 1);
    // Each run must report success; a false result here would mean a run-time error.
    ASSERT_TRUE(script.run());
    ASSERT_TRUE(script.run());
    EXPECT_EQ(script.i("n"), 3);
}

// [SECTION] Conditions

struct CompareCase {
    // Text spliced between "if (" and ")"; it may use a = 2, b = 1.5 and i = 3.
    const char* condition;
    // Whether the if body, which sets hit to 1, is expected to run.
    bool holds;
};

// Covers all six compare types, each holding and failing once. It also covers a constant on the
// left ("3 > a"), no blanks ("a<3"), several blanks, and int against float operands.
TEST(Conditions, EveryCompareType) {
    const CompareCase cases[] = {
        {"a == 2", true},  {"a == 3", false}, {"a < 3", true},   {"a < 2", false}, {"a <= 2", true},
        {"a <= 1", false}, {"a > 1", true},   {"a > 2", false},  {"a >= 2", true}, {"a >= 3", false},
        {"a != 3", true},  {"a != 2", false}, {"3 > a", true},   {"a<3", true},    {"a   ==   2", true},
        {"a == b", false}, {"b < a", true},   {"i == a", false}, {"i > a", true},
    };
    // A fresh harness per case keeps hit and the variables from leaking between cases.
    for (const CompareCase& c : cases) {
        ScriptHarness script;
        script.load(std::string("float a = 2; float b = 1.5; int i = 3; int hit = 0; if (") + c.condition +
                    ") { hit = 1; }");
        // Streaming the condition names the failing case in the output.
        EXPECT_EQ(script.i("hit"), c.holds ? 1 : 0) << c.condition;
    }
}

// The test expects a vec3 holding 5s and an unloaded texture both to compare equal to 0. Both
// bodies run, so hit becomes 1 + 2 = 3.
TEST(Conditions, ListOperandsReadAsZero) {
    ScriptHarness script;
    script.load(
        "vec3 v = vec3(5, 5, 5); texture t; int hit = 0;"
        "if (v == 0) { hit = 1; } if (t == 0) { hit = hit + 2; }");
    EXPECT_EQ(script.i("hit"), 3);
}

// With a = 1, 2, 3, a[k] is a[2] = 3. a[4] wraps 4 mod 3 to a[1] = 2. a[1] and a[4] name the same
// element. Each match adds a different power of ten, so 111 shows all three fired.
TEST(Conditions, OperandSubscripts) {
    ScriptHarness script;
    script.load(
        "float a[3]; a[0] = 1; a[1] = 2; a[2] = 3; int k = 2; int hit = 0;"
        "if (a[k] == 3) { hit = hit + 1; } if (a[4] == 2) { hit = hit + 10; }"
        "if (a[1] == a[4]) { hit = hit + 100; }");
    EXPECT_EQ(script.i("hit"), 111);
}

TEST(Conditions, SubscriptedAliasReadsWhatTheExpressionReads) {
    // p.y[2] is component y of element 2, in a condition as in an expression.
    ScriptHarness script;
    // p.y[2] is 5. The value 7 appears only as p[1].x, which the subscripted alias must not reach,
    // so miss stays 0.
    script.load(
        "vec3 p[4]; p[1] = vec3(7, 8, 9); p[2] = vec3(4, 5, 6); int hit = 0; int miss = 0;"
        "float e = p.y[2]; if (p.y[2] == 5) { hit = 1; } if (p.y[2] == 7) { miss = 1; }"
        "int k = 6; if (p.z[k] == 6) { hit = hit + 10; }");  // 6 mod 4 = element 2
    // The expression path reads the same element and component as the condition path.
    EXPECT_FLOAT_EQ(script.f("e"), 5.0f);
    // 11 means both hit branches ran: 1 from p.y[2] == 5 and 10 from p.z[6].
    EXPECT_EQ(script.i("hit"), 11);
    EXPECT_EQ(script.i("miss"), 0);
}

// The condition is re-checked after every pass and sees the updated i. Passes add 1 + 2 + 3 + 4 +
// 5 = 15, and the loop stops when i reaches 5.
TEST(Conditions, WhileSeesItsOwnAssignments) {
    ScriptHarness script;
    script.load("int i = 0; float sum = 0; while (i < 5) { i = i + 1; sum = sum + i; }");
    EXPECT_EQ(script.i("i"), 5);
    EXPECT_FLOAT_EQ(script.f("sum"), 15.0f);
}

// j is reset on each outer pass, and the inner loop runs i times, so inner is 1 + 2 + 3 = 6 and j
// ends at 3. The first if is false, and the nested ifs are both true, so skipped is 2.
TEST(Conditions, NestedBlocksAndFalseConditions) {
    ScriptHarness script;
    script.load(
        "int i = 0; int j = 0; int inner = 0; int skipped = 0;"
        "while (i < 3) { i = i + 1; j = 0; while (j < i) { j = j + 1; inner = inner + 1; } }"
        "if (i > 10) { skipped = 1; } if (i == 3) { if (j == 3) { skipped = skipped + 2; } }");
    EXPECT_EQ(script.i("inner"), 6);
    EXPECT_EQ(script.i("skipped"), 2);
}

// Declarations are made at parse time, so hidden exists even though its block never runs. It keeps
// 0 because its initialiser is a statement inside the false block, so r is 0 + 1.
TEST(Conditions, DeclarationInsideFalseBlockExistsButNeverAssigned) {
    ScriptHarness script;
    script.load("if (1 > 2) { float hidden = 5; } float r = hidden + 1;");
    EXPECT_FLOAT_EQ(script.f("hidden"), 0.0f);
    EXPECT_FLOAT_EQ(script.f("r"), 1.0f);
}

// A loop needing exactly kMaxWhilePasses passes ends normally. One more pass makes the run fail.
TEST(Conditions, WhileMayEndOnItsLastAllowedPass) {
    ScriptHarness script;
    script.load("int i = 0; while (i < " + std::to_string(kMaxWhilePasses) + ") { i = i + 1; }");
    EXPECT_EQ(script.i("i"), kMaxWhilePasses);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();

    ScriptHarness oneMore;
    // parse is used instead of load so the test can check run's own result and its messages.
    ASSERT_TRUE(oneMore.parse("int i = 0; while (i < " + std::to_string(kMaxWhilePasses + 1) + ") { i = i + 1; }"));
    EXPECT_FALSE(oneMore.run());
    // The run stopped right after the last allowed pass, leaving i at the limit.
    EXPECT_EQ(oneMore.i("i"), kMaxWhilePasses);
    EXPECT_EQ(oneMore.messages.size(), 1u);
}

TEST(Conditions, EndlessWhileStopsWithMessage) {
    ScriptHarness script;
    ASSERT_TRUE(script.parse("int i = 0;\nwhile (i < 1) {\n}"));
    EXPECT_FALSE(script.run());
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].caption, "ERROR");
    EXPECT_EQ(script.messages[0].text, "Error in effect test.fx, line 2:\nwhile loop still running after " +
                                           std::to_string(kMaxWhilePasses) + " passes.");
}

// [SECTION] Random generator

TEST(RandomGenerator, CRuntimeSequence) {
    // After seedRandom(1), the next eight draws must equal this table exactly, in order.
    seedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) EXPECT_EQ(nextRandom(), value);
    // Reseeding with the same value must repeat the first draw.
    seedRandom(123);
    const int first = nextRandom();
    seedRandom(123);
    EXPECT_EQ(nextRandom(), first);
}

// srand(7) seeds, then each pass draws once for a and once for b. randf must stay within 0 to 1,
// and randfs within -1 to 1.
TEST(RandomGenerator, ScriptsShareItAndRangesHold) {
    ScriptHarness script;
    script.load(
        "float a[200]; float b[200]; int i = 0; srand(7);"
        "while (i < 200) { a[i] = randf(0); b[i] = randfs(0); i = i + 1; }");
    // The a values are kept so they can be compared after a second run.
    std::vector<float> first;
    for (int k = 0; k < 200; ++k) {
        EXPECT_GE(script.f("a", k), 0.0f);
        EXPECT_LE(script.f("a", k), 1.0f);
        EXPECT_GE(script.f("b", k), -1.0f);
        EXPECT_LE(script.f("b", k), 1.0f);
        first.push_back(script.f("a", k));
    }
    // The same seed gives the same sequence, and the script drew from the
    // process-wide generator.
    seedRandom(7);
    // Seeding with 7 here and drawing once reproduces the script's a[0]. This shows the script's
    // srand and randf use the same process-wide generator as seedRandom and nextRandom.
    EXPECT_FLOAT_EQ(first[0], static_cast<float>(nextRandom()) * kRandomScale);
    // The script starts with srand(7), so a second run reseeds and must reproduce all 200 values.
    ASSERT_TRUE(script.run());
    for (int k = 0; k < 200; ++k) EXPECT_EQ(script.f("a", k), first[k]);
    // A raw draw of 32767 scales to exactly 1, so randf can reach its upper bound of 1.
    EXPECT_FLOAT_EQ(static_cast<float>(32767) * kRandomScale, 1.0f);
}

// If the inner randf ran, it would consume the first draw after srand(1), and r would be the
// second. The expected value is the first draw, which shows the argument is skipped.
TEST(RandomGenerator, RandfArgumentIsNotEvaluated) {
    ScriptHarness script;
    script.load("srand(1); float r = randf(randf(0));");
    EXPECT_FLOAT_EQ(script.f("r"), 41.0f * kRandomScale);
}

// [SECTION] Curves and run-time errors

class CurveBuiltins : public ::testing::Test {
protected:
    // The files are written before resetDataPack, and the pack is reset again in TearDown, so
    // every test starts and ends with the pack reset.
    void SetUp() override {
        dir.write("line.crv", "0,0,0,0,0\n1,0,1,0,0\n2,0,2,0,0\n3,0,3,0,0\n");
        dir.write("bend.crv", "0,0,0,0,0\n1,0,0,1,0\n2,0,0,2,1\n3,0,0,3,3\n");
        resetDataPack();
    }
    void TearDown() override { resetDataPack(); }
    // Declared before cwd, so the directory exists when ScopedCwd switches into it. Members are
    // destroyed in reverse order, so cwd is restored before dir goes away.
    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd{dir.path()};
};

// c holds two curves: line and bend. A plain c samples element 0. c[3] wraps 3 mod 2 to element 1.
// q equals the plain bend sample, so the pending "7 *" is not applied to curvePos.
TEST_F(CurveBuiltins, SampleTheChosenCurve) {
    ScriptHarness script;
    script.load(
        "curve c = \"line.crv\" \"bend.crv\"; float t = 1.5;"
        "vec3 p = curvePos(c, t); vec3 q = 7 * curvePos(c[1], t); vec3 d = curveTan(c[3], 2.2);");
    // The expected values come from the same gfx curve functions, which is why the comparisons
    // below can be exact.
    Vec3 expectedP, expectedQ, expectedD;
    const Curve line = loadCurve("line.crv");
    const Curve bend = loadCurve("bend.crv");
    ASSERT_TRUE(curveAtTime(line, 1.5f, expectedP));
    ASSERT_TRUE(curveAtTime(bend, 1.5f, expectedQ));
    ASSERT_TRUE(curveTangentAtTime(bend, 2.2f, expectedD));
    EXPECT_EQ(script.vec("p"), (std::vector<float>{expectedP.x, expectedP.y, expectedP.z}));
    EXPECT_EQ(script.vec("q"), (std::vector<float>{expectedQ.x, expectedQ.y, expectedQ.z}));
    EXPECT_EQ(script.vec("d"), (std::vector<float>{expectedD.x, expectedD.y, expectedD.z}));
    // One element per quoted file name in the initialiser.
    EXPECT_EQ(script.variable("c").count, 2);
}

// A missing file leaves an empty curve. curvePos then leaves the value alone, so p keeps the 4
// that the constant broadcast to all three components.
TEST_F(CurveBuiltins, EmptyCurveLeavesValue) {
    ScriptHarness script;
    script.load("curve c = \"missing.crv\"; vec3 p = 4 + curvePos(c, 1);");
    EXPECT_EQ(script.vec("p"), (std::vector<float>{4.0f, 4.0f, 4.0f}));
}

// The failing statement and the exact message text it must produce at run time.
struct RunErrorCase {
    const char* script;
    const char* message;
};

// Each script parses but fails at run time. The cases pass a literal, an int, a vec2, a group, a
// float, and a curve variable that holds no curve.
TEST(RunErrors, FirstArgumentMustFit) {
    const RunErrorCase cases[] = {
        {"float r = dot(1, 2);", "dot needs a float, vec2, vec3 or vec4 variable as its first argument."},
        {"int i; float r = dot(i, 2);", "dot needs a float, vec2, vec3 or vec4 variable as its first argument."},
        {"vec2 a; vec3 r = cross(a, a);", "cross needs a vec3 variable as its first argument."},
        {"vec3 r = cross((r), r);", "cross needs a vec3 variable as its first argument."},
        {"float t; vec3 r = curvePos(t, 1);", "curvePos needs a curve variable holding a curve as its first argument."},
        {"curve c; vec3 r = curveTan(c, 1);", "curveTan needs a curve variable holding a curve as its first argument."},
    };
    for (const RunErrorCase& c : cases) {
        ScriptHarness script;
        ASSERT_TRUE(script.parse(std::string("float before = 1;\n") + c.script + "\nfloat after = 1;")) << c.script;
        EXPECT_FALSE(script.run()) << c.script;
        ASSERT_EQ(script.messages.size(), 1u) << c.script;
        EXPECT_EQ(script.messages[0].caption, "ERROR");
        EXPECT_EQ(script.messages[0].text, std::string("Error in effect test.fx, line 2:\n") + c.message);
        EXPECT_FLOAT_EQ(script.f("before"), 1.0f);
        // before ran, but after keeps its zero start, so nothing past the error executed.
        EXPECT_FLOAT_EQ(script.f("after"), 0.0f) << "the run stops at the failing statement";
    }
}

// r is 0, so the condition is false and the dot call never runs. Its run-time error therefore
// produces no message.
TEST(RunErrors, InBranchNotTakenIsHarmless) {
    ScriptHarness script;
    script.load("float r; if (r > 1) { r = dot(1, 2); }");
    EXPECT_TRUE(script.messages.empty());
}

}  // namespace
