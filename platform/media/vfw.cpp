/*
 * Implements the Video for Windows AVI calls on reference-counted handles, recording through
 * AviWriter and reading through VideoFrameReader. A recording opens the file, creates a source
 * stream, may wrap that in a compressed stream, sets the format, which starts the writer, and then
 * writes frames in order. Reading opens a stream straight from a path and fetches bitmaps through
 * a get-frame handle. Each handle holds a reference to the one beneath it, so callers may release
 * theirs in whatever order and the last release finishes the file.
 */
#include "media/vfw.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/avi_writer.h"
#include "media/convert.h"
#include "media/movie.h"
#include "win32/paths.h"

struct AviFileObject {
  std::atomic<ULONG> refs{1};
  std::string path;  // Linux path
  int fd = -1;       // the file made by the open, until the writer takes it
  qv::media::AviWriter writer;
  bool started = false;  // the writer was opened
};

// One struct serves three kinds, and `kind` tells which fields are set: a write source has `file`,
// a compressed stream has `source` and `codec` but a null `file`, and a read stream has `reader`.
struct AviStreamObject {
  enum Kind { kWriteSource, kWriteCompressed, kRead };
  std::atomic<ULONG> refs{1};
  Kind kind = kRead;
  PAVIFILE file = nullptr;       // write streams: the file (a reference)
  PAVISTREAM source = nullptr;   // compressed streams: the stream it was made on (a reference)
  AVISTREAMINFOA info{};
  qv::media::CaptureCodec codec = qv::media::CaptureCodec::kUncompressed;
  std::vector<uint8_t> format;
  std::unique_ptr<qv::media::VideoFrameReader> reader;
  PGETFRAME getFrame = nullptr;
};

// Has no decoder or buffer of its own: handles opened on the same stream share its reader, so a
// fetch through one ends the life of the bitmap got through another.
struct AviGetFrameObject {
  PAVISTREAM stream = nullptr;  // a reference
};

namespace {

std::atomic<int> g_initCount{0};

}  // namespace

// The count gates nothing here; the file and stream calls work without an init.
void AVIFileInit() { ++g_initCount; }
void AVIFileExit() {
  if (g_initCount > 0) --g_initCount;
}
int AVIFileInitCount() { return g_initCount; }
DWORD VideoForWindowsVersion() { return 0x010A0000; }

HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, const GUID*) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  if (!path) return AVIERR_BADPARAM;
  if (!(mode & OF_WRITE)) return AVIERR_UNSUPPORTED;  // the engine only reads through streams
  // Owned here until the open succeeds, so the error return frees it; release() then passes the
  // first reference to the caller.
  auto obj = std::make_unique<AviFileObject>();
  obj->path = qv::ResolvePath(path);
  // The file is made now, so an unwritable place is known at once (errno says why), and only
  // under a name nothing holds: a recording never replaces a file (errno EEXIST).
  obj->fd = ::open(obj->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (obj->fd < 0) return AVIERR_FILEOPEN;
  *file = obj.release();
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || !info) return AVIERR_BADPARAM;
  // dwRate / dwScale is the frame rate (30000 / 1001 is about 29.97), so a zero in either would
  // leave the writer without a usable one.
  if (info->fccType != streamtypeVIDEO || info->dwRate == 0 || info->dwScale == 0) return AVIERR_UNSUPPORTED;
  auto* s = new AviStreamObject();
  s->kind = AviStreamObject::kWriteSource;
  s->file = file;
  AVIFileAddRef(file);
  s->info = *info;
  *stream = s;
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? ++file->refs : 0; }

ULONG AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  // Kept in a local because the object may be deleted before the return.
  ULONG left = --file->refs;
  if (left == 0) {
    // A third case needs nothing: when the writer took the file but failed to open, `started` is
    // false and `fd` is -1.
    if (file->started) {
      file->writer.Close();
    } else if (file->fd >= 0) {
      // Nothing was ever written: the file made goes, while its name still holds it.
      qv::RemoveOwnFileNative(file->path, file->fd);
      ::close(file->fd);
    }
    delete file;
  }
  return left;
}

