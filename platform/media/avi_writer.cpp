/*
 * Records video frames into an AVI file through FFmpeg's muxer, which writes to a descriptor this
 * code owns rather than to a name. Opening creates the file exclusively, sets up the stream and
 * writes the header; only then does the writer count as open. Each frame is either packed as raw
 * BGR or converted and sent through an MJPEG encoder, and its timestamp comes from the running
 * frame count. Closing drains the encoder, writes the trailer, flushes, corrects the raw format
 * block and closes the descriptor, in that order. The codec choice is separate, mutex-guarded
 * global state.
 */
#include "media/avi_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/ff_input.h"
#include "win32/paths.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace qv::media {

using detail::AvErrorText;

namespace {

std::mutex g_chooserMutex;
CaptureCodecChooser g_chooser;

}  // namespace

void SetCaptureCodecChooser(CaptureCodecChooser chooser) {
  std::lock_guard<std::mutex> lock(g_chooserMutex);
  g_chooser = std::move(chooser);
}

bool ChooseCaptureCodec(HWND owner, CaptureCodec* codec) {
  // The chooser is copied under the lock and called after it is released, so it may take its time
  // or install another chooser without deadlocking.
  CaptureCodecChooser chooser;
  {
    std::lock_guard<std::mutex> lock(g_chooserMutex);
    chooser = g_chooser;
  }
  if (chooser) return chooser(owner, codec);
  const char* env = std::getenv("QV_AVI_CODEC");
  *codec = (env && std::strcmp(env, "mjpeg") == 0) ? CaptureCodec::kMjpeg : CaptureCodec::kUncompressed;
  return true;
}

namespace {

// The file is written through its descriptor, never reopened by its name: what the name holds
// meanwhile is not written to.
int WriteToFile(void* opaque, uint8_t* buf, int size) {
  const int fd = *static_cast<int*>(opaque);
  int left = size;
  while (left > 0) {
    // A write may accept fewer bytes than asked, so the loop goes on with the rest; an interrupted
    // call is simply repeated.
    const ssize_t n = ::write(fd, buf, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    buf += n;
    left -= int(n);
  }
  return size;
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // With AVSEEK_SIZE FFmpeg asks for the file's size, and the position must not move.
  if (whence & AVSEEK_SIZE) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked off.
  const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : int64_t(at);
}

// errno of an FFmpeg error that carries one.
int ErrnoOf(int averror) { return averror < 0 && AVUNERROR(averror) < 4096 ? AVUNERROR(averror) : 0; }

}  // namespace

struct AviWriter::Impl {
  AVFormatContext* fmt = nullptr;
  AVIOContext* io = nullptr;  // writes to fd
  int fd = -1;
  AVStream* stream = nullptr;
  AVCodecContext* enc = nullptr;  // MJPEG only
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::string path;
  int width = 0, height = 0;
  AVRational frameTime{1, 15};  // seconds per frame
  int64_t frames = 0;
  bool headerWritten = false;

