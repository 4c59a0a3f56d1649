// A hidden GL context for tests: SDL's offscreen driver, opened once per test
// process, with the extension entry points fetched. Pixels are read back with
// glReadPixels.
#pragma once

namespace testing_support {

// Opens (first call) the process' hidden window of at least width x height
// and makes its context current. False when no GL is available at all.
bool ensureHiddenGlContext(int width = 256, int height = 256);

}  // namespace testing_support
