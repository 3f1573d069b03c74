// Video for Windows, the AVIFile part: AVI streams opened for frame-by-frame reading (video
// textures) and AVI files written through a compressed stream (capture). Declared for the Linux
// build from what the engine calls; movies are decoded by FFmpeg and written by libavformat.
#pragma once
#include "win32/types.h"

#ifndef QV_BITMAPINFOHEADER_DECLARED
#define QV_BITMAPINFOHEADER_DECLARED
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER image");
#ifndef BI_RGB
#define BI_RGB 0
#endif
#endif

#ifndef mmioFOURCC
#define mmioFOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#endif
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define comptypeDIB mmioFOURCC('D', 'I', 'B', ' ')
#define comptypeMJPG mmioFOURCC('M', 'J', 'P', 'G')

// File modes.
#ifndef OF_READ
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_CREATE 0x1000
#endif

// AVIStreamWrite flags and AVISaveOptions flags.
#define AVIIF_KEYFRAME 0x00000010L
#define ICMF_CHOOSE_KEYFRAME 0x0001
#define ICMF_CHOOSE_DATARATE 0x0002
#define ICMF_CHOOSE_PREVIEW 0x0004

#define AVIERR_OK 0
#define MAKE_AVIERR(error) ((HRESULT)(0x80040000UL | (0x4000 + (error))))
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

typedef struct _AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
} AVISTREAMINFOA, AVISTREAMINFO, *LPAVISTREAMINFOA, *LPAVISTREAMINFO;

typedef struct {
  DWORD fccType;
  DWORD fccHandler;  // comptypeDIB (uncompressed) or comptypeMJPG
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
} AVICOMPRESSOPTIONS, *LPAVICOMPRESSOPTIONS;

struct AviFileObject;
struct AviStreamObject;
struct AviGetFrameObject;
typedef AviFileObject* PAVIFILE;
typedef AviStreamObject* PAVISTREAM;
typedef AviGetFrameObject* PGETFRAME;

// The library: counted initialisation (nothing to set up) and the version, 1.10.
void AVIFileInit();
void AVIFileExit();
// AVIFileInit calls not yet matched by AVIFileExit (tests).
int AVIFileInitCount();
DWORD VideoForWindowsVersion();

// Writing. AVIFileOpen with OF_WRITE | OF_CREATE creates the file (a Windows-style path), only
// where no file holds the name: a file there is never replaced (AVIERR_FILEOPEN, errno EEXIST; errno
// says why for any failure to create it). The file is written once a compressed stream made on one
// of its streams receives its format; a file released before any format was set is removed again.
// The last release completes the file.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, const GUID* handler);
#define AVIFileOpen AVIFileOpenA
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info);
#define AVIFileCreateStream AVIFileCreateStreamA
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);

// The compression dialog: a fixed choice (see media/avi_writer.h, ChooseCaptureCodec). TRUE when
// chosen, FALSE when cancelled; fills one options record per stream.
BOOL AVISaveOptions(HWND owner, UINT flags, int streams, PAVISTREAM* streamList, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int streams, LPAVICOMPRESSOPTIONS* options);
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                const GUID* handler);
// The format: a BITMAPINFOHEADER of 24 bits, BI_RGB, positive height (rows bottom-up), of at
// least 40 bytes (the engine gives 44).
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
// Appends frames in order: `start` must be the number of frames written so far.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);

// Reading: the file's first video stream, any codec FFmpeg decodes.
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR path, DWORD type, LONG param, UINT mode,
                               const GUID* handler);
#define AVIStreamOpenFromFile AVIStreamOpenFromFileA
HRESULT AVIStreamInfoA(PAVISTREAM stream, LPAVISTREAMINFOA info, LONG size);
#define AVIStreamInfo AVIStreamInfoA
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Frames come as packed 24-bit bitmaps (header, then rows bottom-up); `wanted` must be null or
// ask for 24 bits.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The bitmap of frame `position`, valid until the next call on the reader; null when the frame
// cannot be had.
LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
