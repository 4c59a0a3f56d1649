/*
 * Runs an effect's script once per frame and reads its results back from the script's variables by
 * name. Before each run, runFrameScript writes the time, time-step and frame-counter variables.
 * The typed getters then fetch values, textures, curves, materials and meshes for rendering. A
 * missing variable or an element index out of range shows an error message and ends the process. A
 * variable of the wrong type only makes the getter return false and leaves the destination as it
 * was. The camera, placement and output-texture helpers are built on these getters.
 */
#include "script/effect.h"

#include "gfx/texture.h"
#include "platform/format_text.h"
#include "platform/message.h"
#include "script/evaluator.h"

namespace {

// Every runtime error uses the same caption and the error icon.
void showRuntimeError(const std::string& text) {
    platform::showMessage(kRuntimeEffectErrorCaption, text, platform::MessageIcon::Error);
}

}  // namespace

// [SECTION] Operations

void Effect::render(float, float) {}

// The default preparation does nothing.
void Effect::prepare() {}

bool Effect::runFrameScript(float time, float timeStep) {
    // Each variable is written only when the script declares it with exactly that type. The frame
    // variable holds the counter and is incremented once per call.
    if (Variable* v = findVariable(variables, "time"); v && v->type == ValueType::Float) v->floats[0] = time;
    if (Variable* v = findVariable(variables, "timeStep"); v && v->type == ValueType::Float) v->floats[0] = timeStep;
    if (Variable* v = findVariable(variables, "frame"); v && v->type == ValueType::Int) ++v->ints[0];
    // A failed script run is fatal, so the false return follows the fatal end.
    if (runScript(program)) return true;
    endProcessFatally();
    return false;
}

// [SECTION] Getters

Variable* Effect::requireVariable(std::string_view variableName, const char* typeWord) {
    // Only a missing variable is reported here. A variable found with the wrong type is left to
    // the caller, which returns false without a message.
    Variable* variable = findVariable(variables, variableName);
    if (variable) return variable;
    const std::string nameText(variableName);
    showRuntimeError(platform::formatText(kMissingVariableMessage, typeWord, nameText.c_str(), name().c_str()));
    endProcessFatally();
    return nullptr;
}

bool Effect::requireElement(const Variable& variable, const char* typeWord, int index, size_t count) {
    // The sign is checked before the cast, so a negative index cannot become a huge size_t and
    // pass the count check.
    if (index >= 0 && static_cast<size_t>(index) < count) return true;
    // The message names the index, the type word, the variable, its element count and the effect.
    showRuntimeError(platform::formatText(kElementOutOfRangeMessage, index, typeWord, variable.name.c_str(),
                                          static_cast<int>(count), name().c_str()));
    endProcessFatally();
    return false;
}

bool Effect::getIntAt(std::string_view variableName, int32_t& value, int index) {
    const Variable* variable = requireVariable(variableName, "int");
    if (!variable || variable->type != ValueType::Int) return false;
    if (!requireElement(*variable, "int", index, static_cast<size_t>(variable->count))) return false;
    // Elements sit stride values apart: index 2 with stride 3 reads ints[6].
    value = variable->ints[static_cast<size_t>(index) * static_cast<size_t>(variable->stride)];
    return true;
}

bool Effect::getFloatsAt(std::string_view variableName, std::span<float> destination, int index) {
    const Variable* variable = requireVariable(variableName, "float");
    // The range test relies on Float, Vec2, Vec3 and Vec4 being consecutive in ValueType.
    if (!variable || variable->type < ValueType::Float || variable->type > ValueType::Vec4) return false;
    if (!requireElement(*variable, "float", index, static_cast<size_t>(variable->count))) return false;
    // An alias (v.y) is a float with its parent's stride: one component per element.
    const float* element = variable->floats + static_cast<size_t>(index) * static_cast<size_t>(variable->stride);
    // The component count comes from the type and the element spacing from the stride. A vec3
    // copied into four floats writes three of them and leaves the fourth as it was.
    const size_t components = static_cast<size_t>(valueTypeStride(variable->type));
    for (size_t k = 0; k < components && k < destination.size(); ++k) destination[k] = element[k];
    return true;
}

bool Effect::getTextureName(std::string_view variableName, std::string& text, int index) {
    const Variable* variable = requireVariable(variableName, "texture");
    if (!variable) return false;
    // A string variable is accepted for any index, and an empty optional gives empty text.
    if (variable->type == ValueType::String) {
        text = variable->text.value_or(std::string());
        return true;
    }
    if (variable->type != ValueType::Texture) return false;
    if (!requireElement(*variable, "texture", index, variable->textureNames.size())) return false;
    text = variable->textureNames[static_cast<size_t>(index)];
    return true;
}

bool Effect::getCurve(std::string_view variableName, Curve*& curve, int index) {
    const Variable* variable = requireVariable(variableName, "curve");
    if (!variable || variable->type != ValueType::Curve) return false;
    if (!requireElement(*variable, "curve", index, variable->curves.size())) return false;
    // The returned pointer stays owned by the variable's curve list.
    curve = variable->curves[static_cast<size_t>(index)].get();
    return true;
}

bool Effect::getMaterial(std::string_view variableName, Material*& material, int index) {
    const Variable* variable = requireVariable(variableName, "material");
    if (!variable || variable->type != ValueType::Material) return false;
    if (!requireElement(*variable, "material", index, variable->materials.size())) return false;
    material = variable->materials[static_cast<size_t>(index)].get();
    return true;
}

bool Effect::getMesh(std::string_view variableName, Mesh*& mesh, int index) {
    const Variable* variable = requireVariable(variableName, "mesh");
    if (!variable || variable->type != ValueType::Mesh) return false;
    if (!requireElement(*variable, "mesh", index, variable->meshes.size())) return false;
    mesh = variable->meshes[static_cast<size_t>(index)].get();
    return true;
}

void Effect::readCameraBlock() {
    int32_t setCamera = 0;
    getInt("setCamera", setCamera);
    // The camera fields change only when setCamera is nonzero. A setCamera that cannot be read as
    // an int keeps its zero start, so the camera is left alone.
    if (setCamera != 0) {
        Camera& camera = g_camera;
        getFloats("cameraPos", camera.position);
        getFloats("cameraLookAt", camera.lookAt);
        getFloats("cameraRPY", camera.rollPitchYaw);
        getFloats("cameraLookAtRPY", camera.lookAtRollPitchYaw);
        getFloats("cameraZoom", camera.zoom);
    }
    // Runs in either case, so the current g_camera is applied even when the script did not set it.
    applyCamera();
}

Placement Effect::readPlacement(std::string_view prefix, int index) {
    Placement placement;
    // One buffer is cut back to the prefix for each suffix: prefix "cube" reads cubePos, cubeCen,
    // cubeRot and cubeSca. Any field that is not read keeps its Placement default.
    std::string name(prefix);
    const size_t stem = name.size();
    const auto read = [&](const char* suffix, Vec3& field) {
        name.resize(stem);
        name += suffix;
        getFloatsAt(name, field, index);
    };
    read("Pos", placement.position);
    read("Cen", placement.centre);
    read("Rot", placement.rotation);
    read("Sca", placement.scale);
    return placement;
}

void Effect::copyToTextureOut() {
    std::string textureOut;
    getTextureName("textureOut", textureOut);
    // The copy is skipped when the name is empty, which is the case when the variable is of
    // another type or names no texture.
    if (!textureOut.empty()) copyToTexture(0, 0, textureOut);
}
