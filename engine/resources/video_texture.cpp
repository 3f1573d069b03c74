// Video textures: an AVI stream whose frames are decoded on demand into a texture.
#include <cstdio>
#include <cstring>

#include "media/convert.h"
#include "quorvex.h"

HRESULT QUORVEX::OpenAVIStream(AVI_TEXTURE* video, const char* path) {
  if (!video || !path) return E_FAIL;
  video->stream = nullptr;
  video->frameReader = nullptr;
  WriteEngineLog("Open our AVI file");
  if (AVIStreamOpenFromFile(&video->stream, path, streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK) {
    video->stream = nullptr;
    return E_FAIL;
  }
  WriteEngineLog("Get the stream info");
  if (AVIStreamInfo(video->stream, &video->info, sizeof video->info) != AVIERR_OK) {
    CloseAVIStream(video);
    return E_FAIL;
  }
  WriteEngineLog("Load the video stream");
  video->frameReader = AVIStreamGetFrameOpen(video->stream, nullptr);
  if (!video->frameReader) {
    CloseAVIStream(video);
    return E_FAIL;
  }
  char line[128];
  std::snprintf(line, sizeof line, "Start:%d Page / End:%d Page / Sec:%.2f Page", static_cast<int>(video->info.dwStart),
                static_cast<int>(video->info.dwLength),
                video->info.dwScale ? static_cast<double>(video->info.dwRate) / video->info.dwScale : 0.0);
  WriteEngineLog(line);
  return S_OK;
}

HRESULT QUORVEX::CreateAVIFrameTexture(AVI_TEXTURE* video, D3DFORMAT format, IDirect3DTexture8** texture) {
  if (!texture) return 1;
  *texture = nullptr;
  const BYTE* dib = video && video->frameReader ? static_cast<const BYTE*>(AVIStreamGetFrame(video->frameReader, 0)) : nullptr;
  BITMAPINFOHEADER bih{};
  if (dib) std::memcpy(&bih, dib, sizeof bih);
  const LONG height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  if (!dib || bih.biWidth <= 0 || height <= 0 || !m_Device ||
      FAILED(m_Device->CreateTexture(static_cast<UINT>(bih.biWidth), static_cast<UINT>(height), 1, 0, format,
                                     D3DPOOL_MANAGED, texture))) {
    *texture = nullptr;
    CloseAVIStream(video);
    WriteEngineLog(" CloseAVITexture()");
    return 1;
  }
  return S_OK;
}

HRESULT QUORVEX::DecodeAVIFrame(AVI_TEXTURE* video, IDirect3DTexture8* texture, int frame) {
  if (!video) return 1;
  if (!texture || !video->frameReader) return 0;
  const LONG length = static_cast<LONG>(video->info.dwLength);
  if (length <= 0) return 0;  // a stream without frames: nothing to show
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return 0;
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  LONG n = frame % length;
  if (n < 0) n += length;
  const BYTE* dib = static_cast<const BYTE*>(AVIStreamGetFrame(video->frameReader, static_cast<LONG>(video->info.dwStart) + n));
  if (dib) {
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, dib, sizeof bih);
    const LONG h = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    const size_t size = qv::media::kDibHeaderSize + qv::media::DibStride(bih.biWidth) * static_cast<size_t>(h);
    qv::media::CopyDibToTexture(dib, size, static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                                static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                                static_cast<uint32_t>(desc.Format));
  }
  texture->UnlockRect(0);
  return 0;
}

void QUORVEX::CloseAVIStream(AVI_TEXTURE* video) {
  if (!video) return;
  if (video->frameReader) AVIStreamGetFrameClose(video->frameReader);
  if (video->stream) AVIStreamRelease(video->stream);
  video->frameReader = nullptr;
  video->stream = nullptr;
}
