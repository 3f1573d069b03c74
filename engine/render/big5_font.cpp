// BIG5 bitmap font: the twelve font files, the glyph cache of 100 coloured 32 x 32 textures, and
// the drawing of one glyph in screen pixels or camera-facing in the scene.
#include <cstdio>
#include <cstring>

#include "quorvex.h"
#include "win32/paths.h"

namespace {

// Turns a BIG5 code into a textured quad. ShowBIG5 asks LoadGlyph for a cache slot; on a miss the
// bitmap is read by ReadBig5Glyph and unpacked into a slot's texture by MarkBIG5, which also
// records the render states, and BIG5toTex then draws the slot. The methods share m_Big5Cache,
// m_Big5Count and m_Big5Next, so a slot number holds only until a later miss reuses that slot.
// InitFont has to run before drawing, and after ReleaseBig5Cache the textures come back through
// RestoreBig5Cache or InitFont.
constexpr WORD kFirstSymbol = 0xA140;  // spcfont glyph 0
constexpr WORD kFirstChar = 0xA440;    // stdfont glyph 0
constexpr int kGlyphTexSize = 32;
constexpr int kGlyphBufferSize = 128;  // the largest glyph: 4 bytes x 32 rows

// Bytes per glyph row of a file pixel size.
int RowBytes(int size) {
  // Rows are padded to whole bytes: 13 pixels take 2 bytes, 19 take 3. The file offsets, the
  // length check and the unpacking in MarkBIG5 rely on this same rule.
  if (size == 12 || size == 13 || size == 16) return 2;
  if (size == 19 || size == 24) return 3;
  return 4;
}

int SizeIndex(int size) {
  for (int i = 0; i < BIG5_FONT_SIZES; ++i)
    if (BIG5_PIXEL_SIZES[i] == size) return i;
  return BIG5_FONT_SIZES - 1;
}

// The glyph's render state, recorded into both state blocks of a slot.
void ApplyGlyphState(IDirect3DDevice8* d, IDirect3DTexture8* texture) {
  d->SetTexture(0, texture);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Empty texels have alpha 0 and fail this test, so the unused part of the 32 x 32 quad draws
  // nothing.
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 8);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_CLIPPING, TRUE);
  d->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // The texels already hold the glyph's colour and the vertex colour multiplies them, so a black
  // outline colour gives black whatever colour the glyph was cached in.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

}  // namespace

// Maps a wanted size to a file size: 14 gives 13, 17 gives 19, 29 gives 32. A file size maps to
// itself, so applying this twice, as ShowBIG5 and ReadBig5Glyph do between them, changes nothing.
int QUORVEX::Big5PixelSize(int size) {
  if (size <= 12) return 12;
  if (size <= 14) return 13;
  if (size <= 16) return 16;
  if (size <= 20) return 19;
  if (size <= 28) return 24;
  return 32;
}

int QUORVEX::Big5PixelSize(float scale) {
  if (scale <= 1.2f) return 12;
  if (scale <= 1.3f) return 13;
  if (scale <= 1.6f) return 16;
  if (scale <= 2.0f) return 19;
  if (scale <= 2.8f) return 24;
  return 32;
}

FILE_CHECK QUORVEX::CheckBig5File(const char* path, int kind, int pixelSize) {
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary)) {
    return path && (qv::FileExists(path) || qv::DirectoryExists(path)) ? FILE_DAMAGED : FILE_MISSING;
  }
  // spcfont holds the symbols 0xA140..0xA43F; stdfont the characters from 0xA440 to the last
  // lead byte's last cell.
  const ULONGLONG cells = kind == 1 ? 0xF9FFu - kFirstChar + 1 : kFirstChar - kFirstSymbol;
  const ULONGLONG glyphBytes = static_cast<ULONGLONG>(RowBytes(pixelSize)) * pixelSize;
  // Only the length is checked, and a longer file passes. A stdfont of size 16 needs 21952 cells
  // of 32 bytes, 702464 bytes; the matching spcfont needs 768 cells, 24576 bytes.
  return file.GetLength() >= cells * glyphBytes ? FILE_WHOLE : FILE_DAMAGED;
}

