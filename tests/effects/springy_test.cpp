// The springy effect: the cases it shares with springer (one script run per
// render) and its bundled scene, the second breakdown, through the player
// (the same frames on every run, a golden frame).
#include "effects/springy.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/effects/spring_scenes.h"

namespace spring_test {

const SpringKind kSpringy = {"springy", "springy.fx", 1, [] { springyDriveState() = SpringyDriveState{}; },
                             [](Effect& effect) { return dynamic_cast<springy&>(effect).lastSubSteps(); }};

INSTANTIATE_TEST_SUITE_P(Springy, SpringRender, testing::Values(kSpringy),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(SpringyPlayer, SecondBreakdownIsTheSameOnEveryRunAndMatchesTheGoldenFrame) {
    expectSceneSteadyAndGolden({{"tovrik/fx/springy/sky.fx", "tovrik/fx/springy/tube.fx", "tovrik/fx/springy/mist.fx",
                                 "tovrik/fx/springy/tube.mat", "tovrik/fx/springy/blade.mat"},
                                {"env_sky.jpg", "clouds.png", "vignette.png", "tiles.png", "tiles_height.png",
                                 "metal.jpg", "metal_specular.png", "flare.png", "spark.png", "distor.png"},
                                "name=tovrik/fx/springy/sky.fx start=172 end=196\n"
                                "name=tovrik/fx/springy/tube.fx start=172 end=196\n"
                                "name=tovrik/fx/springy/mist.fx start=172 end=196\n",
                                172,
                                "springy"});
}

}  // namespace spring_test
