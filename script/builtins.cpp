/*
 * Maps the expression language's built-in names to their codes and applies each built-in to an
 * expression's accumulator. findBuiltin turns a word into the Builtin code, and applyBuiltin later
 * runs that code against already evaluated arguments. Every result either goes through the pending
 * operator into the accumulator or overwrites components directly. The curve, dot and cross cases
 * look at the variable behind their first argument, and return a short description of what they
 * need when it does not fit.
 */
#include "script/builtins.h"

#include <cmath>

#include "gfx/curve.h"
#include "gfx/vecmath.h"

namespace {

// x op v: the way every scalar built-in delivers its result.
void combineX(ScriptValue& value, float v, Operator op) {
    // Only x changes, so y, z and w keep whatever the accumulator held.
    value.x = applyOperator(value.x, v, op);
}

// The curve a curvePos/curveTan argument chose, or null when it references
// no curve variable holding a curve.
const Curve* chosenCurve(const ScriptValue& argument) {
    // The variable's index wraps around its curve count: index 5 with 3 curves picks curve 2.
    const Variable* source = argument.source;
    if (!source || source->type != ValueType::Curve || source->curves.empty()) return nullptr;
    const uint32_t index = static_cast<uint32_t>(source->index) % static_cast<uint32_t>(source->curves.size());
    return source->curves[index].get();
}

float pulse(const ScriptValue* args) {
    // The first factor depends on the time args[0] and args[1]. The second depends on the time
    // shifted back by args[2] and on args[3].
    return rampOn(args[0].x, 0.0f, args[1].x) * rampOff(args[0].x - args[2].x, 0.0f, args[3].x);
}

}  // namespace

int findBuiltin(std::string_view word) {
    // The scan stops at the first exact match. The index it returns is the Builtin code, because
    // kBuiltins is laid out in code order.
    for (int i = 0; i < kBuiltinCount; ++i)
        if (word == kBuiltins[i].name) return i;
    return -1;
}

const char* applyBuiltin(Builtin function, ScriptValue& value, const ScriptValue* args, Operator op) {
    const ScriptValue& a = args[0];
    switch (function) {
    case Builtin::Sin: combineX(value, std::sin(a.x), op); break;
    case Builtin::Cos: combineX(value, std::cos(a.x), op); break;
    case Builtin::Sqrt: combineX(value, std::sqrt(a.x), op); break;
    case Builtin::Pow: combineX(value, signedPow(1, a.x, args[1].x), op); break;
    case Builtin::Atan: combineX(value, angleOf(a.x, args[1].x), op); break;
    // Keeps the sign of the argument: -2.75 gives -0.75 and 2.75 gives 0.75.
    case Builtin::Mod: combineX(value, a.x - std::trunc(a.x), op); break;
    // The cases fall through, so vec4 writes w, z, y and x, vec3 writes z, y and x, and vec2
    // writes y and x. Each component is combined with the pending operator.
    case Builtin::MakeVec4: value.w = applyOperator(value.w, args[3].x, op); [[fallthrough]];
    case Builtin::MakeVec3: value.z = applyOperator(value.z, args[2].x, op); [[fallthrough]];
    case Builtin::MakeVec2:
        value.y = applyOperator(value.y, args[1].x, op);
        value.x = applyOperator(value.x, a.x, op);
        break;
    case Builtin::CurvePos:
    case Builtin::CurveTan: {
        const Curve* curve = chosenCurve(a);
        if (!curve) return "a curve variable holding a curve";
        // The point starts from the accumulator's x, y and z before the curve call. The result
        // then replaces those three components and the operator plays no part.
        Vec3 point{value.x, value.y, value.z};
        if (function == Builtin::CurvePos)
            curveAtTime(*curve, args[1].x, point);
        else
            curveTangentAtTime(*curve, args[1].x, point);
        value.x = point.x;
        value.y = point.y;
        value.z = point.z;
        break;
    }
    case Builtin::Unit: combineX(value, stepNonNegative(a.x), op); break;
    case Builtin::Dot: {
        const ScriptValue& b = args[1];
        // The component count comes from the first argument's variable type and not from the
        // second argument. Only x receives the product, and y, z and w stay as they were.
        switch (a.source ? a.source->type : ValueType::None) {
        case ValueType::Float: value.x = a.x * b.x; break;
        case ValueType::Vec2: value.x = a.x * b.x + a.y * b.y; break;
        case ValueType::Vec3: value.x = a.x * b.x + a.y * b.y + a.z * b.z; break;
        case ValueType::Vec4: value.x = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; break;
        default: return "a float, vec2, vec3 or vec4 variable";
        }
        break;
    }
    case Builtin::Cross: {
        // Only the first argument's variable is checked. The second argument's x, y and z are read
        // whatever it is.
        if (!a.source || a.source->type != ValueType::Vec3) return "a vec3 variable";
        const Vec3 product = cross(Vec3{a.x, a.y, a.z}, Vec3{args[1].x, args[1].y, args[1].z});
        value.x = product.x;
        value.y = product.y;
        value.z = product.z;
        break;
    }
    case Builtin::Rotate: {
        Vec3 point{a.x, a.y, a.z};
        // args[2] is truncated to pick the axis and args[1] is passed unchanged. Rotate checks no
        // variable, so it never returns an error text.
        rotateAxis(point, truncToInt(args[2].x), args[1].x);
        value.x = point.x;
        value.y = point.y;
        value.z = point.z;
        break;
    }
    case Builtin::Smooth: combineX(value, 1.0f - softFalloff(a.x, 1.0f), op); break;
    case Builtin::LinearPulse: combineX(value, pulse(args), op); break;
    case Builtin::SmoothPulse: combineX(value, softFalloff(pulse(args), 1.0f), op); break;
    case Builtin::LinearOn: combineX(value, rampOn(a.x, 0.0f, args[1].x), op); break;
    case Builtin::LinearOff: combineX(value, 1.0f - rampOn(a.x, 0.0f, args[1].x), op); break;
    case Builtin::SmoothOn: combineX(value, softFalloff(1.0f - rampOn(a.x, 0.0f, args[1].x), 1.0f), op); break;
    case Builtin::SmoothOff: combineX(value, softFalloff(rampOn(a.x, 0.0f, args[1].x), 1.0f), op); break;
    // Reseeds the shared generator and leaves the accumulator untouched.
    case Builtin::Srand: seedRandom(static_cast<uint32_t>(truncToInt(a.x))); break;
    // The argument is never read. Each call advances the shared state, so r = 32767 gives about
    // 1.0 and r = 0 gives 0.
    case Builtin::Randf: combineX(value, static_cast<float>(nextRandom()) * kRandomScale, op); break;
    // Maps r from 0..32767 onto -1..1: r = 0 gives -1 and r = 32767 gives about 1.
    case Builtin::Randfs: combineX(value, (static_cast<float>(nextRandom()) * kRandomScale - 0.5f) * 2.0f, op); break;
    }
    // Null tells the caller that the call succeeded.
    return nullptr;
}
