// Extra ships: the first at 10000 points, then at 40000 and every further 40000.
#include "game/vorx.h"

namespace zanthor {

void Vorx::CheckExtend() {
  const double score = ValueOf(ControlId::Score);
  const bool due = (ExtendCount == 0 && score >= 10000) ||
                   (ExtendCount >= 1 && score >= Narrow<int32_t>(int64_t{ExtendCount} * 40000));
  if (!due) return;  // at most one ship per call
  ExtendCount = Narrow<int32_t>(int64_t{ExtendCount} + 1);
  SetValue(ControlId::Mshp, static_cast<int64_t>(ValueOf(ControlId::Mshp)) + 1);
  Redraw(ControlId::Mshp);
  PlayEffect(Channel::ExtendSnd);
}

}  // namespace zanthor
