// Index of this file:
// [SECTION] Key table
// [SECTION] Line parsing
// [SECTION] Binding
#include "gfx/material.h"

#include <climits>
#include <cstdlib>
#include <variant>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"

namespace {

// [SECTION] Key table

struct RepeatModeField {
    // Wrapped in its own struct so the variant can tell a repeat-mode key apart from the plain
    // numeric fields; its number is mapped to a GL wrap mode rather than stored as read.
    GLint Material::*member;
};

// A texture-name key. bump set means the image is loaded bump-converted and registered under the
// value with "Bump" appended.
struct TextureField {
    std::string Material::*member;
    bool bump;
};

using Field = std::variant<float Material::*, Vec2 Material::*, Vec3 Material::*, Vec4 Material::*, RepeatModeField,
                           TextureField>;

struct MaterialKey {
    const char* key;
    Field field;
};

// In the order of the Material's fields; every line is tried against all of them.
const MaterialKey kMaterialKeys[] = {
    {"specular", &Material::specular},
    {"diffuse", &Material::diffuse},
    {"ambient", &Material::ambient},
    {"specularPow", &Material::specularPow},
    {"specularAdd", &Material::specularAdd},
    {"envAmount", &Material::envAmount},
    {"envTexAmount", &Material::envTexAmount},
    {"envPosMul", &Material::envPosMul},
    {"bump", &Material::bump},
    {"texMul", &Material::texMul},
    {"texAdd", &Material::texAdd},
    {"parallaxDepth", &Material::parallaxDepth},
    {"parallaxBias", &Material::parallaxBias},
    {"texScaleOffset", &Material::texScaleOffset},
    {"texBumpScaleOffset", &Material::texBumpScaleOffset},
    {"texSpecularScaleOffset", &Material::texSpecularScaleOffset},
    {"texEnvScaleOffset", &Material::texEnvScaleOffset},
    {"textureRepeatMode", RepeatModeField{&Material::textureRepeatMode}},
    {"textureBumpRepeatMode", RepeatModeField{&Material::textureBumpRepeatMode}},
    {"textureSpecularRepeatMode", RepeatModeField{&Material::textureSpecularRepeatMode}},
    {"textureEnvRepeatMode", RepeatModeField{&Material::textureEnvRepeatMode}},
    {"texture", TextureField{&Material::texture, false}},
    {"textureBump", TextureField{&Material::textureBump, true}},
    {"textureSpecular", TextureField{&Material::textureSpecular, false}},
    {"textureEnv", TextureField{&Material::textureEnv, false}},
};

// [SECTION] Line parsing

// The value of `key` on `line`, or false when the key is absent there
// (not found, or no "=" after it and the spaces).
bool findValue(std::string_view line, std::string_view key, std::string& value) {
    // Only the first occurrence is checked. The key "specular" on the line "specularPow = 3" is
    // followed by 'P', not by spaces and "=", so it counts as absent, and no later occurrence on
    // that line is looked at.
    const size_t at = line.find(key);
    if (at == std::string_view::npos) return false;
    size_t i = at + key.size();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    // value is cleared only once a key has matched. After a miss it still holds the last match's
    // contents, and the caller ignores it.
    value.clear();
    // A quoted value takes everything up to the closing quote, dropping spaces, so "my file.png"
    // becomes myfile.png; with no closing quote it takes the rest of the line.
    if (i < line.size() && line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i)
            if (line[i] != ' ') value += line[i];
        return true;
    }
    // An unquoted value stops at "]", at the end of the line, or at a space that does not follow a
    // comma; "diffuse = 1, 0.5 ]" gives "1,0.5".
    for (; i < line.size() && line[i] != ']'; ++i) {
        if (line[i] == ' ') {
            if (!value.empty() && value.back() == ',') continue;  // "1, 0.5, 0.25" is one list
            break;
        }
        value += line[i];
    }
    return true;
}

struct Numbers {
    float values[4] = {};
    int count = 0;
};

Numbers readNumbers(const std::string& value) {
    Numbers numbers;
    size_t start = 0;
    // The start <= size bound lets an empty final item, such as one after a trailing comma, be
    // tried once. "1,x,2" gives count 2 with values 1 and 2, because items strtof cannot read are
    // skipped rather than stored as 0.
    while (numbers.count < 4 && start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        const std::string item = value.substr(start, comma - start);
        char* end = nullptr;
        const float number = std::strtof(item.c_str(), &end);
        if (end != item.c_str()) numbers.values[numbers.count++] = number;
        start = comma + 1;
    }
    return numbers;
}

