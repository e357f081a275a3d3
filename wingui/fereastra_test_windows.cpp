// Tests of the real progress window: needs a display (under Wine, an X server in DISPLAY).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/suport/cerinte.h"
#include "wingui/dpi_windows.h"
#include "wingui/fereastra.h"
#include "wingui/gdi_windows.h"
#include "wingui/geometrie.h"

namespace wingui {
namespace {

constexpr wchar_t kClasa[] = L"TolvaneVadedarActualizare";

const VedereActualizare kProgres{
    .Titlu = "Tolvane Zaruvid se actualizează",
    .Text = "Instalez versiunea 2.0.15. Bara revine singură în aproximativ un minut.",
    .Animatie = true};
const VedereActualizare kReusit{.Titlu = "Tolvane Zaruvid s-a actualizat",
                                .Text = "Rulează acum versiunea 2.0.15.",
                                .Final = true,
                                .Ton = Tone::Reusit};

VedereActualizare Inchisa() {
  VedereActualizare v;
  v.Inchide = true;
  return v;
}

constexpr COLORREF kAlb = RGB(255, 255, 255);
constexpr COLORREF kPista = RGB(237, 238, 245);
constexpr COLORREF kBanda = RGB(109, 75, 208);
constexpr COLORREF kMargine = RGB(201, 203, 221);
constexpr COLORREF kVerde = RGB(15, 157, 110);
constexpr COLORREF kRosu = RGB(225, 29, 72);

// Windows cannot be made without a display (Wine without an X server refuses them).
bool EcranDisponibil() {
  const Fereastra proba(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
  return proba != nullptr;
}

int DpiEcran() {
  const DCEcran dc(GetDC(nullptr));
  return GetDeviceCaps(dc.get(), LOGPIXELSX);
}

// The calling thread's progress window: other processes on the same display may show their own.
HWND FereastraActualizarii() {
  HWND gasita = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM rezultat) -> BOOL {
        wchar_t clasa[64]{};
        wchar_t titlu[64]{};
        GetClassNameW(h, clasa, 64);
        GetWindowTextW(h, titlu, 64);
        if (std::wstring_view(clasa) != kClasa || std::wstring_view(titlu) != L"Tolvane Zaruvid") {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(rezultat) = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&gasita));
  return gasita;
}

// What the window shows, read back from its device context.
class Imagine {
 public:
  explicit Imagine(HWND h) : h_(h), dc_(GetDC(h)) {}
  ~Imagine() { ReleaseDC(h_, dc_); }
  Imagine(const Imagine&) = delete;
  Imagine& operator=(const Imagine&) = delete;

  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }
  int Numara(const Dreptunghi& d, COLORREF c, bool egal) const {
    int n = 0;
    for (int y = d.Sus; y < d.Jos; ++y) {
      for (int x = d.Stanga; x < d.Dreapta; ++x) n += (Pixel(x, y) == c) == egal;
    }
    return n;
  }
  // The band's extent on the track's middle row: [first, last] x of the band colour.
  std::pair<int, int> Banda(int dpi) const {
    const Dreptunghi p = Pista(dpi);
    int prima = -1;
    int ultima = -1;
    for (int x = p.Stanga; x < p.Dreapta; ++x) {
      if (Pixel(x, (p.Sus + p.Jos) / 2) != kBanda) continue;
      if (prima < 0) prima = x;
      ultima = x;
    }
    return {prima, ultima};
  }

