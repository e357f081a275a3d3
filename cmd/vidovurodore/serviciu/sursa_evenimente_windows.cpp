// The service's event source: the registry entry that lets the Event Log show its messages.
#include <windows.h>

#include "cmd/vidovurodore/mediu/evenimente.h"
#include "cmd/vidovurodore/serviciu/serviciu_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

namespace {

// The owner of an open registry key.
class CheieRegistru {
 public:
  CheieRegistru() = default;
  ~CheieRegistru() {
    if (h_) RegCloseKey(h_);
  }
  CheieRegistru(const CheieRegistru&) = delete;
  CheieRegistru& operator=(const CheieRegistru&) = delete;
  HKEY* adresa() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

std::wstring CheiaSursei() {
  return platforma::Lat(CheiaSurseiEvenimentelor());
}

}  // namespace

std::string CheiaSurseiEvenimentelor() {
  return std::string("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\") +
         kSursaEvenimente;
}

platforma::Poate<void> inregistreazaSursaEvenimentelor(const std::string& exe) {
  CheieRegistru cheie;
  LSTATUS cod = RegCreateKeyExW(HKEY_LOCAL_MACHINE, CheiaSursei().c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE, nullptr, cheie.adresa(), nullptr);
  if (cod != ERROR_SUCCESS) return platforma::Esec(EroareApel("RegCreateKeyExW", cod));
  // The messages are read from the program itself: its message table.
  const std::wstring fisier = platforma::Lat(exe);
  cod = RegSetValueExW(cheie.get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                       reinterpret_cast<const BYTE*>(fisier.c_str()),
                       static_cast<DWORD>((fisier.size() + 1) * sizeof(wchar_t)));
  if (cod != ERROR_SUCCESS) return platforma::Esec(EroareApel("RegSetValueExW", cod));
  // Error, warning and information.
  const DWORD tipuri = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  cod = RegSetValueExW(cheie.get(), L"TypesSupported", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&tipuri), sizeof tipuri);
  if (cod != ERROR_SUCCESS) return platforma::Esec(EroareApel("RegSetValueExW", cod));
  return {};
}

platforma::Poate<void> stergeSursaEvenimentelor() {
  const LSTATUS cod = RegDeleteKeyW(HKEY_LOCAL_MACHINE, CheiaSursei().c_str());
  if (cod != ERROR_SUCCESS && cod != ERROR_FILE_NOT_FOUND) {
    return platforma::Esec(EroareApel("RegDeleteKeyW", cod));
  }
  return {};
}

}  // namespace vidovurodore