// Truncates toward zero, saturating at the int range (NaN gives 0).
int truncateToInt(float value) {
    // NaN is the only value not equal to itself. The range is checked in float before the cast
    // because converting an out-of-range float to int is undefined; 2147483648 is 2^31, one past
    // INT_MAX.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

GLint repeatModeFromNumber(float number) {
    // 1.9 truncates to 1 and gives GL_REPEAT, and -0.5 truncates to 0 and gives GL_CLAMP. Any
    // other integer, such as a GL enum value written directly, is returned unchanged.
    switch (const int mode = truncateToInt(number)) {
    case 0: return GL_CLAMP;
    case 1: return GL_REPEAT;
    case 2: return GL_MIRRORED_REPEAT;
    default: return mode;
    }
}

// Loads the material's image at once; get-or-create makes repeats cheap.
void loadMaterialTexture(const std::string& file, const std::string& name, bool bump) {
    // Any occurrence of ".png" in the name picks the PNG reader, wherever it appears; every other
    // name goes to the JPEG reader.
    if (file.find(".png") != std::string::npos)
        textureFromPng(bump, name, file, 1.0f);
    else
        textureFromJpeg(bump, name, file);
}

void applyKey(Material& material, const Field& field, const std::string& value) {
    // Texture values are names, so they are not parsed as numbers. For numeric fields, components
    // beyond numbers.count stay 0, so "ambient = 0.2" sets ambient to (0.2, 0, 0).
    const Numbers n = (std::holds_alternative<TextureField>(field)) ? Numbers{} : readNumbers(value);
    const float* v = n.values;
    if (const auto* scalar = std::get_if<float Material::*>(&field)) {
        material.*(*scalar) = v[0];
    } else if (const auto* vec2 = std::get_if<Vec2 Material::*>(&field)) {
        material.*(*vec2) = {v[0], v[1]};
    } else if (const auto* vec3 = std::get_if<Vec3 Material::*>(&field)) {
        material.*(*vec3) = {v[0], v[1], v[2]};
    } else if (const auto* vec4 = std::get_if<Vec4 Material::*>(&field)) {
        material.*(*vec4) = {v[0], v[1], v[2], v[3]};
    } else if (const auto* repeat = std::get_if<RepeatModeField>(&field)) {
        material.*(repeat->member) = repeatModeFromNumber(v[0]);
    } else if (const auto* texture = std::get_if<TextureField>(&field)) {
        // The bump image is registered under the suffixed name, so it gets its own registry entry,
        // separate from a plain load of the same file. An empty value clears the field and loads
        // nothing.
        const std::string name = texture->bump && !value.empty() ? value + "Bump" : value;
        material.*(texture->member) = name;
        if (!value.empty()) loadMaterialTexture(value, name, texture->bump);
    }
}

void applyLine(Material& material, std::string_view line) {
    std::string value;
    // Every key is tried on every line, so one line can set several fields, and a later line
    // overrides an earlier one for the same key.
    for (const MaterialKey& key : kMaterialKeys)
        if (findValue(line, key.key, value)) applyKey(material, key.field, value);
}

// [SECTION] Binding

void bindTextureUnit(GLenum unit, const std::string& name, GLint wrap) {
    // The unit is selected first so that the bind and the enable both apply to it.
    gl::ActiveTextureARB(unit);
    bindTextureOrNone(name, wrap, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
}

void fragmentEnvColour(int index, const Vec3& colour, const Vec3& light) {
    // Each colour channel is scaled by the matching light channel, and w is always 1.
    setFragmentEnv(index, {colour.x * light.x, colour.y * light.y, colour.z * light.z, 1.0f});
}

}  // namespace

Material loadMaterial(std::string_view fileName) {
    Material material;
    std::vector<unsigned char> bytes;
    // Only NotFound stops here; any other result goes on to parse the bytes that were returned.
    if (loadFile(fileName, bytes) == LoadResult::NotFound) return material;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string line;
    size_t start = 0;
    // A line is taken only up to each line feed, so text after the last line feed is never parsed.
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        line.clear();
        for (const char c : text.substr(start, end - start))
            if (c != '\r') line += c;
        // The comment is cut off before key matching, so a key written after "//" has no effect.
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.resize(comment);
        applyLine(material, line);
        start = end + 1;
    }
    return material;
}

void bindMaterial(const Material& material, const Vec3& lightColour, const Vec4& eyeLightPosition) {
    // Unit 0 is bound last so that it stays the active unit for the caller.
    bindTextureUnit(GL_TEXTURE3_ARB, material.textureEnv, material.textureEnvRepeatMode);
    bindTextureUnit(GL_TEXTURE2_ARB, material.textureSpecular, material.textureSpecularRepeatMode);
    bindTextureUnit(GL_TEXTURE1_ARB, material.texture, material.textureRepeatMode);
    bindTextureUnit(GL_TEXTURE0_ARB, material.textureBump, material.textureBumpRepeatMode);

    // Only the xyz of the light position are passed on; w is forced to 0 whatever
    // eyeLightPosition.w holds.
    setVertexEnv(0, {eyeLightPosition.x, eyeLightPosition.y, eyeLightPosition.z, 0.0f});

    fragmentEnvColour(0, material.diffuse, lightColour);
    fragmentEnvColour(1, material.specular, lightColour);
    setFragmentEnv(2, {material.specularPow, 1.0f, material.specularAdd, material.texAdd});
    setFragmentEnv(3, {material.bump, material.texMul, material.parallaxDepth, material.parallaxBias});
    setFragmentEnv(4, {material.envAmount, material.envTexAmount, material.envPosMul.x, material.envPosMul.y});
    fragmentEnvColour(5, material.ambient, lightColour);
    setFragmentEnv(6, material.texScaleOffset);
    setFragmentEnv(7, material.texBumpScaleOffset);
    setFragmentEnv(8, material.texSpecularScaleOffset);
    setFragmentEnv(9, material.texEnvScaleOffset);
}

void resetPhongParams() {
    g_phongParams.specularColour = {1.5f, 1.4f, 1.1f, 1.0f};
    // Only x and y are set here; z and w keep whatever earlier code stored.
    g_phongParams.specularShape.x = 4.0f;
    g_phongParams.specularShape.y = 0.995f;
    g_phongParams.bumpShape = {2.0f, 0.15f, 0.01f, 0.0f};
}
