// A simulated fleet: N machines, each with its own data folder, running the real update cycle
// once a simulated minute against one simulated server behind a cache, in virtual time. Each run
// is one draw: the machines' identities, hours, clocks and crashes come from its seed.
#pragma once

#include <cstdint>
#include <functional>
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
inline constexpr int kZi = 24 * 60;

// What the publisher publishes: the channel's version, withdrawn versions, and the new
// version's stages (none: no "etapa"), paused from a minute on.
struct Publicare {
  std::uint64_t Seq = 1;
  int EmisLaMinut = 0;
  std::string Canal = kVeche;
  std::vector<std::string> Retrase;
  std::optional<int> OreEtapa;
  std::optional<int> OpritLaMinut;
};

// How the server answers during one minute.
enum class Raspuns { Normal, Ocupat, SemnaturaRea };

// The world the fleet lives in, each a share of the machines (drawn from the seed) or an event.
struct Lume {
  // On 8:00-18:00, each coming on and going off within its own half hour.
  double DinBirou = 0.5;
  // On 4 to 6 hours a day from an hour between 9:00 and 15:00 of its own.
  double JumatateDeZi = 0.12;
  // On about an hour a day: not among the machines whose coverage is measured.
  double Rar = 0.05;
  // The rest are always on, coming on one by one within the first 6 hours, so that their
  // manifest downloads, 6 hours apart, do not fall on the same minute.
  //
  // Agents busy for long stretches (3 to 8 hours of every day); the others are busy half an hour
  // in every three.
  double OcupatLung = 0.15;
  // Services that crash once a day at a minute of their own; the service manager starts them
  // again the minute after.
  double Prabusite = 0.05;
  // Every always-on machine restarts at this minute (03:00 of a patch night), down 3 minutes.
  std::optional<int> NoapteaPatch;
  // Clocks off by 2 minutes to 3 hours, either way; and one machine's clock a day ahead until a
  // minute of the first 12 hours, when it is moved back.
  double CeasDecalat = 0.15;
  bool CeasInapoiOZi = true;
  // Machines whose identifier cannot be read, and machines in cloned pools of 10 that share one.
  double FaraIdentificator = 0.03;
  double Clonate = 0.10;
  // The cache in front of the server refreshes its manifest every CacheMinute minutes, and the
  // signature a minute after it: the manifest up to that stale, and a mismatched pair for a
  // minute after each publication.
  int CacheMinute = 5;
  // A new channel version's package answers 404 for this long after its manifest appears.
  int LipsaMinute = 30;
};

struct Plan {
  int Masini = 50;
  std::uint64_t Samanta = 1;
  // The simulated minutes [Inceput, Minute); minute 0 is midnight UTC of a Monday.
  int Inceput = 0;
  int Minute = kZi;
  Lume lume;
  // What the server holds at a minute; the same minute always gives the same publication.
  std::function<Publicare(int)> Publicat;
  std::function<Raspuns(int)> Raspunde = [](int) { return Raspuns::Normal; };
  // A 503's Retry-After: delta-seconds, or the HTTP date of the given minute.
  int ReiaDupaSecunde = 600;
  std::optional<int> ReiaDupaLaMinut;
  // The installed version's package (the rollback's) is served with bytes that do not match.
  bool IntoarcereStricata = false;
  // The version whose coverage is counted, and the one whose installs and starts are counted.
  std::string Tinta = kNoua;
  std::string Defecta;
};

struct Minut {
  std::int32_t manifeste = 0, pachete = 0;
  std::int64_t octetiPachete = 0;
  std::int32_t pornite = 0;        // machines on
  std::int32_t peTinta = 0;        // machines whose installed version is the target
  std::int32_t peTintaZilnic = 0;  // of those on at least 4 hours a day
};

struct Rezultat {
  std::vector<Minut> minute;
  // Machines on at least 4 hours a day.
  int zilnice = 0;
  // Machines that installed the faulty version at least once, and the last minute a guard was
  // started for it (-1: never).
  int instalariDefecta = 0;
  int ultimaPornireDefecta = -1;
  // Requests from a machine sooner than the Retry-After the server gave it (real time).
  int cereriPreaDevreme = 0;
  std::int64_t cicluri = 0;
};

// Runs the plan in a fresh folder under `radacina`, removed at the end; an error when a machine's
// folder cannot be written. Plans may run at once, each in its own thread, once the log is mute.
[[nodiscard]] actualizare::Poate<Rezultat> Simuleaza(const Plan& p, const std::string& radacina);

// Silences the log, which thousands of cycles would fill with nothing worth keeping; returns what
// it wrote to before.
std::shared_ptr<platforma::IesireJurnal> Mut();

}  // namespace bench::flota
