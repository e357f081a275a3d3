// Windows error codes as error values.
#pragma once

#include "platforma/eroare.h"

namespace platforma {

// The system's own message for a Windows error code or HRESULT (its code in hexadecimal when it
// has none), as the error's whole text. Missing files and folders are Fel::Negasit, a refused
// access Fel::Permisiune.
Eroare EroareWindows(unsigned long cod);

}  // namespace platforma
