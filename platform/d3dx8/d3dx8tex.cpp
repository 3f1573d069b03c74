// Texture and surface helpers over the device, built on the in-memory images of d3dx8/image.h.
#include "d3dx8/d3dx8tex.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "d3dx8/image.h"
#include "win32/paths.h"

namespace img = qv::img;

namespace {

// Zero and D3DX_DEFAULT both mean "choose for me", so a caller cannot ask for a size or level
// count of zero.
bool IsDefault(UINT v) { return v == 0 || v == D3DX_DEFAULT; }

// The enum fields are cast with no lookup table, so the numbers in img::Info have to be the
// Direct3D ones.
D3DXIMAGE_INFO ToD3DX(const img::Info& i) {
  D3DXIMAGE_INFO o;
  o.Width = i.width;
  o.Height = i.height;
  o.Depth = i.depth;
  o.MipLevels = i.mipLevels;
  o.Format = static_cast<D3DFORMAT>(i.format);
  o.ResourceType = static_cast<D3DRESOURCETYPE>(i.resourceType);
  o.ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(i.fileFormat);
  return o;
}

// Reads or writes one locked level. `lock` returns the locked rectangle of the whole level.
using LockFn = std::function<HRESULT(D3DLOCKED_RECT*, DWORD)>;
using UnlockFn = std::function<HRESULT()>;

// Copies a level into memory of its own, so the lock is held just for the row copy. `out` is
// assigned last and stays untouched on failure.
HRESULT ReadLocked(const LockFn& lock, const UnlockFn& unlock, D3DFORMAT format, UINT w, UINT h, img::Surface* out) {
  img::Surface s;
  if (!s.Allocate(format, w, h)) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr;
  HRESULT hr = lock(&lr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  // A locked pitch may be wider than a row but not narrower, or the copy would run past the last
  // row. The signed comparison turns down a negative pitch too. The lock is already held here, so
  // it has to be undone before returning.
  if (!lr.pBits || lr.Pitch < static_cast<INT>(s.pitch)) {
    unlock();
    return D3DERR_INVALIDCALL;
  }
  // Block-compressed formats keep four pixel lines in one row of blocks, so the count comes from
  // the format: a DXT level 16 lines high has 4 rows to copy.
  const uint32_t rows = img::RowCount(format, h);
  for (uint32_t y = 0; y < rows; ++y) {
    std::memcpy(s.bytes.data() + static_cast<size_t>(y) * s.pitch,
                static_cast<const uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch, s.pitch);
  }
  unlock();
  *out = std::move(s);
  return D3D_OK;
}

// Copies rows raw, with no conversion, so `s` must already have the format and size of the level
// it goes to. Callers get these from the level's description.
HRESULT WriteLocked(const LockFn& lock, const UnlockFn& unlock, const img::Surface& s) {
  D3DLOCKED_RECT lr;
  HRESULT hr = lock(&lr, 0);
  if (FAILED(hr)) return hr;
  // Source and destination rows are stepped by their own pitches, and just the bytes that hold
  // pixels are copied, so padding in the locked memory is left alone.
  const uint32_t rowBytes = img::RowPitch(s.format, s.width);
  if (!lr.pBits || lr.Pitch < static_cast<INT>(rowBytes)) {
    unlock();
    return D3DERR_INVALIDCALL;
  }
  const uint32_t rows = img::RowCount(s.format, s.height);
  for (uint32_t y = 0; y < rows; ++y) {
    std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch,
                s.bytes.data() + static_cast<size_t>(y) * s.pitch, rowBytes);
  }
  // The unlock result is passed on, so a failure reported at that point counts as a failed write.
  return unlock();
}

// The null rectangle locks the whole surface, which ReadLocked needs because it copies the full
// size given by the description.
HRESULT ReadSurface(IDirect3DSurface8* surface, img::Surface* out) {
  D3DSURFACE_DESC d;
  HRESULT hr = surface->GetDesc(&d);
  if (FAILED(hr)) return hr;
  return ReadLocked([&](D3DLOCKED_RECT* lr, DWORD f) { return surface->LockRect(lr, nullptr, f); },
                    [&] { return surface->UnlockRect(); }, d.Format, d.Width, d.Height, out);
}

HRESULT WriteSurface(IDirect3DSurface8* surface, const img::Surface& s) {
  return WriteLocked([&](D3DLOCKED_RECT* lr, DWORD f) { return surface->LockRect(lr, nullptr, f); },
                     [&] { return surface->UnlockRect(); }, s);
}

// Level access of a 2-D texture (face ignored) or a cube texture.
struct LevelIo {
  // One of these two must be set before any method is called; LevelIoOf chooses by type, while
  // code that knows it has a 2-D texture sets `tex` itself. No reference is taken, so the texture
  // has to outlive this object.
  IDirect3DTexture8* tex = nullptr;
  IDirect3DCubeTexture8* cube = nullptr;