BOOL AVISaveOptions(HWND owner, UINT, int streams, PAVISTREAM*, LPAVICOMPRESSOPTIONS* options) {
  if (streams <= 0 || !options) return FALSE;
  qv::media::CaptureCodec codec;
  if (!qv::media::ChooseCaptureCodec(owner, &codec)) return FALSE;
  for (int i = 0; i < streams; ++i) {
    if (!options[i]) continue;
    std::memset(options[i], 0, sizeof(AVICOMPRESSOPTIONS));
    options[i]->fccType = streamtypeVIDEO;
    // The codec is chosen once for all streams, and this field carries the choice:
    // AVIMakeCompressedStream reads no other.
    options[i]->fccHandler = codec == qv::media::CaptureCodec::kMjpeg ? comptypeMJPG : comptypeDIB;
    options[i]->dwKeyFrameEvery = 1;
    options[i]->dwQuality = 10000;
  }
  return TRUE;
}

// AVISaveOptions only fills in plain fields and allocates nothing, so there is nothing to free.
HRESULT AVISaveOptionsFree(int, LPAVICOMPRESSOPTIONS*) { return AVIERR_OK; }

HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                const GUID*) {
  if (!compressed) return AVIERR_BADPARAM;
  *compressed = nullptr;
  // Only a write source can be wrapped, so a compressed stream is always exactly one step from the
  // stream that holds the file.
  if (!source || !options || source->kind != AviStreamObject::kWriteSource) return AVIERR_BADPARAM;
  qv::media::CaptureCodec codec;
  if (options->fccHandler == comptypeDIB || options->fccHandler == 0)
    codec = qv::media::CaptureCodec::kUncompressed;
  else if (options->fccHandler == comptypeMJPG)
    codec = qv::media::CaptureCodec::kMjpeg;
  else
    return AVIERR_NOCOMPRESSOR;
  auto* s = new AviStreamObject();
  s->kind = AviStreamObject::kWriteCompressed;
  s->source = source;
  AVIStreamAddRef(source);
  s->info = source->info;
  s->codec = codec;
  *compressed = s;
  return AVIERR_OK;
}

// Starts the recording, as frame size, rate and codec are first known together here. Once it has
// succeeded, a second call through either the source or the compressed stream finds `started` set
// and is refused.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size) {
  if (!stream || !format || size < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) return AVIERR_BADPARAM;
  if (stream->kind == AviStreamObject::kRead) return AVIERR_READONLY;
  PAVISTREAM target = stream->kind == AviStreamObject::kWriteCompressed ? stream->source : stream;
  AviFileObject* file = target->file;
  if (!file || file->started || position != 0) return AVIERR_UNSUPPORTED;
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, format, sizeof bih);
  // A negative height would mean rows stored top first; only bottom-up 24-bit bitmaps are taken.
  if (bih.biBitCount != 24 || bih.biCompression != BI_RGB || bih.biWidth <= 0 || bih.biHeight <= 0)
    return AVIERR_BADFORMAT;
  qv::media::CaptureCodec codec =
      stream->kind == AviStreamObject::kWriteCompressed ? stream->codec : qv::media::CaptureCodec::kUncompressed;
  // The writer takes the file made by the open (and removes it when it fails).
  const int fd = file->fd;
  // Cleared before the call, so AVIFileRelease never touches a descriptor the writer owns, even if
  // OpenCreated fails.
  file->fd = -1;
  if (!file->writer.OpenCreated(fd, file->path, bih.biWidth, bih.biHeight, target->info.dwRate, target->info.dwScale,
                                codec))
    return AVIERR_FILEWRITE;
  file->started = true;
  stream->format.assign(static_cast<uint8_t*>(format), static_cast<uint8_t*>(format) + size);
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG size, DWORD,
                       LONG* samplesWritten, LONG* bytesWritten) {
  // Zeroed before the checks, so every failure reports nothing written.
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!stream || !buffer || size <= 0 || samples != 1) return AVIERR_BADPARAM;
  if (stream->kind == AviStreamObject::kRead) return AVIERR_READONLY;
  PAVISTREAM target = stream->kind == AviStreamObject::kWriteCompressed ? stream->source : stream;
  AviFileObject* file = target->file;
  if (!file || !file->started) return AVIERR_BADFORMAT;
  // Frames are only appended: with 3 already written, start must be 3, and both 2 and 4 are
  // refused.
  if (start != file->writer.FramesWritten()) return AVIERR_BADPARAM;
  if (!file->writer.WriteFrame(static_cast<const uint8_t*>(buffer), static_cast<size_t>(size)))
    return AVIERR_FILEWRITE;
  if (samplesWritten) *samplesWritten = 1;
  // This is the size handed in, which compression can make different from what reached the file.
  if (bytesWritten) *bytesWritten = size;
  return AVIERR_OK;
}

HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR path, DWORD type, LONG param, UINT mode, const GUID*) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!path || type != streamtypeVIDEO || param != 0) return AVIERR_BADPARAM;
  if (mode & (OF_WRITE | OF_CREATE)) return AVIERR_UNSUPPORTED;
  auto reader = std::make_unique<qv::media::VideoFrameReader>();
  // A file that exists but cannot be opened as video gives AVIERR_NODATA, a missing one
  // AVIERR_FILEOPEN.
  if (!reader->OpenFile(path)) return qv::FileExists(path) ? AVIERR_NODATA : AVIERR_FILEOPEN;
  const qv::media::VideoStreamInfo& vi = reader->Info();
  auto* s = new AviStreamObject();
  s->kind = AviStreamObject::kRead;
  s->info.fccType = streamtypeVIDEO;
  s->info.dwScale = vi.scale;
  s->info.dwRate = vi.rate;
  s->info.dwStart = static_cast<DWORD>(vi.start);
  // Capped so that AVIStreamLength, which casts to a signed LONG, cannot turn negative.
  s->info.dwLength = static_cast<DWORD>(std::min<int64_t>(vi.length, 0x7FFFFFFF));
  s->info.dwQuality = 0xFFFFFFFFu;
  // Counts the pixel rows alone: 320 x 240 gives 960 * 240 = 230400, while the bitmap from
  // GetFrame also has its 40-byte header.
  s->info.dwSuggestedBufferSize = static_cast<DWORD>(qv::media::DibStride(vi.width) * vi.height);
  s->info.rcFrame = RECT{0, 0, vi.width, vi.height};
  s->reader = std::move(reader);
  *stream = s;
  return AVIERR_OK;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, LPAVISTREAMINFOA info, LONG size) {
  if (!stream || !info || size <= 0) return AVIERR_BADPARAM;
  // A smaller buffer gets the leading part of the structure; a larger one keeps its tail as it
  // was.
  std::memcpy(info, &stream->info, std::min<size_t>(static_cast<size_t>(size), sizeof(AVISTREAMINFOA)));
  return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) { return stream ? static_cast<LONG>(stream->info.dwStart) : -1; }
LONG AVIStreamLength(PAVISTREAM stream) { return stream ? static_cast<LONG>(stream->info.dwLength) : -1; }

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
  if (!stream || stream->kind != AviStreamObject::kRead || !stream->reader) return nullptr;
  if (wanted && (wanted->biBitCount != 24 || wanted->biCompression != BI_RGB)) return nullptr;
  auto* g = new AviGetFrameObject();
  g->stream = stream;
  AVIStreamAddRef(stream);
  return g;
}

LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position) {
  if (!reader || !reader->stream || !reader->stream->reader) return nullptr;
  // Stream positions count from dwStart, the reader's frames from 0. The bitmap stays the
  // reader's: the caller must not free or alter it, since asking for the same frame again returns
  // the same bytes.
  return const_cast<uint8_t*>(reader->stream->reader->GetFrame(position - static_cast<LONG>(reader->stream->info.dwStart)));
}

HRESULT AVIStreamGetFrameClose(PGETFRAME reader) {
  if (!reader) return AVIERR_BADHANDLE;
  // May be the last reference, which destroys the reader and with it the bitmap last returned.
  AVIStreamRelease(reader->stream);
  delete reader;
  return AVIERR_OK;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? ++stream->refs : 0; }

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  ULONG left = --stream->refs;
  if (left == 0) {
    // Releases cascade: the last one on a compressed stream drops its source, which drops the
    // file, whose last release closes the writer.
    if (stream->source) AVIStreamRelease(stream->source);
    if (stream->file) AVIFileRelease(stream->file);
    delete stream;
  }
  return left;
}
