// The uid of "nobody" from the password database.
#include <pwd.h>

#include "tests/suport/utilizator_nobody.h"

namespace suport {

unsigned UidNobody() {
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 0;
}

}  // namespace suport
