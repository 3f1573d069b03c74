// The D3DX text font: text drawn on a device with a face made from a GDI font (FreeType with
// fontconfig underneath; see win32/gdi.h).
#pragma once
#include "d3d8/d3d8.h"
#include "win32/gdi.h"

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

class ID3DXFont {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  // Begin/End bracket a run of DrawText calls (and the device scene they need).
  virtual HRESULT Begin() = 0;
  // Draws `count` bytes of BIG5/ASCII text (-1: up to the terminator) into the rectangle, clipped
  // to it unless DT_NOCLIP. Returns the height of the text drawn, 0 on failure.
  virtual INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;

 protected:
  virtual ~ID3DXFont() = default;
};
typedef ID3DXFont* LPD3DXFONT;

// D3DERR_INVALIDCALL for a null device, font or output; E_FAIL when no face can be loaded.
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out);
