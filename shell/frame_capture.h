// Capture mode: the window's final image of each frame written as
// DIR/frame_000000.png, frame_000001.png, ... (RGB, top row first).
#pragma once
#include <string>

class FrameCapture {
public:
    // Creates dir when missing. False (with the reason) when it cannot be made.
    bool open(const std::string& dir, std::string& error);

    // Reads the back buffer (width x height from the lower left) and writes the
    // next frame file. False with the reason when the file cannot be written.
    bool writeFrame(int width, int height, std::string& error);

    int framesWritten() const { return frame_; }

private:
    std::string dir_;
    int frame_ = 0;
};
