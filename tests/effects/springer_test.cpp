// The springer effect: the cases it shares with springy (two script runs per
// render) and its bundled scene, the outro, through the player (the same
// frames on every run, a golden frame).
#include "effects/springer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/effects/spring_scenes.h"

namespace spring_test {

const SpringKind kSpringer = {"springer", "springer.fx", 2, [] { springerDriveState() = SpringerDriveState{}; },
                              [](Effect& effect) { return dynamic_cast<springer&>(effect).lastSubSteps(); }};

INSTANTIATE_TEST_SUITE_P(Springer, SpringRender, testing::Values(kSpringer),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(SpringerPlayer, OutroIsTheSameOnEveryRunAndMatchesTheGoldenFrame) {
    expectSceneSteadyAndGolden({{"tovrik/fx/springer/sunset.fx", "tovrik/fx/springer/swarm.fx",
                                 "tovrik/fx/springer/tube.mat", "tovrik/fx/springer/trumpet.mat"},
                                {"sunset.jpg", "marble.jpg", "marble_height.png", "metal.jpg", "metal_specular.png",
                                 "env_studio.png", "flare.png", "smoke.png", "distor.png"},
                                "name=tovrik/fx/springer/sunset.fx start=260 end=284\n"
                                "name=tovrik/fx/springer/swarm.fx start=260 end=284\n",
                                260,
                                "springer"});
}

}  // namespace spring_test
