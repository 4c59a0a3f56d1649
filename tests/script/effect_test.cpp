// Effects: the typed getters (what they write, silent type mismatches, the
// missing-variable and out-of-range errors and the fatal end), the render
// prologue, and the kind table of the factory.
#include "script/effect.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/message.h"
#include "script/effect_factory.h"
#include "script/evaluator.h"
#include "script/value.h"
#include "tests/support/gl_context.h"

namespace {

// This holds one caption and text pair captured by the message hook.
struct Message {
    std::string caption;
    std::string text;
};

// A base effect named "fx/a.fx" with a few variables, recording the
// messages it shows and the fatal ends it asks for (which then return).
class EffectGetters : public ::testing::Test {
protected:
    // The hooks send messages into the vector and count fatal ends, so an error returns to the
    // test instead of ending the process. The variables are built to cover each getter. p has two
    // vec3 elements, n has three ints with the middle one left as created, t holds two names, and
    // the mesh, curve and material lists hold one entry each.
    void SetUp() override {
        effect.program.effectName = "fx/a.fx";
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
        setFatalEndHandler([this] { ++fatalEnds; });

        setFloats(createVariable(effect.variables, "f", ValueType::Float), {1.5f});
        setFloats(createVariable(effect.variables, "v2", ValueType::Vec2), {1.0f, 2.0f});
        setFloats(createVariable(effect.variables, "p", ValueType::Vec3, 2), {1, 2, 3, 4, 5, 6});
        setFloats(createVariable(effect.variables, "v4", ValueType::Vec4), {1, 2, 3, 4});
        Variable* n = createVariable(effect.variables, "n", ValueType::Int, 3);
        n->ints[0] = 7;
        n->ints[2] = -9;
        setString(*createVariable(effect.variables, "s", ValueType::String), "label");
        createVariable(effect.variables, "unset", ValueType::String);
        Variable* t = createVariable(effect.variables, "t", ValueType::Texture);
        appendTextureName(*t, "first");
        appendTextureName(*t, "second");
        createVariable(effect.variables, "m", ValueType::Mesh)->meshes.push_back(std::make_unique<Mesh>());
        createVariable(effect.variables, "c", ValueType::Curve)->curves.push_back(std::make_unique<Curve>());
        createVariable(effect.variables, "mat", ValueType::Material)->materials.push_back(std::make_unique<Material>());
    }
    // Both hooks are cleared so later tests get the default behaviour back.
    void TearDown() override {
        platform::setMessageHook(nullptr);
        setFatalEndHandler(nullptr);
    }

    // Writes consecutive floats from element 0 on. For the two-element vec3 p, the six values are
    // element 0's xyz, then element 1's. A failed ASSERT here returns from this helper only.
    static void setFloats(Variable* variable, const std::vector<float>& values) {
        ASSERT_NE(variable, nullptr);
        for (size_t i = 0; i < values.size(); ++i) variable->floats[i] = values[i];
    }

