/*
 * Keeps each effect's script variables in a name-keyed table. createVariable checks the type and
 * any name clash first, then inserts the variable; a vector also gets float aliases whose pointers
 * reach into its interleaved storage. The list appends grow the curve, texture, mesh, material and
 * string contents, and each refuses a variable of another type. createPredefinedVariables builds
 * the standard set through the same createVariable, so names already present keep their values.
 */
#include "script/value.h"

#include "gfx/lwo_loader.h"
#include "platform/format_text.h"
#include "platform/message.h"

namespace {

struct TypeKeyword {
    const char* keyword;
    ValueType type;
};

// The parser's keyword order; lookups are exact.
constexpr TypeKeyword kTypeKeywords[] = {
    {"int", ValueType::Int},         {"float", ValueType::Float},       {"vec2", ValueType::Vec2},
    {"vec3", ValueType::Vec3},       {"vec4", ValueType::Vec4},         {"curve", ValueType::Curve},
    {"texture", ValueType::Texture}, {"material", ValueType::Material}, {"string", ValueType::String},
    {"mesh", ValueType::Mesh},
};

// Indexed by component: a vector of stride s uses the first s suffixes, so a vec2 gets only .x and
// .y.
constexpr const char* kAliasSuffixes[] = {".x", ".y", ".z", ".w"};

// try_emplace returns the existing entry for a name already present, so callers check for clashes
// first. std::map nodes never move, so the returned reference survives later inserts such as the
// aliases.
Variable& insert(VariableTable& table, std::string_view name, ValueType type) {
    Variable& variable = table.variables.try_emplace(std::string(name)).first->second;
    variable.name = std::string(name);
    variable.type = type;
    return variable;
}

}  // namespace

// Linear search over kTypeKeywords; a code absent from it (None, or the unused 6) gives the empty
// string, which createVariable uses to refuse the type.
const char* valueTypeKeyword(ValueType type) {
    for (const TypeKeyword& entry : kTypeKeywords)
        if (entry.type == type) return entry.keyword;
    return "";
}

ValueType valueTypeFromKeyword(std::string_view word) {
    for (const TypeKeyword& entry : kTypeKeywords)
        if (word == entry.keyword) return entry.type;
    return ValueType::None;
}

int32_t valueTypeStride(ValueType type) {
    switch (type) {
    case ValueType::Int:
    case ValueType::Float:
    case ValueType::Curve: return 1;
    case ValueType::Vec2: return 2;
    case ValueType::Vec3: return 3;
    case ValueType::Vec4: return 4;
    default: return 0;
    }
}

int32_t truncToInt(float value) {
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // takes the INT32_MIN branch; -2147483648.0f is inside and 2147483648.0f is outside, so 3e9f
    // gives INT32_MIN and -2.7f gives -2.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

Variable* findVariable(VariableTable& table, std::string_view name) {
    const auto found = table.variables.find(name);
    return found == table.variables.end() ? nullptr : &found->second;
}

Variable* findVariable(VariableTable& table, std::string_view name, bool failIfMissing, int lineNumber) {
    Variable* variable = findVariable(table, name);
    if (!variable && failIfMissing) {
        // Copied because a string_view need not end in a zero byte, while the %s format needs one.
        const std::string nameText(name);
        platform::showMessage(kScriptErrorCaption,
                              platform::formatText(kUnknownVariableMessage, lineNumber, nameText.c_str()),
                              platform::MessageIcon::Error);
    }
    return variable;
}

Variable* createVariable(VariableTable& table, std::string_view name, ValueType type, int32_t count) {
    if (type == ValueType::None || valueTypeKeyword(type)[0] == '\0') return nullptr;
    if (findVariable(table, name)) return nullptr;
    const int32_t stride = valueTypeStride(type);
    const bool isVector = type >= ValueType::Vec2 && type <= ValueType::Vec4;
    // All alias names are checked before anything is inserted, so a clash leaves the table
    // unchanged rather than half-built.
    if (isVector) {
        for (int32_t k = 0; k < stride; ++k)
            if (findVariable(table, std::string(name) + kAliasSuffixes[k])) return nullptr;
    }

    Variable& variable = insert(table, name, type);
    // List and string types keep count 0 and no storage; their stride is 1 for curve and 0 for the
    // others.
    if (!isNumericType(type)) {
        variable.stride = stride;
        return &variable;
    }
    variable.stride = stride;
    variable.count = count < 1 ? 1 : count;
    const size_t size = static_cast<size_t>(variable.count) * static_cast<size_t>(stride);
    if (type == ValueType::Int) {
        // The storage is sized once here and never resized afterwards, which keeps the raw
        // pointers taken from it valid.
        variable.intStorage.assign(size, 0);
        variable.ints = variable.intStorage.data();
    } else {
        variable.floatStorage.assign(size, 0.0f);
        variable.floats = variable.floatStorage.data();
    }
    if (isVector) {
        // Example: vec3 p with count 2 has six floats; p.y points at storage[1] with stride 3, so
        // element 1 of p.y lies at storage[1 + 3], the y of p's second element.
        for (int32_t k = 0; k < stride; ++k) {
            Variable& alias = insert(table, std::string(name) + kAliasSuffixes[k], ValueType::Float);
            alias.floats = variable.floats + k;
            alias.stride = stride;
            alias.count = variable.count;
        }
    }
    return &variable;
}

// [SECTION] List appends

bool appendTextureName(Variable& variable, std::string_view name) {
    if (variable.type != ValueType::Texture) return false;
    variable.textureNames.emplace_back(name);
    return true;
}

bool appendCurve(Variable& variable, std::string_view fileName) {
    if (variable.type != ValueType::Curve) return false;
    variable.curves.push_back(std::make_unique<Curve>(loadCurve(fileName)));
    // count follows the number of curves; the mesh and material appends leave count at 0.
    variable.count = static_cast<int32_t>(variable.curves.size());
    return true;
}

bool appendMesh(Variable& variable, std::string_view fileName) {
    if (variable.type != ValueType::Mesh) return false;
    auto mesh = std::make_unique<Mesh>();
    loadMesh(fileName, *mesh);
    variable.meshes.push_back(std::move(mesh));
    return true;
}

bool appendMaterial(Variable& variable, std::string_view name) {
    if (variable.type != ValueType::Material) return false;
    variable.materials.push_back(std::make_unique<Material>(loadMaterial(name)));
    return true;
}

bool setString(Variable& variable, std::string_view text) {
    if (variable.type != ValueType::String) return false;
    variable.text = std::string(text);
    return true;
}

// [SECTION] Predefined variables

void createPredefinedVariables(VariableTable& table, float start, float end, const std::vector<float>& params,
                               const std::vector<std::string>& outNames) {
    createVariable(table, "frame", ValueType::Int);
    createVariable(table, "time", ValueType::Float);
    createVariable(table, "timeStep", ValueType::Float);
    const auto setFloat = [&table](const std::string& name, float value) {
        // A null result means the name already existed, and its value is then left alone.
        if (Variable* variable = createVariable(table, name, ValueType::Float)) variable->floats[0] = value;
    };
    setFloat("start", start);
    setFloat("length", end - start);
    setFloat("end", end);
    // Params are numbered from 0: params {0.5, 2} give paramIn0 = 0.5 and paramIn1 = 2.
    for (size_t i = 0; i < params.size(); ++i) setFloat("paramIn" + std::to_string(i), params[i]);
    if (Variable* out = createVariable(table, "textureOut", ValueType::Texture))
        appendTextureName(*out, outNames.empty() ? std::string_view(kDefaultTextureOut) : outNames.front());
}
