// Texture and surface helpers over the device: image file description, textures from files or
// memory, empty textures, mip filtering, scaled surface copies, saving to files, normal maps.
// Files are BMP, TGA, JPEG and DDS (d3dx8/image.h); PNG and other formats fail with
// D3DXERR_INVALIDDATA. Paths are Windows-style names found through the path resolver.
#pragma once
#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

#define D3DX_NORMALMAP_MIRROR_U (1 << 16)
#define D3DX_NORMALMAP_MIRROR_V (2 << 16)
#define D3DX_NORMALMAP_MIRROR (3 << 16)
#define D3DX_NORMALMAP_INVERTSIGN (8 << 16)
#define D3DX_NORMALMAP_COMPUTE_OCCLUSION (16 << 16)

#define D3DX_CHANNEL_RED (1 << 0)
#define D3DX_CHANNEL_BLUE (1 << 1)
#define D3DX_CHANNEL_GREEN (1 << 2)
#define D3DX_CHANNEL_ALPHA (1 << 3)
#define D3DX_CHANNEL_LUMINANCE (1 << 4)

#define _FACDD 0x876
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)
#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)
#endif

typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

HRESULT D3DXGetImageInfoFromFile(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo);

// Width, height and mip levels 0 or D3DX_DEFAULT take the file's size and a full chain (a DDS
// file's own levels when it has more than one); format D3DFMT_UNKNOWN takes the file's format (24-bit
// and palette files become X8R8G8B8). The filter defaults to triangle, the mip filter to box.
// Pixels equal to a non-zero colour key (compared as A8R8G8B8) become transparent black.
HRESULT D3DXCreateTextureFromFileEx(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, UINT width, UINT height,
                                    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                    DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                    PALETTEENTRY* palette, LPDIRECT3DTEXTURE8* texture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE8* texture);
HRESULT D3DXCreateTextureFromFile(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, LPDIRECT3DTEXTURE8* texture);
HRESULT D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize,
                                          LPDIRECT3DTEXTURE8* texture);

// Empty textures; levels 0 or D3DX_DEFAULT make a full chain; format D3DFMT_UNKNOWN is A8R8G8B8.
HRESULT D3DXCreateTexture(LPDIRECT3DDEVICE8 device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, LPDIRECT3DTEXTURE8* texture);
HRESULT D3DXCreateCubeTexture(LPDIRECT3DDEVICE8 device, UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, LPDIRECT3DCUBETEXTURE8* cubeTexture);

// Refills every level below srcLevel (D3DX_DEFAULT: 0) from the one above it (filter default: box).
HRESULT D3DXFilterTexture(LPDIRECT3DBASETEXTURE8 baseTexture, const PALETTEENTRY* palette, UINT srcLevel,
                          DWORD filter);

// Copies srcRect of src (null: all) into dstRect of dst (null: all), scaling with the filter
// (default triangle), converting the format and applying the colour key.
HRESULT D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE8 dstSurface, const PALETTEENTRY* dstPalette,
                                   const RECT* dstRect, LPDIRECT3DSURFACE8 srcSurface,
                                   const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey);

// Saves a surface (or a rectangle of it), or a texture (DDS: every level; the others: level 0),
// as BMP, TGA, JPEG or DDS.
HRESULT D3DXSaveSurfaceToFile(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, LPDIRECT3DSURFACE8 srcSurface,
                              const PALETTEENTRY* srcPalette, const RECT* srcRect);
HRESULT D3DXSaveTextureToFile(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, LPDIRECT3DBASETEXTURE8 srcTexture,
                              const PALETTEENTRY* srcPalette);
// The bytes the file of D3DXSaveSurfaceToFile would hold, into *destBytes (left as it was on
// failure).
HRESULT D3DXSaveSurfaceToFileInMemory(std::vector<uint8_t>* destBytes, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DSURFACE8 srcSurface, const PALETTEENTRY* srcPalette,
                                      const RECT* srcRect);

// Fills texture with the normal map of the heights in one channel of srcTexture's level 0
// (scaled to the texture's size), then its lower levels by box filtering.
HRESULT D3DXComputeNormalMap(LPDIRECT3DTEXTURE8 texture, LPDIRECT3DTEXTURE8 srcTexture,
                             const PALETTEENTRY* srcPalette, DWORD flags, DWORD channel, FLOAT amplitude);
