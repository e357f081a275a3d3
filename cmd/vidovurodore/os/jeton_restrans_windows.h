// A confined token and environment for programs this process runs without trusting what they
// load: a program's own folder, the working folder and every folder on PATH are searched for its
// libraries, and some of those may be writable by users.
#pragma once

#include <windows.h>

#include <string>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare.h"

namespace vidovurodore::windows {

// A primary token made from this process's own: every privilege removed (SeChangeNotify stays, as
// Windows keeps it), the Administrators group, the system account and this process's own account
// deny-only, and low integrity. A library planted beside a program started with it runs with no
// more rights than a standard user's, and writes nothing above low integrity.
[[nodiscard]] platforma::Poate<Maner> JetonRestrans();

// An environment block (CREATE_UNICODE_ENVIRONMENT) made afresh: PATH holds only the system's own
// folders (System32, the Windows folder, Wbem), beside SystemRoot, windir, SystemDrive, ComSpec
// and TEMP/TMP in the Windows folder's Temp. Nothing of this process's environment is passed on.
std::wstring MediulRestrans();

}  // namespace vidovurodore::windows
