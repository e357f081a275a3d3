#include "cmd/vidovurodore/os/utilizator_windows.h"

#include "cmd/vidovurodore/os/maner_windows.h"

namespace vidovurodore::windows {

std::vector<BYTE> UtilizatorulTokenului(HANDLE token) {
  DWORD n = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &n);
  std::vector<BYTE> buf(n);
  if (n == 0 || !GetTokenInformation(token, TokenUser, buf.data(), n, &n)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
  const auto* inceput = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(inceput, inceput + GetLengthSid(sid));
}

std::vector<BYTE> UtilizatorulMeu() {
  HANDLE t = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &t)) return {};
  const Maner token(t);
  return UtilizatorulTokenului(token.get());
}

}  // namespace vidovurodore::windows
