// Scaling with point, linear, triangle and box filters; mip chains; rectangle copies with format
// conversion; colour keys; normal maps from heights.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3dx8/image.h"

namespace qv::img {

namespace {

// One source pixel that contributes to a target pixel, with its share of the result.
struct Tap {
  uint32_t index;
  float weight;
};

// Source index i folded into 0..n-1: mirrored at the edges, or wrapped.
uint32_t Address(int64_t i, uint32_t n, bool mirror) {
  const int64_t nn = n;
  if (mirror) {
    const int64_t period = 2 * nn;
    // The remainder of a negative number is negative in C++, so the period is added and the
    // remainder taken again. With n = 4, index -1 gives 7 when mirrored and folds to 0, and index
    // 4 folds to 3; wrapped, -1 becomes 3.
    int64_t m = ((i % period) + period) % period;
    return static_cast<uint32_t>(m < nn ? m : period - 1 - m);
  }
  return static_cast<uint32_t>(((i % nn) + nn) % nn);
}

// For every target index along one axis: where to read and with what weights (summing to 1).
void Weights(uint32_t srcN, uint32_t dstN, uint32_t kind, bool mirror, std::vector<std::vector<Tap>>* out) {
  out->assign(dstN, {});
  // Source pixels per target pixel: above 1 when shrinking, below 1 when enlarging.
  const double scale = static_cast<double>(srcN) / dstN;
  for (uint32_t x = 0; x < dstN; ++x) {
    std::vector<Tap>& taps = (*out)[x];
    if (srcN == dstN) {
      taps.push_back({x, 1.0f});
      continue;
    }
    switch (kind) {
      case kFilterPoint: {
        // Takes the source pixel under the centre of the target pixel. From 4 to 2 pixels these
        // are indices 1 and 3. The limit guards against rounding past the end.
        const uint32_t i = std::min<uint32_t>(srcN - 1, static_cast<uint32_t>((x + 0.5) * scale));
        taps.push_back({i, 1.0f});
        break;
      }
      case kFilterLinear: {
        // Pixel centres lie at half positions, hence the shift by 0.5 both ways. From 2 to 4
        // pixels, target 0 lands at -0.25: source -1 with weight 0.25, folded back by Address, and
        // source 0 with 0.75.
        const double c = (x + 0.5) * scale - 0.5;
        const double f = std::floor(c);
        const float t = static_cast<float>(c - f);
        taps.push_back({Address(static_cast<int64_t>(f), srcN, mirror), 1.0f - t});
        taps.push_back({Address(static_cast<int64_t>(f) + 1, srcN, mirror), t});
        break;
      }
      case kFilterBox: {
        // Averages the source span under the target pixel, with partly covered pixels counting by
        // their share. From 5 to 2 pixels, target 0 spans 0 to 2.5: weights 1, 1 and 0.5, which
        // become 0.4, 0.4 and 0.2.
        const double lo = x * scale, hi = (x + 1) * scale;
        double sum = 0;
        for (int64_t i = static_cast<int64_t>(std::floor(lo)); i < hi; ++i) {
          const double w = std::min<double>(hi, i + 1) - std::max<double>(lo, i);
          if (w <= 0) continue;
          taps.push_back({Address(i, srcN, mirror), static_cast<float>(w)});
          sum += w;
        }
        for (Tap& t : taps) t.weight = static_cast<float>(t.weight / sum);
        break;
      }
      default: {  // triangle: a tent as wide as a target pixel, never narrower than a source pixel
        const double c = (x + 0.5) * scale - 0.5;
        // From 4 to 2 pixels, target 0 has its centre at 0.5 and a radius of 2. Sources -1 to 2
        // get 0.25, 0.75, 0.75 and 0.25, which are divided by their sum of 2.
        const double r = std::max(1.0, scale);
        double sum = 0;
        for (int64_t i = static_cast<int64_t>(std::ceil(c - r)); i <= static_cast<int64_t>(std::floor(c + r)); ++i) {
          const double w = 1.0 - std::fabs(i - c) / r;
          if (w <= 0) continue;
          taps.push_back({Address(i, srcN, mirror), static_cast<float>(w)});
          sum += w;
        }
        for (Tap& t : taps) t.weight = static_cast<float>(t.weight / sum);
        break;
      }
    }
  }
}

inline uint8_t Clamp8(float v) {
  // Written as a negated test so that NaN also ends up as 0 and never reaches the cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

}  // namespace

// Scales 32-bit pixels in two passes, first along the rows and then down the columns, with weights
// from Weights for each axis. Both images are tightly packed, so the row length is the width.
bool Resample(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t* dst, uint32_t dw, uint32_t dh,
              uint32_t filter) {
  if (!src || !dst || sw == 0 || sh == 0 || dw == 0 || dh == 0) return false;
  if (sw > kMaxSide || sh > kMaxSide || dw > kMaxSide || dh > kMaxSide) return false;
  // The low byte selects the filter and higher bits hold options. kFilterDefault is a value of its
  // own and is compared whole, here and for the mirror flags, so that its bits are not read as
  // options.
  uint32_t kind = filter == kFilterDefault ? kFilterTriangle : (filter & 0xFF);
  // Copies the overlapping top left part without scaling and leaves the other target pixels as
  // they were. LoadSurface relies on that.
  if (kind == kFilterNone) {
    for (uint32_t y = 0; y < std::min(sh, dh); ++y) {
      std::memcpy(dst + static_cast<size_t>(y) * dw, src + static_cast<size_t>(y) * sw, std::min(sw, dw) * 4);
    }
    return true;
  }
  if (kind < kFilterPoint || kind > kFilterBox) kind = kFilterTriangle;
  const bool mirrorU = filter != kFilterDefault && (filter & kFilterMirrorU);
  const bool mirrorV = filter != kFilterDefault && (filter & kFilterMirrorV);
  if (sw == dw && sh == dh) {
    std::memcpy(dst, src, static_cast<size_t>(sw) * sh * 4);
    return true;
  }
  std::vector<std::vector<Tap>> wx, wy;
  Weights(sw, dw, kind, mirrorU, &wx);
  Weights(sh, dh, kind, mirrorV, &wy);
  // Horizontal pass into floats (dw x sh), then vertical into the target.
  std::vector<float> mid(static_cast<size_t>(dw) * sh * 4);
  // Intermediate values stay in floats, so rounding to 8 bits happens only once, at the end. The
  // source rows are all kept, as the second pass picks among them.
  for (uint32_t y = 0; y < sh; ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * sw;
    float* out = mid.data() + static_cast<size_t>(y) * dw * 4;
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : wx[x]) {
        const uint32_t c = row[t.index];
        // The four bytes are filtered independently, blue first and alpha last; colour is not
        // weighted by alpha.
        acc[0] += t.weight * static_cast<float>(c & 0xFF);
        acc[1] += t.weight * static_cast<float>((c >> 8) & 0xFF);
        acc[2] += t.weight * static_cast<float>((c >> 16) & 0xFF);
        acc[3] += t.weight * static_cast<float>(c >> 24);
      }
      std::memcpy(out + 4 * x, acc, sizeof acc);
    }
  }
  for (uint32_t y = 0; y < dh; ++y) {
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : wy[y]) {
        const float* p = mid.data() + (static_cast<size_t>(t.index) * dw + x) * 4;
        for (int k = 0; k < 4; ++k) acc[k] += t.weight * p[k];
      }
      dst[static_cast<size_t>(y) * dw + x] = static_cast<uint32_t>(Clamp8(acc[0])) |
                                              (static_cast<uint32_t>(Clamp8(acc[1])) << 8) |
                                              (static_cast<uint32_t>(Clamp8(acc[2])) << 16) |
                                              (static_cast<uint32_t>(Clamp8(acc[3])) << 24);
    }
  }
  return true;
}

