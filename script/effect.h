// Effects: the base class every effect kind derives from, the script run
// that starts each of its renders, and the typed getters through which it
// reads its parameters from its script's variables.
//
// Owns Effect, the render prologue and the getters' message texts; errors
// while an effect runs end the process through platform::endProcessFatally.
// Does not own the kind names (script/effect_factory.h) or the timeline
// (script/timeline.h).
//
// Rules:
// - An Effect owns its VariableTable and its compiled script (ScriptProgram,
//   whose effectName is the effect's name: the effect file of its timeline
//   line). Effects share nothing but named textures and process-wide state.
// - render(time, timeStep) and prepare() are the two operations a kind
//   overrides; both do nothing here. Effects draw only in their own classes.
// - A render starts with runFrameScript(time, timeStep): set `time` and
//   `timeStep`, add 1 to `frame`, run the script. A prepare that needs the
//   script's values runs runLoadScript() (the same at time 0, step 0).
// - Getters look a name up in the effect's table. A missing variable, or an
//   element index outside the variable, shows a message under
//   kRuntimeEffectErrorCaption and ends the process (endProcessFatally). A
//   variable of a type the getter does not read leaves the destination as it
//   was, silently: the effect keeps its own default.
// - A script that fails while it runs (a message was shown) also ends the
//   process: data errors are never recovered (hot reload, while a maker
//   plays, replaces the end with a notice).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "gfx/camera.h"
#include "gfx/curve.h"
#include "gfx/material.h"
#include "gfx/mesh.h"
#include "gfx/vecmath.h"
#include "platform/message.h"
#include "script/parser.h"
#include "script/value.h"

class Effect {
public:
    Effect() = default;
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Draws the effect for demo time `time` (global, not relative to start)
    // and the frame's time step. Called every frame while the effect is
    // active. The base effect draws nothing.
    virtual void render(float time, float timeStep);

    // Builds what the effect needs once its script is parsed, before the
    // timeline runs the script for the first time. The base does nothing.
    virtual void prepare();

    // The render prologue: sets `time` and `timeStep` (element 0), adds 1 to
    // `frame` and runs the script. A predefined variable the table lacks, or
    // holds with another type, is passed over. Returns false only when the
    // script failed and the fatal end returned (tests); otherwise the process
    // has already ended.
    bool runFrameScript(float time, float timeStep);

    // The prologue of the prepares that run the script: runFrameScript(0, 0).
    bool runLoadScript() { return runFrameScript(0.0f, 0.0f); }

    // The end of a render: copies the frame buffer into the texture named by
    // `textureOut` when that name is not empty.
    void copyToTextureOut();

    // The camera block of a mesh effect: reads "setCamera"; when it is
    // non-zero reads "cameraPos", "cameraLookAt", "cameraRPY",
    // "cameraLookAtRPY" and "cameraZoom" into g_camera (only the components
    // a field has, whatever the variable's type); then applyCamera either way.
    void readCameraBlock();

    // Element `index` of prefix + "Pos", "Cen", "Rot", "Sca" (each must
    // exist); a variable that is no float or vector leaves that field at its
    // default (scale 1, the rest 0).
    Placement readPlacement(std::string_view prefix, int index = 0);

    // The effect's name, used in run-time messages.
    const std::string& name() const { return program.effectName; }

    // [SECTION] Typed getters
    // Each returns true when it wrote the destination; false for a type it
    // does not read (destination untouched, no message) and after a fatal
    // error whose end returned (tests only).

    // Element 0 / element `index` of an int variable.
    bool getInt(std::string_view variableName, int32_t& value) { return getIntAt(variableName, value, 0); }
    bool getIntAt(std::string_view variableName, int32_t& value, int index);

    // Element `index` of a float, vec2, vec3 or vec4 variable: as many floats
    // as its type has (1 to 4), but never more than destination holds; the
    // rest of destination is left as it was.
    bool getFloatsAt(std::string_view variableName, std::span<float> destination, int index);
    bool getFloats(std::string_view variableName, std::span<float> destination) {
        return getFloatsAt(variableName, destination, 0);
    }
    // The same into a float or a vector type, viewed as its floats.
    template <class T>
    requires(std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
             std::is_same_v<T, Vec4>) bool getFloatsAt(std::string_view variableName, T& destination, int index) {
        return getFloatsAt(variableName,
                           std::span<float>(reinterpret_cast<float*>(&destination), sizeof(T) / sizeof(float)), index);
    }
    template <class T>
    requires(std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
             std::is_same_v<T, Vec4>) bool getFloats(std::string_view variableName, T& destination) {
        return getFloatsAt(variableName, destination, 0);
    }

    // A string variable's whole text (whatever index says; empty before the
    // script set one), or name `index` of a texture variable's list.
    bool getTextureName(std::string_view variableName, std::string& text, int index = 0);

    // Entry `index` of a curve, material or mesh variable's list. The object
    // belongs to the variable (and so to this effect) and lives as long as it.
    bool getCurve(std::string_view variableName, Curve*& curve, int index = 0);
    bool getMaterial(std::string_view variableName, Material*& material, int index = 0);
    bool getMesh(std::string_view variableName, Mesh*& mesh, int index = 0);

    // [SECTION] State

    VariableTable variables;
    ScriptProgram program;   // the compiled script and the parser's state
    float start = -1000.0f;  // seconds; the effect is active from start ...
    float length = 0.0f;     // ... for length seconds

private:
    // The variable for a getter, or null after the missing-variable message
    // (typeWord names the kind of variable the getter wanted).
    Variable* requireVariable(std::string_view variableName, const char* typeWord);
    // False after the out-of-range message when index is not below count.
    bool requireElement(const Variable& variable, const char* typeWord, int index, size_t count);
};

// [SECTION] Fatal end

// The fatal end lives with the message boxes (platform/message.h); effects,
// getters and their tests reach it through this header.
using platform::endProcessFatally;
using platform::kFatalExitStatus;
using platform::setFatalEndHandler;

// [SECTION] Messages

inline constexpr const char* kRuntimeEffectErrorCaption = "RUNTIME EFFECT ERROR";
// Type word ("int", "float", "texture", "curve", "material", "mesh"), variable
// name, effect name. The two blanks after "variable" are part of the text.
inline constexpr const char* kMissingVariableMessage = "Missing variable  \n %s %s\n\n from\n %s\n\n";
// Index, type word, variable name, element count, effect name.
inline constexpr const char* kElementOutOfRangeMessage = "Element %d out of range  \n %s %s has %d\n\n from\n %s\n\n";