bool QUORVEX::InitFont() {
  // Must come first: it frees textures and state blocks by the old m_Big5Count, which is reset
  // below.
  ReleaseBig5Cache();
  m_Big5TexWidth = kGlyphTexSize;
  m_Big5TexHeight = kGlyphTexSize;
  // GetFreeBig5ID adds 1 in a BYTE, so 255 wraps and the first slot to be reused is 0.
  m_Big5Next = 255;
  m_Big5Count = 0;
  for (int i = 0; i < BIG5_CACHE_SIZE; ++i) {
    BIG5_SLOT& slot = m_Big5Cache[i];
    slot.code = 0;
    slot.color = 0;
    slot.size = 0;
    slot.savedBlock = 0;
    slot.drawBlock = 0;
    slot.texture = nullptr;
  }
  if (m_Device) {
    for (int i = 0; i < BIG5_CACHE_SIZE; ++i) {
      if (FAILED(m_Device->CreateTexture(m_Big5TexWidth, m_Big5TexHeight, 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, &m_Big5Cache[i].texture))) {
        m_Big5Cache[i].texture = nullptr;
        // Stopping at the first failure keeps the counted slots an unbroken run from 0, each with
        // a texture.
        break;
      }
      ++m_Big5Count;
    }
  }
  // Ink widths read from the earlier files need not hold for the files opened below.
  std::memset(m_Big5AsciiInkRead, 0, sizeof m_Big5AsciiInkRead);
  for (int i = 0; i < BIG5_FONT_SIZES; ++i) {
    char name[600];
    m_Big5FileLogged[i] = 0;
    m_StdFontFile[i].Close();
    m_SpcFontFile[i].Close();
    std::snprintf(name, sizeof name, "%sfont\\stdfont.%d", m_GamePath, BIG5_PIXEL_SIZES[i]);
    m_StdFontFile[i].Open(name, CFile::modeRead | CFile::typeBinary);
    std::snprintf(name, sizeof name, "%sfont\\spcfont.%d", m_GamePath, BIG5_PIXEL_SIZES[i]);
    m_SpcFontFile[i].Open(name, CFile::modeRead | CFile::typeBinary);
  }
  return true;
}

void QUORVEX::CloseFont() {
  ReleaseBig5Cache();
  m_Big5Count = 0;
  for (int i = 0; i < BIG5_FONT_SIZES; ++i) {
    m_StdFontFile[i].Close();
    m_SpcFontFile[i].Close();
  }
}

// Leaves m_Big5Count as it is, so that RestoreBig5Cache knows how many textures to make again.
// Clearing the key fields makes a slot free for GetFreeBig5ID and keeps GetBig5ID from finding one
// without a texture.
void QUORVEX::ReleaseBig5Cache() {
  for (int i = 0; i < m_Big5Count && i < BIG5_CACHE_SIZE; ++i) {
    BIG5_SLOT& slot = m_Big5Cache[i];
    if (slot.texture) slot.texture->Release();
    slot.texture = nullptr;
    if (m_Device) {
      if (slot.savedBlock) m_Device->DeleteStateBlock(slot.savedBlock);
      if (slot.drawBlock) m_Device->DeleteStateBlock(slot.drawBlock);
    }
    slot.savedBlock = 0;
    slot.drawBlock = 0;
    slot.code = 0;
    slot.color = 0;
    slot.size = 0;
  }
}

void QUORVEX::RestoreBig5Cache() {
  if (!m_Device) return;
  const int count = m_Big5Count < BIG5_CACHE_SIZE ? m_Big5Count : BIG5_CACHE_SIZE;
  for (int i = 0; i < count; ++i) {
    BIG5_SLOT& slot = m_Big5Cache[i];
    if (slot.texture) continue;
    if (FAILED(m_Device->CreateTexture(m_Big5TexWidth, m_Big5TexHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       &slot.texture))) {
      slot.texture = nullptr;
      // Shrinks the cache to the run of textures that exist, so that no slot beyond it is handed
      // out.
      m_Big5Count = static_cast<BYTE>(i);
      break;
    }
  }
  m_Big5Next = 255;
}

int QUORVEX::GetBig5Off(WORD code, int& glyph) {
  // The higher range is tested first, since its codes also pass the lower test. 0xA4A4 gives glyph
  // 100 of stdfont, 0xA141 glyph 1 of spcfont.
  if (code >= kFirstChar) {
    glyph = code - kFirstChar;
    return 1;
  }
  if (code >= kFirstSymbol) {
    glyph = code - kFirstSymbol;
    return 2;
  }
  glyph = 0;
  return 0;
}

// The colour is part of the key because it is written into the texels: the same character in two
// colours takes two slots.
int QUORVEX::GetBig5ID(WORD code, DWORD color, WORD size) {
  for (int i = 0; i < m_Big5Count && i < BIG5_CACHE_SIZE; ++i) {
    const BIG5_SLOT& slot = m_Big5Cache[i];
    if (slot.code == code && slot.color == color && slot.size == size) return i;
  }
  return -1;
}

