// JPEG files through libjpeg-turbo: decoding to 32-bit pixels, encoding into a growing buffer.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "d3dx8/image.h"
#include "d3dx8/image_internal.h"

namespace qv::img {

using detail::Err;

namespace {

// Decodes JPEG data in memory to 32-bit pixels and encodes pixel rows back to JPEG, with libjpeg
// errors turned into return values. The library reports a fatal error through a callback that must
// not return, so OnError jumps back to the setjmp point in DecodeRaw or Encode, which frees the
// codec and returns a failure. DecodeRaw yields a plain result code, Decode turns it into text,
// and the public readers fill the caller's output after full success. InitErrors has to run before
// the codec struct is created, because creation can already report errors.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool truncated;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  // The cast works because pub is the first member of ErrorManager, so a pointer to it is also a
  // pointer to the whole struct.
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Warnings are quiet; running out of data is remembered so a cut file fails.
void OnMessage(j_common_ptr cinfo, int level) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // At the end of the data libjpeg warns, supplies a made-up end marker and carries on with
  // filler, so without this flag a cut file would decode as a success.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void InitErrors(ErrorManager* err) {
  // Fills in every default handler, so the two overrides have to come after it.
  jpeg_std_error(&err->pub);
  err->pub.error_exit = OnError;
  err->pub.emit_message = OnMessage;
  err->truncated = false;
  err->message[0] = 0;
}

bool IsJpeg(const uint8_t* data, size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

enum DecodeResult { kOk, kNotJpeg, kLibraryError, kCmyk, kTooLarge, kShape, kTruncated };

// The only C++ object touched after setjmp is the caller's vector; messages leave as plain chars.
DecodeResult DecodeRaw(const uint8_t* data, size_t size, bool headerOnly, Info* info, std::vector<uint8_t>* pixels,
                       char* message) {
  if (!IsJpeg(data, size)) return kNotJpeg;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  InitErrors(&err);
  cinfo.err = &err.pub;
  // Returns 0 on the first pass and 1 when OnError jumps here, from any library call further down.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::memcpy(message, err.message, JMSG_LENGTH_MAX);
    return kLibraryError;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const uint32_t w = cinfo.image_width, h = cinfo.image_height;
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    return kCmyk;
  }
  // Runs before the pixel buffer is allocated, so a header claiming a huge size costs no memory.
  // The product is taken in 64 bits.
  if (!detail::SideOk(w) || !detail::SideOk(h) || static_cast<uint64_t>(w) * h > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    return kTooLarge;
  }
  info->width = w;
  info->height = h;
  // Describes the file, not the decoded data: a grey file reports kFmtL8 here, yet its pixels
  // still come out as four bytes each.
  info->format = grey ? kFmtL8 : kFmtX8R8G8B8;
  info->fileFormat = kFileJpg;
  if (headerOnly) {
    jpeg_destroy_decompress(&cinfo);
    return kOk;
  }
  // Blue first in memory is how a little-endian 0xXXRRGGBB pixel is laid out; grey files are
  // expanded to it too.
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  // The buffer and row addresses below assume w * 4 bytes per row, so any other output shape must
  // stop here.
  if (cinfo.output_width != w || cinfo.output_height != h || cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    return kShape;
  }
  pixels->assign(static_cast<size_t>(w) * h * 4, 0);
  while (cinfo.output_scanline < h && !err.truncated) {
    JSAMPROW row = pixels->data() + static_cast<size_t>(cinfo.output_scanline) * w * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Finishing is an error while rows are still unread, so a truncated decode goes straight to
  // destroy.
  if (!err.truncated) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return err.truncated ? kTruncated : kOk;
}

bool Decode(const uint8_t* data, size_t size, bool headerOnly, Info* info, std::vector<uint8_t>* pixels,
            std::string* error) {
  char message[JMSG_LENGTH_MAX] = {};
  switch (DecodeRaw(data, size, headerOnly, info, pixels, message)) {
    case kOk: return true;
    case kNotJpeg: return Err(error, "not a JPEG file");
    case kLibraryError:
      if (error) *error = std::string("JPEG: ") + message;
      return false;
    case kCmyk: return Err(error, "CMYK JPEG not supported");
    case kTooLarge: return Err(error, "JPEG size out of range");
    case kShape: return Err(error, "JPEG output shape unexpected");
    default: return Err(error, "JPEG data truncated");
  }
}

bool Encode(const uint8_t* pixels, uint32_t width, uint32_t height, int channels, int quality,
            std::vector<uint8_t>* out) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  InitErrors(&err);
  cinfo.err = &err.pub;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);  // the library grows the buffer as it needs
  cinfo.image_width = width;
  cinfo.image_height = height;
  // Any channel count other than 3 is read as one grey byte per pixel.
  cinfo.input_components = channels == 3 ? 3 : 1;
  cinfo.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  // Colour: YCbCr with chroma halved both ways (the defaults); grey: one full component.
  jpeg_set_quality(&cinfo, quality < 0 ? 0 : (quality > 100 ? 100 : quality), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * cinfo.input_components;
  while (cinfo.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The size and buffer are final once compression has finished; the copy must come before the
  // free.
  out->assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

}  // namespace

bool ReadJpegInfo(const uint8_t* data, size_t size, Info* info, std::string* error) {
  Info i;
  std::vector<uint8_t> none;
  // Reads into a local Info, so the caller's stays untouched on failure. The vector remains empty
  // in header-only mode.
  if (!Decode(data, size, true, &i, &none, error)) return false;
  *info = i;
  return true;
}

bool ReadJpeg(const uint8_t* data, size_t size, Image* out, std::string* error) {
  Info i;
  std::vector<uint8_t> pixels;
  if (!Decode(data, size, false, &i, &pixels, error)) return false;
  Image img;
  img.info = i;
  Surface s;
  s.width = i.width;
  s.height = i.height;
  s.format = kFmtX8R8G8B8;
  s.pitch = i.width * 4;
  s.bytes = std::move(pixels);
  // Sets the unused fourth byte of each pixel to 0xFF, so code that reads it as alpha sees opaque
  // pixels.
  for (size_t k = 3; k < s.bytes.size(); k += 4) s.bytes[k] = 0xFF;
  img.surfaces.push_back(std::move(s));
  *out = std::move(img);
  return true;
}

bool EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, int channels, int quality,
                std::vector<uint8_t>* out) {
  // 65500 is libjpeg's own limit for a side.
  if (!pixels || width == 0 || height == 0 || width > 65500 || height > 65500) return false;
  std::vector<uint8_t> result;
  if (!Encode(pixels, width, height, channels, quality, &result)) return false;
  *out = std::move(result);
  return true;
}

bool WriteJpeg(const Surface& src, int quality, std::vector<uint8_t>* out) {
  std::vector<uint32_t> argb;
  if (!ToArgb(src, &argb)) return false;
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    // Splits 0xAARRGGBB into three bytes and drops alpha: 0xFF102030 becomes 10, 20, 30 in hex.
    rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
  }
  return EncodeJpeg(rgb.data(), src.width, src.height, 3, quality, out);
}

}  // namespace qv::img
