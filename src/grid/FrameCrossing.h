#pragma once
// The frame resolver at crossings: where the lines of up to four cells meet,
// the widest line is stretched over the crossing and the narrower ones are
// pulled back out of it, so that wide frames join without gaps or overlaps.
//
// Arms are numbered 1 left, 2 top, 3 right, 4 bottom, as seen from the
// crossing. No window is needed: the grid gathers the arms from the cells
// and asks for the end offset of one of them.

namespace velt {

// One line meeting a crossing.
struct TCrossArm {
  bool Line = true;    // the side has a line at all
  bool Frame = false;  // the line is a frame (else a one-pixel grid line)
  int Width = 1;       // the frame's width in pixels
  bool Outside = false;  // no row or column there (beyond the grid's edge)
};

// The weight of an arm: -2 beyond the grid's edge, -1 without a line, 0 for
// a grid line, the width for a frame.
inline int CrossArmWeight(const TCrossArm& A) {
  if (A.Outside && !A.Line) return -2;
  if (!A.Line) return -1;
  return A.Frame ? A.Width : 0;
}

// The widest of the four weights (index 1..4); ties go to the lower arm.
inline int CrossWidestArm(const int W[5]) {
  if (W[1] >= W[2] && W[1] >= W[3] && W[1] >= W[4]) return 1;
  if (W[2] > W[1] && W[2] >= W[3] && W[2] >= W[4]) return 2;
  if (W[3] > W[1] && W[3] > W[2] && W[3] >= W[4]) return 3;
  return 4;
}

// The offset added to the crossing end of arm Named (1..4) among Arms[1..4]
// (Arms[0] is not read): positive values point right or down.
inline int CrossOffset(int Named, const TCrossArm Arms[5]) {
  int W[5] = {0, CrossArmWeight(Arms[1]), CrossArmWeight(Arms[2]), CrossArmWeight(Arms[3]), CrossArmWeight(Arms[4])};
  int K = CrossWidestArm(W);
  // The two arms perpendicular to the named one.
  int A = Named == 1 || Named == 3 ? W[2] : W[1];
  int B = Named == 1 || Named == 3 ? W[4] : W[3];
  bool CrossIs3 = A == 3 || B == 3;
  bool CrossWide = A >= 2 || B >= 2;
  if (Named == 1 || Named == 2) {
    if (K == Named) return CrossIs3 ? 1 : 0;
    return CrossWide ? -2 : -1;
  }
  if (K == Named) return CrossWide ? -1 : 0;
  return CrossIs3 ? 2 : 1;
}

}  // namespace velt