  UINT Faces() const { return cube ? 6 : 1; }
  UINT Levels() const { return tex ? tex->GetLevelCount() : cube->GetLevelCount(); }
  // No face is needed: the six faces of a cube share size and format at each level.
  HRESULT Desc(UINT level, D3DSURFACE_DESC* d) const {
    return tex ? tex->GetLevelDesc(level, d) : cube->GetLevelDesc(level, d);
  }
  HRESULT Read(UINT face, UINT level, img::Surface* out) const {
    D3DSURFACE_DESC d;
    HRESULT hr = Desc(level, &d);
    if (FAILED(hr)) return hr;
    // Faces are counted 0 to 5 by the callers, which matches the enum's order from positive X to
    // negative Z.
    const auto f = static_cast<D3DCUBEMAP_FACES>(face);
    return ReadLocked(
        [&](D3DLOCKED_RECT* lr, DWORD fl) { return tex ? tex->LockRect(level, lr, nullptr, fl) : cube->LockRect(f, level, lr, nullptr, fl); },
        [&] { return tex ? tex->UnlockRect(level) : cube->UnlockRect(f, level); }, d.Format, d.Width, d.Height, out);
  }
  HRESULT Write(UINT face, UINT level, const img::Surface& s) const {
    const auto f = static_cast<D3DCUBEMAP_FACES>(face);
    return WriteLocked(
        [&](D3DLOCKED_RECT* lr, DWORD fl) { return tex ? tex->LockRect(level, lr, nullptr, fl) : cube->LockRect(f, level, lr, nullptr, fl); },
        [&] { return tex ? tex->UnlockRect(level) : cube->UnlockRect(f, level); }, s);
  }
};

// GetType tells the real interface, which makes the downcast valid. Null and other kinds, such as
// volume textures, give false and leave `io` as it was.
bool LevelIoOf(IDirect3DBaseTexture8* base, LevelIo* io) {
  if (!base) return false;
  switch (base->GetType()) {
    case D3DRTYPE_TEXTURE: io->tex = static_cast<IDirect3DTexture8*>(base); return true;
    case D3DRTYPE_CUBETEXTURE: io->cube = static_cast<IDirect3DCubeTexture8*>(base); return true;
    default: return false;
  }
}

// Levels below srcLevel from the one above, one face.
HRESULT FilterDown(const LevelIo& io, UINT face, UINT srcLevel, DWORD filter) {
  const UINT levels = io.Levels();
  // The source level must exist. If it is the last one, the loop below has nothing to write and
  // the call succeeds.
  if (srcLevel >= levels) return D3DERR_INVALIDCALL;
  img::Surface prev;
  HRESULT hr = io.Read(face, srcLevel, &prev);
  if (FAILED(hr)) return hr;
  // The chain is carried in 32-bit ARGB, and each level is made from the previous `next`, not read
  // back from the texture. Losses from a compressed or 16-bit format therefore do not add up from
  // level to level.
  std::vector<uint32_t> argb;
  if (!img::ToArgb(prev, &argb)) return D3DERR_INVALIDCALL;
  uint32_t pw = prev.width, ph = prev.height;
  for (UINT l = srcLevel + 1; l < levels; ++l) {
    D3DSURFACE_DESC d;
    hr = io.Desc(l, &d);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> next(static_cast<size_t>(d.Width) * d.Height);
    if (!img::Resample(argb.data(), pw, ph, next.data(), d.Width, d.Height, filter)) return D3DERR_INVALIDCALL;
    img::Surface s;
    if (!img::FromArgb(next.data(), d.Width, d.Height, d.Format, &s)) return D3DERR_INVALIDCALL;
    hr = io.Write(face, l, s);
    if (FAILED(hr)) return hr;
    // The pixels and their size move on together, since Resample reads `argb` by `pw` and `ph`.
    // From a 256x256 source, level 2 is made from the 128x128 pixels of level 1.
    argb = std::move(next);
    pw = d.Width;
    ph = d.Height;
  }
  return D3D_OK;
}

// Just D3DX_DEFAULT is replaced; every other value, zero included, goes through unchanged.
uint32_t FilterOrDefault(DWORD filter, uint32_t dflt) { return filter == D3DX_DEFAULT ? dflt : filter; }

// Settles size, format and level count, creates the texture, then fills its levels from the top
// down, as a level missing from the file is made from the one above. `texture` and `srcInfo` are
// written on success alone, and the caller then owns the texture's reference.
HRESULT CreateFromImage(IDirect3DDevice8* device, const img::Image& file, UINT width, UINT height, UINT mipLevels,
                        DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, IDirect3DTexture8** texture) {
  const img::Info& info = file.info;
  const UINT w = IsDefault(width) ? info.width : width;
  const UINT h = IsDefault(height) ? info.height : height;
  // Defaults are resolved by now, so a zero here comes from the image itself.
  if (w == 0 || h == 0 || w > img::kMaxSide || h > img::kMaxSide) return D3DERR_INVALIDCALL;
  D3DFORMAT fmt = format;
  // The swap to X8R8G8B8 applies to a format taken from the file. A caller who names a format
  // skips it.
  if (fmt == D3DFMT_UNKNOWN || static_cast<UINT>(fmt) == D3DX_DEFAULT) {
    fmt = static_cast<D3DFORMAT>(info.format);
    if (fmt == D3DFMT_P8 || fmt == D3DFMT_R8G8B8) fmt = D3DFMT_X8R8G8B8;
  }
  if (!img::DescribeFormat(fmt, nullptr)) fmt = D3DFMT_A8R8G8B8;
  const UINT full = img::FullMipCount(w, h);
  // A request beyond the full chain is cut down to it: 256x64 has 9 levels, so asking for 20 gives
  // 9, and asking for 3 gives 256x64, 128x32 and 64x16.
  const UINT levels = IsDefault(mipLevels) ? full : std::min(mipLevels, full);
  IDirect3DTexture8* tex = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, fmt, pool, &tex);
  if (FAILED(hr) && fmt != D3DFMT_A8R8G8B8) {
    // A format the device does not take: the nearest it always takes.
    img::FormatInfo fi;
    // The result needs no check, because `fmt` passed this same call above or was replaced by
    // A8R8G8B8, which does not get here.
    img::DescribeFormat(fmt, &fi);
    fmt = fi.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    hr = device->CreateTexture(w, h, levels, usage, fmt, pool, &tex);
  }
  if (FAILED(hr)) return hr;
  // Each filter has its own default: triangle with dither for level 0, box for the levels below,
  // including those the file supplies.
  const uint32_t topFilter = FilterOrDefault(filter, img::kFilterTriangle | img::kFilterDither);
  const uint32_t lowFilter = FilterOrDefault(mipFilter, img::kFilterBox);
  LevelIo io;
  io.tex = tex;
  std::vector<uint32_t> prev;
  uint32_t pw = 0, ph = 0;
  // The texture's own count drives the loop, not the count asked for, so each level that exists
  // gets filled.
  const UINT made = tex->GetLevelCount();
  for (UINT l = 0; l < made && SUCCEEDED(hr); ++l) {
    D3DSURFACE_DESC d;
    hr = tex->GetLevelDesc(l, &d);
    if (FAILED(hr)) break;
    // The file's own level when it has one of this size (level 0 always, scaled if need be).
    const img::Surface* own = nullptr;
    // Sizes must match because file levels shift when the image is scaled. A 256x256 file loaded
    // at 128x128 has a 128x128 level 1, but the texture's level 1 is 64x64, so that level is made
    // from the one above. Only face 0 is read.
    if (l < file.levels) {
      const img::Surface& s = file.At(0, l);
      if (l == 0 || (s.width == d.Width && s.height == d.Height)) own = &s;
    }
    std::vector<uint32_t> argb(static_cast<size_t>(d.Width) * d.Height, 0);
    img::Surface out;
    // With the same format and size the stored bytes are copied untouched, which spares compressed
    // blocks a lossy second encoding. A colour key rules this out, as it has to be applied to ARGB
    // pixels.
    if (own && own->format == static_cast<uint32_t>(d.Format) && own->width == d.Width &&
        own->height == d.Height && colorKey == 0) {
      out = *own;  // as stored
      // This level does not need the ARGB pixels, but the next one is made from them if the file
      // has no level of its own there.
      if (!img::ToArgb(out, &argb)) hr = D3DXERR_INVALIDDATA;
    } else if (own) {
      std::vector<uint32_t> src;
      if (!img::ToArgb(*own, &src)) {
        hr = D3DXERR_INVALIDDATA;
        break;
      }
      // The key goes in before scaling: afterwards, key-coloured pixels would be blended with
      // their neighbours and no longer equal the key. Levels made from `prev` inherit the result
      // and need no second pass.
      img::ApplyColorKey(src.data(), src.size(), colorKey);
      if (!img::Resample(src.data(), own->width, own->height, argb.data(), d.Width, d.Height,
                         l == 0 ? topFilter : lowFilter) ||
          !img::FromArgb(argb.data(), d.Width, d.Height, d.Format, &out)) {
        hr = D3DERR_INVALIDCALL;
      }
    } else {
      // Level 0 uses the file's own surface, so by the time this branch runs for a lower level
      // `prev` holds the pixels of the level above.
      if (!img::Resample(prev.data(), pw, ph, argb.data(), d.Width, d.Height, lowFilter) ||
          !img::FromArgb(argb.data(), d.Width, d.Height, d.Format, &out)) {
        hr = D3DERR_INVALIDCALL;
      }
    }
    if (SUCCEEDED(hr)) hr = io.Write(0, l, out);
    // Kept in ARGB from before the conversion to the texture's format, so the next level does not
    // start from rounded colours.
    prev = std::move(argb);
    pw = d.Width;
    ph = d.Height;
  }
  // The texture has not been handed out yet, so it has to be released here or it would leak.
  if (FAILED(hr)) {
    tex->Release();
    return hr;
  }
  if (srcInfo) *srcInfo = ToD3DX(info);
  *texture = tex;
  return D3D_OK;
}