 private:
  HWND h_;
  HDC dc_;
};

class FereastraReala : public ::testing::Test {
 protected:
  void SetUp() override { VIDOVURODORE_CERE(EcranDisponibil(), "no display to make windows on"); }
};

TEST_F(FereastraReala, ProgresApoiRezultatApoiInchidere) {
  const DWORD firul = GetCurrentThreadId();
  int apeluri = 0;
  int dpi = 0;
  std::pair<int, int> bandaInainte{-1, -1};
  const auto inceput = std::chrono::steady_clock::now();
  ArataActualizarea([&]() -> VedereActualizare {
    EXPECT_EQ(GetCurrentThreadId(), firul);
    const HWND h = FereastraActualizarii();
    switch (apeluri++) {
      case 0:
        EXPECT_EQ(h, nullptr) << "the first view comes before the window";
        return kProgres;
      case 1: {
        if (h == nullptr) {
          ADD_FAILURE() << "no window on the first refresh";
          return Inchisa();
        }
        dpi = DpiEcran();
        EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), firul);
        RECT r{};
        GetWindowRect(h, &r);
        RECT zona{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &zona, 0);
        EXPECT_EQ((Dreptunghi{r.left, r.top, r.right, r.bottom}),
                  LocFereastra({zona.left, zona.top, zona.right, zona.bottom},
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), dpi));
        const LONG_PTR stilExtins = GetWindowLongPtrW(h, GWL_EXSTYLE);
        const LONG_PTR asteptat = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        EXPECT_EQ(stilExtins & asteptat, asteptat);
        const LONG_PTR stil = GetWindowLongPtrW(h, GWL_STYLE);
        EXPECT_TRUE(stil & WS_POPUP);
        EXPECT_FALSE(stil & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_NE(GetActiveWindow(), h) << "shown without activation";

        const Imagine img(h);
        const Dreptunghi client = ZonaClient(dpi);
        EXPECT_EQ(img.Pixel(0, 0), kMargine);
        EXPECT_EQ(img.Pixel(client.Dreapta - 1, client.Jos - 1), kMargine);
        EXPECT_EQ(img.Pixel(5, 5), kAlb);
        EXPECT_GT(img.Numara(CasetaTitlu(dpi), kAlb, false), 0) << "title drawn";
        EXPECT_GT(img.Numara(CasetaText(dpi), kAlb, false), 0) << "body drawn";
        // Text stays in its boxes: the gap between the body and the track is background.
        const Dreptunghi gol{1, CasetaText(dpi).Jos, client.Dreapta - 1, Pista(dpi).Sus};
        EXPECT_EQ(img.Numara(gol, kAlb, false), 0);
        // About 12 ticks in: the band has entered the track from the left.
        const Dreptunghi p = Pista(dpi);
        bandaInainte = img.Banda(dpi);
        EXPECT_GE(bandaInainte.first, p.Stanga);
        EXPECT_EQ(img.Pixel(p.Dreapta - 1, p.Sus), kPista);
        EXPECT_EQ(img.Pixel(p.Stanga, p.Jos), kAlb);
        return kProgres;
      }
      case 2: {
        const Imagine img(h);
        EXPECT_GT(img.Banda(dpi).second, bandaInainte.second) << "the band moves right";
        return kReusit;
      }
      case 3: {
        const Imagine img(h);
        EXPECT_EQ(img.Numara(Pista(dpi), kVerde, false), 0) << "the whole track in green";
        VedereActualizare doarTonul = kReusit;
        doarTonul.Ton = Tone::Eroare;
        return doarTonul;
      }
      case 4: {
        const Imagine img(h);
        EXPECT_EQ(img.Numara(Pista(dpi), kRosu, false), 0) << "a change of tone alone repaints";
        VedereActualizare schimbata = kReusit;
        schimbata.Titlu = "Altceva";
        schimbata.Inchide = true;
        return schimbata;
      }
      default:
        ADD_FAILURE() << "view called after closing";
        return Inchisa();
    }
  });
  EXPECT_EQ(apeluri, 5);
  EXPECT_EQ(FereastraActualizarii(), nullptr);
  // Five views: one before creation and four refreshes 500 ms apart.
  EXPECT_LT(std::chrono::steady_clock::now() - inceput, std::chrono::seconds(5));

  // The class stays registered for later windows, with a background brush still alive.
  WNDCLASSEXW clasa{};
  clasa.cbSize = sizeof clasa;
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kClasa, &clasa));
  EXPECT_EQ(GetObjectType(clasa.hbrBackground), DWORD(OBJ_BRUSH));
}

TEST_F(FereastraReala, UnClicSauCerereaDeInchidereOInchide) {
  struct Caz {
    const char* nume;
    void (*inchide)(HWND);
  };
  const Caz cazuri[] = {
      {"clic stanga",
       [](HWND h) {
         RECT r{};
         GetWindowRect(h, &r);
         SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
         INPUT clic[2]{};
         clic[0].type = clic[1].type = INPUT_MOUSE;
         clic[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
         clic[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
         SendInput(2, clic, sizeof(INPUT));
       }},
      {"WM_CLOSE", [](HWND h) { PostMessageW(h, WM_CLOSE, 0, 0); }},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    int apeluri = 0;
    ArataActualizarea([&] {
      ++apeluri;
      if (apeluri == 2) c.inchide(FereastraActualizarii());
      // A window that stayed open is closed by its view, so a failure cannot hang the test.
      return apeluri < 3 ? kProgres : Inchisa();
    });
    EXPECT_EQ(apeluri, 2) << "closed before the next refresh";
    EXPECT_EQ(FereastraActualizarii(), nullptr);
  }
}

TEST_F(FereastraReala, UnAlDoileaApelCatTimpEDeschisaIeseFaraVedere) {
  int apeluriAlDoilea = 0;
  std::chrono::steady_clock::duration durata{};
  int apeluri = 0;
  ArataActualizarea([&] {
    if (apeluri++ == 1) {
      std::thread alDoilea([&] {
        const auto inceput = std::chrono::steady_clock::now();
        ArataActualizarea([&] {
          ++apeluriAlDoilea;
          return Inchisa();
        });
        durata = std::chrono::steady_clock::now() - inceput;
      });
      alDoilea.join();
      return Inchisa();
    }
    return kProgres;
  });
  EXPECT_EQ(apeluri, 2);
  EXPECT_EQ(apeluriAlDoilea, 0);
  EXPECT_LT(durata, std::chrono::milliseconds(100));

  // Once the window is gone the next call is served again.
  ArataActualizarea([&] {
    ++apeluriAlDoilea;
    return Inchisa();
  });
  EXPECT_EQ(apeluriAlDoilea, 1);
}

TEST_F(FereastraReala, PrimaVedereInchideNuFaceFereastra) {
  int apeluri = 0;
  ArataActualizarea([&] {
    ++apeluri;
    VedereActualizare v = kProgres;
    v.Inchide = true;
    return v;
  });
  // A window would have been refreshed, calling the view again.
  EXPECT_EQ(apeluri, 1);
  EXPECT_EQ(FereastraActualizarii(), nullptr);
}

TEST(ThreadDPI, FirulDevineConstientDeDpi) {
  // On a thread of its own, started unaware, so the test's main thread is left as it was.
  std::thread fir([] {
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    const int dpi = threadDPI();
    EXPECT_NE(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_UNAWARE);
    EXPECT_EQ(dpi, DpiEcran());
  });
  fir.join();
}

}  // namespace
}  // namespace wingui
