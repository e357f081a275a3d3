// The test authority in the system's store, which libcurl reads.
#include "tests/suport/nginx_tls.h"

namespace suport {

IncredereTls::IncredereTls(const std::string& certificat)
    : certificat_(certificat), instalat_(InstaleazaCaDeTest(certificat)) {}

IncredereTls::~IncredereTls() {
  try {
    StergeCaDeTest(instalat_);
  } catch (const std::exception&) {
    // A destructor must not throw; the file name says where the leftover is.
  }
}

}  // namespace suport
