// Material files: the key rules, texture loading, binding into the program
// environment, PhongParams defaults, and robustness against broken files.
#include "gfx/material.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "platform/window.h"
#include "tests/gfx/image_files.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

void expectVec(const Vec2& v, float x, float y) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}
void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
void expectVec(const Vec4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// loadMaterial loads textures at once, so a hidden GL context is needed. The data pack and the
// texture registry are reset on both sides of each test, so no test sees another's textures.
class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(64, 64));
        resetDataPack();
        deleteAllTextures();
        platform::setMessageHook(
            [this](const std::string& caption, const std::string& text) { messages.push_back(caption + ": " + text); });
    }
    void TearDown() override {
        deleteAllTextures();
        platform::setMessageHook(nullptr);
        resetDataPack();
    }

    // Each call overwrites test.mat in the temporary directory and loads it by name, relative to
    // the working directory.
    Material parse(const std::string& text) {
        dir.write("test.mat", text);
        return loadMaterial("test.mat");
    }

    // dir is declared before cwd, so the directory exists before cwd moves into it. Members are
    // destroyed in reverse order, so the old working directory comes back before the directory is
    // removed.
    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd{dir.path()};
    std::vector<std::string> messages;
};

// [SECTION] Key rules

struct KeyCase {
    const char* name;
    const char* text;
    // Receives the parsed material and holds the case's own expectations.
    std::function<void(const Material&)> check;
};

