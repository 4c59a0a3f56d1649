/*
 * Holds the single kind table that effectKinds, findEffectKind and replaceEffectConstructor all
 * read or change: eighteen entries whose constructors start null and are set in place by name.
 * Lookups scan in table order, so the first equal name decides.
 */
#include "script/effect_factory.h"

namespace {

// File-local but mutable: replaceEffectConstructor writes into these entries, so every later
// lookup sees the new constructor.
EffectKind g_effectKinds[kEffectKindCount] = {
    {"spektrometri", nullptr}, {"meshi", nullptr},       {"twist", nullptr},   {"curvex", nullptr},
    {"sorver", nullptr},       {"sorverBreak", nullptr},  // the sorver class
    {"cubetube", nullptr},     {"motion", nullptr},      {"springy", nullptr}, {"text", nullptr},
    {"springer", nullptr},     {"basicmesh", nullptr},   {"glow", nullptr},    {"layer", nullptr},
    {"bumpheight", nullptr},   {"box", nullptr},         {"breaker", nullptr}, {"projectioner", nullptr},
};

}  // namespace

std::span<const EffectKind> effectKinds() {
    return g_effectKinds;
}

const EffectKind* findEffectKind(std::string_view kindName) {
    for (const EffectKind& kind : g_effectKinds)
        if (kindName == kind.name) return &kind;
    return nullptr;
}

// Only the first entry with an equal name changes; passing null makes the kind known but
// uncreatable again.
EffectConstructor replaceEffectConstructor(std::string_view kindName, EffectConstructor construct) {
    for (EffectKind& kind : g_effectKinds) {
        if (kindName != kind.name) continue;
        const EffectConstructor previous = kind.construct;
        kind.construct = construct;
        return previous;
    }
    return nullptr;
}
