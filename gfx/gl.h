// OpenGL headers and the extension entry points the renderer uses.
// The pointers live in namespace gl (gl::GenFramebuffersEXT, ...) so they never
// clash with the symbols libGL exports; fetchGlEntryPoints() fills them through
// the platform's loader once a context is current.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <string>
#include <string_view>
#include <vector>

namespace gl {

extern PFNGLPROGRAMSTRINGARBPROC ProgramStringARB;
extern PFNGLBINDPROGRAMARBPROC BindProgramARB;
extern PFNGLGENPROGRAMSARBPROC GenProgramsARB;
extern PFNGLPROGRAMENVPARAMETER4FVARBPROC ProgramEnvParameter4fvARB;
extern PFNGLMULTITEXCOORD3FVARBPROC MultiTexCoord3fvARB;
extern PFNGLACTIVETEXTUREARBPROC ActiveTextureARB;
extern PFNGLGENERATEMIPMAPEXTPROC GenerateMipmapEXT;
extern PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffersEXT;
extern PFNGLBINDFRAMEBUFFEREXTPROC BindFramebufferEXT;
extern PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffersEXT;
extern PFNGLBINDRENDERBUFFEREXTPROC BindRenderbufferEXT;
extern PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorageEXT;
extern PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbufferEXT;
extern PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2DEXT;
extern PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatusEXT;
extern PFNGLBLENDEQUATIONEXTPROC BlendEquationEXT;

}  // namespace gl

// Fetches every pointer above, in the order listed. Needs a current context.
// Returns false when one is missing (the caller decides what that means).
bool fetchGlEntryPoints();

// The extensions behind the pointers above, as a driver advertises them.
inline constexpr const char* kRequiredGlExtensions[] = {
    "GL_ARB_vertex_program",     "GL_ARB_fragment_program", "GL_ARB_multitexture",
    "GL_EXT_framebuffer_object", "GL_EXT_blend_minmax",
};

// The required extensions missing from an extension string (blank-separated
// names, matched whole), in the order above. A loader may hand out an entry
// point the driver cannot serve, so the string, not the pointer, decides.
std::vector<std::string> missingGlExtensions(std::string_view advertised);

// missingGlExtensions of the current context's extension string.
std::vector<std::string> missingGlExtensions();