class MaterialKeys : public MaterialTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MaterialKeys, Parse) {
    const KeyCase& c = GetParam();
    SCOPED_TRACE(c.text);
    c.check(parse(c.text));
    // The text after << is built only when the check fails, and then messages is not empty, so
    // front() is safe to call.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MaterialKeys,
    ::testing::Values(
        KeyCase{"ListWithSpacesAndComment", "specular = 1, 0.5, 0.25 // shiny\n",
                [](const Material& m) { expectVec(m.specular, 1, 0.5f, 0.25f); }},
        KeyCase{"ListWithoutSpaces", "specular=1,0.5,0.25\n",
                [](const Material& m) { expectVec(m.specular, 1, 0.5f, 0.25f); }},
        KeyCase{"SpacesBeforeEquals", "bump   =   4\n", [](const Material& m) { EXPECT_FLOAT_EQ(m.bump, 4); }},
        KeyCase{"NoEqualsIgnored", "bump 2\n", [](const Material& m) { EXPECT_FLOAT_EQ(m.bump, 0); }},
        KeyCase{"CaseSensitive", "Bump = 3\n", [](const Material& m) { EXPECT_FLOAT_EQ(m.bump, 0); }},
        KeyCase{"LastLineWithoutLineFeedIsLost", "bump = 2\nparallaxDepth = 3",
                [](const Material& m) {
                    EXPECT_FLOAT_EQ(m.bump, 2);
                    EXPECT_FLOAT_EQ(m.parallaxDepth, 0);
                }},
        KeyCase{"CarriageReturnsDropped", "bump = 2\r\nte\rxMul = 3\r\n",
                [](const Material& m) {
                    EXPECT_FLOAT_EQ(m.bump, 2);
                    EXPECT_FLOAT_EQ(m.texMul, 3);
                }},
        KeyCase{"LaterLineOverrides", "bump = 1\nbump = 2\n", [](const Material& m) { EXPECT_FLOAT_EQ(m.bump, 2); }},
        KeyCase{"SeveralKeysOnALine", "bump = 1 texMul = 2] texAdd = 3\n",
                [](const Material& m) {
                    EXPECT_FLOAT_EQ(m.bump, 1);
                    EXPECT_FLOAT_EQ(m.texMul, 2);
                    EXPECT_FLOAT_EQ(m.texAdd, 3);
                }},
        KeyCase{"CommentHidesTheRest", "// bump = 5\ntexMul = 5 // texAdd = 3\n",
                [](const Material& m) {
                    EXPECT_FLOAT_EQ(m.bump, 0);
                    EXPECT_FLOAT_EQ(m.texMul, 5);
                    EXPECT_FLOAT_EQ(m.texAdd, 0);
                }},
        KeyCase{"LongerKeyFirstHidesTheShorterOne", "specularPow = 3 specular = 1,1,1\n",
                [](const Material& m) {
                    EXPECT_FLOAT_EQ(m.specularPow, 3);
                    expectVec(m.specular, 0, 0, 0);
                }},
        KeyCase{"ValueEndsAtBracket", "envPosMul = 0.5,2]3\n",
                [](const Material& m) { expectVec(m.envPosMul, 0.5f, 2); }},
        KeyCase{"NonNumbersTakeNoPlace", "texScaleOffset = 1,x,2,,3,4\n",
                [](const Material& m) { expectVec(m.texScaleOffset, 1, 2, 3, 4); }},
        KeyCase{"AtMostFourItems", "texEnvScaleOffset = 1,2,3,4,5\n",
                [](const Material& m) { expectVec(m.texEnvScaleOffset, 1, 2, 3, 4); }},
        KeyCase{"MissingComponentsAreZero", "diffuse = 0.5\nambient = 1,1,1\nambient = 2\n",
                [](const Material& m) {
                    expectVec(m.diffuse, 0.5f, 0, 0);
                    expectVec(m.ambient, 2, 0, 0);
                }},
        KeyCase{"ScalarTakesTheFirstItem", "specularAdd = 7,8\n",
                [](const Material& m) { EXPECT_FLOAT_EQ(m.specularAdd, 7); }},
        KeyCase{"RepeatModes",
                "textureRepeatMode = 1.9\ntextureBumpRepeatMode = 5\n"
                "textureSpecularRepeatMode = 2\ntextureEnvRepeatMode = 0\n",
                [](const Material& m) {
                    EXPECT_EQ(m.textureRepeatMode, GL_REPEAT);
                    EXPECT_EQ(m.textureBumpRepeatMode, 5);
                    EXPECT_EQ(m.textureSpecularRepeatMode, GL_MIRRORED_REPEAT);
                    EXPECT_EQ(m.textureEnvRepeatMode, GL_CLAMP);
                }},
        KeyCase{"RepeatModeTruncatesTowardZero", "textureRepeatMode = -0.9\ntextureEnvRepeatMode = 2.99\n",
                [](const Material& m) {
                    EXPECT_EQ(m.textureRepeatMode, GL_CLAMP);
                    EXPECT_EQ(m.textureEnvRepeatMode, GL_MIRRORED_REPEAT);
                }},
        KeyCase{"TextureAbsentBehindTextureBump", "textureBumpRepeatMode = 1 texture = x.png\n",
                [](const Material& m) {
                    EXPECT_EQ(m.texture, "");
                    EXPECT_EQ(m.textureBumpRepeatMode, GL_REPEAT);
                }},
        KeyCase{"EmptyTextureNameLoadsNothing", "texture = \ntextureEnv = \"\"\n",
                [](const Material& m) {
                    EXPECT_EQ(m.texture, "");
                    EXPECT_EQ(m.textureEnv, "");
                }},
        KeyCase{"OmittedKeysAreZero", "\n",
                [](const Material& m) {
                    expectVec(m.specular, 0, 0, 0);
                    expectVec(m.texScaleOffset, 0, 0, 0, 0);
                    EXPECT_FLOAT_EQ(m.specularPow, 0);
                    EXPECT_EQ(m.textureRepeatMode, GL_CLAMP);
                    EXPECT_EQ(m.texture, "");
                    EXPECT_EQ(m.textureBump, "");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaterialTest, EveryKeyFillsItsOwnField) {
    // Values 1 to 36 are all different, so a key written into the wrong field shows up.
    const Material m = parse(
        "specular = 1,2,3\n"
        "diffuse = 4,5,6\n"
        "ambient = 7,8,9\n"
        "specularPow = 10\n"
        "specularAdd = 11\n"
        "envAmount = 12\n"
        "envTexAmount = 13\n"
        "envPosMul = 14,15\n"
        "bump = 16\n"
        "texMul = 17\n"
        "texAdd = 18\n"
        "parallaxDepth = 19\n"
        "parallaxBias = 20\n"
        "texScaleOffset = 21,22,23,24\n"
        "texBumpScaleOffset = 25,26,27,28\n"
        "texSpecularScaleOffset = 29,30,31,32\n"
        "texEnvScaleOffset = 33,34,35,36\n"
        "textureRepeatMode = 0\n"
        "textureBumpRepeatMode = 1\n"
        "textureSpecularRepeatMode = 2\n"
        "textureEnvRepeatMode = 3\n");
    expectVec(m.specular, 1, 2, 3);
    expectVec(m.diffuse, 4, 5, 6);
    expectVec(m.ambient, 7, 8, 9);
    EXPECT_FLOAT_EQ(m.specularPow, 10);
    EXPECT_FLOAT_EQ(m.specularAdd, 11);
    EXPECT_FLOAT_EQ(m.envAmount, 12);
    EXPECT_FLOAT_EQ(m.envTexAmount, 13);
    expectVec(m.envPosMul, 14, 15);
    EXPECT_FLOAT_EQ(m.bump, 16);
    EXPECT_FLOAT_EQ(m.texMul, 17);
    EXPECT_FLOAT_EQ(m.texAdd, 18);
    EXPECT_FLOAT_EQ(m.parallaxDepth, 19);
    EXPECT_FLOAT_EQ(m.parallaxBias, 20);
    expectVec(m.texScaleOffset, 21, 22, 23, 24);
    expectVec(m.texBumpScaleOffset, 25, 26, 27, 28);
    expectVec(m.texSpecularScaleOffset, 29, 30, 31, 32);
    expectVec(m.texEnvScaleOffset, 33, 34, 35, 36);
    EXPECT_EQ(m.textureRepeatMode, GL_CLAMP);
    EXPECT_EQ(m.textureBumpRepeatMode, GL_REPEAT);
    EXPECT_EQ(m.textureSpecularRepeatMode, GL_MIRRORED_REPEAT);
    // 3 is not one of the mapped values, so it is stored as given.
    EXPECT_EQ(m.textureEnvRepeatMode, 3);
}

TEST_F(MaterialTest, MissingFileGivesTheEmptyMaterial) {
    const Material m = loadMaterial("nowhere.mat");
    expectVec(m.diffuse, 0, 0, 0);
    EXPECT_EQ(m.texture, "");
    ASSERT_EQ(messages.size(), 1u);
    // A missing file gives exactly one message, and it names the file.
    EXPECT_NE(messages[0].find("nowhere.mat"), std::string::npos);
}

// [SECTION] Textures

std::vector<unsigned char> rampRgba(int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    // i * 13 wraps modulo 256, which gives varied bytes in every channel.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 13);
    return rgba;
}

std::vector<unsigned char> textureRgb(const Texture& texture, int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // An alignment of 1 is needed because a 6-pixel RGB row is 18 bytes, not a multiple of 4. The
    // value is set back to 4 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
}

TEST_F(MaterialTest, TexturesLoadAtOnceUnderTheirNames) {
    dir.write("myfile.png", test_images::encodeRgbaPng(4, 4, rampRgba(4, 4)));
    dir.write("shine.png", test_images::encodeRgbaPng(2, 2, rampRgba(2, 2)));
    std::vector<unsigned char> rgb(6 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 3);
    dir.write("rock.jpg", test_images::encodeJpeg(6, 4, 3, rgb));
    dir.write("env.jpg", test_images::encodeJpeg(6, 4, 3, rgb));

    // The quoted name loses its space and is read as "myfile.png". The bump texture is registered
    // under its file name with "Bump" appended, so the plain "rock.jpg" stays unregistered.
    const Material m = parse(
        "texture = \"my file.png\"\n"
        "textureBump = rock.jpg\n"
        "textureSpecular = shine.png\n"
        "textureEnv = env.jpg\n");
    EXPECT_EQ(m.texture, "myfile.png");
    EXPECT_EQ(m.textureBump, "rock.jpgBump");
    EXPECT_EQ(m.textureSpecular, "shine.png");
    EXPECT_EQ(m.textureEnv, "env.jpg");
    for (const std::string& name : {m.texture, m.textureBump, m.textureSpecular, m.textureEnv})
        EXPECT_NE(findTexture(name), nullptr) << name;
    EXPECT_EQ(findTexture("rock.jpg"), nullptr);

    // The bump texture holds the JPEG's pixels bump-converted.
    Image rock;
    ASSERT_EQ(loadJpeg("rock.jpg", rock), JpegStatus::Ok);
    std::vector<unsigned char> bumped(rock.pixels.size());
    // The expected bump pixels come from the same JPEG decoded again and run through
    // BumpFromHeight with 3 channels.
    BumpFromHeight(rock.pixels.data(), bumped.data(), rock.width, rock.height, 3);
    EXPECT_EQ(textureRgb(*findTexture("rock.jpgBump"), 6, 4), bumped);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(MaterialTest, MissingTextureKeepsItsNameAndRegistersNothing) {
    // The names are kept even though the files are missing, and no texture is registered. Each
    // missing file gives its own message.
    const Material m = parse("texture = gone.png\ntextureBump = gone.jpg\n");
    EXPECT_EQ(m.texture, "gone.png");
    EXPECT_EQ(m.textureBump, "gone.jpgBump");
    EXPECT_TRUE(g_textureRegistry.textures.empty());
    EXPECT_EQ(messages.size(), 2u);
}

// [SECTION] Binding

using GetEnvParameter = void(GLAPIENTRY*)(GLenum, GLuint, GLfloat*);

Vec4 envParameter(GLenum target, GLuint index) {
    // The entry point is looked up once, on the first call, and reused. It needs the current GL
    // context to be live.
    static const auto get = reinterpret_cast<GetEnvParameter>(platform::glProcAddress("glGetProgramEnvParameterfvARB"));
    float v[4] = {};
    get(target, index, v);
    return {v[0], v[1], v[2], v[3]};
}

TEST_F(MaterialTest, BindMaterialFeedsTexturesAndEnvironmentParameters) {
    dir.write("colour.png", test_images::encodeRgbaPng(2, 2, rampRgba(2, 2)));
    dir.write("height.png", test_images::encodeRgbaPng(2, 2, rampRgba(2, 2)));
    dir.write("shine.png", test_images::encodeRgbaPng(2, 2, rampRgba(2, 2)));
    const Material m = parse(
        "specular = 1,2,3\ndiffuse = 4,5,6\nambient = 7,8,9\n"
        "specularPow = 10\nspecularAdd = 11\nenvAmount = 12\nenvTexAmount = 13\nenvPosMul = 14,15\n"
        "bump = 16\ntexMul = 17\ntexAdd = 18\nparallaxDepth = 19\nparallaxBias = 20\n"
        "texScaleOffset = 21,22,23,24\ntexBumpScaleOffset = 25,26,27,28\n"
        "texSpecularScaleOffset = 29,30,31,32\ntexEnvScaleOffset = 33,34,35,36\n"
        "textureRepeatMode = 1\ntextureBumpRepeatMode = 0\ntextureSpecularRepeatMode = 2\n"
        "textureEnvRepeatMode = 1\n"
        "texture = colour.png\ntextureBump = height.png\ntextureSpecular = shine.png\ntextureEnv = nothere.png\n");

    // Something stale on unit 3, which has no registered texture this time.
    Texture* stale = textureCreate(false, 2, "stale", 2, nullptr, GL_RGBA);
    // A texture is left on unit 3 before the call, to check whether bindMaterial unbinds it when
    // the material has no environment texture.
    gl::ActiveTextureARB(GL_TEXTURE3_ARB);
    glBindTexture(GL_TEXTURE_2D, stale->id);

    bindMaterial(m, Vec3{0.5f, 2.0f, 1.0f}, Vec4{1, 2, 3, 7});

    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    // bindMaterial is expected to leave unit 0 active when it returns.
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    struct Unit {
        GLenum unit;
        const char* texture;
        GLint wrap;
    };
    const Unit units[] = {{GL_TEXTURE3_ARB, nullptr, 0},
                          {GL_TEXTURE2_ARB, "shine.png", GL_MIRRORED_REPEAT},
                          {GL_TEXTURE1_ARB, "colour.png", GL_REPEAT},
                          {GL_TEXTURE0_ARB, "height.pngBump", GL_CLAMP}};
    for (const Unit& u : units) {
        gl::ActiveTextureARB(u.unit);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // GL_TEXTURE_2D is expected to be on for every unit, even unit 3, which has no texture.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << u.unit - GL_TEXTURE0_ARB;
        if (!u.texture) {
            EXPECT_EQ(bound, 0);
            continue;
        }
        const Texture* texture = findTexture(u.texture);
        ASSERT_NE(texture, nullptr) << u.texture;
        EXPECT_EQ(static_cast<GLuint>(bound), texture->id) << u.texture;
        GLint wrapS = 0, wrapT = 0, filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(wrapS, u.wrap) << u.texture;
        EXPECT_EQ(wrapT, u.wrap) << u.texture;
        EXPECT_EQ(filter, GL_LINEAR);
    }
    // This puts every unit back to disabled and unbound, so later tests that share the GL context
    // start clean.
    for (const GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE2_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        gl::ActiveTextureARB(unit);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    expectVec(envParameter(GL_VERTEX_PROGRAM_ARB, 0), 1, 2, 3, 0);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 0), 2, 10, 6, 1);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 1), 0.5f, 4, 3, 1);
    // Registers 2 to 5 pack scalar keys, some combined with bindMaterial's arguments. Register 3
    // holds bump, texMul, parallaxDepth and parallaxBias as written, and register 4 holds
    // envAmount, envTexAmount and envPosMul.
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 2), 10, 1, 11, 18);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 3), 16, 17, 19, 20);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 4), 12, 13, 14, 15);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 5), 3.5f, 16, 9, 1);
    // Registers 6 to 9 carry the four scale-offset groups unchanged, in key order.
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 6), 21, 22, 23, 24);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 7), 25, 26, 27, 28);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 8), 29, 30, 31, 32);
    expectVec(envParameter(GL_FRAGMENT_PROGRAM_ARB, 9), 33, 34, 35, 36);
}