int QUORVEX::GetFreeBig5ID() {
  const int count = m_Big5Count < BIG5_CACHE_SIZE ? m_Big5Count : BIG5_CACHE_SIZE;
  if (count == 0) return -1;  // no cache texture could be made: nothing is drawn
  for (int i = 0; i < count; ++i) {
    const BIG5_SLOT& slot = m_Big5Cache[i];
    if (slot.code == 0 && slot.color == 0 && slot.size == 0) return i;
  }
  // With no free slot left, slots are reused in turn, whether or not they were drawn lately. With
  // 100 slots, 99 is followed by 0.
  int next = static_cast<BYTE>(m_Big5Next + 1);
  if (next >= count) next -= count;
  if (next >= count) next = 0;
  m_Big5Next = static_cast<BYTE>(next);
  BIG5_SLOT& slot = m_Big5Cache[next];
  if (m_Device) {
    // The texture stays and is filled anew, but MarkBIG5 records new state blocks over the
    // handles, so the old blocks must be deleted first.
    if (slot.savedBlock) m_Device->DeleteStateBlock(slot.savedBlock);
    if (slot.drawBlock) m_Device->DeleteStateBlock(slot.drawBlock);
  }
  slot.savedBlock = 0;
  slot.drawBlock = 0;
  return next;
}

// Fills a slot but leaves its code, colour and size to the caller, LoadGlyph; until they are
// written, a lookup would still match the slot's former key.
int QUORVEX::MarkBIG5(char* bits, int size, DWORD color) {
  const int slotIndex = GetFreeBig5ID();
  if (slotIndex < 0) return -1;
  BIG5_SLOT& slot = m_Big5Cache[slotIndex];
  const int rowBytes = RowBytes(size);
  const int rows = size < 0 ? 0 : (size > kGlyphTexSize ? kGlyphTexSize : size);
  D3DLOCKED_RECT locked;
  if (bits && slot.texture && SUCCEEDED(slot.texture->LockRect(0, &locked, nullptr, 0))) {
    BYTE* base = static_cast<BYTE*>(locked.pBits);
    // The whole texture is cleared, since a 12-pixel glyph covers only 16 x 12 texels and the
    // slot's former glyph would show around it. Rows are stepped by Pitch, which may exceed the
    // 128 bytes of a row's texels.
    for (int y = 0; y < kGlyphTexSize; ++y)
      std::memset(base + static_cast<size_t>(y) * locked.Pitch, 0, kGlyphTexSize * sizeof(DWORD));
    const BYTE* src = reinterpret_cast<const BYTE*>(bits);
    for (int y = 0; y < rows; ++y) {
      DWORD* dst = reinterpret_cast<DWORD*>(base + static_cast<size_t>(y) * locked.Pitch);
      for (int b = 0; b < rowBytes; ++b) {
        const BYTE byte = src[b];
        // The highest bit is the leftmost pixel: 0xC0 lights the first two texels of its eight.
        for (int bit = 0; bit < 8; ++bit) dst[b * 8 + bit] = (byte & (0x80 >> bit)) ? color : 0;
      }
      src += rowBytes;
    }
    slot.texture->UnlockRect(0);
  }
  if (m_Device) {
    PushState(1);
    // Both blocks record the same set of states. drawBlock keeps the glyph's values; savedBlock
    // serves BIG5toTex to capture the current values before drawing and put them back afterwards.
    DWORD* blocks[2] = {&slot.savedBlock, &slot.drawBlock};
    for (DWORD* block : blocks) {
      *block = 0;
      if (FAILED(m_Device->BeginStateBlock())) break;
      ApplyGlyphState(m_Device, slot.texture);
      if (FAILED(m_Device->EndStateBlock(block))) *block = 0;
    }
    PopState(1);
  }
  return slotIndex;
}

