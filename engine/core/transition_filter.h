// One pass of the loading transition's image filter, as a pure function on a locked image: every
// pixel is averaged with a neighbour displaced by the block tables and the step, and brightened by
// (step mod 256) / 2. Works for any size and pitch.
#pragma once
#include <cstdint>

namespace qvcore {

enum class TransitionPixels {
  kRgb24,   // R8G8B8: 3 bytes a pixel
  kRgb32,   // A8R8G8B8 / X8R8G8B8: 4 bytes, the fourth kept as it is
  kOther,   // any other format: the image is left unchanged
};

// The displacement tables, by block row and block column.
extern const int kTransitionV[10][10];
extern const int kTransitionH[10][10];

// Filters `image` (height rows of `pitch` bytes, top row first) in place. `work` is scratch of
// width x height x 3 bytes. Returns false (image untouched) for kOther, a null buffer, a size
// below 1 or a pitch too small for the width.
bool TransitionPass(uint8_t* image, int pitch, int width, int height, TransitionPixels pixels,
                    int step, uint8_t* work);

}  // namespace qvcore
