// DPI awareness and the system DPI, through functions that older systems lack.
#include "wingui/dpi_windows.h"

#include <windows.h>

#include "wingui/gdi_windows.h"

namespace wingui {

namespace {

using FunctieSetThreadDpiAwarenessContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using FunctieSetProcessDPIAware = BOOL(WINAPI*)();
using FunctieGetDpiForSystem = UINT(WINAPI*)();

// Looked up at run time: each exists only from some Windows version on.
template <class F>
F FunctieUser32(const char* nume) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Through a plain function pointer type, which any function pointer converts to and from.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(user32, nume)));
}

}  // namespace

int threadDPI() {
  if (const auto setContext =
          FunctieUser32<FunctieSetThreadDpiAwarenessContext>("SetThreadDpiAwarenessContext")) {
    // Systems that know the thread contexts but not version 2 (Windows 10 before 1703, Wine) refuse
    // it; without the older per-monitor context the thread would stay unaware.
    if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) == nullptr) {
      setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    }
  } else if (const auto setAware = FunctieUser32<FunctieSetProcessDPIAware>("SetProcessDPIAware")) {
    setAware();
  }
  if (const auto dpiSistem = FunctieUser32<FunctieGetDpiForSystem>("GetDpiForSystem")) {
    if (const UINT dpi = dpiSistem(); dpi != 0) return static_cast<int>(dpi);
  }
  const DCEcran dc(GetDC(nullptr));
  if (dc == nullptr) return 96;
  const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSX);
  return dpi != 0 ? dpi : 96;
}

}  // namespace wingui
