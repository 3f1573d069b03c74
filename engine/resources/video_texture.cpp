// Video textures: an AVI stream whose frames are decoded on demand into a texture.
#include <cstdio>
#include <cstring>

#include "media/convert.h"
#include "quorvex.h"

// Opens AVI streams through Video for Windows and copies single frames into managed textures kept
// in the engine's texture pool. CreateAVITexture takes a free slot, finds the file, opens the
// stream, sizes a texture from a decoded frame and stores it in the slot; RenderAVITexture later
// decodes a chosen frame into it. OpenAttAVI ties this to a model's attachment entries and shares
// one record between entries with the same file name. The stream handles are overwritten on
// opening, so an open video must be closed first.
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
  // Rate divided by scale gives frames per second, for example 30000 / 1001 = 29.97; a zero scale
  // is logged as 0.
  std::snprintf(line, sizeof line, "Start:%d Page / End:%d Page / Sec:%.2f Page", static_cast<int>(video->info.dwStart),
                static_cast<int>(video->info.dwLength),
                video->info.dwScale ? static_cast<double>(video->info.dwRate) / video->info.dwScale : 0.0);
  WriteEngineLog(line);
  return S_OK;
}

// Decodes one frame just to learn the picture size and creates a one-level texture to match. On
// failure it also closes the stream. The failure value 1 is not an error to FAILED(), so callers
// must compare with S_OK.
HRESULT QUORVEX::CreateAVIFrameTexture(AVI_TEXTURE* video, D3DFORMAT format, IDirect3DTexture8** texture) {
  if (!texture) return 1;
  *texture = nullptr;
  const BYTE* dib = video && video->frameReader ? static_cast<const BYTE*>(AVIStreamGetFrame(video->frameReader, 0)) : nullptr;
  BITMAPINFOHEADER bih{};
  if (dib) std::memcpy(&bih, dib, sizeof bih);
  // A negative height marks a bitmap stored top row first; the size is its absolute value.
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

// Returns 1 only for a null video. Other cases return 0, also when nothing could be decoded, so 0
// does not prove that the picture changed.
HRESULT QUORVEX::DecodeAVIFrame(AVI_TEXTURE* video, IDirect3DTexture8* texture, int frame) {
  if (!video) return 1;
  if (!texture || !video->frameReader) return 0;
  const LONG length = static_cast<LONG>(video->info.dwLength);
  if (length <= 0) return 0;  // a stream without frames: nothing to show
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return 0;
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  // Frame numbers loop in both directions: in a stream of 50 frames, 130 becomes 30 and -1 becomes
  // 49. The stream's start position is added afterwards.
  LONG n = frame % length;
  if (n < 0) n += length;
  const BYTE* dib = static_cast<const BYTE*>(AVIStreamGetFrame(video->frameReader, static_cast<LONG>(video->info.dwStart) + n));
  // Without a decoded frame nothing is copied, but the texture must still be unlocked below.
  if (dib) {
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, dib, sizeof bih);
    const LONG h = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    // The byte count passed to the copy is worked out from the frame's own header: the header size
    // plus one stride for each row.
    const size_t size = qv::media::kDibHeaderSize + qv::media::DibStride(bih.biWidth) * static_cast<size_t>(h);
    qv::media::CopyDibToTexture(dib, size, static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                                static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                                static_cast<uint32_t>(desc.Format));
  }
  texture->UnlockRect(0);
  return 0;
}

// Closes the frame reader before the stream it was opened on. Clearing both handles allows
// repeated calls, which the failure paths above rely on.
void QUORVEX::CloseAVIStream(AVI_TEXTURE* video) {
  if (!video) return;
  if (video->frameReader) AVIStreamGetFrameClose(video->frameReader);
  if (video->stream) AVIStreamRelease(video->stream);
  video->frameReader = nullptr;
  video->stream = nullptr;
}

// ------------------------------------------------------------------------------------------------
// Video textures on pool records

HRESULT QUORVEX::CreateAVITexture(QUORVEXMESH_TEXTURE* record, char* file, D3DFORMAT format) {
  if (!record || !record->video || !file) return E_FAIL;
  AVI_TEXTURE* v = record->video;
  v->stream = nullptr;
  v->frameReader = nullptr;
  v->lastFrame = -1;
  // A slot must be free before anything is opened.
  v->slot = GetFreeTexture();
  if (v->slot < 0) return E_FAIL;
  WriteEngineLog("Find AVI Texture");
  char path[1024] = {};
  if (!FindTextureFile(path, file, m_TexturePath, m_TextureSearchPath, m_TextureSearchCount)) {
    v->slot = -1;  // the search has logged the name
    return E_FAIL;
  }
  if (FAILED(OpenAVIStream(v, path))) {
    v->slot = -1;
    return E_FAIL;
  }
  IDirect3DTexture8* texture = nullptr;
  // The test is against S_OK because the failure value 1 would pass FAILED().
  if (CreateAVIFrameTexture(v, format, &texture) != S_OK) {
    CloseAVITexture(record);
    return 1;
  }
  // From here the pool slot holds the texture, and CloseAVITexture gives it up through
  // ReleaseSlot.
  m_Textures[v->slot] = texture;
  WriteEngineLog(" CreateAVITexture() ok");
  return S_OK;
}

