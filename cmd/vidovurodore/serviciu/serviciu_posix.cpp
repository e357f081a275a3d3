// Service mode on POSIX: the loop in the foreground, SIGTERM and SIGINT as the stop
// request, an exclusive lock on a file in the data folder while it runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cmd/vidovurodore/os/fd_posix.h"
#include "cmd/vidovurodore/serviciu/bucla.h"
#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

namespace {

using namespace std::chrono_literals;

// Blocks the stop signals for the whole process while it lives, so only sigwait sees them.
class SemnaleBlocate {
 public:
  SemnaleBlocate() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, &vechi_);
  }
  ~SemnaleBlocate() { pthread_sigmask(SIG_SETMASK, &vechi_, nullptr); }
  const sigset_t& set() const { return set_; }

 private:
  sigset_t set_, vechi_;
};

}  // namespace

platforma::Poate<void> ruleazaServiciul(const std::string& dir, const Dependinte& dep) {
  if (auto r = platforma::CreeazaDirector(dir, platforma::kMod755); !r) return r;
  Fd lacat{open(CaleLacatServiciu(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
  if (lacat.get() < 0) {
    return platforma::Esec("serviciul nu poate deschide " + CaleLacatServiciu(dir) + ": " +
                           std::strerror(errno));
  }
  if (flock(lacat.get(), LOCK_EX | LOCK_NB) != 0) {
    return platforma::Esec("serviciul vidovurodoreului rulează deja");
  }

  SemnaleBlocate semnale;
  SemnalOprire stop, gata;
  std::thread ciclurile([&] {
    bucla(dir, dep, stop);
    gata.ridica();
  });

  // The first SIGTERM or SIGINT stops the loop, which ends only when asked; later ones are
  // swallowed. No timeout: an idle service should not wake between its cycles.
  for (;;) {
    const int s = sigwaitinfo(&semnale.set(), nullptr);
    if (s == SIGTERM || s == SIGINT) break;
  }
  if (opresteBucla(stop, gata, 20s)) {
    ciclurile.join();
    return {};
  }
  // The cycle still runs and uses what the process's destructors would destroy (the logger, the
  // dependencies handed in): the process ends here, with its last line already written.
  std::_Exit(0);
}

platforma::Poate<void> instaleazaServiciul(const std::vector<std::string>& cuvinte) {
  const std::string cuvant = cuvinte.empty() ? "" : cuvinte.front();
  if (cuvant != "instaleaza" && cuvant != "opreste" && cuvant != "sterge") {
    return platforma::Esec("comandă necunoscută: " + cuvant);
  }
  return platforma::Esec(
      "pe acest sistem serviciile sunt administrate de sistem (" + cuvant +
      " nu se aplică); pornește vidovurodore fără cuvinte sub administratorul de "
      "servicii");
}

}  // namespace vidovurodore