void ApplyColorKey(uint32_t* argb, size_t count, uint32_t key) {
  // A key of 0 turns keying off, so transparent black cannot serve as a key.
  if (key == 0) return;
  for (size_t i = 0; i < count; ++i) {
    // All 32 bits must match, alpha included. A match becomes transparent black.
    if (argb[i] == key) argb[i] = 0;
  }
}

// Rebuilds levels 1 and up of one face, each from the level above it, while level 0 stays as it
// is. On a failure midway the levels already made remain replaced.
bool GenerateMips(Image* image, uint32_t face, uint32_t filter) {
  if (!image || face >= image->faces || image->surfaces.size() != static_cast<size_t>(image->faces) * image->levels) {
    return false;
  }
  // The default here is the box filter, whereas Resample on its own would take the triangle.
  if (filter == kFilterDefault) filter = kFilterBox;
  for (uint32_t l = 1; l < image->levels; ++l) {
    const Surface& prev = image->At(face, l - 1);
    Surface& cur = image->At(face, l);
    std::vector<uint32_t> a;
    if (!ToArgb(prev, &a)) return false;
    // Sides halve rounding down and stop at 1: 5 gives 2, then 1.
    const uint32_t w = std::max(1u, prev.width / 2), h = std::max(1u, prev.height / 2);
    std::vector<uint32_t> b(static_cast<size_t>(w) * h);
    if (!Resample(a.data(), prev.width, prev.height, b.data(), w, h, filter)) return false;
    Surface next;
    // A level that already has a format keeps it; an empty one takes that of the level above.
    if (!FromArgb(b.data(), w, h, cur.format == kFmtUnknown ? prev.format : cur.format, &next)) return false;
    cur = std::move(next);
  }
  return true;
}

