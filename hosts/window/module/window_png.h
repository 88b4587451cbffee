// The picture as a PNG file, written by libpng (the window saves the
// picture as it is on display).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes pixels (0xRRGGBB, row after row, width x height) as an 8-bit RGB
// PNG to the file open for writing at fd, which stays open; false with a
// one-line reason.
bool writePng(int fd, const uint32_t* pixels, int width, int height, std::string& error);

// Reads a PNG file as pixels 0xRRGGBB; false when it is not one. (What
// was written, read back.)
bool readPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace host
