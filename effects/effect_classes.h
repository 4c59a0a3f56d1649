// The effect classes of this program, handed to the factory by kind name.
#pragma once

// Registers every built effect class with the factory (script/effect_factory.h).
// Call once before the timeline is built.
void registerEffectClasses();
