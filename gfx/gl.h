// OpenGL headers and the extension entry points the renderer uses.
// The pointers live in namespace gl (gl::GenFramebuffersEXT, ...) so they never
// clash with the symbols libGL exports; fetchGlEntryPoints() fills them through
// the platform's loader once a context is current.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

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
