// The update server's client behind the machine's proxy, a real one (tinyproxy on loopback): on
// Linux the proxy of the service's environment, as its systemd unit sets it; on Windows the
// machine's WinHTTP proxy, as `netsh winhttp set proxy` stores it. The agent's client never uses
// it. What neither build shows here: a proxy found by WPAD on a network or named in a PAC file
// (Wine's WinHTTP evaluates no PAC file for a session's automatic proxy), and a proxy that asks for
// the machine account's credentials (Negotiate or NTLM needs a domain), which the Windows client
// answers once with the default credentials set for the proxy alone (the decision is
// detaliu::SchemaContuluiMasinii, tested as a table; the real answer is the test kit's).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platforma/http_client.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/proxy_masina.h"
#include "tests/suport/server_http.h"
#include "tests/suport/tinyproxy.h"

namespace platforma {
namespace {

using namespace std::chrono_literals;

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(suport::TinyproxyInstalat(d.sub("cauta")),
                      "needs tinyproxy (scripts/pregateste.sh installs it)");
    srv.rute().Get("/descarca/rudad-evorizo/manifest.json",
                   [this](const httplib::Request& req, httplib::Response& res) {
                     const std::lock_guard l(mu);
                     via.push_back(req.get_header_value("Via"));
                     res.set_content("{}", "application/json");
                   });
    srv.porneste();
  }

  std::string adresa() const { return srv.adresa() + "/descarca/rudad-evorizo/manifest.json"; }
  std::vector<std::string> viaVazute() {
    const std::lock_guard l(mu);
    return via;
  }

  suport::DirectorTemporar d;
  suport::ServerHttp srv;
  std::mutex mu;
  std::vector<std::string> via;  // each request's Via header, empty when it came straight
};

TEST_F(ProxyTest, ServerulDeActualizariPrinProxyulMasinii) {
  suport::Tinyproxy proxy(d.sub("proxy"));
  {
    const suport::ProxyulMasinii setat(proxy.adresa());
    const auto prinProxy = ClientHttp(20s).Get(adresa(), 1024);
    ASSERT_TRUE(prinProxy) << prinProxy.error().text();
    EXPECT_EQ(prinProxy->cod, 200);
    EXPECT_EQ(prinProxy->corp, "{}");
    // The agent's client goes straight to its address whatever the machine says.
    const auto direct = ClientHttp(20s, ClientHttp::Proxy::Niciunul).Get(adresa(), 1024);
    ASSERT_TRUE(direct) << direct.error().text();
    EXPECT_EQ(direct->cod, 200);
  }
  {
    // Hosts the setting leaves out (no_proxy; WinHTTP's bypass list) are reached straight.
    const suport::ProxyulMasinii setat(proxy.adresa(), "127.0.0.1");
    const auto ocolit = ClientHttp(20s).Get(adresa(), 1024);
    ASSERT_TRUE(ocolit) << ocolit.error().text();
    EXPECT_EQ(ocolit->cod, 200);
  }
  const auto v = viaVazute();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NE(v[0].find("tinyproxy"), std::string::npos) << v[0];
  EXPECT_EQ(v[1], "");
  EXPECT_EQ(v[2], "");
}

TEST_F(ProxyTest, UnProxyCareRefuzaOpresteCererea) {
  suport::Tinyproxy proxy(d.sub("proxy"), /*refuza=*/true);
  const suport::ProxyulMasinii setat(proxy.adresa());
  const auto r = ClientHttp(20s).Get(adresa(), 1024);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->cod, 403) << r->stare;
  EXPECT_TRUE(viaVazute().empty());
}

}  // namespace
}  // namespace platforma