    Effect effect;
    std::vector<Message> messages;
    int fatalEnds = 0;
};

TEST_F(EffectGetters, FloatsWriteOnlyTheComponentsOfTheVariablesType) {
    struct Case {
        const char* name;
        int index;
        std::array<float, 4> expected;  // destination starts as 9 9 9 9
        bool written;
    };
    const Case cases[] = {
        {"f", 0, {1.5f, 9, 9, 9}, true}, {"v2", 0, {1, 2, 9, 9}, true},  {"p", 1, {4, 5, 6, 9}, true},
        {"v4", 0, {1, 2, 3, 4}, true},   {"p.y", 1, {5, 9, 9, 9}, true},  // an alias reads its component of element 1
        {"n", 0, {9, 9, 9, 9}, false},                                    // type mismatch: untouched, silent
        {"s", 0, {9, 9, 9, 9}, false},
    };
    // The return value says whether anything was written. Slots beyond the variable's component
    // count keep their 9, and a type mismatch writes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<float, 4> destination{9, 9, 9, 9};
        EXPECT_EQ(effect.getFloatsAt(c.name, destination, c.index), c.written);
        EXPECT_EQ(destination, c.expected);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(fatalEnds, 0);
}

TEST_F(EffectGetters, FloatsNeverOverrunASmallerDestination) {
    // The sanitizer build catches a write past these.
    Vec2 into{9, 9};
    EXPECT_TRUE(effect.getFloats("v4", into));
    EXPECT_EQ(into.x, 1.0f);
    EXPECT_EQ(into.y, 2.0f);
    float single = 0.0f;
    EXPECT_TRUE(effect.getFloats("p", single));
    EXPECT_EQ(single, 1.0f);
}

TEST_F(EffectGetters, IntsTexturesAndLists) {
    int32_t value = 5;
    EXPECT_TRUE(effect.getInt("n", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(effect.getIntAt("n", value, 2));
    EXPECT_EQ(value, -9);
    value = 5;
    EXPECT_FALSE(effect.getInt("f", value));  // float where an int is read: untouched
    EXPECT_EQ(value, 5);

    std::string text = "old";
    EXPECT_TRUE(effect.getTextureName("s", text, 41));  // a string ignores the index
    EXPECT_EQ(text, "label");
    // An unset string reads as empty and still counts as found.
    EXPECT_TRUE(effect.getTextureName("unset", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(effect.getTextureName("t", text, 1));
    EXPECT_EQ(text, "second");
    text = "old";
    EXPECT_FALSE(effect.getTextureName("f", text));
    EXPECT_EQ(text, "old");

    Mesh* mesh = nullptr;
    Curve* curve = nullptr;
    Material* material = nullptr;
    EXPECT_TRUE(effect.getMesh("m", mesh));
    // The getters return the stored pointer, so the test compares addresses.
    EXPECT_EQ(mesh, findVariable(effect.variables, "m")->meshes[0].get());
    EXPECT_TRUE(effect.getCurve("c", curve));
    EXPECT_EQ(curve, findVariable(effect.variables, "c")->curves[0].get());
    EXPECT_TRUE(effect.getMaterial("mat", material));
    EXPECT_EQ(material, findVariable(effect.variables, "mat")->materials[0].get());
    mesh = nullptr;
    // A curve read as a mesh fails without a message and leaves the pointer null.
    EXPECT_FALSE(effect.getMesh("c", mesh));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_TRUE(messages.empty());
}

struct GetterErrorCase {
    const char* label;
    std::function<bool(Effect&)> call;
    std::string message;
};

TEST_F(EffectGetters, MissingVariablesAndBadIndicesAreFatal) {
    int32_t i = 0;
    float f[4] = {};
    std::string s;
    Mesh* mesh = nullptr;
    Curve* curve = nullptr;
    Material* material = nullptr;
    // Each message names the type the getter expected, the variable and the effect. Range errors
    // also give the index and the declared element count.
    const GetterErrorCase cases[] = {
        {"int", [&](Effect& e) { return e.getInt("count", i); },
         "Missing variable  \n int count\n\n from\n fx/a.fx\n\n"},
        {"intAt", [&](Effect& e) { return e.getIntAt("count", i, 2); },
         "Missing variable  \n int count\n\n from\n fx/a.fx\n\n"},
        {"float", [&](Effect& e) { return e.getFloats("cameraPos", f); },
         "Missing variable  \n float cameraPos\n\n from\n fx/a.fx\n\n"},
        {"texture", [&](Effect& e) { return e.getTextureName("textureOut", s); },
         "Missing variable  \n texture textureOut\n\n from\n fx/a.fx\n\n"},
        {"curve", [&](Effect& e) { return e.getCurve("path", curve); },
         "Missing variable  \n curve path\n\n from\n fx/a.fx\n\n"},
        {"material", [&](Effect& e) { return e.getMaterial("look", material); },
         "Missing variable  \n material look\n\n from\n fx/a.fx\n\n"},
        {"mesh", [&](Effect& e) { return e.getMesh("body", mesh); },
         "Missing variable  \n mesh body\n\n from\n fx/a.fx\n\n"},
        // Beyond the elements the script declared: no read out of bounds.
        {"intPastEnd", [&](Effect& e) { return e.getIntAt("n", i, 3); },
         "Element 3 out of range  \n int n has 3\n\n from\n fx/a.fx\n\n"},
        {"negativeFloat", [&](Effect& e) { return e.getFloatsAt("p", f, -1); },
         "Element -1 out of range  \n float p has 2\n\n from\n fx/a.fx\n\n"},
        {"textureList", [&](Effect& e) { return e.getTextureName("t", s, 2); },
         "Element 2 out of range  \n texture t has 2\n\n from\n fx/a.fx\n\n"},
        {"meshList", [&](Effect& e) { return e.getMesh("m", mesh, 1); },
         "Element 1 out of range  \n mesh m has 1\n\n from\n fx/a.fx\n\n"},
    };
    // For every case the getter returns false, exactly one message is shown, and exactly one fatal
    // end is requested.
    for (const GetterErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        fatalEnds = 0;
        EXPECT_FALSE(c.call(effect));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(fatalEnds, 1);
    }
    // None of the failed calls wrote to mesh or f.
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(f[0], 0.0f);
}

TEST(EffectFatalEnd, ExitsWithStatus255AfterTheMessage) {
    // The threadsafe style runs the death test in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no fatal-end handler, a missing variable ends the process with status 255. The headless
    // message, caption and text, must appear on stderr.
    EXPECT_EXIT(
        {
            platform::setMessagesHeadless(true);
            Effect effect;
            effect.program.effectName = "b.fx";
            int32_t value = 0;
            effect.getInt("missing", value);
        },
        ::testing::ExitedWithCode(255), "RUNTIME EFFECT ERROR: Missing variable  \n int missing\n\n from\n b.fx");
}

// [SECTION] Render prologue

TEST(EffectPrologue, SetsTimeAndStepCountsFramesThenRunsTheScript) {
    Effect effect;
    createPredefinedVariables(effect.variables, 0.0f, 10.0f, {}, {});
    ASSERT_TRUE(
        parseScript(effect.program, effect.variables, "float seen; seen = time + timeStep; int f; f = frame;", {}));
    // seen is time + timeStep of the last run, 3.0 + 0.5 = 3.5. frame has counted two runs.
    ASSERT_TRUE(effect.runFrameScript(2.5f, 0.25f));
    ASSERT_TRUE(effect.runFrameScript(3.0f, 0.5f));
    EXPECT_EQ(findVariable(effect.variables, "seen")->floats[0], 3.5f);
    EXPECT_EQ(findVariable(effect.variables, "f")->ints[0], 2);
    // runLoadScript also counts a frame, making it 3, and leaves time + timeStep at 0.
    ASSERT_TRUE(effect.runLoadScript());
    EXPECT_EQ(findVariable(effect.variables, "seen")->floats[0], 0.0f);
    EXPECT_EQ(findVariable(effect.variables, "f")->ints[0], 3);
}

TEST(EffectPrologue, AScriptThatFailsToRunIsFatal) {
    std::vector<std::string> shown;
    platform::setMessageHook([&](const std::string&, const std::string& text) { shown.push_back(text); });
    int fatalEnds = 0;
    setFatalEndHandler([&] { ++fatalEnds; });
    Effect effect;
    effect.program.effectName = "dot.fx";
    createPredefinedVariables(effect.variables, 0.0f, 1.0f, {}, {});
    // The script parses but fails at run time. The failure is fatal, and its one message names the
    // effect file.
    ASSERT_TRUE(parseScript(effect.program, effect.variables, "float d = dot(1, 2);", {}));
    EXPECT_FALSE(effect.runFrameScript(1.0f, 0.1f));
    EXPECT_EQ(fatalEnds, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("dot.fx"), std::string::npos) << shown[0];
    platform::setMessageHook(nullptr);
    setFatalEndHandler(nullptr);
}

// [SECTION] Camera block and placement

// An effect whose script declares what the camera block and placements read.
class EffectScene : public EffectGetters {
protected:
    // A hidden GL context must exist before the script is parsed. A parse failure reports the last
    // message shown.
    void load(const std::string& script) {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext());
        ASSERT_TRUE(parseScript(effect.program, effect.variables, script, {})) << messages.back().text;
        ASSERT_TRUE(runScript(effect.program));
    }
};

// With setCamera 0 the camera fields stay as set, but the camera is still applied, which
// recomputes the view matrix.
TEST_F(EffectScene, CameraBlockWithSetCameraZeroKeepsTheCameraButApplies) {
    load("int setCamera = 0;");  // no camera variables needed
    g_camera.position = {4, 5, 6};
    g_camera.lookAt = {0, 0, 0};
    g_camera.zoom = 1.5f;
    g_camera.viewMatrix.m[0] = 42.0f;
    effect.readCameraBlock();
    EXPECT_EQ(g_camera.position.x, 4.0f);
    EXPECT_EQ(g_camera.zoom, 1.5f);
    EXPECT_NE(g_camera.viewMatrix.m[0], 42.0f);  // applyCamera ran
    EXPECT_TRUE(messages.empty());
}

TEST_F(EffectScene, CameraBlockTakesOnlyTheComponentsAFieldHas) {
    g_camera = Camera{};
    g_camera.rollPitchYaw = {1, 1, 1};
    load(
        "int setCamera = 1; vec4 cameraPos = vec4(1, 2, 3, 99); vec3 cameraLookAt = vec3(7, 8, 9);"
        "vec2 cameraRPY = vec2(5, 6); vec3 cameraLookAtRPY = vec3(4, 5, 6); vec3 cameraZoom = vec3(0.5, 98, 97);");
    // A vec4 gives only xyz, a vec2 sets only x and y, and a vec3 zoom gives its first component.
    effect.readCameraBlock();
    EXPECT_EQ(g_camera.position.z, 3.0f);
    EXPECT_EQ(g_camera.lookAt.x, 7.0f);  // untouched by cameraPos' fourth component
    EXPECT_EQ(g_camera.rollPitchYaw.y, 6.0f);
    EXPECT_EQ(g_camera.rollPitchYaw.z, 1.0f);  // a vec2 leaves z
    EXPECT_EQ(g_camera.lookAtRollPitchYaw.z, 6.0f);
    EXPECT_EQ(g_camera.zoom, 0.5f);
    // The direction from (1, 2, 3) to (7, 8, 9) is (6, 6, 6), which normalized gives 1/√3 ≈
    // 0.57735 per component.
    EXPECT_NEAR(g_camera.direction.x, 0.57735f, 1e-5f);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EffectScene, CameraBlockNeedsEveryCameraVariable) {
    // Every camera variable except cameraZoom is declared, so exactly one missing-variable message
    // names it, typed as float.
    load("int setCamera = 1; vec3 cameraPos; vec3 cameraLookAt; vec3 cameraRPY; vec3 cameraLookAtRPY;");
    effect.readCameraBlock();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
    EXPECT_EQ(messages[0].text, "Missing variable  \n float cameraZoom\n\n from\n fx/a.fx\n\n");
}

TEST_F(EffectScene, PlacementReadsItsFourVariablesAtAnIndex) {
    load(
        "vec3 lathePos[2]; lathePos[1] = vec3(1, 2, 3); vec3 latheCen[2]; latheCen[1] = vec3(4, 5, 6);"
        "vec3 latheRot[2]; latheRot[1] = vec3(7, 8, 9); vec3 latheSca[2]; latheSca[1] = vec3(2, 2, 2);"
        "int meshPos; vec3 meshCen; vec3 meshRot; vec3 meshSca;");
    // Reads prefix + Pos, Cen, Rot and Sca at the given element.
    const Placement second = effect.readPlacement("lathe", 1);
    EXPECT_EQ(second.position.y, 2.0f);
    EXPECT_EQ(second.centre.z, 6.0f);
    EXPECT_EQ(second.rotation.x, 7.0f);
    EXPECT_EQ(second.scale.y, 2.0f);
    // A variable of another type keeps the field's default; zeros are zeros.
    const Placement mesh = effect.readPlacement("mesh");
    EXPECT_EQ(mesh.position.x, 0.0f);
    EXPECT_EQ(mesh.scale.x, 0.0f);
    EXPECT_TRUE(messages.empty());
    // A prefix with no variables reports them as missing. The first message is for the position.
    effect.readPlacement("missing");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].text.find("float missingPos"), std::string::npos) << messages[0].text;
}

// [SECTION] Factory

TEST(EffectFactory, KnowsTheEighteenKindsInOrder) {
    const char* expected[kEffectKindCount] = {
        "spektrometri", "meshi",  "twist",      "curvex", "sorver",   "sorverBreak",
        "cubetube",     "motion", "springy",    "text",   "springer", "basicmesh",
        "glow",         "layer",  "bumpheight", "box",    "breaker",  "projectioner",
    };
    // The table must hold exactly kEffectKindCount entries, in this order.
    const auto kinds = effectKinds();
    ASSERT_EQ(kinds.size(), static_cast<size_t>(kEffectKindCount));
    for (int i = 0; i < kEffectKindCount; ++i) {
        EXPECT_STREQ(kinds[i].name, expected[i]);
        // findEffectKind returns a pointer into the same table that effectKinds exposes.
        EXPECT_EQ(findEffectKind(expected[i]), &kinds[i]);
    }
    // That "sorverBreak" and "sorver" create one class is shown where the
    // classes are registered (tests/effects/sorver_test.cpp).
}

TEST(EffectFactory, NamesMatchExactly) {
    // Changes in case, extra whitespace, prefixes, an extra character and the empty name all find
    // no kind.
    for (const char* name : {"Sorver", "sorver ", " sorver", "sorverbreak", "sorv", "", "textx", "LAYER"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(findEffectKind(name), nullptr);
    }
}

}  // namespace
