// The data folder's access rules and the owner and rule checks on Windows.
//
// What real Windows does, which Wine does not show (it keeps no access rules: it reads a file's
// Unix mode back as a list of its owner, the system account and Everyone, and turns a list it is
// given into a mode):
// - Deleting or renaming a file or folder needs DELETE on it or FILE_DELETE_CHILD on its folder;
//   whoever owns an object may always change its rules (WRITE_DAC), and WRITE_DAC or WRITE_OWNER
//   lead to everything else. So a folder above the one the service runs from is safe as long as
//   nobody else has those rights on it or owns it; adding entries to it (C:\ lets Authenticated
//   Users create folders) replaces nothing that exists.
// - An inherit-only entry (CREATOR OWNER's, for instance) applies to the children an object
//   will have, not to the object.
// - A volume's root is never deleted or renamed, so its own delete right threatens nothing (a
//   volume that Windows formats lets Authenticated Users "Modify" its root).
// - Only name-surrogate reparse points (junctions, symbolic links, mount points) send a name
//   elsewhere; compressed (WOF), deduplicated and cloud placeholder files carry other tags.
// - "Bypass traverse checking", which every account has unless a policy removes it, lets the
//   session's user reach the windows' folder through the data folder and "garda", which it may
//   not read: only the rules of the object opened count.
// - A service under the system account may set the owner to Administrators (a group of its
//   token that may own objects) and any rules.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "cmd/vidovurodore/os/descriptor_windows.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/judecata_drepturi.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;
using platforma::Eroare;
using platforma::Esec;
using platforma::Poate;

// Memory the security functions allocate, freed with LocalFree.
struct EliberareLocala {
  void operator()(void* p) const { LocalFree(p); }
};
using Local = std::unique_ptr<void, EliberareLocala>;

