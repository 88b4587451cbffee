/*
 * Holds the two ways of showing the picture and the choice between them. The framebuffer way
 * computes pixels itself and redraws only the bands that changed, unless the size, format,
 * sharpness or colours differ from the last frame. The renderer way uploads only the changed rows
 * but composes the window afresh for each frame. In both, read goes through show with whole set,
 * so the pixels it returns come from a frame just drawn.
 */
#include "hosts/window/module/window_present.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// A graphics card's largest texture bounds the renderer's enlargement; the
// framebuffer computes the same picture without that bound.
constexpr int kLargestPicture = 16384;

// Remembers what the surface was last drawn with, since drawing only bands is right only while the
// rest of the surface still matches. The window is borrowed and not destroyed here.
class FramebufferPresenter : public Presenter {
 public:
  explicit FramebufferPresenter(SDL_Window* window) : window_(window) {}
  const char* name() const override { return "framebuffer"; }

  bool show(const TraxelWindowPicture& picture, const TraxelWindowBand* changes, int count, bool whole) override {
    // Asked for anew in each call, because SDL replaces the surface when the window is resized and
    // an old pointer would dangle.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // The pixels are written as uint32_t, so other pixel sizes are refused.
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    const bool sharp = picture.sharp != 0;
    uint32_t shades[256];
    for (uint32_t v = 0; v < 256; ++v) shades[v] = shadeOf(picture, v);
    // width_ and height_ start at -1, so the first call comes through here and fits the scaler
    // before anything is drawn.
    if (surface->w != width_ || surface->h != height_ || surface->format->format != format_ || sharp != sharp_) {
      width_ = surface->w;
      height_ = surface->h;
      format_ = surface->format->format;
      sharp_ = sharp;
      scaler_.fit(width_, height_, kLargestPicture, sharp_);
      whole = true;
    }
    // A changed shade affects pixels anywhere in the picture, so bands no longer suffice. This
    // test must follow the one above: a new format sets whole, and that also maps the colours
    // again for the new format.
    if (whole || std::memcmp(shades, shades_, sizeof shades) != 0) {
      std::memcpy(shades_, shades, sizeof shades);
      for (int v = 0; v < 256; ++v) {
        colours_[v] = SDL_MapRGB(surface->format, static_cast<Uint8>(shades[v] >> 16),
                                 static_cast<Uint8>(shades[v] >> 8), static_cast<Uint8>(shades[v]));
      }
      whole = true;
    }
    // The remembered size and shades are already updated here, so the next call would not notice
    // them as changed. After a failure the caller has to ask for the whole picture.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    // The pitch is in bytes and may exceed the visible width; divided by 4 it counts pixels, as
    // the row arithmetic needs.
    const int pitch = surface->pitch / 4;
    SDL_Rect rects[kBandsAtOnce];
    int rectCount = 0;
    if (whole) {
      PictureScaler::levels(picture, kWholeBand, levels_);
      // The bars beside or above and below the picture are black (in the
      // monitor's unlit colour, a black of its own).
      const ViewRect area = scaler_.area();
      // Fills only what lies outside the area, which draw then covers. With an area 800 wide at x
      // = 100 on a surface 1000 wide, a row gets 100 pixels on the left and 1000 - 100 - 800 = 100
      // on the right.
      for (int y = 0; y < height_; ++y) {
        uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
        if (y < area.y || y >= area.y + area.h) {
          std::fill_n(row, width_, colours_[0]);
        } else {
          std::fill_n(row, area.x, colours_[0]);
          std::fill_n(row + area.x + area.w, width_ - area.x - area.w, colours_[0]);
        }
      }
      scaler_.draw(levels_, area, pixels, pitch, colours_);
    } else {
      for (int i = 0; i < count && rectCount < kBandsAtOnce; ++i) {
        PictureScaler::levels(picture, changes[i], levels_);
        const ViewRect r = scaler_.affected(changes[i]);
        // A band that touches no pixel of the window takes no slot in rects, which has room for
        // kBandsAtOnce.
        if (r.w <= 0 || r.h <= 0) continue;
        scaler_.draw(levels_, r, pixels, pitch, colours_);
        rects[rectCount++] = {r.x, r.y, r.w, r.h};
      }
    }
    // The surface must be unlocked before it is handed to the window system.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) return SDL_UpdateWindowSurface(window_) == 0;
    // With no rectangles nothing changed on display, which counts as success without a call to
    // SDL.
    return rectCount == 0 || SDL_UpdateWindowSurfaceRects(window_, rects, rectCount) == 0;
  }

