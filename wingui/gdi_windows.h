// Owners of the progress window's User and GDI handles.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace wingui {

struct StergereObiectGdi {
  void operator()(HGDIOBJ o) const { DeleteObject(o); }
};
template <class H>
using ObiectGdi = std::unique_ptr<std::remove_pointer_t<H>, StergereObiectGdi>;
using Pensula = ObiectGdi<HBRUSH>;
using Font = ObiectGdi<HFONT>;

struct DistrugereFereastra {
  void operator()(HWND h) const { DestroyWindow(h); }
};
using Fereastra = std::unique_ptr<std::remove_pointer_t<HWND>, DistrugereFereastra>;

// The screen's device context (GetDC with no window).
struct EliberareDCEcran {
  void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
using DCEcran = std::unique_ptr<std::remove_pointer_t<HDC>, EliberareDCEcran>;

// BeginPaint … EndPaint.
class Pictare {
 public:
  explicit Pictare(HWND h) : h_(h) { BeginPaint(h_, &ps_); }
  ~Pictare() { EndPaint(h_, &ps_); }
  Pictare(const Pictare&) = delete;
  Pictare& operator=(const Pictare&) = delete;
  HDC dc() const { return ps_.hdc; }

 private:
  HWND h_;
  PAINTSTRUCT ps_{};
};

// A font selected into a device context for one scope; the previous font comes back after.
class SelectieFont {
 public:
  SelectieFont(HDC dc, HFONT f) : dc_(dc), vechi_(SelectObject(dc, f)) {}
  ~SelectieFont() {
    if (vechi_ != nullptr) SelectObject(dc_, vechi_);
  }
  SelectieFont(const SelectieFont&) = delete;
  SelectieFont& operator=(const SelectieFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ vechi_;
};

}  // namespace wingui