// Goes through 32-bit pixels: decode the source, cut out the rectangle, apply the key, scale, then
// encode into the target rectangle. Every check that can fail comes before the first write to dst,
// so a refused call leaves the target unchanged.
bool LoadSurface(Surface* dst, const Rect* dstRect, const Surface& src, const Rect* srcRect, uint32_t filter,
                 uint32_t colorKey) {
  if (!dst) return false;
  const Rect sr = srcRect ? *srcRect : Rect{0, 0, static_cast<int32_t>(src.width), static_cast<int32_t>(src.height)};
  const Rect dr = dstRect ? *dstRect : Rect{0, 0, static_cast<int32_t>(dst->width), static_cast<int32_t>(dst->height)};
  auto inside = [](const Rect& r, const Surface& s) {
    // The signs are tested before the casts, which would turn negative values into large ones.
    // Empty and reversed rectangles are refused too.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= s.width && static_cast<uint32_t>(r.bottom) <= s.height;
  };
  if (!inside(sr, src) || !inside(dr, *dst)) return false;
  const bool blocks = IsCompressed(dst->format);
  if (blocks) {
    // Blocks of 4 by 4 can only be replaced whole, so each edge must fall on a block boundary or
    // on the edge of the surface. In a surface 10 wide, right may be 4, 8 or 10 but not 9, which
    // would overwrite a column outside the rectangle.
    auto aligned = [](int32_t v, uint32_t edge) { return v % 4 == 0 || static_cast<uint32_t>(v) == edge; };
    if (!aligned(dr.left, dst->width) || !aligned(dr.top, dst->height) || !aligned(dr.right, dst->width) ||
        !aligned(dr.bottom, dst->height)) {
      return false;
    }
  }
  std::vector<uint32_t> whole;
  if (!ToArgb(src, &whole)) return false;
  const uint32_t sw = static_cast<uint32_t>(sr.right - sr.left), sh = static_cast<uint32_t>(sr.bottom - sr.top);
  const uint32_t dw = static_cast<uint32_t>(dr.right - dr.left), dh = static_cast<uint32_t>(dr.bottom - dr.top);
  std::vector<uint32_t> part(static_cast<size_t>(sw) * sh);
  for (uint32_t y = 0; y < sh; ++y) {
    std::memcpy(part.data() + static_cast<size_t>(y) * sw,
                whole.data() + static_cast<size_t>(sr.top + y) * src.width + sr.left, sw * 4);
  }
  // Must come before scaling: afterwards the key colour would be blended with its neighbours and
  // no longer match exactly.
  ApplyColorKey(part.data(), part.size(), colorKey);
  std::vector<uint32_t> scaled;
  // Only for differing sizes; with equal sizes nothing is left uncovered and the plain path copies
  // all pixels.
  if ((filter != kFilterDefault && (filter & 0xFF) == kFilterNone) && (sw != dw || sh != dh)) {
    // No filter: copied as it stands; what the source does not cover keeps the target's pixels.
    std::vector<uint32_t> target;
    if (!ToArgb(*dst, &target)) return false;
    scaled.resize(static_cast<size_t>(dw) * dh);
    for (uint32_t y = 0; y < dh; ++y) {
      std::memcpy(scaled.data() + static_cast<size_t>(y) * dw,
                  target.data() + static_cast<size_t>(dr.top + y) * dst->width + dr.left, dw * 4);
    }
    Resample(part.data(), sw, sh, scaled.data(), dw, dh, kFilterNone);
  } else {
    scaled.resize(static_cast<size_t>(dw) * dh);
    if (!Resample(part.data(), sw, sh, scaled.data(), dw, dh, filter)) return false;
  }
  FormatInfo fi;
  if (!DescribeFormat(dst->format, &fi)) return false;
  const uint32_t rowBytes = RowPitch(dst->format, dst->width);
  // Checks that the target's buffer holds all its rows, the last one without padding, since the
  // writes below use the pitch unchecked.
  if (dst->pitch < rowBytes ||
      static_cast<uint64_t>(dst->pitch) * (RowCount(dst->format, dst->height) - 1) + rowBytes > dst->bytes.size()) {
    return false;
  }
  if (blocks) {
    for (uint32_t by = static_cast<uint32_t>(dr.top) / 4; by * 4 < static_cast<uint32_t>(dr.bottom); ++by) {
      for (uint32_t bx = static_cast<uint32_t>(dr.left) / 4; bx * 4 < static_cast<uint32_t>(dr.right); ++bx) {
        uint32_t texels[16];
        for (uint32_t y = 0; y < 4; ++y) {
          for (uint32_t x = 0; x < 4; ++x) {
            // Where the surface ends inside a block, the last column or row is repeated. At a
            // width of 10 the third block covers columns 8 to 11, and 10 and 11 take the pixel of
            // column 9.
            const uint32_t px = std::min(bx * 4 + x, static_cast<uint32_t>(dr.right) - 1) - dr.left;
            const uint32_t py = std::min(by * 4 + y, static_cast<uint32_t>(dr.bottom) - 1) - dr.top;
            texels[y * 4 + x] = scaled[static_cast<size_t>(py) * dw + px];
          }
        }
        EncodeDxtBlock(dst->format, texels, dst->bytes.data() + static_cast<size_t>(by) * dst->pitch + bx * fi.blockBytes);
      }
    }
    return true;
  }
  const uint32_t bpp = fi.bitsPerPixel / 8;
  for (uint32_t y = 0; y < dh; ++y) {
    uint8_t* row = dst->bytes.data() + static_cast<size_t>(dr.top + y) * dst->pitch;
    for (uint32_t x = 0; x < dw; ++x) ArgbToPixel(dst->format, scaled[static_cast<size_t>(y) * dw + x], row + (dr.left + x) * bpp);
  }
  return true;
}

