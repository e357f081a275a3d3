// Who may change what the service keeps and runs: the rules the program sets on its data folder,
// the checks of a folder or file before anything runs from it, and removal that never follows a
// link.
#pragma once

#include <string>
#include <vector>

#include "platforma/eroare.h"

namespace vidovurodore {

// The places in the data folder whose rules differ.
struct LocurileDatelor {
  std::string dir;         // the data folder
  std::string ferestre;    // what the windows read and run as the session's user
  std::string descarcari;  // the packages
};

// Sets the rules of the data folder and of everything in it; the folder and `ferestre` are
// created when missing. Windows: owner Administrators; the system account and Administrators in
// full, nobody else; `ferestre` and what it holds readable and runnable by everyone too. POSIX: the
// layout's modes, on what already exists too: folders 0755, `descarcari` and below 0700 with files
// for the owner alone, executables 0755, other files 0644. A link inside is left alone and never
// followed. The first error met; the rest is still done.
[[nodiscard]] platforma::Poate<void> AplicaDrepturile(const LocurileDatelor& l);

// Creates the empty file `cale` in the packages' folder when it is missing, with the rules that
// AplicaDrepturile gives such a file (the system account and Administrators alone; POSIX: 0600),
// so that the next walk finds nothing to change and the file's change time stays. An existing
// file is left as it is. Whether it was made here.
[[nodiscard]] platforma::Poate<bool> CreeazaFisierPrivat(const std::string& cale);

// --- Security-critical: the checks before anything runs from a place. ---
// Trusted on Windows: the accounts and groups that already hold the machine, never a user's own
// account nor a group made there (judecata_drepturi.h has the list); on POSIX root alone (and, in a
// process that is not root, its own user, which only the tests are). Every refusal says what an
// administrator does about it.

// An error naming the folder when anyone else may write into `folder`, or may replace it or a
// folder above it (delete or rename it, change its rules, own it; a drive's root is never deleted),
// or when a link (a junction, symbolic link or mount point) stands on the way.
[[nodiscard]] platforma::Poate<void> VerificaFolderul(const std::string& folder);
// The same for a file: nobody else may write, replace or re-permission it or its folder.
[[nodiscard]] platforma::Poate<void> VerificaFisierul(const std::string& fisier);
// The names in `folder` other than `pastrate` (links and folders count too); empty when the
// folder cannot be read.
std::vector<std::string> StraineIn(const std::string& folder,
                                   const std::vector<std::string>& pastrate);
// --- End of the security-critical stretch. ---

// Removes `cale` and, for a folder, all it holds, never through a link: a junction, symbolic
// link or mount point is removed itself and what it points to is left untouched. The first
// error; what could be removed is gone.
[[nodiscard]] platforma::Poate<void> StergeFaraLegaturi(const std::string& cale);

}  // namespace vidovurodore
