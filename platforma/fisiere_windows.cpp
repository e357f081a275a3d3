// File operations on Windows, by UTF-16 paths.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace platforma {

namespace {

// errno for the codes that the callers tell apart (a missing file above all); the rest read as
// an input/output error, as the C library's own mapping mostly does.
int Errno(DWORD cod) {
  switch (cod) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// The three stream modes the program uses: read, create or empty and write, append.
struct ModDeschidere {
  DWORD acces;
  DWORD creare;
  int crt;
};

bool ModDin(const char* mod, ModDeschidere& m) {
  if (std::strcmp(mod, "rb") == 0) {
    m = {GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY};
  } else if (std::strcmp(mod, "wb") == 0) {
    m = {GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY | _O_BINARY};
  } else if (std::strcmp(mod, "ab") == 0) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the file as it
    // is then, whatever another process appended meanwhile.
    m = {FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND | _O_BINARY};
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::FILE* detaliu::Deschide(const std::string& cale, const char* mod) {
  ModDeschidere m{};
  if (!ModDin(mod, m)) {
    errno = EINVAL;
    return nullptr;
  }
  // Every sharing: a handle of this program never stops another process from reading,
  // writing, renaming over or deleting the file (a window's read must not make the
  // guard's one write of its result fail). _wfopen shares no delete.
  const HANDLE h = CreateFileW(Lat(cale).c_str(), m.acces,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               m.creare, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = Errno(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), m.crt);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mod);
  if (f == nullptr) {
    const int e = errno;
    _close(fd);  // closes the handle too
    errno = e;
  }
  return f;
}

bool detaliu::SincronizeazaFisier(std::FILE* f) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return false;
  if (FlushFileBuffers(h)) return true;
  errno = EIO;
  return false;
}

// NTFS journals a rename; the fallback's MOVEFILE_WRITE_THROUGH waits for it as well.
Poate<void> detaliu::SincronizeazaDirector(const std::string&) {
  return {};
}

namespace {

// FILE_RENAME_INFO with the flags of FileRenameInfoEx (Windows 10 1709 and later), which
// MinGW's headers do not name.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kInlocuiesteDaca = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kSemanticaPosix = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS

// The rename with POSIX semantics: the old target's name goes at once, even while readers
// that share delete hold it open (they keep reading the old content). NTFS on Windows 10
// and later; other systems and file systems refuse the information class, and then false
// with the error to fall back on is returned.
bool RedenumestePosix(const std::wstring& din, const std::wstring& in, DWORD& cod) {
  // DELETE alone: a running program's file may be renamed, not opened for writing.
  const HANDLE h = CreateFileW(din.c_str(), DELETE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    cod = GetLastError();
    return false;
  }
  // FILE_RENAME_INFO ends in the name's first character; the rest follows it.
  const std::size_t octeti = offsetof(FILE_RENAME_INFO, FileName) + (in.size() + 1) * sizeof(WCHAR);
  std::vector<std::byte> bloc(octeti);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(bloc.data());
  // The union's first member is ReplaceIfExists (BOOLEAN); FileRenameInfoEx reads it as Flags.
  const DWORD flags = kInlocuiesteDaca | kSemanticaPosix;
  std::memcpy(info, &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(in.size() * sizeof(WCHAR));
  std::memcpy(info->FileName, in.c_str(), (in.size() + 1) * sizeof(WCHAR));
  const bool ok =
      SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(octeti));
  cod = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(h);
  return ok;
}

// The codes by which a system or file system says it has no FileRenameInfoEx (Wine 8 gives
// ERROR_INVALID_PARAMETER).
bool FaraRedenumirePosix(DWORD cod) {
  return cod == ERROR_INVALID_PARAMETER || cod == ERROR_INVALID_FUNCTION ||
         cod == ERROR_NOT_SUPPORTED || cod == ERROR_CALL_NOT_IMPLEMENTED;
}

DWORD RedenumesteOdata(const std::wstring& din, const std::wstring& in) {
  DWORD cod = ERROR_SUCCESS;
  if (RedenumestePosix(din, in, cod)) return ERROR_SUCCESS;
  if (!FaraRedenumirePosix(cod)) return cod;
  // Without POSIX semantics a reader of the old file that did not share delete, and under
  // Wine any reader at all, makes this fail.
  if (MoveFileExW(din.c_str(), in.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

// A reader of the target, or a process that has it mapped, makes a replace fail with these.
bool Tinut(DWORD cod) {
  return cod == ERROR_ACCESS_DENIED || cod == ERROR_SHARING_VIOLATION ||
         cod == ERROR_LOCK_VIOLATION;
}

Eroare EroareRedenumire(const std::string& din, const std::string& in, DWORD cod) {
  const auto ec = std::error_code(static_cast<int>(cod), std::system_category());
  return EroareFisier("rename " + din, in, ec);
}

}  // namespace

Poate<void> Redenumeste(const std::string& din, const std::string& in) {
  const DWORD cod = RedenumesteOdata(Lat(din), Lat(in));
  if (cod != ERROR_SUCCESS) return Esec(EroareRedenumire(din, in, cod));
  return {};
}

Poate<void> Inlocuieste(const std::string& din, const std::string& in) {
  const std::wstring dinLat = Lat(din), inLat = Lat(in);
  const auto pana = std::chrono::steady_clock::now() + kRabdareInlocuire;
  for (;;) {
    const DWORD cod = RedenumesteOdata(dinLat, inLat);
    if (cod == ERROR_SUCCESS) return {};
    // A reader holds the file only for a moment; a holder that outlasts the patience wins,
    // and the caller reports it.
    if (!Tinut(cod) || std::chrono::steady_clock::now() >= pana) {
      return Esec(EroareRedenumire(din, in, cod));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Eroare detaliu::EroareCod(std::error_code ec) {
  // The standard library's text of a Windows code is in the ANSI code page.
  if (ec.category() == std::system_category()) return EroareWindows(static_cast<DWORD>(ec.value()));
  return EroareCodPortabil(ec);
}

std::string DirectorProgrameImplicit() {
  return "C:\\Program Files";
}

std::string VariabilaMediu(const char* nume) {
  const wchar_t* v = _wgetenv(Lat(nume).c_str());
  return v ? Ingust(v) : "";
}

}  // namespace platforma