// bits must have room for kGlyphBufferSize bytes, since that many are cleared whatever the glyph's
// size.
bool QUORVEX::ReadBig5Glyph(WORD code, int size, BYTE* bits) {
  size = Big5PixelSize(size);
  int glyph = 0;
  const int kind = GetBig5Off(code, glyph);
  if (kind == 0) return false;
  const int index = SizeIndex(size);
  CFile& file = kind == 1 ? m_StdFontFile[index] : m_SpcFontFile[index];
  // One bit per file kind, kept for each size, so that a bad file is logged once and not for each
  // character drawn; InitFont clears the flags.
  const BYTE logBit = kind == 1 ? 1 : 2;
  const char* kindName = kind == 1 ? "stdfont" : "spcfont";
  const int rowBytes = RowBytes(size);
  const ULONGLONG glyphBytes = static_cast<ULONGLONG>(rowBytes) * size;
  const ULONGLONG offset = static_cast<ULONGLONG>(glyph) * glyphBytes;
  char line[160];
  if (!file.IsOpen()) {
    if (!(m_Big5FileLogged[index] & logBit)) {
      m_Big5FileLogged[index] |= logBit;
      std::snprintf(line, sizeof line, "[ Font file missing: font\\%s.%d ]", kindName, size);
      WriteEngineLog(line);
    }
    return false;
  }
  std::memset(bits, 0, kGlyphBufferSize);
  const ULONGLONG length = file.GetLength();
  // At size 16 a glyph takes 32 bytes, so glyph 100 starts at 3200 and needs a file of at least
  // 3232.
  bool ok = offset + glyphBytes <= length;
  if (ok) ok = file.Seek(static_cast<LONGLONG>(offset), CFile::begin) == offset;
  if (ok) ok = file.Read(bits, static_cast<UINT>(glyphBytes)) == glyphBytes;
  if (!ok) {
    if (!(m_Big5FileLogged[index] & logBit)) {
      m_Big5FileLogged[index] |= logBit;
      std::snprintf(line, sizeof line, "[ Font file too short: font\\%s.%d (%llu bytes, glyph %d) ]", kindName,
                    size, static_cast<unsigned long long>(length), glyph);
      WriteEngineLog(line);
    }
    return false;
  }
  return true;
}

BIG5_INK QUORVEX::GetBig5Ink(WORD code, int size) {
  BIG5_INK ink = {0, 0};
  size = Big5PixelSize(size);
  BYTE bits[kGlyphBufferSize];
  if (!ReadBig5Glyph(code, size, bits)) return ink;
  const int rowBytes = RowBytes(size);
  int left = -1, right = -1;
  for (int y = 0; y < size && y < kGlyphTexSize; ++y) {
    for (int x = 0; x < rowBytes * 8; ++x) {
      if (!(bits[y * rowBytes + x / 8] & (0x80 >> (x % 8)))) continue;
      if (left < 0 || x < left) left = x;
      if (x > right) right = x;
    }
  }
  if (left >= 0) {
    ink.left = static_cast<BYTE>(left);
    // Both edge columns count: ink in columns 3 to 10 gives left 3 and width 8. A blank glyph
    // keeps 0 and 0, like one that could not be read.
    ink.width = static_cast<BYTE>(right - left + 1);
  }
  return ink;
}

// The cache slot holding (code, colour, N), filling one from the font file on a miss; -1 when the
// code has no glyph, the file is missing or too short, or the cache is empty.
static int LoadGlyph(QUORVEX* engine, WORD code, DWORD color, int size) {
  int slot = engine->GetBig5ID(code, color, static_cast<WORD>(size));
  if (slot >= 0) return slot;
  BYTE buffer[kGlyphBufferSize] = {};
  // Read before a slot is taken, so a code without a glyph does not push another glyph out of the
  // cache.
  if (!engine->ReadBig5Glyph(code, size, buffer)) return -1;
  slot = engine->MarkBIG5(reinterpret_cast<char*>(buffer), size, color);
  if (slot < 0) return -1;
  BIG5_SLOT& s = engine->m_Big5Cache[slot];
  s.code = code;
  s.color = color;
  s.size = static_cast<WORD>(size);
  return slot;
}

void QUORVEX::ShowBIG5(int x, int y, WORD code, int size, DWORD color, DWORD color2, BYTE style) {
  const int n = Big5PixelSize(size);
  const int slot = LoadGlyph(this, code, color, n);
  if (slot < 0) return;
  // Style 0 draws the glyph alone, 1 adds a one-pixel outline, and other values also a shadow down
  // and to the right. The glyph itself comes last because depth testing is off and later quads
  // cover earlier ones.
  if (style != 0) {
    BIG5toTex(x - 1, y, slot, n, color2);
    BIG5toTex(x + 1, y, slot, n, color2);
    BIG5toTex(x, y - 1, slot, n, color2);
    BIG5toTex(x, y + 1, slot, n, color2);
    if (style != 1) {
      BIG5toTex(x + 2, y + 2, slot, n, color2);
      BIG5toTex(x + 3, y + 2, slot, n, color2);
      BIG5toTex(x + 2, y + 3, slot, n, color2);
    }
  }
  BIG5toTex(x, y, slot, n, color);
}

void QUORVEX::ShowBIG5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, WORD code, float scale, DWORD color) {
  const int n = Big5PixelSize(scale);
  const int slot = LoadGlyph(this, code, color, n);
  if (slot < 0) return;
  BIG5toTex(slot, pos, a, b, scale, color);
}

