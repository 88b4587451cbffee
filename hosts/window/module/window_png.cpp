/*
 * Converts between 0xRRGGBB pixels and PNG files with libpng. For writing, writePng holds the
 * stream and the row buffer while writeRows makes the libpng calls that may jump out on an error;
 * the two share a PngWrite, whose message brings the reason back. Reading uses libpng's simplified
 * interface, which reports failure by return value and needs no jump.
 */
#include "hosts/window/module/window_png.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// Everything libpng needs for one file, kept in plain memory so that its
// error handler may jump back over nothing with a destructor.
struct PngWrite {
  FILE* file = nullptr;
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  png_byte* row = nullptr;  // width x 3 bytes
  // A fixed array, so that the error handler can store its reason without allocating; longer
  // messages are cut to 159 characters.
  char message[160] = "";
};

// libpng requires that its error handler does not return. The message is saved first, then control
// jumps to the setjmp in writeRows.
void pngError(png_structp png, png_const_charp message) {
  auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::snprintf(write->message, sizeof write->message, "%s", message);
  png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr, as its default one does.
void pngWarning(png_structp, png_const_charp) {}

// Writes the PNG; false with write.message set. Plain C within: nothing
// here has a destructor for libpng's jump back to skip.
bool writeRows(PngWrite& write) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, &pngError, &pngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Covers the failure of either allocation, as info is also null when png is.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(write.message, sizeof write.message, "out of memory");
    return false;
  }
  // Zero on the direct call, nonzero when pngError jumps back here. Neither png nor info is
  // changed after this point, so both still have defined values for the cleanup.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, write.file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(write.width), static_cast<png_uint_32>(write.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < write.height; ++y) {
    const uint32_t* in = write.pixels + static_cast<size_t>(y) * static_cast<size_t>(write.width);
    for (int x = 0; x < write.width; ++x) {
      // The casts keep the low 8 bits: 0x12AB34 gives the bytes 0x12, 0xAB, 0x34. Whatever is in
      // the top byte of a pixel is ignored.
      write.row[3 * x] = static_cast<png_byte>(in[x] >> 16);
      write.row[3 * x + 1] = static_cast<png_byte>(in[x] >> 8);
      write.row[3 * x + 2] = static_cast<png_byte>(in[x]);
    }
    png_write_row(png, write.row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(int fd, const uint32_t* pixels, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "there is no picture to save";
    return false;
  }
  // A stream of its own over a copy of the descriptor: the caller's stays
  // open.
  const int own = ::dup(fd);
  FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
  if (file == nullptr) {
    // errno has to be read before close, which may change it.
    error = std::strerror(errno);
    if (own >= 0) ::close(own);
    return false;
  }
  // Allocated here and not in writeRows, so that its destructor lies outside the code libpng jumps
  // over.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  PngWrite write;
  write.file = file;
  write.pixels = pixels;
  write.width = width;
  write.height = height;
  write.row = row.data();
  bool written = writeRows(write);
  // stdio buffers the output, so an error such as a full disk may show only when the buffer is
  // flushed.
  if (written && std::fflush(file) != 0) {
    std::snprintf(write.message, sizeof write.message, "%s", std::strerror(errno));
    written = false;
  }
  // The stream is closed in either case, which also closes the copied descriptor. An error here is
  // recorded only if nothing failed before, so the first reason survives.
  if (std::fclose(file) != 0 && written) {
    std::snprintf(write.message, sizeof write.message, "%s", std::strerror(errno));
    written = false;
  }
  if (!written) error = write.message;
  return written;
}

bool readPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Asks libpng to convert whatever layout the file has to 3 bytes a pixel, which the loop below
  // relies on.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  // The caller's variables are first touched here, so a failed read leaves them as they were.
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | static_cast<uint32_t>(bytes[3 * i + 1]) << 8 |
                bytes[3 * i + 2];
  }
  return true;
}

}  // namespace host
