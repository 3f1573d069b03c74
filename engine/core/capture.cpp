// AVI capture: the rendered frames, read back from the back buffer after each present, written
// to an AVI file through the AVIFile calls.
#include <cstring>

#include "media/convert.h"
#include "quorvex.h"

namespace {

int FormatBits(D3DFORMAT format) { return qv::media::FormatBytes(static_cast<uint32_t>(format)) * 8; }

}  // namespace

int QUORVEX::CreateAVIFile(char* file, int frameLimit, int width, int height, int framesPerSecond) {
  (void)frameLimit;  // the program's frame budget; the program counts it itself
  // A recording still open is ended first, so nothing it holds is lost track of.
  if (m_AviRecording || m_AviFile || m_AviStream || m_AviCompressed || m_AviBuffer) CloseAVIFile();
  m_AviFile = nullptr;
  m_AviStream = nullptr;
  m_AviCompressed = nullptr;
  m_AviFrame = 0;
  m_AviRecording = 0;
  m_AviBuffer = nullptr;

  if ((VideoForWindowsVersion() >> 16) < 0x010A) return -1;
  if (!file || !m_Device || width <= 0 || height <= 0 || framesPerSecond <= 0) return -1;
  m_AviWidth = width;
  m_AviHeight = height;
  m_AviRate = framesPerSecond;
  m_AviBits = FormatBits(m_BackBufferDesc.Format);
  m_AviBytes = m_AviBits / 8;
  // Every pixel read must lie on the back buffer: the recording is at most its size, or half of
  // it in each direction when every second pixel is taken.
  const int step = m_AviFullFrame ? 1 : 2;
  if (static_cast<UINT>(width * step - (step - 1)) > m_BackBufferDesc.Width ||
      static_cast<UINT>(height * step - (step - 1)) > m_BackBufferDesc.Height)
    return -1;

  if (AVIFileOpen(&m_AviFile, file, OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
    m_AviFile = nullptr;
    return -1;
  }
  std::memset(&m_AviStreamInfo, 0, sizeof m_AviStreamInfo);
  m_AviStreamInfo.fccType = streamtypeVIDEO;
  m_AviStreamInfo.fccHandler = 0;
  m_AviStreamInfo.dwScale = 1;
  m_AviStreamInfo.dwRate = static_cast<DWORD>(framesPerSecond);
  m_AviStreamInfo.dwSuggestedBufferSize = 0;
  m_AviStreamInfo.dwQuality = static_cast<DWORD>(-1);
  m_AviStreamInfo.rcFrame = RECT{0, 0, width, height};

  // The format block: a 40-byte bitmap header whose size field says 44, then four zero bytes.
  BYTE format[44] = {};
  BITMAPINFOHEADER bih{};
  bih.biSize = 44;
  bih.biWidth = width;
  bih.biHeight = height;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = static_cast<DWORD>(width * height * 3);
  std::memcpy(format, &bih, sizeof bih);

  bool ok = AVIFileCreateStream(m_AviFile, &m_AviStream, &m_AviStreamInfo) == AVIERR_OK;
  if (ok) {
    AVICOMPRESSOPTIONS options{};
    LPAVICOMPRESSOPTIONS optionList[1] = {&options};
    ok = AVISaveOptions(m_Window, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1, &m_AviStream, optionList) != FALSE;
    if (ok) ok = AVIMakeCompressedStream(&m_AviCompressed, m_AviStream, &options, nullptr) == AVIERR_OK;
    AVISaveOptionsFree(1, optionList);
  }
  if (ok) ok = AVIStreamSetFormat(m_AviCompressed, 0, format, sizeof format) == AVIERR_OK;
  if (ok) ok = SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_AviBackBuffer));
  if (ok)
    ok = SUCCEEDED(m_Device->CreateImageSurface(m_BackBufferDesc.Width, m_BackBufferDesc.Height,
                                               m_BackBufferDesc.Format, &m_AviSurface));
  if (!ok) {
    CloseAVIFile();
    return -1;
  }
  m_AviFrame = 0;
  m_AviRecording = 1;
  m_AviBuffer = new BYTE[static_cast<size_t>(width) * height * 3]();
  return 1;
}

int QUORVEX::WriteAVIFrame() {
  if (!m_AviRecording) return -1;
  // After a failed copy the back-buffer reference is gone: nothing more is recorded until the
  // recording is closed.
  if (!m_AviBackBuffer || !m_AviSurface || !m_AviBuffer) return -1;
  D3DSURFACE_DESC desc;
  if (FAILED(m_AviSurface->GetDesc(&desc))) return -1;
  RECT all{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  POINT origin{0, 0};
  if (FAILED(m_Device->CopyRects(m_AviBackBuffer, &all, 1, m_AviSurface, &origin))) {
    WriteEngineLog("[ AVI Errer ]");
    m_AviBackBuffer->Release();
    m_AviBackBuffer = nullptr;
    return -1;
  }
  D3DLOCKED_RECT locked;
  if (FAILED(m_AviSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return -1;
  const long pitch = locked.Pitch ? locked.Pitch : static_cast<long>(desc.Width) * m_AviBytes;
  // The sampling may have been changed since the start: never read past the surface.
  const int step = m_AviFullFrame ? 1 : 2;
  if (static_cast<UINT>(m_AviWidth * step - (step - 1)) <= desc.Width &&
      static_cast<UINT>(m_AviHeight * step - (step - 1)) <= desc.Height)
    qv::media::ConvertCaptureFrame(static_cast<const uint8_t*>(locked.pBits), pitch, static_cast<uint32_t>(desc.Format),
                                   m_AviWidth, m_AviHeight, m_AviFullFrame != 0, m_AviBuffer);
  m_AviSurface->UnlockRect();
  const LONG size = m_AviWidth * m_AviHeight * 3;
  if (AVIStreamWrite(m_AviCompressed, m_AviFrame, 1, m_AviBuffer, size, 0, nullptr, nullptr) != AVIERR_OK) {
    CloseAVIFile();
    return -1;
  }
  ++m_AviFrame;
  return 1;
}

void QUORVEX::CloseAVIFile() {
  delete[] m_AviBuffer;
  m_AviBuffer = nullptr;
  if (m_AviSurface) m_AviSurface->Release();
  m_AviSurface = nullptr;
  if (m_AviBackBuffer) m_AviBackBuffer->Release();
  m_AviBackBuffer = nullptr;
  if (m_AviStream) AVIStreamRelease(m_AviStream);
  if (m_AviCompressed) AVIStreamRelease(m_AviCompressed);
  if (m_AviFile) AVIFileRelease(m_AviFile);
  m_AviStream = nullptr;
  m_AviCompressed = nullptr;
  m_AviFile = nullptr;
  m_AviRecording = 0;
}
