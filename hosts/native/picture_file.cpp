#include "hosts/native/picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace host {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_PICTURES_DIR="$HOME/Pictures" in the user's folders file: the path,
// or "" when the file does not name one.
std::string picturesInUserDirs(const std::string& file, const char* home) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      if (!absolute(home)) return {};
      value = std::string(home) + value.substr(5);
    }
    return value.empty() || value.front() != '/' ? std::string() : value;
  }
  return {};
}

// Everything libpng needs to write to one file, kept in plain memory so
// that its error handler may jump back over nothing with a destructor.
struct PngWrite {
  FILE* file = nullptr;
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  png_byte* row = nullptr;  // width x 3 bytes
  char message[160] = "";
};

void pngError(png_structp png, png_const_charp message) {
  auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::snprintf(write->message, sizeof write->message, "%s", message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Writes the PNG; false with write.message set. Plain C within: nothing
// here has a destructor for the jump back from libpng to skip.
bool writePng(PngWrite& write) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, &pngError, &pngWarning);
  if (png == nullptr) {
    std::snprintf(write.message, sizeof write.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(write.message, sizeof write.message, "out of memory");
    return false;
  }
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

std::string picturesFolder(const char* xdgPicturesDir, const char* xdgConfigHome, const char* home) {
  // Named in the environment, it is the one the person asked for, there or
  // not (saving then says it is missing).
  if (absolute(xdgPicturesDir)) return xdgPicturesDir;
  std::string userDirs;
  if (absolute(xdgConfigHome)) {
    userDirs = std::string(xdgConfigHome) + "/user-dirs.dirs";
  } else if (absolute(home)) {
    userDirs = std::string(home) + "/.config/user-dirs.dirs";
  }
  if (!userDirs.empty()) {
    const std::string named = picturesInUserDirs(userDirs, home);
    if (!named.empty() && isFolder(named)) return named;
  }
  return absolute(home) ? std::string(home) : std::string();
}

std::string pictureFileName(std::string_view program, std::string_view route, const std::tm& time) {
  std::string name = "traxel-" + std::string(program);
  const size_t colon = route.rfind(':');
  if (colon != std::string_view::npos) route.remove_prefix(colon + 1);
  std::string kept;
  for (const char c : route) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += c;
  }
  if (!kept.empty()) name += "-" + kept;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d.png", time.tm_year + 1900, time.tm_mon + 1,
                time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return name + stamp;
}

bool savePicture(const std::string& folder, const std::string& name, const uint32_t* pixels, int width,
                 int height, std::string& path, std::string& error) {
  if (folder.empty()) {
    error = "no folder for pictures (HOME is not set)";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "there is no picture to save";
    return false;
  }
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  int fd = -1;
  for (int n = 1; n <= 100 && fd < 0; ++n) {
    path = folder + "/" + (n == 1 ? name : stem + "-" + std::to_string(n) + extension);
    // A new file only, never one already there (nor through a link).
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot save the picture in " + folder + ": " + std::strerror(errno);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  PngWrite write;
  write.file = ::fdopen(fd, "wb");
  if (write.file == nullptr) {
    ::close(fd);
    ::unlink(path.c_str());
    error = "cannot save the picture in " + folder + ": " + std::strerror(errno);
    return false;
  }
  write.pixels = pixels;
  write.width = width;
  write.height = height;
  write.row = row.data();
  bool written = writePng(write);
  if (written && std::fflush(write.file) != 0) {
    std::snprintf(write.message, sizeof write.message, "%s", std::strerror(errno));
    written = false;
  }
  if (written && ::fsync(::fileno(write.file)) != 0 && errno != EINVAL) {
    std::snprintf(write.message, sizeof write.message, "%s", std::strerror(errno));
    written = false;
  }
  if (std::fclose(write.file) != 0 && written) {
    std::snprintf(write.message, sizeof write.message, "%s", std::strerror(errno));
    written = false;
  }
  if (!written) {
    ::unlink(path.c_str());
    error = "cannot save the picture as " + path + ": " + write.message;
    return false;
  }
  return true;
}

bool readPicture(const std::string& path, std::basic_string<uint32_t>& pixels, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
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