// The image is encoded in memory first, so a format that cannot be written leaves the file at
// `path` as it was.
HRESULT WriteFile(LPCSTR path, uint32_t fileFormat, const img::Image& image) {
  std::vector<uint8_t> bytes;
  if (!img::WriteImage(fileFormat, image, &bytes)) return D3DERR_INVALIDCALL;
  if (!qv::WriteFileAtomic(path, bytes.data(), bytes.size())) return E_FAIL;
  return D3D_OK;
}

}  // namespace

// Bad arguments give D3DERR_INVALIDCALL and unreadable data D3DXERR_INVALIDDATA; in both cases
// `srcInfo` is left alone.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo) {
  if (!srcData || !srcInfo) return D3DERR_INVALIDCALL;
  img::Info info;
  if (!img::ReadInfo(static_cast<const uint8_t*>(srcData), srcDataSize, &info, nullptr)) return D3DXERR_INVALIDDATA;
  *srcInfo = ToD3DX(info);
  return D3D_OK;
}

HRESULT D3DXGetImageInfoFromFile(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo) {
  if (!srcFile || !srcInfo) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> data;
  // A file that cannot be read is told apart from one that is no image: D3DERR_NOTFOUND here,
  // D3DXERR_INVALIDDATA from the in-memory call.
  if (!qv::ReadWholeFile(srcFile, &data)) return D3DERR_NOTFOUND;
  return D3DXGetImageInfoFromFileInMemory(data.data(), static_cast<UINT>(data.size()), srcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE8* texture) {
  if (!device || !srcData || !texture) return D3DERR_INVALIDCALL;
  img::Image file;
  // Decoding comes before any device call, so bad data creates no texture.
  if (!img::ReadImage(static_cast<const uint8_t*>(srcData), srcDataSize, &file, nullptr)) return D3DXERR_INVALIDDATA;
  return CreateFromImage(device, file, width, height, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                         srcInfo, texture);
}

HRESULT D3DXCreateTextureFromFileEx(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, UINT width, UINT height,
                                    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                    DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                    PALETTEENTRY* palette, LPDIRECT3DTEXTURE8* texture) {
  if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> data;
  if (!qv::ReadWholeFile(srcFile, &data)) return D3DERR_NOTFOUND;
  // The file's bytes live just until this returns. That is enough, because the pixels are copied
  // into the texture's levels during the call.
  return D3DXCreateTextureFromFileInMemoryEx(device, data.data(), static_cast<UINT>(data.size()), width, height,
                                             mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                             palette, texture);
}

// The defaults resolve in CreateFromImage to the file's size and format and a full mip chain, with
// no colour key: a 64x32 file gives 7 levels.
HRESULT D3DXCreateTextureFromFile(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, LPDIRECT3DTEXTURE8* texture) {
  return D3DXCreateTextureFromFileEx(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                     D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize,
                                          LPDIRECT3DTEXTURE8* texture) {
  return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                             0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             nullptr, nullptr, texture);
}

// There is no image to take defaults from, so a side falls back to 256 and the format to A8R8G8B8.
// Unlike CreateFromImage, it tries no second format: the device's answer is returned as it is.
HRESULT D3DXCreateTexture(LPDIRECT3DDEVICE8 device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, LPDIRECT3DTEXTURE8* texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  const UINT w = IsDefault(width) ? 256 : width, h = IsDefault(height) ? 256 : height;
  // Zero needs no test, since IsDefault has already turned it into 256.
  if (w > img::kMaxSide || h > img::kMaxSide) return D3DERR_INVALIDCALL;
  const UINT full = img::FullMipCount(w, h);
  const UINT levels = IsDefault(mipLevels) ? full : std::min(mipLevels, full);
  if (format == D3DFMT_UNKNOWN || static_cast<UINT>(format) == D3DX_DEFAULT) format = D3DFMT_A8R8G8B8;
  return device->CreateTexture(w, h, levels, usage, format, pool, texture);
}

HRESULT D3DXCreateCubeTexture(LPDIRECT3DDEVICE8 device, UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, LPDIRECT3DCUBETEXTURE8* cubeTexture) {
  if (!device || !cubeTexture) return D3DERR_INVALIDCALL;
  const UINT s = IsDefault(size) ? 256 : size;
  if (s > img::kMaxSide) return D3DERR_INVALIDCALL;
  // One side serves for both dimensions, as cube faces are square: the default 256 gives 9 levels
  // on each face.
  const UINT full = img::FullMipCount(s, s);
  const UINT levels = IsDefault(mipLevels) ? full : std::min(mipLevels, full);
  if (format == D3DFMT_UNKNOWN || static_cast<UINT>(format) == D3DX_DEFAULT) format = D3DFMT_A8R8G8B8;
  return device->CreateCubeTexture(s, levels, usage, format, pool, cubeTexture);
}

HRESULT D3DXFilterTexture(LPDIRECT3DBASETEXTURE8 baseTexture, const PALETTEENTRY* palette, UINT srcLevel,
                          DWORD filter) {
  LevelIo io;
  if (!LevelIoOf(baseTexture, &io)) return D3DERR_INVALIDCALL;
  // Zero already names the top level, so just D3DX_DEFAULT needs mapping.
  if (srcLevel == D3DX_DEFAULT) srcLevel = 0;
  const uint32_t f = FilterOrDefault(filter, img::kFilterBox);
  // The low byte holds the kind of filter, and flags such as dither sit above it. With no
  // filtering asked for, the lower levels stay as they are and the call succeeds.
  if ((f & 0xFF) == img::kFilterNone) return D3D_OK;
  for (UINT face = 0; face < io.Faces(); ++face) {
    const HRESULT hr = FilterDown(io, face, srcLevel, f);
    // Stops at the first face that fails; faces done before it keep their new levels.
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE8 dstSurface, const PALETTEENTRY* dstPalette, const RECT* dstRect,
                                   LPDIRECT3DSURFACE8 srcSurface, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR colorKey) {
  if (!dstSurface || !srcSurface) return D3DERR_INVALIDCALL;
  img::Surface src, dst;
  HRESULT hr = ReadSurface(srcSurface, &src);
  if (FAILED(hr)) return hr;
  if (dstSurface == srcSurface) {
    // A copy, not a shared surface, so when the two rectangles overlap the source pixels are still
    // the original ones.
    dst = src;
  } else {
    // The destination is read in full because WriteSurface writes all of it back. Without this,
    // filling a 16x16 rectangle of a 64x64 surface would lose the pixels around it.
    hr = ReadSurface(dstSurface, &dst);
    if (FAILED(hr)) return hr;
  }
  img::Rect sr, dr;
  if (srcRect) sr = {srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
  if (dstRect) dr = {dstRect->left, dstRect->top, dstRect->right, dstRect->bottom};
  // A missing rectangle is passed on as null, which stands for the whole surface; the unset `sr`
  // or `dr` must not be passed in its place.
  if (!img::LoadSurface(&dst, dstRect ? &dr : nullptr, src, srcRect ? &sr : nullptr,
                        FilterOrDefault(filter, img::kFilterTriangle | img::kFilterDither), colorKey)) {
    return D3DERR_INVALIDCALL;
  }
  return WriteSurface(dstSurface, dst);
}

namespace {

// The image of a surface (or a rectangle of it) as the savers write it.
HRESULT SurfaceImage(LPDIRECT3DSURFACE8 srcSurface, const RECT* srcRect, img::Image* image) {
  img::Surface s;
  HRESULT hr = ReadSurface(srcSurface, &s);
  if (FAILED(hr)) return hr;
  if (srcRect) {
    const img::Rect r{srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
    img::Surface part;
    // A rectangle need not line up with the 4x4 blocks of a compressed surface, so the part cut
    // out is kept as plain A8R8G8B8.
    const uint32_t fmt = img::IsCompressed(s.format) ? img::kFmtA8R8G8B8 : s.format;
    // The order matters: empty or reversed rectangles must go before the casts, where left 20 and
    // right 10 would turn -10 into a width of 4294967286. The part has the rectangle's size, so
    // LoadSurface copies without scaling.
    if (r.right <= r.left || r.bottom <= r.top ||
        !part.Allocate(fmt, static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)) ||
        !img::LoadSurface(&part, nullptr, s, &r, img::kFilterNone, 0)) {
      return D3DERR_INVALIDCALL;
    }
    s = std::move(part);
  }
  // Taken after the cut, so that the size and format describe the part and not the whole surface,
  // and before `s` is moved away.
  image->info.width = s.width;
  image->info.height = s.height;
  image->info.format = s.format;
  image->surfaces.push_back(std::move(s));
  return D3D_OK;
}

}  // namespace

HRESULT D3DXSaveSurfaceToFile(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, LPDIRECT3DSURFACE8 srcSurface,
                              const PALETTEENTRY* srcPalette, const RECT* srcRect) {
  if (!destFile || !srcSurface) return D3DERR_INVALIDCALL;
  img::Image image;
  const HRESULT hr = SurfaceImage(srcSurface, srcRect, &image);
  if (FAILED(hr)) return hr;
  return WriteFile(destFile, destFormat, image);
}

HRESULT D3DXSaveSurfaceToFileInMemory(std::vector<uint8_t>* destBytes, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DSURFACE8 srcSurface, const PALETTEENTRY* srcPalette,
                                      const RECT* srcRect) {
  if (!destBytes || !srcSurface) return D3DERR_INVALIDCALL;
  img::Image image;
  const HRESULT hr = SurfaceImage(srcSurface, srcRect, &image);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> bytes;
  // Encodes into a local, so `destBytes` keeps its old content on failure and is replaced, not
  // appended to, on success.
  if (!img::WriteImage(destFormat, image, &bytes)) return D3DERR_INVALIDCALL;
  *destBytes = std::move(bytes);
  return D3D_OK;
}

HRESULT D3DXSaveTextureToFile(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, LPDIRECT3DBASETEXTURE8 srcTexture,
                              const PALETTEENTRY* srcPalette) {
  LevelIo io;
  if (!destFile || !LevelIoOf(srcTexture, &io)) return D3DERR_INVALIDCALL;
  img::Image image;
  // DDS can hold cube faces and mip levels; for the other formats just the top level of the first
  // face is saved.
  const bool all = destFormat == D3DXIFF_DDS;
  image.faces = all ? io.Faces() : 1;
  image.levels = all ? io.Levels() : 1;
  // Surfaces are stored face by face, each with all its levels, the order DDS uses: in a cube with
  // 4 levels, face 2 level 1 is entry 2 * 4 + 1 = 9.
  for (UINT f = 0; f < image.faces; ++f) {
    for (UINT l = 0; l < image.levels; ++l) {
      img::Surface s;
      const HRESULT hr = io.Read(f, l, &s);
      if (FAILED(hr)) return hr;
      image.surfaces.push_back(std::move(s));
    }
  }
  return WriteFile(destFile, destFormat, image);
}

HRESULT D3DXComputeNormalMap(LPDIRECT3DTEXTURE8 texture, LPDIRECT3DTEXTURE8 srcTexture,
                             const PALETTEENTRY* srcPalette, DWORD flags, DWORD channel, FLOAT amplitude) {
  if (!texture || !srcTexture) return D3DERR_INVALIDCALL;
  LevelIo src, dst;
  src.tex = srcTexture;
  dst.tex = texture;
  img::Surface s;
  // Level 0 is copied out and unlocked before anything is written, so both arguments may be the
  // same texture.
  HRESULT hr = src.Read(0, 0, &s);
  if (FAILED(hr)) return hr;
  D3DSURFACE_DESC d;
  hr = texture->GetLevelDesc(0, &d);
  if (FAILED(hr)) return hr;
  // Heights are scaled to the destination's size before the normals are computed, so slopes are
  // measured between the pixels the map will really have: 512x512 heights for a 256x256 map are
  // halved first.
  std::vector<uint32_t> heights, sized(static_cast<size_t>(d.Width) * d.Height), normals(sized.size());
  if (!img::ToArgb(s, &heights) ||
      !img::Resample(heights.data(), s.width, s.height, sized.data(), d.Width, d.Height, img::kFilterBox) ||
      !img::ComputeNormalMap(sized.data(), d.Width, d.Height, flags, channel, amplitude, normals.data())) {
    return D3DERR_INVALIDCALL;
  }
  img::Surface out;
  if (!img::FromArgb(normals.data(), d.Width, d.Height, d.Format, &out)) return D3DERR_INVALIDCALL;
  hr = dst.Write(0, 0, out);
  if (FAILED(hr)) return hr;
  // The lower levels are averaged from the finished normals of level 0, not computed again from
  // smaller height maps.
  return FilterDown(dst, 0, 0, img::kFilterBox);
}