// Treats one channel, or the brightness, as a height from 0 to 1 and writes the direction of the
// surface normal as a colour with full alpha.
bool ComputeNormalMap(const uint32_t* src, uint32_t width, uint32_t height, uint32_t flags, uint32_t channel,
                      float amplitude, uint32_t* dst) {
  if (!src || !dst || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  auto heightOf = [channel](uint32_t c) -> float {
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF, a = c >> 24;
    switch (channel) {
      case kChannelRed: return r / 255.0f;
      case kChannelGreen: return g / 255.0f;
      case kChannelBlue: return b / 255.0f;
      case kChannelAlpha: return a / 255.0f;
      default: return (0.2125f * r + 0.7154f * g + 0.0721f * b) / 255.0f;
    }
  };
  const bool mirrorU = flags & kNormalMapMirrorU, mirrorV = flags & kNormalMapMirrorV;
  const float sign = (flags & kNormalMapInvertSign) ? -1.0f : 1.0f;
  std::vector<float> h(static_cast<size_t>(width) * height);
  // The heights are taken out in advance because each one is read again by its neighbours.
  for (size_t i = 0; i < h.size(); ++i) h[i] = heightOf(src[i]);
  auto at = [&](int64_t x, int64_t y) {
    return h[static_cast<size_t>(Address(y, height, mirrorV)) * width + Address(x, width, mirrorU)];
  };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The slope is the difference of the two neighbours, not halved, so amplitude scales a step
      // over two pixels. At the borders Address mirrors or wraps; if a side is 1 pixel long both
      // neighbours are the same and the slope is 0.
      const float dx = at(static_cast<int64_t>(x) + 1, y) - at(static_cast<int64_t>(x) - 1, y);
      const float dy = at(x, static_cast<int64_t>(y) + 1) - at(x, static_cast<int64_t>(y) - 1);
      float nx = -dx * amplitude * sign, ny = -dy * amplitude * sign, nz = 1.0f;
      // At least 1 because nz is 1, so the divisions cannot be by zero.
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= len;
      ny /= len;
      nz /= len;
      // Maps -1..1 to 0..255. A flat area has the normal (0, 0, 1): 0 gives 127.5, rounded to 128,
      // and 1 gives 255, so the colour is 0xFF8080FF.
      auto pack = [](float v) { return static_cast<uint32_t>(Clamp8((v * 0.5f + 0.5f) * 255.0f)); };
      dst[static_cast<size_t>(y) * width + x] = 0xFF000000u | (pack(nx) << 16) | (pack(ny) << 8) | pack(nz);
    }
  }
  return true;
}

}  // namespace qv::img
