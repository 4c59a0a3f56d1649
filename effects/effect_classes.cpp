/*
 * Maps each effect kind name used by the scripts to a function that default-constructs the
 * matching class, and hands the whole table to the factory in one call.
 */
#include "effects/effect_classes.h"

#include <memory>

#include "effects/basicmesh.h"
#include "effects/breaker.h"
#include "effects/bumpheight.h"
#include "effects/cubetube.h"
#include "effects/curvex.h"
#include "effects/glow.h"
#include "effects/layer.h"
#include "effects/meshi.h"
#include "effects/motion.h"
#include "effects/projectioner.h"
#include "effects/sorver.h"
#include "effects/spektrometri.h"
#include "effects/springer.h"
#include "effects/springy.h"
#include "effects/text.h"
#include "effects/twist.h"
#include "script/effect_factory.h"

namespace {

// One instantiation per class gives each table entry a plain function that returns a fresh,
// default-constructed effect.
template <class T>
std::unique_ptr<Effect> constructEffect() {
    return std::make_unique<T>();
}

struct EffectClass {
    const char* kind;
    EffectConstructor construct;
};

// One line per kind; "sorverBreak" shares the sorver class.
const EffectClass kEffectClasses[] = {
    {"spektrometri", constructEffect<spektrometri>},
    {"glow", constructEffect<glow>},
    {"text", constructEffect<text>},
    {"basicmesh", constructEffect<basicmesh>},
    {"bumpheight", constructEffect<bumpheight>},
    {"layer", constructEffect<layer>},
    {"breaker", constructEffect<breaker>},
    {"sorver", constructEffect<sorver>},
    {"sorverBreak", constructEffect<sorver>},
    {"projectioner", constructEffect<projectioner>},
    {"meshi", constructEffect<meshi>},
    {"motion", constructEffect<motion>},
    {"curvex", constructEffect<curvex>},
    {"box", constructEffect<box>},
    {"springy", constructEffect<springy>},
    {"springer", constructEffect<springer>},
    {"twist", constructEffect<twist>},
    {"cubetube", constructEffect<cubetube>},
};

}  // namespace

void registerEffectClasses() {
    // Entries reach replaceEffectConstructor in table order. "sorver" and "sorverBreak" both build
    // a sorver, and "box" builds the curvex subclass that leaves the camera direction to
    // applyCamera.
    for (const EffectClass& entry : kEffectClasses) replaceEffectConstructor(entry.kind, entry.construct);
}
