#include "gfx/gl.h"

#include "platform/window.h"

namespace gl {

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
    pointer = reinterpret_cast<Pointer>(platform::glProcAddress(name));
    return pointer != nullptr;
}

}  // namespace

bool fetchGlEntryPoints() {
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