// Owner Administrators; the system account and Administrators in full (for a folder, also on
// what it will hold); on the windows' folder Everyone may also read and execute (0x1200a9):
// the windows run as whichever user has a session, and nothing there is secret.
constexpr wchar_t kSdPrivatDosar[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr wchar_t kSdPrivatFisier[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";
constexpr wchar_t kSdCititoriDosar[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)";
constexpr wchar_t kSdCititoriFisier[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)";

// A path with Windows' own separators only, so that the places compared and named read alike.
std::string Normala(const std::string& cale) {
  return platforma::TextCale(platforma::CaleDin(cale).make_preferred().lexically_normal());
}

Eroare EroareDe(const std::string& operatie, const std::string& cale, DWORD cod) {
  return Eroare::Inveleste(operatie + " " + cale + ": ", platforma::EroareWindows(cod));
}

// An object opened as itself: a junction, symbolic link or mount point is not followed.
Poate<Maner> DeschideObiectul(const std::string& cale, DWORD acces) {
  Maner h(CreateFileW(
      platforma::Lat(cale).c_str(), acces, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return Esec(EroareDe("open", cale, GetLastError()));
  return h;
}

// A reparse point that stands for another name: a junction, symbolic link or mount point.
// Compressed (WOF), deduplicated and cloud placeholder files carry reparse points too and are
// ordinary files. A reparse point whose tag could not be read counts as a link.
bool ELegaturaDupa(DWORD atribute, DWORD eticheta) {
  return (atribute & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (eticheta == 0 || IsReparseTagNameSurrogate(eticheta));
}

struct FelulObiectului {
  DWORD atribute = 0;
  DWORD eticheta = 0;  // the reparse tag; 0: none, or not known
};

// The attributes and reparse tag of the object opened (with FILE_READ_ATTRIBUTES), and the
// attributes of its name: Windows marks a link in both, Wine only in the name's (a Unix symbolic
// link reads as a junction there, with no tag).
Poate<FelulObiectului> Felul(const Maner& h, const std::string& cale) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &info, sizeof info)) {
    return Esec(EroareDe("stat", cale, GetLastError()));
  }
  FelulObiectului f{info.FileAttributes,
                    (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info.ReparseTag : 0};
  const DWORD numelui = GetFileAttributesW(platforma::Lat(cale).c_str());
  if (numelui != INVALID_FILE_ATTRIBUTES) {
    if ((numelui & FILE_ATTRIBUTE_REPARSE_POINT) && !(f.atribute & FILE_ATTRIBUTE_REPARSE_POINT)) {
      f.eticheta = 0;
    }
    f.atribute |= numelui;
  }
  return f;
}

Poate<bool> ELegatura(const Maner& h, const std::string& cale) {
  auto f = Felul(h, cale);
  if (!f) return Esec(f.error());
  return ELegaturaDupa(f->atribute, f->eticheta);
}

// Where the object opened really is, as Windows names it after every link and short name.
std::wstring CaleaFinala(const Maner& h) {
  std::wstring cale(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h.get(), cale.data(), static_cast<DWORD>(cale.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  cale.resize(n < cale.size() ? n : 0);
  return cale;
}

// A real path and one more name: a drive's root already ends in a separator.
std::wstring CuNumele(const std::wstring& folder, const std::wstring& nume) {
  return folder.ends_with(L'\\') ? folder + nume : folder + L"\\" + nume;
}

bool AceeasiCale(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Calls `f` with the name of each entry of the folder open as `h` (with FILE_LIST_DIRECTORY)
// but "." and "..", its attributes as the listing gives them (those of a link itself) and its
// reparse tag (which the listing gives in place of the size of extended attributes). The
// listing is of the object already opened and checked, never of a name looked up again (under
// Wine a listing by name also found nothing while a handle with DELETE access was open).
template <class F>
void PentruFiecare(const Maner& h, F f) {
  std::vector<std::byte> bloc(64 * 1024);
  for (auto clasa = FileIdBothDirectoryRestartInfo;; clasa = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(h.get(), clasa, bloc.data(),
                                      static_cast<DWORD>(bloc.size()))) {
      return;  // ERROR_NO_MORE_FILES at the end
    }
    for (std::size_t la = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bloc.data() + la);
      const std::wstring nume(e->FileName, e->FileNameLength / sizeof(WCHAR));
      const DWORD eticheta = (e->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? e->EaSize : 0;
      if (nume != L"." && nume != L"..") f(nume, e->FileAttributes, eticheta);
      if (e->NextEntryOffset == 0) break;
      la += e->NextEntryOffset;
    }
  }
}

// The owner and the rules of a security descriptor as SDDL, in Windows' own spelling; empty when
// they cannot be read.
std::wstring Sddl(PSECURITY_DESCRIPTOR sd) {
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    return L"";
  }
  const Local pastrat(text);
  return text;
}

// The same of the object open as `h`, which has READ_CONTROL; a mark that matches no text when
// they cannot be read.
std::wstring Sddl(const Maner& h) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h.get(), SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                      nullptr, nullptr, &sd) != ERROR_SUCCESS) {
    return L"?";
  }
  const Local pastrat(sd);
  const std::wstring text = Sddl(sd);
  return text.empty() ? L"?" : text;
}

// Sets an SDDL security descriptor on one object, not passed on to what it holds: every object
// of the data folder gets its own, and no link is ever followed on the way.
Poate<void> SeteazaPe(const Maner& h, const std::string& cale, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  const Local pastrat(sd);
  // Every cycle walks the data folder: rules that already hold are not written again, which would
  // rewrite each object's metadata every minute for nothing (and wake whatever watches it). Wine
  // reads rules back in another form than it was given, so there they are written every time.
  if (Sddl(h) == Sddl(sd)) return {};
  // The rules first: they need only what the owner has, the owner needs more.
  if (!SetKernelObjectSecurity(h.get(), DACL_SECURITY_INFORMATION, sd)) {
    return Esec(EroareDe("drepturile lui", cale, GetLastError()));
  }
  if (!SetKernelObjectSecurity(h.get(), OWNER_SECURITY_INFORMATION, sd)) {
    return Esec(EroareDe("proprietarul lui", cale, GetLastError()));
  }
  return {};
}

bool Inauntru(const fs::path& cale, const fs::path& folder) {
  const auto [f, c] = std::ranges::mismatch(folder, cale);
  return f == folder.end();
}

// Sets the rules of `cale` and of everything below it. Links are left alone: neither their
// own rules nor their targets' are touched. Each object is opened by its name, so a folder
// swapped for a junction meanwhile could lead the name elsewhere: an object is changed only
// when Windows places it where the walk expects it (`asteptat`: its folder's real path and its
// name; empty for the data folder itself). `dosar`: a folder by its folder's listing, the only
// kind opened for listing, so that a file is opened without any right to its bytes (which a
// holder who shares no reading would refuse).
Poate<void> SeteazaArborele(const std::string& cale, const std::wstring& asteptat, bool dosar,
                            const LocurileDatelor& l) {
  auto h = DeschideObiectul(cale, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES |
                                      (dosar ? FILE_LIST_DIRECTORY : 0));
  if (!h) return Esec(h.error());
  auto felul = Felul(*h, cale);
  if (!felul) return Esec(felul.error());
  if (ELegaturaDupa(felul->atribute, felul->eticheta)) return {};
  const std::wstring finala = CaleaFinala(*h);
  if (!asteptat.empty() && !AceeasiCale(finala, asteptat)) {
    return Esec(cale + " nu mai e unde era: drepturile lui rămân cum sunt");
  }
  const bool eDosar = felul->atribute & FILE_ATTRIBUTE_DIRECTORY;
  const bool cititori = Inauntru(platforma::CaleDin(cale), platforma::CaleDin(l.ferestre));
  const wchar_t* sddl = cititori ? (eDosar ? kSdCititoriDosar : kSdCititoriFisier)
                                 : (eDosar ? kSdPrivatDosar : kSdPrivatFisier);
  Poate<void> primul = SeteazaPe(*h, cale, sddl);
  // A folder that was a file when listed is opened without listing: the next walk does it.
  if (!eDosar || !dosar || finala.empty()) return primul;
  PentruFiecare(*h, [&](const std::wstring& nume, DWORD atributeCopil, DWORD eticheta) {
    if (ELegaturaDupa(atributeCopil, eticheta)) return;
    auto r = SeteazaArborele(platforma::Alatura(cale, platforma::Ingust(nume)),
                             CuNumele(finala, nume), atributeCopil & FILE_ATTRIBUTE_DIRECTORY, l);
    if (!r && primul) primul = r;
  });
  return primul;
}

// --- Security-critical: who else may change what the service runs. ---

// One object on the path, as itself: not a link, and its owner and access list pass the judgement
// for its place.
Poate<void> VerificaObiectul(const std::string& cale, const std::string& fel, Loc loc,
                             const Increderea& incredere) {
  // The rules and the attributes only: nothing that a holder of the file who shares no reading
  // could refuse.
  auto h = DeschideObiectul(cale, READ_CONTROL | FILE_READ_ATTRIBUTES);
  if (!h) return Esec(h.error());
  const std::string inceput = fel + " " + cale;
  // A drive's root is never a link on Windows; Wine shows its drives as Unix links.
  const bool radacina = platforma::CaleDin(cale) == platforma::CaleDin(cale).root_path();
  auto legatura = ELegatura(*h, cale);
  if (!legatura) return Esec(legatura.error());
  if (*legatura && !radacina) {
    return Esec(inceput +
                " e o legătură (junction, legătură simbolică sau punct de montare): ce rulează de "
                "acolo îl alege ținta ei");
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD r = GetSecurityInfo(h->get(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr, &sd);
  const Local pastrat(sd);
  if (r != ERROR_SUCCESS) return Esec(EroareDe("drepturile lui", cale, r));
  return JudecaDescriptorul(windows::DescriptorDin(sd), loc, incredere, fel, cale);
}

// Every step from the drive's root to `cale`, by the path as it is written: a link on the way
// is refused by the step that is one.
Poate<void> VerificaDrumul(const std::string& cale, const std::string& fel) {
  std::error_code ec;
  const fs::path absolut = fs::absolute(platforma::CaleDin(cale), ec).lexically_normal();
  if (ec) return Esec(platforma::EroareFisier("stat", cale, ec));
  std::vector<fs::path> pasi{absolut.root_path()};
  for (const auto& parte : absolut.relative_path()) {
    if (parte.empty()) continue;
    pasi.push_back(pasi.back() / parte);
  }
  const Increderea incredere = windows::IncredereaMasinii();
  for (std::size_t i = 0; i < pasi.size(); ++i) {
    const bool ultimul = i + 1 == pasi.size();
    // What the service runs, and the folder it runs from, take no one else's writes; the
    // folders above only must not be replaced.
    Loc loc = i == 0 ? Loc::Radacina : Loc::Deasupra;
    if (ultimul) {
      loc = fel == "fișierul" ? Loc::FisierulRulat : Loc::FolderulRularii;
    } else if (fel == "fișierul" && i + 2 == pasi.size()) {
      loc = Loc::FolderulRularii;
    }
    if (auto r = VerificaObiectul(platforma::TextCale(pasi[i]), ultimul ? fel : "folderul", loc,
                                  incredere);
        !r) {
      return r;
    }
  }
  return {};
}

// --- End of the security-critical stretch. ---

// Marks the object open as `h` (with DELETE) for removal. POSIX semantics take the name away at
// once even while another process (an antivirus scan) still holds the object, so that its
// folder can go too; systems before Windows 10 1709, and file systems without them, answer
// invalid parameter or not supported, and get the older form.
bool MarcheazaPentruStergere(const Maner& h) {
  // FileDispositionInfoEx and FILE_DISPOSITION_INFO_EX with FILE_DISPOSITION_FLAG_DELETE |
  // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS: the headers name them only for builds that require
  // Windows 10 1607, and the program runs on earlier builds too.
  constexpr auto kDispozitieEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  struct DispozitieEx {
    DWORD Flags;
  } ex{0x1 | 0x2};
  if (SetFileInformationByHandle(h.get(), kDispozitieEx, &ex, sizeof ex)) return true;
  const DWORD cod = GetLastError();
  if (cod != ERROR_INVALID_PARAMETER && cod != ERROR_NOT_SUPPORTED &&
      cod != ERROR_INVALID_FUNCTION) {
    return false;
  }
  FILE_DISPOSITION_INFO sterge{TRUE};
  return SetFileInformationByHandle(h.get(), FileDispositionInfo, &sterge, sizeof sterge);
}

// Removes `cale` by a handle of its own, opened without following a link, and only when
// Windows places the object where the removal expects it (`asteptat`): a folder swapped for a
// junction while its content is removed cannot lead the system account's deletes elsewhere. A
// link is deleted as itself. `dosar`: a folder by its name's attributes, the only kind opened
// for listing.
Poate<void> Sterge(const std::string& cale, const std::wstring& asteptat, bool dosar) {
  auto h = DeschideObiectul(cale, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES |
                                      (dosar ? FILE_LIST_DIRECTORY : 0));
  if (!h) {
    if (h.error().este(platforma::Fel::Negasit)) return {};
    return Esec(h.error());
  }
  auto felul = Felul(*h, cale);
  if (!felul) return Esec(felul.error());
  const DWORD atribute = felul->atribute;
  if (!AceeasiCale(CaleaFinala(*h), asteptat)) {
    return Esec(cale + " nu duce unde se aștepta (o legătură?): rămâne, și ce e dincolo de ea");
  }
  Poate<void> primul;
  if (dosar && (atribute & FILE_ATTRIBUTE_DIRECTORY) && !ELegaturaDupa(atribute, felul->eticheta)) {
    PentruFiecare(*h, [&](const std::wstring& nume, DWORD atributeCopil, DWORD) {
      auto r = Sterge(platforma::Alatura(cale, platforma::Ingust(nume)), CuNumele(asteptat, nume),
                      atributeCopil & FILE_ATTRIBUTE_DIRECTORY);
      if (!r && primul) primul = r;
    });
  }
  if (atribute & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO baza{};
    baza.FileAttributes =
        (atribute & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT |
                           FILE_ATTRIBUTE_DIRECTORY)) |
        FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h->get(), FileBasicInfo, &baza, sizeof baza);
  }
  if (!MarcheazaPentruStergere(*h) && primul) {
    primul = Esec(EroareDe("delete", cale, GetLastError()));
  }
  return primul;
}

}  // namespace

