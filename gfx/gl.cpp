/*
 * Holds the program's copies of the extension entry points, fills them from the platform loader,
 * and reports which required extensions a driver's extension string lacks. Extension names are
 * matched as whole blank-separated words.
 */
#include "gfx/gl.h"

#include "platform/window.h"

namespace gl {

// Namespace-scope pointers start zero-initialised, so each stays null until fetchGlEntryPoints
// stores the loader's answer.
PFNGLPROGRAMSTRINGARBPROC ProgramStringARB;
PFNGLBINDPROGRAMARBPROC BindProgramARB;
PFNGLGENPROGRAMSARBPROC GenProgramsARB;
PFNGLPROGRAMENVPARAMETER4FVARBPROC ProgramEnvParameter4fvARB;
PFNGLMULTITEXCOORD3FVARBPROC MultiTexCoord3fvARB;
PFNGLACTIVETEXTUREARBPROC ActiveTextureARB;
PFNGLGENERATEMIPMAPEXTPROC GenerateMipmapEXT;
PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffersEXT;
PFNGLBINDFRAMEBUFFEREXTPROC BindFramebufferEXT;
PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffersEXT;
PFNGLBINDRENDERBUFFEREXTPROC BindRenderbufferEXT;
PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorageEXT;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbufferEXT;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2DEXT;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatusEXT;
PFNGLBLENDEQUATIONEXTPROC BlendEquationEXT;

}  // namespace gl

namespace {

template <typename Pointer>
bool fetch(Pointer& pointer, const char* name) {
    // Stores the result even when it is null, so a failed lookup leaves the pointer null rather
    // than keeping an earlier value.
    pointer = reinterpret_cast<Pointer>(platform::glProcAddress(name));
    return pointer != nullptr;
}

}  // namespace

bool fetchGlEntryPoints() {
    // &= evaluates every fetch, so all sixteen are tried and filled even after one fails; the
    // result is false if any came back null.
    bool all = true;
    all &= fetch(gl::ProgramStringARB, "glProgramStringARB");
    all &= fetch(gl::BindProgramARB, "glBindProgramARB");
    all &= fetch(gl::GenProgramsARB, "glGenProgramsARB");
    all &= fetch(gl::ProgramEnvParameter4fvARB, "glProgramEnvParameter4fvARB");
    all &= fetch(gl::MultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    all &= fetch(gl::ActiveTextureARB, "glActiveTextureARB");
    all &= fetch(gl::GenerateMipmapEXT, "glGenerateMipmapEXT");
    all &= fetch(gl::GenFramebuffersEXT, "glGenFramebuffersEXT");
    all &= fetch(gl::BindFramebufferEXT, "glBindFramebufferEXT");
    all &= fetch(gl::GenRenderbuffersEXT, "glGenRenderbuffersEXT");
    all &= fetch(gl::BindRenderbufferEXT, "glBindRenderbufferEXT");
    all &= fetch(gl::RenderbufferStorageEXT, "glRenderbufferStorageEXT");
    all &= fetch(gl::FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    all &= fetch(gl::FramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    all &= fetch(gl::CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    all &= fetch(gl::BlendEquationEXT, "glBlendEquationEXT");
    return all;
}

std::vector<std::string> missingGlExtensions(std::string_view advertised) {
    std::vector<std::string> missing;
    for (const char* extension : kRequiredGlExtensions) {
        const std::string_view name = extension;
        bool found = false;
        // find alone could hit a longer name that starts with this one, so each hit is checked and
        // the search resumes one past it: in "GL_EXT_blend_minmax_x GL_EXT_blend_minmax" the first
        // hit fails on the '_' after it and the second matches.
        for (size_t at = advertised.find(name); at != std::string_view::npos && !found;
             at = advertised.find(name, at + 1)) {
            const size_t end = at + name.size();
            found = (at == 0 || advertised[at - 1] == ' ') && (end == advertised.size() || advertised[end] == ' ');
        }
        if (!found) missing.emplace_back(name);
    }
    return missing;
}

std::vector<std::string> missingGlExtensions() {
    // glGetString can return null, for example without a current context; the empty string then
    // reports every required extension missing.
    const auto* advertised = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return missingGlExtensions(advertised ? advertised : "");
}
