// The process-wide logger: whole lines with the local date and time in front.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platforma {

// Where log lines go; each call receives one complete line.
class IesireJurnal {
 public:
  virtual ~IesireJurnal() = default;
  virtual void scrie(std::string_view linie) = 0;
};

// Logs "yyyy/mm/dd hh:mm:ss message\n" (local time) with one write.
void Jurnal(std::string_view mesaj);

// Sends the lines to `iesire`; nullptr sends them to standard error. Returns the previous one.
std::shared_ptr<IesireJurnal> SeteazaIesireaJurnalului(std::shared_ptr<IesireJurnal> iesire);

// The line as it is written for a message logged at `acum`.
std::string LinieDeJurnal(std::string_view mesaj, const class Timp& acum);

}  // namespace platforma
