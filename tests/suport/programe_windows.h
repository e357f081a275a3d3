// Programs that Windows tests start as copies of themselves, and their end.
#pragma once

#include <string>

namespace suport {

// A copy of this test program at `cale`, its folder made if need be: Wine names an image after
// the file it was started from (a hard link keeps its first name), so a copy under another name
// plays a part of its own.
void CopiazaAcestProgram(const std::string& cale);

// Ends every process whose image has the file name `nume`; false when there was none.
bool OmoaraDupaNume(const std::wstring& nume);

// Ends, at the end of a test, every process whose image has the file name `nume`: the programs
// that the code under test starts and does not hand back.
struct OmoaraLaSfarsit {
  std::wstring nume;
  ~OmoaraLaSfarsit() { OmoaraDupaNume(nume); }
};

}  // namespace suport
