// The progress window on Windows: a GDI popup in the corner of the work area, following its view.
#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platforma/text_windows.h"
#include "wingui/dpi_windows.h"
#include "wingui/fereastra.h"
#include "wingui/gdi_windows.h"
#include "wingui/geometrie.h"

namespace wingui {

namespace {

constexpr UINT_PTR kTimerAnimatie = 11;
constexpr UINT_PTR kTimerReimprospatare = 12;
constexpr UINT kPerioadaAnimatie = 40;  // ms
constexpr UINT kPerioadaReimprospatare = 500;

// Colours as 0xRRGGBB.
constexpr unsigned kAlb = 0xFFFFFF;
constexpr unsigned kPista = 0xEDEEF5;
constexpr unsigned kBanda = 0x6D4BD0;
constexpr unsigned kMargine = 0xC9CBDD;
constexpr unsigned kTitlu = 0x131432;
constexpr unsigned kText = 0x6B7280;
constexpr std::pair<Tone, unsigned> kTonuri[] = {
    {Tone::Reusit, 0x0F9D6E}, {Tone::Atentie, 0xB45309}, {Tone::Eroare, 0xE11D48}};

// COLORREF keeps red in the low byte.
constexpr COLORREF Culoare(unsigned rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

RECT Rect(const Dreptunghi& d) {
  return {d.Stanga, d.Sus, d.Dreapta, d.Jos};
}

// Nothing when the text holds a NUL, which DrawTextW with length -1 would cut short.
std::optional<std::wstring> Utf16(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return platforma::Lat(text);
}

Font FontSegoe(int unitati, int grosime, int dpi) {
  return Font(CreateFontW(-Scaleaza(unitati, dpi), 0, 0, 0, grosime, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
}

void DeseneazaText(HDC dc, const std::string& text, HFONT font, unsigned culoare,
                   const Dreptunghi& caseta, UINT format) {
  const auto lat = Utf16(text);
  if (!lat) return;
  const SelectieFont selectie(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Culoare(culoare));
  RECT r = Rect(caseta);
  DrawTextW(dc, lat->c_str(), -1, &r, format);
}

LRESULT CALLBACK actualizareProc(HWND h, UINT mesaj, WPARAM wp, LPARAM lp);

// The one open window.
struct actualizareWindow {
  Fereastra hwnd;
  int dpi = 96;
  VedereActualizare v;
  const FunctieVedere* vedere = nullptr;
  int faza = FazaInitiala;
  Font fTitlu, fText;
  Pensula brAlb, brPista, brBanda, brMargine;
  std::map<Tone, Pensula> brTon;

  bool create();
  void paint();
  void cleanup();
  void tickAnimatie();
  void tickReimprospatare();
};

// One window per process; the window procedure finds its record through actWnd.
std::mutex actMu;
actualizareWindow* actWnd = nullptr;
ATOM actClassAtom = 0;
constexpr wchar_t actClassName[] = L"TolvaneVadedarActualizare";

// actWnd points at a record for exactly the lifetime of this object.
class InregistrareFereastra {
 public:
  explicit InregistrareFereastra(actualizareWindow* w) { actWnd = w; }
  ~InregistrareFereastra() { actWnd = nullptr; }
  InregistrareFereastra(const InregistrareFereastra&) = delete;
  InregistrareFereastra& operator=(const InregistrareFereastra&) = delete;
};

bool actualizareWindow::create() {
  const HINSTANCE instanta = GetModuleHandleW(nullptr);
  brAlb.reset(CreateSolidBrush(Culoare(kAlb)));
  brPista.reset(CreateSolidBrush(Culoare(kPista)));
  brBanda.reset(CreateSolidBrush(Culoare(kBanda)));
  brMargine.reset(CreateSolidBrush(Culoare(kMargine)));
  for (const auto& [ton, rgb] : kTonuri) brTon[ton].reset(CreateSolidBrush(Culoare(rgb)));

  if (actClassAtom == 0) {
    WNDCLASSEXW clasa{};
    clasa.cbSize = sizeof clasa;
    clasa.lpfnWndProc = actualizareProc;
    clasa.hInstance = instanta;
    clasa.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The class outlives this window, whose own brushes cleanup() deletes: a stock white brush
    // never dangles.
    clasa.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    clasa.lpszClassName = actClassName;
    actClassAtom = RegisterClassExW(&clasa);
    if (actClassAtom == 0) return false;
  }

  fTitlu = FontSegoe(14, 600, dpi);
  fText = FontSegoe(12, 400, dpi);

  RECT zona{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &zona, 0);
  const Dreptunghi loc =
      LocFereastra({zona.left, zona.top, zona.right, zona.bottom}, GetSystemMetrics(SM_CXSCREEN),
                   GetSystemMetrics(SM_CYSCREEN), dpi);
  hwnd.reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, actClassName,
                             L"Tolvane Zaruvid", WS_POPUP, loc.Stanga, loc.Sus,
                             loc.Dreapta - loc.Stanga, loc.Jos - loc.Sus, nullptr, nullptr,
                             instanta, nullptr));
  if (hwnd == nullptr) return false;
  ShowWindow(hwnd.get(), SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd.get());
  return true;
}

void actualizareWindow::paint() {
  const Pictare pictare(hwnd.get());
  const HDC dc = pictare.dc();

  const RECT tot = Rect(ZonaClient(dpi));
  FillRect(dc, &tot, brAlb.get());
  const LONG w = tot.right;
  const LONG h = tot.bottom;
  for (const RECT& latura :
       {RECT{0, 0, w, 1}, RECT{0, h - 1, w, h}, RECT{0, 0, 1, h}, RECT{w - 1, 0, w, h}}) {
    FillRect(dc, &latura, brMargine.get());
  }

  DeseneazaText(dc, v.Titlu, fTitlu.get(), kTitlu, CasetaTitlu(dpi),
                DT_SINGLELINE | DT_END_ELLIPSIS);
  DeseneazaText(dc, v.Text, fText.get(), kText, CasetaText(dpi), DT_WORDBREAK | DT_END_ELLIPSIS);

  const RECT pista = Rect(Pista(dpi));
  if (v.Final) {
    if (const auto ton = brTon.find(v.Ton); ton != brTon.end()) {
      FillRect(dc, &pista, ton->second.get());
    }
  } else if (v.Animatie) {
    FillRect(dc, &pista, brPista.get());
    if (const auto banda = Banda(faza, dpi)) {
      const RECT r = Rect(*banda);
      FillRect(dc, &r, brBanda.get());
    }
  }
}

void actualizareWindow::cleanup() {
  fTitlu.reset();
  fText.reset();
  brAlb.reset();
  brPista.reset();
  brBanda.reset();
  brMargine.reset();
  brTon.clear();
}

void actualizareWindow::tickAnimatie() {
  if (!v.Animatie) return;
  faza = FazaUrmatoare(faza);
  const RECT pista = Rect(Pista(dpi));
  InvalidateRect(hwnd.get(), &pista, FALSE);
}

void actualizareWindow::tickReimprospatare() {
  VedereActualizare noua = (*vedere)();
  if (noua.Inchide) {
    DestroyWindow(hwnd.get());
    return;
  }
  if (noua == v) return;
  v = std::move(noua);
  InvalidateRect(hwnd.get(), nullptr, FALSE);
}

LRESULT CALLBACK actualizareProc(HWND h, UINT mesaj, WPARAM wp, LPARAM lp) {
  actualizareWindow* const w = actWnd;
  // Also every message sent while CreateWindowExW runs, before the handle is stored.
  if (w == nullptr || h != w->hwnd.get()) return DefWindowProcW(h, mesaj, wp, lp);
  switch (mesaj) {
    case WM_DESTROY:
      KillTimer(h, kTimerAnimatie);
      KillTimer(h, kTimerReimprospatare);
      // The window is being destroyed: nothing is left for its owner to destroy.
      static_cast<void>(w->hwnd.release());
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      w->paint();
      return 0;
    case WM_CLOSE:
    case WM_LBUTTONUP:  // a click anywhere closes the window
      DestroyWindow(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // paint() covers the whole client area
    case WM_TIMER:
      if (wp == kTimerAnimatie) w->tickAnimatie();
      if (wp == kTimerReimprospatare) w->tickReimprospatare();
      return 0;
    default:
      return DefWindowProcW(h, mesaj, wp, lp);
  }
}

}  // namespace

void ArataActualizarea(const FunctieVedere& vedere) {
  std::unique_lock lacat(actMu, std::try_to_lock);
  if (!lacat.owns_lock()) return;
  // Everything below runs on the calling thread, which owns the window and its message queue: the
  // first view, creation, every later view call, the loop and the cleanup.
  VedereActualizare prima = vedere();
  if (prima.Inchide) return;

  actualizareWindow w;
  w.dpi = threadDPI();
  w.v = std::move(prima);
  w.vedere = &vedere;
  w.faza = FazaInitiala;
  // Declared after the record, so actWnd is cleared first: a window still alive when the record
  // goes (the loop ended on an error) is then destroyed without posting a quit to this thread.
  const InregistrareFereastra inregistrare(&w);
  if (!w.create()) return;

  SetTimer(w.hwnd.get(), kTimerAnimatie, kPerioadaAnimatie, nullptr);
  SetTimer(w.hwnd.get(), kTimerReimprospatare, kPerioadaReimprospatare, nullptr);

  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  w.cleanup();
}

}  // namespace wingui
