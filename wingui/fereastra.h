// The progress window: shows what its view function says, refreshes twice a second.
#pragma once

#include <functional>
#include <string>

namespace wingui {

enum class Tone { Reusit = 0, Atentie = 1, Eroare = 2 };

// The window's own view record.
struct VedereActualizare {
  std::string Titlu;
  std::string Text;
  bool Animatie = false;
  bool Final = false;
  Tone Ton = Tone::Reusit;
  bool Inchide = false;
  bool operator==(const VedereActualizare&) const = default;
};

using FunctieVedere = std::function<VedereActualizare()>;

// Shows the window for `vedere` on the calling thread and returns when it is gone,
// or at once when it is not shown (first view already closing, another window of
// this process open, or the window cannot be made).
void ArataActualizarea(const FunctieVedere& vedere);

}  // namespace wingui
