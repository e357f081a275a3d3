// Who runs a program this service starts without trusting what it loads (the agent's
// "--versiune"): a program's own folder, the working folder and every folder on PATH are searched
// for its libraries, and some of those may be writable by users.
//
// First choice, the LOCAL SERVICE account: a logon of "LocalService" in "NT AUTHORITY" with the
// service logon type, which Windows grants the system account without a password. That account
// holds no right of SYSTEM's or the Administrators', is in Users (to whom Program Files grants
// read-and-run, so the program and its own libraries load), and its logon session gets a
// non-interactive window station of its own (Service-0x0-3e5$) when the start-up information
// names the empty desktop, so user32 starts there and not on the service's.
// Second choice, when Windows will not give or take that token (a caller that is not the system
// account, as "o-data" run by an administrator): this process's own account, with the image-load
// mitigations below and only the system's folders on PATH.
#pragma once

#include <windows.h>

#include <string>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare.h"

namespace vidovurodore::windows {

// Image loads for a program run as this process: System32 searched before the program's folder,
// no image from a remote share, no image labelled low integrity.
inline constexpr DWORD64 kAtenuariIncarcare =
    PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_PREFER_SYSTEM32_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_REMOTE_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_LOW_LABEL_ALWAYS_ON;

// A primary token of the LOCAL SERVICE account (S-1-5-19). Windows gives it to the system account
// alone; any other caller gets the logon's error.
[[nodiscard]] platforma::Poate<Maner> JetonServiciuLocal();

// The environment block that Windows makes for `jeton` (its own variables and the system's, none
// of this process's), with PATH replaced by the system's own folders.
[[nodiscard]] platforma::Poate<std::wstring> MediulLui(HANDLE jeton);

// An environment block (CREATE_UNICODE_ENVIRONMENT) made afresh: PATH holds only the system's own
// folders (System32, the Windows folder, Wbem), beside SystemRoot, windir, SystemDrive, ComSpec
// and TEMP/TMP in the Windows folder's Temp. Nothing of this process's environment is passed on.
std::wstring MediulSistemului();

// True for the errors with which Windows refuses to start a program under another account's
// token (a privilege the caller lacks, a token it will not take, the account denied the program,
// its window station or desktop), as opposed to a program that cannot be run by anyone.
bool RefuzaIdentitatea(DWORD cod);

}  // namespace vidovurodore::windows
