// Variables and tables: type codes, creation, aliases sharing storage,
// lookups and their message, predefined variables, list appends and the
// numeric helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/script/script_harness.h"

namespace {

using script_test::ScriptHarness;

// Each row is checked four ways: keyword to type, type to its numeric code, type back to the same
// keyword, and the stride. Stride is the number of floats per element, so the vectors use 2 to 4
// while string, texture, mesh and material use 0. No row uses code 6.
TEST(ValueTypes, CodesAndKeywords) {
    struct Case {
        const char* keyword;
        ValueType type;
        int code;
        int stride;
    };
    const Case cases[] = {
        {"int", ValueType::Int, 0, 1},       {"float", ValueType::Float, 1, 1},
        {"vec2", ValueType::Vec2, 2, 2},     {"vec3", ValueType::Vec3, 3, 3},
        {"vec4", ValueType::Vec4, 4, 4},     {"curve", ValueType::Curve, 5, 1},
        {"string", ValueType::String, 7, 0}, {"texture", ValueType::Texture, 8, 0},
        {"mesh", ValueType::Mesh, 9, 0},     {"material", ValueType::Material, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueTypeFromKeyword(c.keyword), c.type) << c.keyword;
        EXPECT_EQ(static_cast<int>(c.type), c.code) << c.keyword;
        EXPECT_STREQ(valueTypeKeyword(c.type), c.keyword);
        EXPECT_EQ(valueTypeStride(c.type), c.stride) << c.keyword;
    }
    // Keyword lookup is exact: a capital letter, a trailing space, an empty word, an unknown type
    // and a bare prefix of "vec2" all give None rather than a near match.
    for (const char* word : {"Int", "float ", "", "double", "vec"})
        EXPECT_EQ(valueTypeFromKeyword(word), ValueType::None) << word;
}

// Names are compared byte by byte, with no case folding and no locale.
TEST(VariableTables, OrderedByBytes) {
    VariableTable table;
    // Dotted names such as "a.x" are accepted as plain variables here, because "a" is a Float and
    // so has no component aliases that could claim the name.
    for (const char* name : {"b", "a", "B", "\xC3\xA9t\xC3\xA9", "a.x", "_", "1"})
        ASSERT_NE(createVariable(table, name, ValueType::Float), nullptr) << name;
    std::vector<std::string> names;
    for (const auto& entry : table.variables) names.push_back(entry.first);
    // Worked order: '1' (0x31) sorts before 'B' (0x42), then '_' (0x5F), then 'a' (0x61). "a"
    // precedes "a.x" as its shorter prefix. The name starting with a byte above 0x7F sorts after
    // every ASCII name.
    EXPECT_EQ(names, (std::vector<std::string>{"1", "B", "_", "a", "a.x", "b", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(findVariable(table, "A"), nullptr);  // exact, case-sensitive
}

TEST(VariableTables, CreateZeroFillsAndRefusesExistingNames) {
    VariableTable table;
    // Storage is count times stride floats, here 4 × 3 = 12, and every one starts at zero.
    Variable* v = createVariable(table, "v", ValueType::Vec3, 4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->count, 4);
    EXPECT_EQ(v->stride, 3);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(v->floats[k], 0.0f);
    v->floats[5] = 2.5f;
    EXPECT_EQ(createVariable(table, "v", ValueType::Int), nullptr);
    EXPECT_EQ(findVariable(table, "v")->type, ValueType::Vec3);
    EXPECT_EQ(findVariable(table, "v")->floats[5], 2.5f);

    // A count of 0 is raised to 1, so a scalar always has one element to read.
    Variable* zero = createVariable(table, "zero", ValueType::Int, 0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->count, 1);
    EXPECT_EQ(zero->ints[0], 0);
    EXPECT_EQ(createVariable(table, "none", ValueType::None), nullptr);

    for (ValueType type : {ValueType::Curve, ValueType::Texture, ValueType::Mesh, ValueType::Material}) {
        // Each keyword is reused as the variable name only to keep the four names distinct. List
        // types start empty with no float storage, even Curve with its stride of 1.
        Variable* list = createVariable(table, valueTypeKeyword(type), type);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, 0);
        EXPECT_EQ(list->floats, nullptr);
    }
    // A new string's text is left unset instead of holding an empty value.
    EXPECT_FALSE(createVariable(table, "s", ValueType::String)->text.has_value());
}

// A Vec3 creates the aliases "p.x", "p.y" and "p.z" at once. Each is a Float with the parent's
// count and stride, and its floats pointer is offset by the component index. Element i of
// component k is therefore floats[i*3 + k].
TEST(VariableTables, AliasesShareTheirParentsStorage) {
    VariableTable table;
    Variable* p = createVariable(table, "p", ValueType::Vec3, 2);
    ASSERT_NE(p, nullptr);
    const char* components[] = {"p.x", "p.y", "p.z"};
    for (int k = 0; k < 3; ++k) {
        Variable* alias = findVariable(table, components[k]);
        ASSERT_NE(alias, nullptr) << components[k];
        EXPECT_EQ(alias->type, ValueType::Float);
        EXPECT_EQ(alias->count, 2);
        EXPECT_EQ(alias->stride, 3);
        EXPECT_EQ(alias->floats, p->floats + k);
    }
    EXPECT_EQ(findVariable(table, "p.w"), nullptr);
    // Worked index: element 1 of p.y lands at 1*3 + 1 = 4 of the parent's storage.
    findVariable(table, "p.y")->floats[1 * 3] = 7.0f;  // element 1 of p.y
    EXPECT_EQ(p->floats[1 * 3 + 1], 7.0f);
    // Alias names count as taken, so they cannot be created separately.
    EXPECT_EQ(createVariable(table, "p.y", ValueType::Float), nullptr);

    ASSERT_NE(createVariable(table, "q", ValueType::Vec4), nullptr);
    EXPECT_NE(findVariable(table, "q.w"), nullptr);
    ASSERT_NE(createVariable(table, "r", ValueType::Vec2), nullptr);
    // Only as many aliases exist as the vector has components: Vec4 gets ".w" but Vec2 stops at
    // ".y".
    EXPECT_EQ(findVariable(table, "r.z"), nullptr);

    // A vector whose alias name is taken is not created at all.
    ASSERT_NE(createVariable(table, "u.z", ValueType::Int), nullptr);
    // Creation fails as a whole, so no parent and no partial aliases such as "u.x" are left
    // behind.
    EXPECT_EQ(createVariable(table, "u", ValueType::Vec3), nullptr);
    EXPECT_EQ(findVariable(table, "u"), nullptr);
    EXPECT_EQ(findVariable(table, "u.x"), nullptr);
}

// A report goes out only when the reporting flag is set and the lookup fails. The line number
// passed in appears in the text, which ends with a trailing space.
TEST(VariableTables, FindVariableMessageOnlyWhenAsked) {
    ScriptHarness script;
    createVariable(script.table, "here", ValueType::Int);
    EXPECT_NE(findVariable(script.table, "here", true, 3), nullptr);
    EXPECT_EQ(findVariable(script.table, "ghost", false, 3), nullptr);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(findVariable(script.table, "ghost", true, 7), nullptr);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].caption, "ERROR");
    EXPECT_EQ(script.messages[0].text, "Error on line 7: unknown variable ghost ");
}

// The table is ordered by name, so the order of creation leaves no trace in
// it; what matters is each variable's name, type and value.
TEST(PredefinedVariables, NamesTypesAndValues) {
    VariableTable table;
    // Arguments are the start time, the end time, the input parameters and the texture names. Nine
    // entries result: frame, time, timeStep, start, length, end, two paramIn variables and
    // textureOut.
    createPredefinedVariables(table, 2.0f, 5.0f, {1.5f, 3.0f}, {"first", "second"});
    EXPECT_EQ(table.variables.size(), 9u);
    EXPECT_EQ(findVariable(table, "frame")->type, ValueType::Int);
    EXPECT_EQ(findVariable(table, "frame")->ints[0], 0);
    struct Case {
        const char* name;
        float value;
    };
    // length is derived as end minus start, here 5 - 2 = 3. time and timeStep begin at 0.
    for (const Case& c : {Case{"time", 0.0f}, Case{"timeStep", 0.0f}, Case{"start", 2.0f}, Case{"length", 3.0f},
                          Case{"end", 5.0f}, Case{"paramIn0", 1.5f}, Case{"paramIn1", 3.0f}}) {
        const Variable* v = findVariable(table, c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->type, ValueType::Float) << c.name;
        EXPECT_EQ(v->count, 1) << c.name;
        EXPECT_EQ(v->floats[0], c.value) << c.name;
    }
    // Only the first texture name reaches textureOut, so "second" is not kept.
    EXPECT_EQ(findVariable(table, "textureOut")->textureNames, std::vector<std::string>{"first"});

    VariableTable plain;
    createPredefinedVariables(plain, 0.0f, 0.0f, {}, {});
    // With no texture names given, textureOut falls back to "screen". With no parameters, no
    // paramIn variables are made.
    EXPECT_EQ(findVariable(plain, "textureOut")->textureNames, std::vector<std::string>{"screen"});
    EXPECT_EQ(findVariable(plain, "paramIn0"), nullptr);
    EXPECT_EQ(findVariable(plain, "length")->floats[0], 0.0f);
}

// Each append or set returns false on a variable of another type and leaves it unchanged.
// appendTextureName keeps even an empty name, and setString replaces rather than appends.
TEST(ListAppends, OnlyToTheirOwnType) {
    VariableTable table;
    Variable& texture = *createVariable(table, "t", ValueType::Texture);
    Variable& text = *createVariable(table, "s", ValueType::String);
    Variable& number = *createVariable(table, "f", ValueType::Float);
    EXPECT_TRUE(appendTextureName(texture, "one"));
    EXPECT_TRUE(appendTextureName(texture, ""));
    EXPECT_EQ(texture.textureNames, (std::vector<std::string>{"one", ""}));
    EXPECT_TRUE(setString(text, "first"));
    EXPECT_TRUE(setString(text, "second"));
    EXPECT_EQ(text.text, "second");
    EXPECT_FALSE(appendTextureName(number, "x"));
    EXPECT_FALSE(setString(texture, "x"));
    EXPECT_FALSE(appendCurve(text, "x.crv"));
    EXPECT_FALSE(appendMesh(texture, "x.lwo"));
    EXPECT_FALSE(appendMaterial(number, "x.mat"));
    EXPECT_EQ(texture.textureNames.size(), 2u);
}

// Conversion truncates toward zero, so -0.5 gives 0. -2^31 fits exactly, but 2^31 and above, -3e9,
// infinity and NaN all give INT32_MIN rather than being clamped.
TEST(NumericHelpers, TruncToInt) {
    struct Case {
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},  // largest float below 2^31
        {-2147483648.0f, INT32_MIN},
        {2147483648.0f, INT32_MIN},
        {-3e9f, INT32_MIN},
        {INFINITY, INT32_MIN},
        {NAN, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(truncToInt(c.value), c.expected) << c.value;
}

// The index is reinterpreted as unsigned, reduced modulo count, then multiplied by stride. 5 mod 3
// = 2 gives 2 × 2 = 4. For -1 the result is element 0, not the last element.
TEST(NumericHelpers, ElementOffsetWrapsUnsigned) {
    VariableTable table;
    const Variable& v = *createVariable(table, "v", ValueType::Vec2, 3);
    EXPECT_EQ(elementOffset(v, 0), 0u);
    EXPECT_EQ(elementOffset(v, 2), 4u);
    EXPECT_EQ(elementOffset(v, 5), 4u);
    EXPECT_EQ(elementOffset(v, -1), 0u);  // 4294967295 mod 3
    EXPECT_EQ(elementOffset(v, -2), 4u);  // 4294967294 mod 3
}

}  // namespace