Poate<void> AplicaDrepturile(const LocurileDatelor& date) {
  const LocurileDatelor l{.dir = Normala(date.dir),
                          .ferestre = Normala(date.ferestre),
                          .descarcari = Normala(date.descarcari)};
  if (auto r = platforma::CreeazaDirector(l.dir, platforma::kMod755); !r) return r;
  Poate<void> primul = platforma::CreeazaDirector(l.ferestre, platforma::kMod755);
  if (auto r = SeteazaArborele(l.dir, L"", true, l); !r && primul) primul = r;
  return primul;
}

Poate<bool> CreeazaFisierPrivat(const std::string& cale) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kSdPrivatFisier, SDDL_REVISION_1, &sd,
                                                            nullptr)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  const Local pastrat(sd);
  SECURITY_ATTRIBUTES sa{
      .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = sd, .bInheritHandle = FALSE};
  // Given at creation, the rules replace what the folder would pass on: written as the walk
  // writes them.
  Maner h(CreateFileW(platforma::Lat(cale).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h && GetLastError() != ERROR_FILE_EXISTS) {
    return Esec(EroareDe("create", cale, GetLastError()));
  }
  return static_cast<bool>(h);
}

Poate<void> VerificaFolderul(const std::string& folder) {
  return VerificaDrumul(folder, "folderul");
}

