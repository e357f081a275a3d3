// The session lock: at most one progress window per user session.
#pragma once

#include <memory>

namespace actualizare::fereastra {

class LacatSesiune {
 public:
  enum class Stare { Indisponibil, Ocupat, Luat };

  // Takes the lock of the caller's session; it is held while the object lives.
  static LacatSesiune Ia();
  Stare stare() const { return stare_; }

  LacatSesiune(LacatSesiune&&) noexcept;
  LacatSesiune& operator=(LacatSesiune&&) noexcept;
  ~LacatSesiune();

 private:
  struct Maner;
  LacatSesiune(Stare s, std::unique_ptr<Maner> m);
  Stare stare_;
  std::unique_ptr<Maner> maner_;
};

}  // namespace actualizare::fereastra
