// A simulated fleet: N machines, each with its own data folder, running the real update cycle
// once a simulated minute against one simulated server, in virtual time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actualizare/inregistrari.h"
#include "platforma/jurnal.h"

namespace bench::flota {

// The versions the fleet knows: every manifest lists all three.
inline constexpr char kVeche[] = "2.0.15";
inline constexpr char kNoua[] = "2.0.16";
inline constexpr char kUrmatoarea[] = "2.0.17";
// What one package download counts for: the simulated packages are small files, the counted
// bytes are those of a real installer.
inline constexpr std::int64_t kOctetiPachet = 100ll << 20;

// What the publisher publishes: the channel's version, withdrawn versions, and the new
// version's stages (none: no "etapa").
struct Publicare {
  std::uint64_t Seq = 1;
  int EmisLaMinut = 0;
  std::string Canal = kVeche;
  std::vector<std::string> Retrase;
  std::optional<int> OreEtapa;
};

// How the server answers during one minute.
enum class Raspuns { Normal, Ocupat, OcupatFaraReiaDupa, SemnaturaRea };

struct Plan {
  int Masini = 200;
  // The simulated minutes [Inceput, Minute); minute 0 is midnight UTC of a Monday.
  int Inceput = 0;
  int Minute = 24 * 60;
  // Machines of this share are on 8:00-18:00 (each starting within half an hour of 8:00), the
  // others always, coming on one by one within the first 6 hours so that their manifest
  // downloads, 6 hours apart, do not fall on the same minute.
  double DinBirou = 0.6;
  // Which publication the server holds at a minute (called in increasing order).
  std::function<Publicare(int)> Publicat;
  std::function<Raspuns(int)> Raspunde = [](int) { return Raspuns::Normal; };
  int ReiaDupaSecunde = 600;
  // The package MiB/s the server can send, per 100,000 machines (scaled to the fleet); 0: as fast
  // as asked. A slow server's downloads share it and last longer, and a machine's service does
  // nothing else until its download ends.
  double CapacitateMiBs = 0;
  // The version whose spread is measured, and the one whose installs are counted.
  std::string Tinta = kNoua;
  std::string Defecta;
};

struct Minut {
  std::int64_t manifeste = 0, octetiManifest = 0, pachete = 0, octetiPachete = 0;
  int pornite = 0;  // machines on
  int peTinta = 0;  // machines whose installed version is the target
};

struct Rezultat {
  std::vector<Minut> minute;
  // Machines that installed the faulty version at least once.
  int instalariDefecta = 0;
  // Package downloads under way at once, at most, and the longest, in minutes.
  int inCursVarf = 0, celMaiLungMinute = 0;
  std::int64_t cicluri = 0;
};

// Runs the plan in a fresh folder under `radacina`, removed at the end; an error when a machine's
// folder cannot be written. Plans may run at once, each in its own thread, once the log is mute.
[[nodiscard]] actualizare::Poate<Rezultat> Simuleaza(const Plan& p, const std::string& radacina);

// Silences the log, which thousands of cycles would fill with nothing worth keeping; returns what
// it wrote to before.
std::shared_ptr<platforma::IesireJurnal> Mut();

}  // namespace bench::flota
