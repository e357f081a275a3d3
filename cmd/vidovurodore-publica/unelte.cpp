// The tool's real publisher check and clock.
#include "cmd/vidovurodore-publica/unelte.h"

#include "cmd/vidovurodore/semnatura/semnatura.h"

namespace vidovurodore::publica {

Unelte UnelteReale() {
  return {verificaSemnaturaOS, platforma::Timp::Acum};
}

}  // namespace vidovurodore::publica