// A plain TEST because no GL context is needed. Every field starts at 9 so that any field left
// alone would show, and specularShape z and w get values unlike the defaults.
TEST(PhongParams, ResetWritesTheDefaultsButKeepsAddAndTextureAdd) {
    // g_phongParams is global, and this test leaves it holding the defaults.
    g_phongParams = {{9, 9, 9, 9}, {9, 9, 0.25f, 0.75f}, {9, 9, 9, 9}};
    resetPhongParams();
    expectVec(g_phongParams.specularColour, 1.5f, 1.4f, 1.1f, 1.0f);
    expectVec(g_phongParams.specularShape, 4.0f, 0.995f, 0.25f, 0.75f);
    expectVec(g_phongParams.bumpShape, 2.0f, 0.15f, 0.01f, 0.0f);
}

// [SECTION] Robustness

TEST_F(MaterialTest, BrokenFilesNeverCrash) {
    dir.write("tiny.png", test_images::encodeRgbaPng(1, 1, {1, 2, 3, 4}));
    // The valid file includes 1e40, which is too large for a float, and "nan", so even the
    // unaltered file contains odd number text.
    const std::string valid =
        "specular = 1, 0.5, 0.25 // shiny\n"
        "texScaleOffset = 1,2,3,4\n"
        "textureRepeatMode = 1\n"
        "texture = \"tiny.png\"\n"
        "textureBump = tiny.png\n"
        "envPosMul = 1e40,-1e40\n"
        "textureEnvRepeatMode = nan\n";
    std::mt19937 random(4242);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        switch (i % 3) {
        // Case 0 takes a prefix of any length from empty to the whole file. Case 1 replaces 1 to 6
        // random characters. The default case builds up to 399 random characters, about a quarter
        // of them line feeds so that many lines get read.
        case 0: text = valid.substr(0, random() % (valid.size() + 1)); break;
        case 1:
            text = valid;
            for (int flips = 1 + random() % 6; flips > 0; --flips)
                text[random() % text.size()] = static_cast<char>(random());
            break;
        default:
            text.resize(random() % 400);
            for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? '\n' : random());
            break;
        }
        // Only the absence of a crash is checked. Messages from missing textures and bad lines
        // pile up and are not examined.
        parse(text);
    }
    // A long line with a long quoted value, far beyond any real material.
    const Material m = parse("texture = \"" + std::string(5000, 'a') + " b.png\"\n");
    // The space inside the quotes is removed and the 5000-character name is kept in full, with no
    // length limit.
    EXPECT_EQ(m.texture, std::string(5000, 'a') + "b.png");
}

}  // namespace
