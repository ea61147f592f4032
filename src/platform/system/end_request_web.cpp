#include "platform/system/end_request.h"

namespace zanthor {

// The page's program is ended by its page, and Node.js's by Node.js: no signal reaches the
// game, and there is no display to lose.
void CatchEndingSignals() {}
bool EndAsked() {
  return false;
}
void AskEndForLostDisplay() {}
void EndAtOnceOnSignal() {}
void EndAsAsked() {}

}  // namespace zanthor