void QUORVEX::CloseAVITexture(QUORVEXMESH_TEXTURE* record) {
  if (!record || !record->video) return;
  AVI_TEXTURE* v = record->video;
  CloseAVIStream(v);
  // Resetting the slot to -1 afterwards keeps a second close from releasing a slot that may by
  // then hold another texture.
  if (v->slot != -1) ReleaseSlot(v->slot);
  v->slot = -1;
}

HRESULT QUORVEX::RenderAVITexture(QUORVEXMESH_TEXTURE* record, int frame) {
  if (!record || !record->video) return 1;
  AVI_TEXTURE* v = record->video;
  // A record without a slot of its own shows nothing (it never takes another texture's slot).
  if (v->slot < 0 || v->slot >= TEXTURE_POOL_SIZE || !m_Textures[v->slot]) return 0;
  return DecodeAVIFrame(v, m_Textures[v->slot], frame);
}

// Gives an attachment entry its video texture, either by sharing a record already in the pool or
// by appending a new one.
void QUORVEX::OpenAttAVI(QUORVEXOBJ_V20* model, int entry) {
  if (!model || !model->attAvi || entry < 0 || entry >= ATT_AVI_COUNT) return;
  ATT_AVI& a = model->attAvi[entry];
  if (a.textureIndex >= 0) {
    CloseTexture(a.textureIndex);
    a.textureIndex = -1;
  }
  // The extra zero byte ends the name even when fileName fills its whole array.
  char name[sizeof a.fileName + 1] = {};
  std::memcpy(name, a.fileName, sizeof a.fileName);
  // The key: base name plus extension.
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  // The search starts at the base name, so a dot in a folder name is not taken for the extension.
  const char* dot = std::strrchr(base, '.');
  if (!dot || strcasecmp(dot, ".avi") != 0) return;
  char line[256];
  for (int i = 0; i < m_TextureRecordCount && i < TEXTURE_POOL_SIZE; ++i) {
    const QUORVEXMESH_TEXTURE& r = m_TextureRecords[i];
    // Records match on the base name without regard to case, so "fx/Fire.avi" and "fire.avi" share
    // one record, and the entry opened last sets its lastFrame.
    if (r.kind == 2 && r.video && strcasecmp(r.fileName, base) == 0) {
      a.textureIndex = i;
      a.active = 1;
      r.video->lastFrame = a.firstKey;
      std::snprintf(line, sizeof line, "Read Att Ani:(%s)(id:%d)", name, i);
      WriteEngineLog(line);
      return;
    }
  }
  const int index = m_TextureRecordCount;
  if (index >= TEXTURE_POOL_SIZE) {  // the pool is full
    a.textureIndex = -1;
    a.active = 0;
    std::snprintf(line, sizeof line, "讀取 avi 失敗:(%s)", name);
    WriteEngineLog(line);
    return;
  }
  QUORVEXMESH_TEXTURE& r = m_TextureRecords[index];
  // A record past the count may still own a video block, which is freed before the pointer is
  // replaced.
  delete r.video;
  r.video = new AVI_TEXTURE{nullptr, nullptr, {}, -1, -1};
  // Only a texture that is really there makes a video record.
  if (CreateAVITexture(&r, name, TextureLoadFormat()) != S_OK) {
    delete r.video;
    r.video = nullptr;
    a.textureIndex = -1;
    a.active = 0;
    std::snprintf(line, sizeof line, "讀取 avi 失敗:(%s)", name);
    WriteEngineLog(line);
    return;
  }
  a.textureIndex = index;
  a.active = 1;
  // Set after CreateAVITexture, which resets lastFrame to -1.
  r.video->lastFrame = a.firstKey;
  std::snprintf(r.fileName, sizeof r.fileName, "%s", base);
  r.kind = 2;
  r.slot = -1;  // the frames live in the video block's slot
  r.dot3Slot = -1;
  r.used = 0;
  // The count rises only once the record is complete, so a failed attempt leaves its index for the
  // next one.
  m_TextureRecordCount = index + 1;
  std::snprintf(line, sizeof line, "讀取戰鬥動畫:(%s)(id:%d)", name, index);
  WriteEngineLog(line);
}
