/*
 * Opens an SDL window with its GL context and turns SDL's event queue into pointer state, size
 * changes and focus changes. Open sets the GL attributes, creates the window and then the context,
 * and reads the sizes before handing the window out. In PumpEvents the pointer gets each event
 * first; what it doesn't take may change the cached drawable size, the fullscreen flag or the
 * focus flag. Resized and FocusChanged are raised from inside that loop, and only when the cached
 * value really changes.
 */
#include "backend/Window.h"

#include "backend/GlApi.h"

namespace Backend {

namespace {

// The hints are set before SDL_InitSubSystem so that video starts with them; if video is already
// running, they're left as they are.
bool EnsureVideo(std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // One finger must be one pointer: SDL's synthetic mouse events from touches are ignored by the
  // translator, and the reverse direction is switched off here.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace

// The GL attributes have to be set before SDL_CreateWindow, which chooses the window's pixel
// format by them. On a failure the unique_ptr destroys the partly built Window, whose destructor
// skips null handles.
std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  if (!EnsureVideo(error)) return nullptr;
#if defined(SHARD_GLES)
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // A hidden window asks for no multisampling, so the retry below would change nothing for it and
  // is skipped.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, options.Hidden ? 0 : 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.Hidden ? 0 : 4);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.Hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int w = options.Width < 64 ? 64 : options.Width;
  const int h = options.Height < 64 ? 64 : options.Height;
  std::unique_ptr<Window> window(new Window());
  window->_window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window->_window && !options.Hidden) {
    // No multisampling on this display: try again without it.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window->_window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, w, h, flags);
  }
  if (!window->_window) {
    error = std::string("window: ") + SDL_GetError();
    return nullptr;
  }
  window->_context = SDL_GL_CreateContext(window->_window);
  if (!window->_context) {
    error = std::string("GL context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window->_window, window->_context);
  // Adaptive vsync first (a late frame tears instead of halving the rate), then plain vsync.
  if (options.Vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  // Set explicitly, as the default swap interval depends on the platform.
  if (!options.Vsync) SDL_GL_SetSwapInterval(0);
  window->_fullscreen = options.Fullscreen;
  window->RefreshSize();
  return window;
}

Window::~Window() {
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
}

// Sizes are kept at 1 or more, so code dividing by them has no zero to handle. The pointer is
// given both the logical and the drawable size, which differ on a high-DPI display.
void Window::RefreshSize() {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(_window, &ww, &wh);
  SDL_GL_GetDrawableSize(_window, &_drawableWidth, &_drawableHeight);
  if (_drawableWidth < 1) _drawableWidth = 1;
  if (_drawableHeight < 1) _drawableHeight = 1;
  _pointer.SetSurface(ww, wh, _drawableWidth, _drawableHeight);
}

float Window::PixelScale() const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(_window, &ww, &wh);
  return ww > 0 ? static_cast<float>(_drawableWidth) / static_cast<float>(ww) : 1.0f;
}

// Falls back to 96 per logical unit of scale when the display reports no figure: a pixel scale of
// 2 gives 192.
float Window::Dpi() const {
  float ddpi = 0.0f;
  const int display = SDL_GetWindowDisplayIndex(_window);
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
    return ddpi;
  return 96.0f * PixelScale();
}

void Window::ToggleFullscreen() {
  _fullscreen = !_fullscreen;
  SDL_SetWindowFullscreen(_window, _fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  RefreshSize();
}

bool Window::PumpEvents() {
  // Comes before polling, so that the events below count towards this call's pointer edges.
  _pointer.BeginFrame();
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (_pointer.Handle(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        // Doesn't leave the loop: events still queued are handled before false is returned.
        open = false;
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11 ||
            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
          ToggleFullscreen();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED: {
            // SDL can send both events for one resize; comparing with the old size keeps Resized
            // from being raised twice.
            const int oldW = _drawableWidth, oldH = _drawableHeight;
            RefreshSize();
            if (oldW != _drawableWidth || oldH != _drawableHeight)
              Resized.Raise(_drawableWidth, _drawableHeight);
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            // Losing focus and being minimised can come together, and the flag lets only the first
            // through. The pointer is cancelled before the handlers run.
            if (_focused) {
              _focused = false;
              _pointer.Cancel();
              FocusChanged.Raise(false);
            }
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            if (!_focused) {
              _focused = true;
              FocusChanged.Raise(true);
            }
            break;
          case SDL_WINDOWEVENT_CLOSE:
            open = false;
            break;
          default:
            break;
        }
        break;
      // Sent on mobile systems as the app leaves the foreground. It shares the flag with the
      // window events, so one loss is raised once whichever arrives first.
      case SDL_APP_WILLENTERBACKGROUND:
        if (_focused) {
          _focused = false;
          _pointer.Cancel();
          FocusChanged.Raise(false);
        }
        break;
      default:
        break;
    }
  }
  return open;
}

void Window::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(_window, title.c_str());
}

void Window::Swap() {
  SDL_GL_SwapWindow(_window);
}

std::string Window::DataFolder() {
  char* path = SDL_GetPrefPath("ShardSprint", "ShardSprint");
  if (!path) return {};
  // Copied before the release, as SDL's buffer belongs to the caller and must go back through
  // SDL_free.
  std::string out(path);
  SDL_free(path);
  return out;
}

}  // namespace Backend
