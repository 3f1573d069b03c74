// The vertex shader assembler: vs.1.1 text to the token stream CreateVertexShader takes.
#pragma once
#include "d3d8/d3d8.h"

struct ID3DXBuffer : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// Makes a buffer of `size` zeroed bytes.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// Assembles `srcDataLen` bytes of shader text. On success `compiledShader` receives the tokens;
// on failure D3DXERR_INVALIDDATA and, when asked for, `compilationErrors` receives the message
// (text ending with a zero byte). `constants` (constant declarations) is set to null: shader text
// of version 1.1 declares none that the device needs.
HRESULT D3DXAssembleShader(const void* srcData, UINT srcDataLen, DWORD flags, ID3DXBuffer** constants,
                           ID3DXBuffer** compiledShader, ID3DXBuffer** compilationErrors);