  ~Impl() { Free(); }
  // May run twice, first on a failed open and again from the destructor, so each handle is reset
  // once released. The stream belongs to the format context and is only cleared.
  void Free() {
    if (fmt) {
      // Detached first, since the I/O context is released separately below.
      fmt->pb = nullptr;
      avformat_free_context(fmt);
      fmt = nullptr;
    }
    if (io) {
      // avio_context_free leaves the buffer alone, and FFmpeg may have replaced the one originally
      // passed in, so the context's current pointer is the one to free.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
    avcodec_free_context(&enc);
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    stream = nullptr;
  }
  // Feeds one frame to the encoder and writes out each packet that is ready. EAGAIN means it wants
  // more input and AVERROR_EOF that it is drained; both are success. A null frame starts the
  // draining.
  bool Send(AVFrame* in, std::string* error) {
    int err = avcodec_send_frame(enc, in);
    while (err >= 0) {
      err = avcodec_receive_packet(enc, packet);
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
      if (err < 0) break;
      // The encoder counts in frame times, but writing the header may have changed the stream's
      // time base, so timestamps are converted.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      err = av_interleaved_write_frame(fmt, packet);
    }
    if (error) *error = "cannot write frame: " + AvErrorText(err);
    return false;
  }
};

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() { Close(); }

bool AviWriter::IsOpen() const { return impl_ != nullptr; }
int64_t AviWriter::FramesWritten() const { return impl_ ? impl_->frames : 0; }

bool AviWriter::Open(std::string_view windowsPath, int width, int height, uint32_t rate, uint32_t scale,
                     CaptureCodec codec) {
  // Completes a recording still in progress before the new file is created.
  Close();
  error_.clear();
  const std::string path = ResolvePath(windowsPath);
  // Only a name nothing holds takes the recording.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Saved at once, because building the message can change errno.
    const int error = errno;
    error_ = "cannot create " + path + ": " + std::strerror(error);
    errno = error;
    return false;
  }
  return OpenCreated(fd, path, width, height, rate, scale, codec);
}

bool AviWriter::OpenCreated(int fd, const std::string& path, int width, int height, uint32_t rate, uint32_t scale,
                            CaptureCodec codec) {
  Close();
  error_.clear();
  detail::InitFfmpeg();
  auto impl = std::make_unique<Impl>();
  impl->fd = fd;
  impl->path = path;
  // On failure the file made for the recording goes again (while its name still holds it).
  int error = 0;
  // The removal is given the descriptor, so it has to come before Free closes it. `error` is
  // captured by reference and stays 0 unless a step sets it before calling this; errno is assigned
  // last because the cleanup may overwrite it.
  auto fail = [&](const std::string& why) {
    error_ = why;
    RemoveOwnFileNative(path, fd);
    impl->Free();
    errno = error;
    return false;
  };
  // Rate and scale must fit the signed ints of an AVRational. At the largest size a frame takes
  // 16384 x 16384 x 3 = 805306368 bytes, which still fits the int packet size used in WriteFrame.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || rate == 0 || scale == 0 ||
      rate > 0x7FFFFFFF || scale > 0x7FFFFFFF) {
    return fail("bad recording size or rate");
  }
  impl->width = width;
  impl->height = height;
  // Time per frame is the inverse of the rate: rate 30000 and scale 1001 give 1001/30000 of a
  // second.
  impl->frameTime = AVRational{static_cast<int>(scale), static_cast<int>(rate)};
  int err = avformat_alloc_output_context2(&impl->fmt, nullptr, "avi", impl->path.c_str());
  if (err < 0 || !impl->fmt) {
    impl->fmt = nullptr;
    return fail("no AVI muxer: " + AvErrorText(err));
  }
  impl->stream = avformat_new_stream(impl->fmt, nullptr);
  impl->packet = av_packet_alloc();
  if (!impl->stream || !impl->packet) return fail("out of memory");
  AVCodecParameters* par = impl->stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->width = width;
  par->height = height;
  impl->stream->time_base = impl->frameTime;
  impl->stream->avg_frame_rate = av_inv_q(impl->frameTime);
  if (codec == CaptureCodec::kUncompressed) {
    // BI_RGB, 24 bits, positive height (rows bottom-up), and a 44-byte format block: the
    // 40-byte header followed by four zero bytes.
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    par->format = AV_PIX_FMT_BGR24;
    par->bits_per_coded_sample = 24;
    // Comes from FFmpeg's allocator because the stream's parameters own it and free it with the
    // format context. The padding is required by FFmpeg but not counted in extradata_size.
    par->extradata = static_cast<uint8_t*>(av_mallocz(4 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return fail("out of memory");
    par->extradata_size = 4;
  } else {
    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    impl->enc = mjpeg ? avcodec_alloc_context3(mjpeg) : nullptr;
    impl->frame = av_frame_alloc();
    if (!impl->enc || !impl->frame) return fail(mjpeg ? "out of memory" : "no MJPEG encoder");
    impl->enc->width = width;
    impl->enc->height = height;
    impl->enc->time_base = impl->frameTime;
    impl->enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // Selects constant quality instead of a target bit rate; global_quality is given in lambda
    // units, hence the factor.
    impl->enc->flags |= AV_CODEC_FLAG_QSCALE;
    impl->enc->global_quality = FF_QP2LAMBDA * 2;
    impl->enc->thread_count = 1;
    err = avcodec_open2(impl->enc, mjpeg, nullptr);
    if (err < 0) return fail("cannot open MJPEG encoder: " + AvErrorText(err));
    avcodec_parameters_from_context(par, impl->enc);
    impl->frame->format = AV_PIX_FMT_YUVJ420P;
    impl->frame->width = width;
    impl->frame->height = height;
    if (av_frame_get_buffer(impl->frame, 0) < 0) return fail("out of memory");
    impl->sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUVJ420P,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!impl->sws) return fail("no colour conversion");
  }
  constexpr int kBufferBytes = 1 << 16;
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  // The callbacks receive a pointer to the fd member. It stays valid when the unique_ptr is moved
  // into impl_, because the Impl itself does not move. Once this succeeds, Free releases the
  // buffer through the context; on failure it is still ours to free.
  impl->io = buffer ? avio_alloc_context(buffer, kBufferBytes, 1, &impl->fd, nullptr, WriteToFile, SeekInFile) : nullptr;
  if (!impl->io) {
    av_free(buffer);
    return fail("out of memory");
  }
  impl->fmt->pb = impl->io;
  impl->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  // Keeps the bitmap height positive for bottom-up rows; PatchImageSize relies on that when it
  // compares the height.
  av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  err = avformat_write_header(impl->fmt, &options);
  av_dict_free(&options);
  // Pushes the buffered header to the file now, so that a full disk, for instance, fails the open
  // and not a later frame.
  if (err >= 0) avio_flush(impl->io);
  if (err >= 0 && impl->io->error < 0) err = impl->io->error;
  if (err < 0) {
    error = ErrnoOf(err);
    return fail("cannot write AVI header: " + AvErrorText(err));
  }
  impl->headerWritten = true;
  impl_ = std::move(impl);
  return true;
}

bool AviWriter::WriteFrame(const uint8_t* bgrBottomUp, size_t size) {
  if (!impl_) {
    error_ = "no open recording";
    return false;
  }
  Impl& m = *impl_;
  // Bytes beyond this are ignored; fewer are refused.
  const size_t need = static_cast<size_t>(m.width) * m.height * 3;
  if (!bgrBottomUp || size < need) {
    error_ = "short frame";
    return false;
  }
  if (!m.enc) {
    AVPacket* pkt = m.packet;
    if (av_new_packet(pkt, static_cast<int>(need)) < 0) {
      error_ = "out of memory";
      return false;
    }
    std::memcpy(pkt->data, bgrBottomUp, need);
    pkt->stream_index = m.stream->index;
    // The frame's index is its time: frame 30 at 1/15 second per frame lies at 2 seconds,
    // expressed in the stream's time base.
    pkt->pts = pkt->dts = av_rescale_q(m.frames, m.frameTime, m.stream->time_base);
    pkt->duration = 0;
    pkt->flags |= AV_PKT_FLAG_KEY;
    int err = av_interleaved_write_frame(m.fmt, pkt);
    av_packet_unref(pkt);
    // Output is buffered, so a failed write may show only in the I/O context's error field and not
    // in the return value.
    if (err < 0 || (m.fmt->pb && m.fmt->pb->error < 0)) {
      error_ = "cannot write frame: " + AvErrorText(err < 0 ? err : m.fmt->pb->error);
      return false;
    }
  } else {
    // The encoder may still hold a reference to the previous picture; this gives the frame its own
    // buffer before it is overwritten.
    if (av_frame_make_writable(m.frame) < 0) {
      error_ = "out of memory";
      return false;
    }
    // The picture arrives bottom row first: start at the last row and step backwards.
    const int stride = m.width * 3;
    // For a 4 x 3 picture the stride is 12: reading starts at byte 24, then goes to 12 and 0.
    const uint8_t* src[1] = {bgrBottomUp + static_cast<size_t>(m.height - 1) * stride};
    const int srcStride[1] = {-stride};
    sws_scale(m.sws, src, srcStride, 0, m.height, m.frame->data, m.frame->linesize);
    m.frame->pts = m.frames;
    if (!m.Send(m.frame, &error_)) return false;
    if (m.fmt->pb && m.fmt->pb->error < 0) {
      error_ = "cannot write frame: " + AvErrorText(m.fmt->pb->error);
      return false;
    }
  }
  // Counted only after success, so a failed frame does not use up a timestamp.
  ++m.frames;
  return true;
}

bool AviWriter::Close() {
  if (!impl_) return false;
  Impl& m = *impl_;
  bool ok = true;
  // Packets the encoder still holds must be written before the trailer. A failure here is
  // remembered, but the file is still finished and closed.
  if (m.enc) ok = m.Send(nullptr, &error_) && ok;
  if (m.headerWritten) {
    int err = av_write_trailer(m.fmt);
    if (err < 0) {
      error_ = "cannot complete AVI file: " + AvErrorText(err);
      ok = false;
    }
  }
  int error = 0;
  if (m.io) {
    avio_flush(m.io);
    if (m.io->error < 0) {
      error = ErrnoOf(m.io->error);
      ok = false;
    }
  }
  // Needs the header flushed to the file and the descriptor still open, so it sits between the
  // flush and the close. MJPEG files are left as they are.
  if (ok && !m.enc && !PatchImageSize(m.fd, m.width, m.height)) {
    error = errno;
    error_ = "cannot complete the AVI format block of " + m.path;
    ok = false;
  }
  if (m.fd >= 0) {
    // close can report a delayed write error, which makes the recording incomplete; an earlier
    // failure keeps its own errno.
    if (::close(m.fd) != 0 && ok) {
      error = errno;
      ok = false;
    }
    // Keeps Free from closing the same descriptor number again.
    m.fd = -1;
  }
  impl_.reset();
  // Set after the reset, whose cleanup could change errno.
  errno = error;
  return ok;
}

// The muxer stores uncompressed frames as a bitmap holds them, each row padded to four bytes,
// while its format block gives the size of unpadded rows: the block's image size is set to what
// each frame chunk holds.
bool AviWriter::PatchImageSize(int fd, int width, int height) {
  std::vector<uint8_t> head(8192);
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  if (got < 0) return false;
  head.resize(size_t(got));
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(head[at]) | (static_cast<uint32_t>(head[at + 1]) << 8) |
           (static_cast<uint32_t>(head[at + 2]) << 16) | (static_cast<uint32_t>(head[at + 3]) << 24);
  };
  // Looks for the stream format chunk: tag, length, then the bitmap header. The bound keeps the
  // header's first 24 bytes in range, up to the end of the image size field at offset 20.
  for (size_t i = 0; i + 8 + 24 <= head.size(); ++i) {
    if (std::memcmp(&head[i], "strf", 4) != 0 || le32(i + 4) < 40) continue;
    const size_t bih = i + 8;
    // Patches only a header that matches this recording: same width, positive height, 24 bits, no
    // compression. Anything else ends the search and reports failure.
    if (le32(bih) < 40 || le32(bih + 4) != static_cast<uint32_t>(width) ||
        le32(bih + 8) != static_cast<uint32_t>(height) || head[bih + 14] != 24 || le32(bih + 16) != 0) {
      break;
    }
    // Width 5 gives 15 bytes, padded to 16; with height 10 the size becomes 160 instead of 150.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t size = rowBytes * static_cast<uint32_t>(height);
    const uint8_t bytes[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                              static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    return ::pwrite(fd, bytes, 4, off_t(bih + 20)) == 4;
  }
  return false;
}

}  // namespace qv::media
