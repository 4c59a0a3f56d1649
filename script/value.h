// Script values: typed, named variables and the per-effect table that holds
// them.
//
// Owns ValueType, Variable, VariableTable, the list appends that load
// curves, meshes and materials for list variables, the predefined variables
// every effect starts with, and ScriptValue (one expression's accumulator).
// Does not own textures: a texture variable holds names, the pictures live
// in the TextureRegistry.
//
// Rules:
// - Each effect owns one VariableTable; nothing is shared between tables.
//   Names are matched exactly, byte for byte; the table is ordered by
//   byte-wise name comparison.
// - Numeric storage is interleaved: component k of element i is at
//   [i * stride + k]. It is zero-filled at creation and never reallocated,
//   so pointers into it stay valid for the table's lifetime.
// - A vector variable v registers float aliases v.x, v.y (v.z, v.w) that
//   share its storage: an alias has the parent's count and stride and its
//   storage starts at its component.
// - Variables are never removed; the table owns them and everything in
//   their lists.
// - Element indices wrap: elementOffset() takes the index modulo the count
//   as an unsigned 32-bit number.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/curve.h"
#include "gfx/material.h"
#include "gfx/mesh.h"

// Type codes are part of the data (compared as numbers); 6 is never used.
enum class ValueType : int32_t {
    None = -1,  // no assignment target
    Int = 0,
    Float = 1,
    Vec2 = 2,
    Vec3 = 3,
    Vec4 = 4,
    Curve = 5,
    String = 7,
    Texture = 8,
    Mesh = 9,
    Material = 10,
};

// The script keyword of a type ("int", "vec3", ...), or "" for None.
const char* valueTypeKeyword(ValueType type);

// The type named by a script keyword, or None when word is no type keyword.
ValueType valueTypeFromKeyword(std::string_view word);

// Components per element: 1 for int, float and curve, 2..4 for vectors,
// 0 for the other list types and string.
int32_t valueTypeStride(ValueType type);

inline bool isNumericType(ValueType type) {
    return type >= ValueType::Int && type <= ValueType::Vec4;
}

struct Variable {
    std::string name;
    ValueType type = ValueType::None;
    // Numeric storage (int: ints, float/vectors/aliases: floats), or null.
    int32_t* ints = nullptr;
    float* floats = nullptr;
    int32_t stride = 1;  // components per element
    int32_t count = 0;   // numeric: elements (>= 1); curve: curves appended
    // Curve variables: the element chosen by the last reference to this
    // variable in an expression; curvePos and curveTan sample that curve.
    int32_t index = 0;

    // Lists of the list types, in append order.
    std::vector<std::unique_ptr<Curve>> curves;
    std::vector<std::string> textureNames;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::optional<std::string> text;  // string: none until first set

    // The storage ints/floats point at, for variables that own it (aliases
    // leave these empty).
    std::vector<int32_t> intStorage;
    std::vector<float> floatStorage;

    Variable() = default;
    Variable(const Variable&) = delete;  // aliases point into the storage
    Variable& operator=(const Variable&) = delete;
};

struct VariableTable {
    std::map<std::string, Variable, std::less<>> variables;
};

// Float position of element `index` (reduced modulo count as unsigned
// 32-bit) in a numeric variable's storage. count must be at least 1.
inline uint32_t elementOffset(const Variable& variable, int32_t index) {
    return (static_cast<uint32_t>(index) % static_cast<uint32_t>(variable.count)) *
           static_cast<uint32_t>(variable.stride);
}

// Float to int32 truncating toward zero; NaN and values outside the int32
// range give INT32_MIN (the x86 conversion result), never undefined behaviour.
int32_t truncToInt(float value);

// The variable called name, or null (silent).
Variable* findVariable(VariableTable& table, std::string_view name);

// The variable called name. When it is missing and failIfMissing is set,
// shows kUnknownVariableMessage (with lineNumber, the effect's current
// script line) under kScriptErrorCaption and returns null: the caller must
// treat that as fatal. With failIfMissing clear a missing name is just null.
Variable* findVariable(VariableTable& table, std::string_view name, bool failIfMissing, int lineNumber);

// Creates a variable of `type` with `count` zero-filled elements (numeric
// types; counts below 1 are taken as 1), an empty list (curve, texture,
// mesh, material) or no text (string). A vector type also registers its
// component aliases. Returns null, changing nothing, when the table already
// holds name or one of the alias names, or type is None.
Variable* createVariable(VariableTable& table, std::string_view name, ValueType type, int32_t count = 1);

// [SECTION] List appends. Each returns false, changing nothing, when the
// variable has another type.

// Appends a copy of name to a texture variable's list.
bool appendTextureName(Variable& variable, std::string_view name);

// Appends a Curve read from fileName (loadCurve: a file that cannot be read
// gives an empty curve, which is still appended).
bool appendCurve(Variable& variable, std::string_view fileName);

// Appends a Mesh loaded from the LWO file fileName with the loader's
// default projection and no flags (an unreadable file gives an empty mesh,
// still appended).
bool appendMesh(Variable& variable, std::string_view fileName);

// Appends a Material loaded by name (loadMaterial).
bool appendMaterial(Variable& variable, std::string_view name);

// Replaces a string variable's text with a copy of text.
bool setString(Variable& variable, std::string_view text);

// [SECTION] Predefined variables

inline constexpr const char* kDefaultTextureOut = "screen";

// Creates, in this order: int `frame` 0; floats `time` 0, `timeStep` 0,
// `start`, `length` (end - start), `end`; float `paramIn<i>` per params
// entry; texture `textureOut` holding outNames[0], or "screen" when outNames
// is empty. Names the table already holds are left as they are.
void createPredefinedVariables(VariableTable& table, float start, float end, const std::vector<float>& params,
                               const std::vector<std::string>& outNames);

// [SECTION] Expression accumulator

// The value of one expression while it is evaluated: four float components
// and the variable referenced last (null when none).
struct ScriptValue {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    Variable* source = nullptr;
};

// [SECTION] Messages

inline constexpr const char* kScriptErrorCaption = "ERROR";
// Line number, then the name (the trailing blank is part of the text).
inline constexpr const char* kUnknownVariableMessage = "Error on line %d: unknown variable %s ";
