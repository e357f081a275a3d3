// Events to syslog: datagrams read back from a socket the test listens on, and a log that is
// not there, which is logged once.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "cmd/vidovurodore/mediu/evenimente.h"
#include "cmd/vidovurodore/mediu/evenimente_posix.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"

namespace vidovurodore {
namespace {

using actualizare::Eveniment;
using actualizare::TipEveniment;
namespace eveniment = actualizare::eveniment;

// A unix datagram socket bound at `cale`, as the system's log listens at /dev/log.
class SocketSyslog {
 public:
  explicit SocketSyslog(const std::string& cale) : fd_(::socket(AF_UNIX, SOCK_DGRAM, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, cale.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << errno;
  }
  // The next datagram, or empty text when none is waiting.
  std::string primeste() {
    char buf[4096];
    const ssize_t n = ::recv(fd_.get(), buf, sizeof buf, MSG_DONTWAIT);
    return n < 0 ? "" : std::string(buf, static_cast<std::size_t>(n));
  }

 private:
  Fd fd_;
};

TEST(EvenimenteSyslog, CuIdSiPrioritate) {
  suport::DirectorTemporar d;
  const std::string cale = d.sub("log");
  SocketSyslog log(cale);
  jurnalSyslog j("[test]", cale);
  const std::string pid = std::to_string(::getpid());
  struct Caz {
    Eveniment e;
    std::string datagrama;
  };
  const Caz cazuri[] = {
      {{eveniment::kEsuat, TipEveniment::Eroare, "2.0.15: nici versiunea veche nu răspunde"},
       "<27>TolvaneVadedarVidovurodore[" + pid +
           "]: eveniment 102: 2.0.15: nici versiunea veche nu răspunde"},
      {{eveniment::kBlocat, TipEveniment::Avertisment, "2.0.15: agentul nu s-a închis"},
       "<28>TolvaneVadedarVidovurodore[" + pid + "]: eveniment 103: 2.0.15: agentul nu s-a închis"},
      {evenimentServiciuOprit(), "<30>TolvaneVadedarVidovurodore[" + pid +
                                     "]: eveniment 2: " + evenimentServiciuOprit().Text},
  };
  for (const Caz& c : cazuri) {
    j.Scrie(c.e);
    EXPECT_EQ(log.primeste(), c.datagrama);
  }
}

TEST(EvenimenteSyslog, FaraJurnalSeSpuneODataSiNuAsteapta) {
  suport::DirectorTemporar d;
  auto prins = std::make_shared<suport::JurnalPrins>();
  const auto vechi = platforma::SeteazaIesireaJurnalului(prins);
  {
    jurnalSyslog j("[vidovurodore]", d.sub("nu-exista"));
    for (int i = 0; i < 3; ++i) j.Scrie(evenimentServiciuOprit());
  }
  platforma::SeteazaIesireaJurnalului(vechi);
  ASSERT_EQ(prins->linii.size(), 1u);
  EXPECT_TRUE(prins->linii[0].starts_with("[vidovurodore] evenimentele nu se pot trimite la " +
                                          d.sub("nu-exista") + ": "))
      << prins->linii[0];
}

}  // namespace
}  // namespace vidovurodore
