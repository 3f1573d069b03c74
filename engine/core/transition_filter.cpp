// The loading transition's image filter.
#include "core/transition_filter.h"

#include <algorithm>
#include <cstring>

namespace qvcore {

const int kTransitionV[10][10] = {
    {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2},
    {-2, -2, -2, -2, -1, -1, -2, -2, -2, -2},
    {-2, -2, -2, -1, -1, -1, -1, -2, -2, -2},
    {-2, -2, -1, -1, -1, -1, -1, -1, -2, -2},
    {-2, -1, -1, -1, 0, 0, -1, -1, -1, -2},
    {2, 1, 1, 1, 0, 0, 1, 1, 1, 2},
    {2, 2, 1, 1, 1, 1, 1, 1, 2, 3},
    {2, 2, 2, 1, 1, 1, 1, 2, 2, 2},
    {2, 2, 2, 2, 1, 1, 2, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
};

const int kTransitionH[10][10] = {
    {-2, -2, -2, -2, -2, 2, 2, 2, 2, 2},
    {-2, -2, -2, -2, -1, 1, 2, 2, 2, 2},
    {-2, -2, -2, -1, -1, 1, 1, 2, 2, 2},
    {-2, -2, -1, -1, -1, 1, 1, 1, 2, 2},
    {-2, -1, -1, -1, 0, 0, 1, 1, 1, 2},
    {-2, -1, -1, -1, 0, 0, 1, 1, 1, 2},
    {-2, -2, -1, -1, -1, 1, 1, 1, 2, 2},
    {-2, -2, -2, -1, -1, 1, 1, 2, 2, 2},
    {-2, -2, -2, -2, -1, 1, 2, 2, 2, 2},
    {-2, -2, -2, -2, -2, 2, 2, 2, 2, 2},
};

bool TransitionPass(uint8_t* image, int pitch, int width, int height, TransitionPixels pixels,
                    int step, uint8_t* work) {
  if (pixels == TransitionPixels::kOther || !image || !work || width < 1 || height < 1) return false;
  const int p = pixels == TransitionPixels::kRgb24 ? 3 : 4;
  if (pitch < width * p) return false;
  // Blocks are a tenth of the image; an image narrower or lower than 10 pixels has blocks of one.
  const int bw = std::max(width / 10, 1);
  const int bh = std::max(height / 10, 1);
  const int brightness = (((step % 256) + 256) % 256) / 2;
  const int64_t pixelCount = static_cast<int64_t>(width) * height;

  // Displacement of each block in pixels: towards the centre by the table, up and left by the step.
  int64_t shift[100];
  for (int i = 0; i < 100; ++i) {
    const int64_t dy = -static_cast<int64_t>(kTransitionV[i / 10][i % 10]) - step;
    const int64_t dx = -static_cast<int64_t>(kTransitionH[i / 10][i % 10]) - step;
    shift[i] = dy * width + dx;
  }

  for (int y = 0; y < height; ++y) {
    const int blockRow = std::min(y / bh, 9);
    const uint8_t* row = image + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    uint8_t* out = work + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      const int block = 10 * blockRow + std::min(x / bw, 9);
      const uint8_t* pixel = row + static_cast<size_t>(x) * p;
      // The neighbour is taken in reading order over the whole image, so a horizontal shift past
      // an edge continues on the next or previous row; outside the image the pixel is its own.
      const int64_t n = static_cast<int64_t>(y) * width + x + shift[block];
      const uint8_t* neighbour = pixel;
      if (n > 0 && n < pixelCount) {
        neighbour = image + static_cast<size_t>(n / width) * static_cast<size_t>(pitch) +
                    static_cast<size_t>(n % width) * p;
      }
      for (int k = 0; k < 3; ++k) {
        out[x * 3 + k] = static_cast<uint8_t>(std::min((pixel[k] + neighbour[k]) / 2 + brightness, 255));
      }
    }
  }

  for (int y = 0; y < height; ++y) {
    uint8_t* row = image + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    const uint8_t* in = work + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    if (p == 3) {
      std::memcpy(row, in, static_cast<size_t>(width) * 3);
    } else {
      for (int x = 0; x < width; ++x) std::memcpy(row + x * 4, in + x * 3, 3);
    }
  }
  return true;
}

}  // namespace qvcore
