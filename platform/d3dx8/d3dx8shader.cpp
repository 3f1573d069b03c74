/*
 * Turns vertex shader text into a token stream and hands it back in a reference-counted byte
 * buffer. D3DXAssembleShader clears its outputs first, assembles into local storage, and then
 * copies either the tokens or the error message into a buffer from D3DXCreateBuffer. Each buffer
 * starts with one reference, which belongs to the caller and is given up with Release.
 */
#include "d3dx8/d3dx8shader.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "d3d8/vshader.h"
#include "d3dx8/d3dx8tex.h"

namespace {

class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(DWORD size) : m_Bytes(size) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_Refs; }
  ULONG Release() override {
    ULONG n = --m_Refs;
    if (n == 0) delete this;
    return n;
  }
  // With size 0 there is no storage, so the pointer is null.
  void* GetBufferPointer() override { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
  DWORD GetBufferSize() override { return DWORD(m_Bytes.size()); }

 private:
  std::vector<BYTE> m_Bytes;
  std::atomic<ULONG> m_Refs{1};
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new Buffer(size);
  return D3D_OK;
}

HRESULT D3DXAssembleShader(const void* srcData, UINT srcDataLen, DWORD, ID3DXBuffer** constants,
                           ID3DXBuffer** compiledShader, ID3DXBuffer** compilationErrors) {
  if (constants) *constants = nullptr;
  if (compilationErrors) *compilationErrors = nullptr;
  if (!compiledShader) return D3DERR_INVALIDCALL;
  *compiledShader = nullptr;
  if (!srcData) return D3DERR_INVALIDCALL;
  std::string text(static_cast<const char*>(srcData), srcDataLen);
  // Text ends at the first zero byte, so a counted terminator does no harm: "vs.1.1" passed with
  // length 7 is assembled as 6 characters.
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  std::vector<DWORD> tokens;
  std::string error;
  if (!qv::vs::Assemble(text, &tokens, &error)) {
    if (compilationErrors) {
      D3DXCreateBuffer(DWORD(error.size() + 1), compilationErrors);
      memcpy((*compilationErrors)->GetBufferPointer(), error.c_str(), error.size() + 1);
    }
    return D3DXERR_INVALIDDATA;
  }
  // Sizes are in bytes: 5 tokens make a buffer of 20.
  D3DXCreateBuffer(DWORD(tokens.size() * 4), compiledShader);
  memcpy((*compiledShader)->GetBufferPointer(), tokens.data(), tokens.size() * 4);
  return D3D_OK;
}
