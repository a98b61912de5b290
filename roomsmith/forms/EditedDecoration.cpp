/*
 * Turns slider fractions into plan scroll offsets across the part of the plan the view cannot
 * show.
 */
#include "forms/EditedDecoration.h"

namespace ryn::roomsmith {

float PlanScrollOffsetX(float planWidth, float viewWidth, float zoom, float fraction) {
  return -(planWidth - viewWidth / zoom) * fraction;
}

float PlanScrollOffsetY(float planHeight, float viewHeight, float zoom, float fraction) {
  // Y runs the other way: fraction 1 gives 0 and fraction 0 gives minus that hidden length.
  return (fraction - 1) * (planHeight - viewHeight / zoom);
}

}  // namespace ryn::roomsmith
