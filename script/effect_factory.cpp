#include "script/effect_factory.h"

namespace {

// A kind's class joins the build by replacing its nullptr with
// &constructEffect<ItsClass> (and including its header).
template <class T>
std::unique_ptr<Effect> constructEffect() {
    return std::make_unique<T>();
}

constexpr EffectKind kEffectKinds[kEffectKindCount] = {
    {"spektrometri", nullptr},
    {"meshi", nullptr},
    {"twist", nullptr},
    {"curvex", nullptr},
    {"sorver", nullptr},
    {"sorverBreak", nullptr},  // the sorver class
    {"cubetube", nullptr},
    {"motion", nullptr},
    {"springy", nullptr},
    {"text", nullptr},
    {"springer", nullptr},
    {"basicmesh", nullptr},
    {"glow", nullptr},
    {"layer", nullptr},
    {"bumpheight", nullptr},
    {"box", nullptr},
    {"breaker", nullptr},
    {"projectioner", nullptr},
};

}  // namespace

std::span<const EffectKind> effectKinds() { return kEffectKinds; }

const EffectKind* findEffectKind(std::string_view kindName) {
    for (const EffectKind& kind : kEffectKinds)
        if (kindName == kind.name) return &kind;
    return nullptr;
}
