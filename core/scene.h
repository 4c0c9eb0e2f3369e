#pragma once
#include <cstdint>

inline constexpr int32_t MaxPoints = 50000;
inline constexpr int32_t MaxSegments = 150000;

// The scene as read from its file: fixed tables, no allocation. Tables are
// indexed from 1 (entry 0 is unused). Drawing rewrites pointX and pointY with pixel positions.
struct Scene {
  int32_t pointCount;
  int32_t segmentCount;
  int32_t headerWord3;
  int32_t headerWord4;
  int32_t pointX[MaxPoints + 1];
  int32_t pointY[MaxPoints + 1];
  int32_t segFrom[MaxSegments + 1];
  int32_t segTo[MaxSegments + 1];
  int32_t segValue[MaxSegments + 1];
  int32_t minX;
  int32_t maxX;
  int32_t minY;
  int32_t maxY;
};
