#include "effects/effect_classes.h"

#include <memory>

#include "script/effect_factory.h"

namespace {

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
    {"", nullptr},
};

}  // namespace

void registerEffectClasses() {
    for (const EffectClass& entry : kEffectClasses)
        if (entry.construct) replaceEffectConstructor(entry.kind, entry.construct);
}
