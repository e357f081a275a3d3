// What the long run needs of the platform: the counts a process keeps, the publisher check of
// the measured loop, and the authorities it trusts.
#pragma once

#include <map>
#include <string>

#include "cmd/vidovurodore/mediu/dependinte.h"

namespace bench::lung {

// What this process holds now: the counts that must not grow in a steady service (descriptors
// or handles, threads, GDI and USER objects), under their names, and its private memory in KiB
// under "privat_kib".
std::map<std::string, long long> Numaratori();

// The build, as the table names it.
std::string Build();

// The program-files folder of the run, where the program looks for its data folder and the
// agent: `temporar` where the measured process can be told so (the "ProgramFiles" variable), the
// machine's own under Wine, which sets that variable itself in every process.
std::string FolderulProgramelor(const std::string& temporar);

// The publisher check of the measured loop: the program's own, with the test authority whose
// certificate (PEM file) is `certificatCa` trusted where the platform's check looks at the chain.
vidovurodore::FunctieSemnatura Semnatura(const std::string& certificatCa);

}  // namespace bench::lung