namespace {

// The libraries beside a program, which its loader takes from its folder before the system's own
// (all of them: which ones it loads is the program's to say and may change with a version), each
// judged as the program itself.
Poate<void> VerificaBibliotecileDeLanga(const std::string& fisier) {
  const std::string folder = platforma::DirectorulLui(fisier);
  auto h = DeschideObiectul(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
  if (!h) return Esec(h.error());
  const Increderea incredere = windows::IncredereaMasinii();
  Poate<void> primul;
  PentruFiecare(*h, [&](const std::wstring& nume, DWORD atribute, DWORD) {
    if (!primul || (atribute & FILE_ATTRIBUTE_DIRECTORY) || nume.size() < 4 ||
        CompareStringOrdinal(nume.c_str() + nume.size() - 4, 4, L".dll", 4, TRUE) != CSTR_EQUAL) {
      return;
    }
    primul = VerificaObiectul(platforma::Alatura(folder, platforma::Ingust(nume)), "fișierul",
                              Loc::FisierulRulat, incredere);
  });
  return primul;
}

}  // namespace

Poate<void> VerificaFisierul(const std::string& fisier) {
  if (auto r = VerificaDrumul(fisier, "fișierul"); !r) return r;
  return VerificaBibliotecileDeLanga(Normala(fisier));
}

Poate<void> StergeFaraLegaturi(const std::string& deSters) {
  const std::string cale = Normala(deSters);
  const std::string folder = platforma::DirectorulLui(cale);
  auto parinte = DeschideObiectul(folder, FILE_READ_ATTRIBUTES);
  if (!parinte) return Esec(parinte.error());
  const std::wstring unde = CaleaFinala(*parinte);
  if (unde.empty()) return Esec(EroareDe("stat", folder, GetLastError()));
  const DWORD numelui = GetFileAttributesW(platforma::Lat(cale).c_str());
  const bool dosar = numelui != INVALID_FILE_ATTRIBUTES && (numelui & FILE_ATTRIBUTE_DIRECTORY);
  return Sterge(cale, CuNumele(unde, platforma::Lat(platforma::NumeFisier(cale))), dosar);
}

}  // namespace vidovurodore
