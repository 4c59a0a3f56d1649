// The effect factory: the eighteen kind names an effect file's `code` line
// may give, in their fixed order, and the class each one creates.
//
// Rules:
// - Kind names are compared byte for byte, case-sensitively, in table order;
//   the first equal name wins. "sorverBreak" creates the same class as
//   "sorver" (eighteen names, seventeen classes).
// - The classes live in effects/ and register their constructors at start-up
//   (registerEffectClasses); a kind without one is known but creates
//   nothing, and the timeline skips its line.
// - Constructors only set fields; the timeline builder gives the new effect
//   its name, variables and script.
#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "script/effect.h"

using EffectConstructor = std::unique_ptr<Effect> (*)();

struct EffectKind {
    const char* name;
    EffectConstructor construct;  // null while the kind has no class in this build
};

inline constexpr int kEffectKindCount = 18;

// The kind table, in matching order.
std::span<const EffectKind> effectKinds();

// The first kind whose name equals kindName exactly, or null.
const EffectKind* findEffectKind(std::string_view kindName);

// Makes the kind called kindName create with construct (null: no class) and
// returns its previous constructor; an unknown name changes nothing and
// returns null. Used by the class registration and by tests.
EffectConstructor replaceEffectConstructor(std::string_view kindName, EffectConstructor construct);
