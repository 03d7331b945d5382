#pragma once
// The game window: SDL2 with an OpenGL 3.3 core (or GLES 3.0) context, vsync, high-DPI drawable,
// resizable, F11 or Alt+Enter for fullscreen. It turns SDL's events into the pointer and tells the
// game when the window loses or regains focus.
//
// Lifecycle: Open() initialises SDL video on first use and makes the context current on the
// calling thread; the destructor destroys context and window. Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "backend/PointerTranslator.h"
#include "engine/Core/Event.h"

namespace Backend {

struct WindowOptions {
  std::string Title = "Shard Sprint";
  int Width = 1280;  // logical units [Limits: >= 64]
  int Height = 720;
  bool Fullscreen = false;
  bool Hidden = false;  // for offscreen rendering (screenshots)
  bool Vsync = true;
};

class Window {
 public:
  // Null on failure, with SDL's reason in `error`.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles every pending event. The pointer's edges are those of this call's events. Returns
  // false once the window has been asked to close.
  bool PumpEvents();
  void Swap();
  void ToggleFullscreen();
  void SetTitle(const std::string& title);
  bool Fullscreen() const { return _fullscreen; }

  int DrawableWidth() const { return _drawableWidth; }
  int DrawableHeight() const { return _drawableHeight; }
  // Drawable pixels per logical unit (2 on a typical high-DPI laptop).
  float PixelScale() const;
  float Dpi() const;
  const PointerState& Pointer() const { return _pointer.State(); }
  bool HasFocus() const { return _focused; }

  // Raised from PumpEvents: true when focus comes back, false when it goes (the game pauses
  // through its pause panel). Handlers may do anything except destroy this window.
  Engine::Event<bool> FocusChanged;
  // Raised from PumpEvents after the drawable changed size, with the new size in pixels.
  Engine::Event<int, int> Resized;

  SDL_Window* Handle() const { return _window; }

  // The per-user folder for settings and analytics files ("…/ShardSprint/" with the trailing
  // separator), created if missing; empty when the platform has none.
  static std::string DataFolder();

 private:
  Window() = default;
  void RefreshSize();

  SDL_Window* _window = nullptr;
  SDL_GLContext _context = nullptr;
  PointerTranslator _pointer;
  int _drawableWidth = 1;
  int _drawableHeight = 1;
  bool _fullscreen = false;
  bool _focused = true;
};

}  // namespace Backend
