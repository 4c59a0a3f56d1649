/*
 * Runs the setup window as an immediate-mode ImGui loop. Each frame, runSetupDialog gathers the
 * platform events, and drawDialog redraws every control at fixed pixel positions and writes picks
 * through setup_choices into DemoConfig. The loop ends on Begin or End. The title texture is
 * created after the window, whose GL context it uses, and deleted before the window closes. Return
 * and Escape count only when no list was open at the start of the frame.
 */
#include "shell/setup_dialog.h"

#include <imgui.h>

#include <cstdint>
#include <cstdio>

#include "gfx/gl.h"
#include "gfx/image.h"
#include "platform/gui_window.h"
#include "platform/window.h"
#include "shell/setup_choices.h"

namespace {

// [SECTION] Layout, in pixels: the title picture fills the top; the
// controls sit below it, lists and check boxes left, buttons right.

constexpr const char* kDialogTitle = "demoplayer setup";
// The title spans the full dialog width, and the controls start below its 330-pixel height.
const ImVec2 kTitleSize{392.0f, 330.0f};
constexpr int kDialogWidth = 392;
constexpr int kDialogHeight = 440;
constexpr float kListX = 8.0f, kListWidth = 167.0f;
constexpr float kResolutionY = 342.0f, kAspectY = 370.0f;
const ImVec2 kBoxPos{8.0f, 400.0f}, kBoxSize{167.0f, 32.0f};
constexpr float kButtonX = 212.0f, kButtonWidth = 165.0f, kButtonHeight = 22.0f;
constexpr float kBeginY = 378.0f, kEndY = 410.0f;

// Set by setDialogFrameHook and called after every frame while it is non-empty.
std::function<void(int)> g_dialogFrameHook;

// The title picture as a texture of the dialog's context; 0 when it cannot
// be read (the loader has said why).
GLuint loadTitleTexture() {
    Image image;
    if (loadPng(kTitlePicture, image) != PngStatus::Ok) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A non-mipmap minifying filter is needed, because with the default mipmap filter a
    // single-level texture is incomplete in GL and does not sample.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Alignment 1 lets rows of any width upload without row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    return texture;
}

void useFlatStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = {0.0f, 0.0f};
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.FrameRounding = 0.0f;
    style.FrameBorderSize = 1.0f;
    style.PopupRounding = 0.0f;
}

// A drop-down list; returns the entry picked this frame, or -1.
int dropDownList(const char* id, ImVec2 at, const char* const* texts, int count, int selected) {
    ImGui::SetCursorPos(at);
    ImGui::SetNextItemWidth(kListWidth);
    int picked = -1;
    // A selection of -1, as when the config's size is not listed, shows an empty preview.
    if (ImGui::BeginCombo(id, selected >= 0 ? texts[selected] : "")) {
        for (int i = 0; i < count; ++i) {
            if (ImGui::Selectable(texts[i], i == selected)) picked = i;
            // When the list opens, keyboard focus starts on the selected entry.
            if (i == selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return picked;
}

enum class Click { None, Begin, End };

// One frame of the controls; choices follow the viewer, config with them.
Click drawDialog(GLuint titleTexture, SetupChoices& choices, DemoConfig& config) {
    ImGui::SetNextWindowPos({0.0f, 0.0f});
    // The window fills the whole display; the cursor positions below are relative to it.
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("setup", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorPos({0.0f, 0.0f});
    if (titleTexture) ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(titleTexture)), kTitleSize);

    std::vector<const char*> resolutions;
    // The pointers borrow from choices.resolutions, which nothing in this frame resizes, so they
    // stay valid while the list is drawn.
    for (const std::string& text : choices.resolutions) resolutions.push_back(text.c_str());
    const int resolution = dropDownList("##resolution", {kListX, kResolutionY}, resolutions.data(),
                                        static_cast<int>(resolutions.size()), choices.resolution);
    if (resolution >= 0) {
        choices.resolution = resolution;
        chooseResolution(choices.resolutions[static_cast<size_t>(resolution)], config);
    }
    const int aspect = dropDownList("##aspect", {kListX, kAspectY}, kAspectTexts, kAspectCount, choices.aspect);
    if (aspect >= 0) {
        choices.aspect = aspect;
        chooseAspect(kAspectTexts[aspect], config);
    }

    // The frame round the two check boxes.
    const ImVec2 origin = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddRect({origin.x + kBoxPos.x, origin.y + kBoxPos.y},
                                        {origin.x + kBoxPos.x + kBoxSize.x, origin.y + kBoxPos.y + kBoxSize.y},
                                        ImGui::GetColorU32(ImGuiCol_Border));
    ImGui::SetCursorPos({kBoxPos.x + 8.0f, kBoxPos.y + 6.0f});
    ImGui::Checkbox("Fullscreen", &config.fullscreen);
    ImGui::SetCursorPos({kBoxPos.x + 100.0f, kBoxPos.y + 6.0f});
    ImGui::Checkbox("Audio", &config.music);

    Click click = Click::None;
    ImGui::SetCursorPos({kButtonX, kBeginY});
    if (ImGui::Button("Begin", {kButtonWidth, kButtonHeight})) click = Click::Begin;
    // This makes Begin the default keyboard focus.
    ImGui::SetItemDefaultFocus();
    ImGui::SetCursorPos({kButtonX, kEndY});
    if (ImGui::Button("End", {kButtonWidth, kButtonHeight})) click = Click::End;
    ImGui::End();
    return click;
}

}  // namespace

void setDialogFrameHook(std::function<void(int)> hook) {
    g_dialogFrameHook = std::move(hook);
}

SetupResult runSetupDialog(DemoConfig& config) {
    if (!platform::openGuiWindow(kDialogTitle, kDialogWidth, kDialogHeight)) {
        std::fprintf(stderr,
                     "demoplayer: warning: the setup dialog cannot open (%s); starting with the settings as they are\n",
                     platform::videoError().c_str());
        return SetupResult::Begin;
    }
    useFlatStyle();
    const GLuint titleTexture = loadTitleTexture();
    const std::vector<platform::DisplayMode> modes = platform::displayModes();
    SetupChoices choices = initialChoices(config, modes);

    SetupResult result = SetupResult::Begin;
    // A list open at the start of a frame takes Return and Escape for itself.
    bool listWasOpen = false;
    for (int frame = 0;; ++frame) {
        const platform::GuiEvents events = platform::beginGuiFrame();
        const Click click = drawDialog(titleTexture, choices, config);
        // Read before endGuiFrame, while this frame's popup state is still current.
        const bool listOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
        platform::endGuiFrame();
        if (g_dialogFrameHook) g_dialogFrameHook(frame);

        // The events were gathered before this frame's controls ran, so listWasOpen, the previous
        // frame's state, tells whether a list had the keys. This keeps the Escape or Return that
        // closes a list from also ending the dialog.
        if (events.closeRequested || events.quitRequested || click == Click::End ||
            (events.escapePressed && !listWasOpen)) {
            result = SetupResult::End;
            break;
        }
        if (click == Click::Begin || (events.enterPressed && !listWasOpen)) break;
        // Updated only after the checks, so the next frame tests against this frame's state.
        listWasOpen = listOpen;
    }
    if (titleTexture) glDeleteTextures(1, &titleTexture);
    platform::closeGuiWindow();
    return result;
}