void QUORVEX::BIG5toTex(int x, int y, int slot, int size, DWORD color) {
  (void)size;  // the whole 32 x 32 texture is drawn, one texel per pixel
  if (!m_Device || slot < 0 || slot >= m_Big5Count) return;
  IDirect3DDevice8* d = m_Device;
  BIG5_SLOT& s = m_Big5Cache[slot];
  // Has to precede the drawing states, or the block would capture these in place of the caller's.
  if (s.savedBlock) d->CaptureStateBlock(s.savedBlock);
  if (s.drawBlock) {
    d->ApplyStateBlock(s.drawBlock);
  } else {
    ApplyGlyphState(d, s.texture);
  }
  d->SetPixelShader(0);
  const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  const float x1 = x0 + kGlyphTexSize, y1 = y0 + kGlyphTexSize;
  // The corners of both triangles run clockwise; the glyph state culls counter-clockwise ones, so
  // a changed order would make the glyph vanish.
  const SCREEN_TEX_VERTEX quad[6] = {
      {x0, y0, 0.1f, 1.0f, color, 0.0f, 0.0f}, {x1, y0, 0.1f, 1.0f, color, 1.0f, 0.0f},
      {x1, y1, 0.1f, 1.0f, color, 1.0f, 1.0f}, {x0, y0, 0.1f, 1.0f, color, 0.0f, 0.0f},
      {x1, y1, 0.1f, 1.0f, color, 1.0f, 1.0f}, {x0, y1, 0.1f, 1.0f, color, 0.0f, 1.0f},
  };
  BYTE* dst = nullptr;
  if (m_ScreenTexVB && SUCCEEDED(m_ScreenTexVB->Lock(0, sizeof quad, &dst, 0)) && dst) {
    std::memcpy(dst, quad, sizeof quad);
    m_ScreenTexVB->Unlock();
    d->SetStreamSource(0, m_ScreenTexVB, sizeof(SCREEN_TEX_VERTEX));
    d->SetVertexShader(D3DFVF_SCREEN_TEX_VERTEX);
    if (SUCCEEDED(BeginScene())) {
      d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
      EndScene();
    }
  }
  if (s.savedBlock) d->ApplyStateBlock(s.savedBlock);
}

void QUORVEX::BIG5toTex(int slot, D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, float scale, DWORD color) {
  (void)scale;
  if (!m_Device || slot < 0 || slot >= m_Big5Count) return;
  IDirect3DDevice8* d = m_Device;
  BIG5_SLOT& s = m_Big5Cache[slot];
  D3DXMATRIX world = GetInCameraMatrix(1, Matrix());
  world._41 = pos.x;
  world._42 = pos.y;
  world._43 = pos.z;
  d->SetTransform(D3DTS_WORLD, &world);
  // The corners are negated, so growing x in a and b moves a glyph towards negative x in the
  // quad's own space. Corner a takes texture coordinate 0,0 and b takes 1,1.
  const D3DLVERTEX quad[6] = {
      {-a.x, -a.y, 0.0f, color, 0.0f, 0.0f}, {-b.x, -a.y, 0.0f, color, 1.0f, 0.0f},
      {-b.x, -b.y, 0.0f, color, 1.0f, 1.0f}, {-a.x, -a.y, 0.0f, color, 0.0f, 0.0f},
      {-b.x, -b.y, 0.0f, color, 1.0f, 1.0f}, {-a.x, -b.y, 0.0f, color, 0.0f, 1.0f},
  };
  PushState(1);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // Captured after depth test and fog were switched off, so this block puts back those off values;
  // undoing them is left to the enclosing PushState and PopState.
  if (s.savedBlock) d->CaptureStateBlock(s.savedBlock);
  if (s.drawBlock) {
    d->ApplyStateBlock(s.drawBlock);
  } else {
    ApplyGlyphState(d, s.texture);
  }
  BYTE* dst = nullptr;
  if (m_FaceVB && SUCCEEDED(m_FaceVB->Lock(0, sizeof quad, &dst, 0)) && dst) {
    std::memcpy(dst, quad, sizeof quad);
    m_FaceVB->Unlock();
    d->SetStreamSource(0, m_FaceVB, sizeof(D3DLVERTEX));
    d->SetVertexShader(D3DFVF_D3DLVERTEX);
    if (SUCCEEDED(BeginScene())) {
      d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
      EndScene();
    }
  }
  if (s.savedBlock) d->ApplyStateBlock(s.savedBlock);
  PopState(1);
}