 private:
  bool read(const TraxelWindowPicture& picture, std::vector<uint32_t>& out, int& width, int& height) override {
    // Drawing everything first makes the surface and the scaler's area current, so the area found
    // below is where the picture now lies.
    if (!show(picture, nullptr, 0, true)) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const ViewRect area = scaler_.area();
    // The surface is fetched again after show, so its size is compared with the one drawn;
    // otherwise the area could reach outside it.
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || area.w <= 0 || area.h <= 0 ||
        surface->w != width_ || surface->h != height_) {
      return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    width = area.w;
    height = area.h;
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto* pixels = static_cast<const uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = pixels + static_cast<ptrdiff_t>(area.y + y) * pitch + area.x;
      for (int x = 0; x < width; ++x) {
        Uint8 r = 0, g = 0, b = 0;
        // Undoes SDL_MapRGB, so the result is 0xRRGGBB whatever the order of the surface's
        // channels.
        SDL_GetRGB(row[x], surface->format, &r, &g, &b);
        out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
  }

 private:
  SDL_Window* window_;
  int width_ = -1;
  int height_ = -1;
  Uint32 format_ = 0;
  bool sharp_ = false;
  PictureScaler scaler_;
  uint32_t shades_[256] = {};
  uint32_t colours_[256] = {};
  uint8_t levels_[kPictureHeight][kPictureWidth] = {};
};

// Keeps the picture in a texture from frame to frame, so unchanged rows need no upload. It owns
// the renderer and the textures, but not the window.
class RendererPresenter : public Presenter {
 public:
  ~RendererPresenter() override {
    // The textures go first: destroying the renderer frees its textures too, and the pointers held
    // here would then be stale.
    destroyTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  }
  const char* name() const override { return "renderer"; }

  bool open(SDL_Window* window, std::string& error) {
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // Without an accelerated renderer that can draw into textures, any renderer SDL offers will
    // do.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    // When the limits are not reported, maxTexture_ keeps its default. The smaller of the two
    // limits is taken because it holds for both directions.
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
      maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    }
    targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    if (!createScreenTexture()) {
      error = SDL_GetError();
      return false;
    }
    return true;
  }

  // The new texture holds none of the picture, so the next show must be a whole one to fill it. If
  // it cannot be made, show returns false.
  void deviceReset() override {
    destroyTextures();
    createScreenTexture();
  }

  bool show(const TraxelWindowPicture& picture, const TraxelWindowBand* changes, int count, bool whole) override {
    if (screenTexture_ == nullptr) return false;
    // Only the changed rows go to the texture.
    if (whole) {
      updateRows(picture, 0, kPictureHeight - 1);
    } else {
      for (int i = 0; i < count; ++i) updateRows(picture, changes[i].top, changes[i].bottom);
    }
    fitUpscaled();
    sharp_ = picture.sharp != 0;
    // An empty result, when sharp pixels are off or sharpArea finds no room, leads on to the
    // smooth way below.
    const ViewRect sharp = sharp_ ? sharpArea(area_) : ViewRect{};
    if (sharp.w > 0) {
      // Sharp pixels only: the screen's texels straight to a whole-number
      // multiple of their size.
      shown_ = sharp;
      const SDL_Rect destination{sharp.x, sharp.y, sharp.w, sharp.h};
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, screenTexture_, nullptr, &destination);
      return present();
    }
    shown_ = area_;
    const SDL_Rect destination{area_.x, area_.y, area_.w, area_.h};
    if (upscaled_ != nullptr) {
      // Sharp pixels first, then the smooth stretch to the monitor's shape.
      SDL_SetRenderTarget(renderer_, upscaled_);
      // Null rectangles mean all of both textures, so each screen pixel becomes a block of
      // upscale_.x by upscale_.y.
      SDL_RenderCopy(renderer_, screenTexture_, nullptr, nullptr);
      // Drawing must return to the window before the clear below, which would otherwise wipe the
      // enlarged picture.
      SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Without an enlarged texture the screen's own is stretched directly, with its nearest-pixel
    // scaling.
    SDL_RenderCopy(renderer_, upscaled_ != nullptr ? upscaled_ : screenTexture_, nullptr, &destination);
    return present();
  }

  // Asks present, through keepNext_, to copy the next frame. kept_ is emptied first so that pixels
  // of an earlier read cannot pass for this one's when the copy fails.
  bool read(const TraxelWindowPicture& picture, std::vector<uint32_t>& out, int& width, int& height) override {
    keepNext_ = true;
    kept_.clear();
    if (!show(picture, nullptr, 0, true) || kept_.empty() || keptArea_.w <= 0) return false;
    width = keptArea_.w;
    height = keptArea_.h;
    out = kept_;
    return true;
  }

