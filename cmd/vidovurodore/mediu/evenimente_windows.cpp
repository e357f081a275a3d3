// Events to the Windows Event Log, under the source that "instaleaza" registers.
#include <windows.h>

#include <optional>

#include "cmd/vidovurodore/mediu/evenimente.h"
#include "platforma/eroare_windows.h"
#include "platforma/jurnal.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

namespace {

// The owner of an event source handle.
class SursaEvenimente {
 public:
  SursaEvenimente() : h_(RegisterEventSourceW(nullptr, platforma::Lat(kSursaEvenimente).c_str())) {
    if (!h_) cod_ = GetLastError();
  }
  ~SursaEvenimente() {
    if (h_) DeregisterEventSource(h_);
  }
  SursaEvenimente(const SursaEvenimente&) = delete;
  SursaEvenimente& operator=(const SursaEvenimente&) = delete;
  HANDLE get() const { return h_; }
  DWORD cod() const { return cod_; }

 private:
  HANDLE h_ = nullptr;
  DWORD cod_ = 0;
};

WORD Tip(actualizare::TipEveniment t) {
  switch (t) {
    case actualizare::TipEveniment::Eroare:
      return EVENTLOG_ERROR_TYPE;
    case actualizare::TipEveniment::Avertisment:
      return EVENTLOG_WARNING_TYPE;
    case actualizare::TipEveniment::Informatie:
      break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

class jurnalWindows final : public actualizare::JurnalEvenimente {
 public:
  explicit jurnalWindows(std::string rol) : rol_(std::move(rol)) {}

  // ReportEventW hands the record to the event log service and returns; the ID is the message's
  // in the program's message table (no severity bits), whose text is the one string. A source that
  // could not be opened, or whose handle failed a write (the event log service restarted), is
  // opened again for the next event.
  void Scrie(const actualizare::Eveniment& e) override {
    if (!sursa_ || !sursa_->get()) sursa_.emplace();
    DWORD cod = sursa_->cod();
    if (sursa_->get()) {
      const std::wstring text = platforma::Lat(TextInserat(e.Text));
      LPCWSTR siruri[] = {text.c_str()};
      if (!ReportEventW(sursa_->get(), Tip(e.Tip), 0, e.Id, nullptr, 1, 0, siruri, nullptr)) {
        cod = GetLastError();
        sursa_.reset();
      }
    }
    if (cod != 0 && !raportat_) {
      raportat_ = true;
      platforma::Jurnal(rol_ + " evenimentele nu se pot scrie în jurnalul sistemului: " +
                        "ReportEventW: " + platforma::EroareWindows(cod).text());
    }
  }

 private:
  std::string rol_;
  std::optional<SursaEvenimente> sursa_;
  bool raportat_ = false;
};

}  // namespace

std::unique_ptr<actualizare::JurnalEvenimente> jurnalEvenimenteOS(const std::string& rol) {
  return std::make_unique<jurnalWindows>(rol);
}

}  // namespace vidovurodore