 private:
  // Presents the frame drawn; the picture is read first when asked for
  // (after presenting, the renderer's back buffer is undefined).
  bool present() {
    if (keepNext_) {
      // Cleared at once, so that only one frame pays for the slow copy back from the renderer.
      keepNext_ = false;
      kept_.assign(static_cast<size_t>(std::max(shown_.w, 0)) * static_cast<size_t>(std::max(shown_.h, 0)), 0);
      const SDL_Rect rect{shown_.x, shown_.y, shown_.w, shown_.h};
      if (kept_.empty() ||
          SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_ARGB8888, kept_.data(), shown_.w * 4) != 0) {
        kept_.clear();
      } else {
        // Drops the alpha byte: 0xFF102030 becomes 0x102030.
        for (uint32_t& pixel : kept_) pixel &= 0xFFFFFF;
        keptArea_ = shown_;
      }
    }
    SDL_RenderPresent(renderer_);
    return true;
  }

  bool createScreenTexture() {
    screenTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       kPictureWidth, kPictureHeight);
    if (screenTexture_ == nullptr) return false;
    SDL_SetTextureScaleMode(screenTexture_, SDL_ScaleModeNearest);
    // An empty area makes the next fitUpscaled see a new size and work everything out again.
    area_ = {};
    return true;
  }

  void destroyTextures() {
    if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
    if (screenTexture_ != nullptr) SDL_DestroyTexture(screenTexture_);
    upscaled_ = nullptr;
    screenTexture_ = nullptr;
  }

  void updateRows(const TraxelWindowPicture& picture, int top, int bottom) {
    // A band's bottom row is included: rows 10 to 12 give a height of 3, while picturePixels takes
    // the end after the last row, 13.
    const SDL_Rect rows{0, top, kPictureWidth, bottom - top + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screenTexture_, &rows, &pixels, &pitch) != 0) return;
    picturePixels(picture, static_cast<uint32_t*>(pixels), pitch / 4, top, bottom + 1);
    SDL_UnlockTexture(screenTexture_);
  }

  // Finds the 4:3 area of the window's drawable and, when its size changed,
  // makes the texture that holds the screen enlarged by whole numbers.
  void fitUpscaled() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const ViewRect area = monitorArea(width, height);
    // At an unchanged size only the position can differ, so the texture stays. If an earlier
    // attempt to make it failed, upscaled_ is null and it is tried again.
    if (area.w == area_.w && area.h == area_.h && (upscaled_ != nullptr || !targetsSupported_)) {
      area_ = area;
      return;
    }
    area_ = area;
    if (!targetsSupported_) return;
    const Upscale upscale = integerUpscale(area, maxTexture_);
    // Different window sizes can need the same multiples; the texture then still fits and is kept.
    if (upscaled_ != nullptr && upscale == upscale_) return;
    if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
    upscale_ = upscale;
    // Multiples of 2 and 5, for example, make a 640 x 200 picture a texture of 1280 x 1000.
    upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  kPictureWidth * upscale.x, kPictureHeight * upscale.y);
    // Linear scaling smooths only the last stretch to the window; the enlargement into this
    // texture stays hard-edged.
    if (upscaled_ != nullptr) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
  }

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;  // 640 x 200, one texel a pixel
  SDL_Texture* upscaled_ = nullptr;       // the picture enlarged by whole numbers
  bool targetsSupported_ = false;
  int maxTexture_ = 4096;
  ViewRect area_;
  Upscale upscale_;
  bool sharp_ = false;
  ViewRect shown_;  // where the picture went in the last frame
  bool keepNext_ = false;
  std::vector<uint32_t> kept_;
  ViewRect keptArea_;
};

// The framebuffer is the window system's own only where it has one (X11)
// and its pixels are the window's; elsewhere SDL would put a renderer
// behind it anyway.
bool framebufferFits(SDL_Window* window) {
  // The hint also reflects the SDL_RENDER_DRIVER environment variable, so a user's choice there
  // rules the framebuffer out.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return false;  // a renderer asked for by name
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  // A window of 800 x 600 units backed by 1600 x 1200 pixels fails this test and gets the
  // renderer.
  return width == pixelWidth && height == pixelHeight;
}

}  // namespace

std::unique_ptr<Presenter> makePresenter(SDL_Window* window, std::string& error) {
  if (framebufferFits(window)) {
    // The window system's own framebuffer, not one that SDL would put on a
    // graphics driver's texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // If SDL cannot supply the surface after all, control falls through to the renderer.
    if (SDL_GetWindowSurface(window) != nullptr) return std::make_unique<FramebufferPresenter>(window);
  }
  auto renderer = std::make_unique<RendererPresenter>();
  // On failure error already holds SDL's reason, and the destructor frees whatever open had
  // created.
  if (!renderer->open(window, error)) return nullptr;
  return renderer;
}

}  // namespace host
