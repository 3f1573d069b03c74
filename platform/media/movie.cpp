#include "media/movie.h"

#include <algorithm>
#include <cstring>

#include "media/audio.h"
#include "media/audio_internal.h"
#include "media/convert.h"
#include "media/ff_input.h"
#include "win32/clock.h"
#include "win32/quit.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace qv::media {

namespace detail {

// The video stream of an input, decoded in order; audio packets met on the way go to a sink.
class VideoSource {
 public:
  ~VideoSource() { Close(); }

  bool Open(bool withAudio, std::string* error) {
    AVFormatContext* fmt = in.Format();
    vIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vIndex < 0) {
      *error = "no video stream";
      return false;
    }
    stream = fmt->streams[vIndex];
    vdec = OpenDecoder(stream, error);
    if (!vdec) return false;
    if (vdec->width <= 0 || vdec->height <= 0 || vdec->width > 4096 || vdec->height > 4096) {
      *error = "bad frame size";
      return false;
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) {
      *error = "out of memory";
      return false;
    }
    rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{15, 1};
    startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    isAvi = fmt->iformat && std::strcmp(fmt->iformat->name, "avi") == 0;
    if (withAudio) OpenAudio();
    return true;
  }

  void Close() {
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    swr_free(&swr);
    av_frame_free(&frame);
    av_frame_free(&aframe);
    av_packet_free(&packet);
    in.Close();
    stream = nullptr;
  }

  int Width() const { return vdec ? vdec->width : 0; }
  int Height() const { return vdec ? vdec->height : 0; }

  // Frame number of a decoded frame, from its timestamp.
  int64_t IndexOf(const AVFrame* f, int64_t previous) const {
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return previous + 1;
    return av_rescale_q_rnd(ts - startPts, stream->time_base, av_inv_q(rate),
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  }
  // Milliseconds from the first frame at which a decoded frame is due.
  int64_t DueMs(const AVFrame* f, int64_t index) const {
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return av_rescale_q(index, av_inv_q(rate), AVRational{1, 1000});
    return av_rescale_q(ts - startPts, stream->time_base, AVRational{1, 1000});
  }

  // The next picture into `frame`: 1 a picture, 0 the end, -1 an error.
  int Next(std::string* error) {
    for (;;) {
      int r = avcodec_receive_frame(vdec, frame);
      if (r == 0) {
        ++decoded;
        return 1;
      }
      if (r == AVERROR_EOF) return 0;
      if (r != AVERROR(EAGAIN)) {
        *error = "cannot decode frame: " + AvErrorText(r);
        return -1;
      }
      if (demuxEnded) return 0;
      r = av_read_frame(in.Format(), packet);
      if (r < 0) {
        // End of file, or a file cut short: what was read is shown, then the movie ends.
        demuxEnded = true;
        avcodec_send_packet(vdec, nullptr);
        continue;
      }
      if (packet->stream_index == vIndex) {
        if (isAvi) FrameNumberFromIndex(packet);
        r = avcodec_send_packet(vdec, packet);
        av_packet_unref(packet);
        if (r < 0 && r != AVERROR(EAGAIN)) {
          *error = "cannot decode frame: " + AvErrorText(r);
          return -1;
        }
      } else if (packet->stream_index == aIndex && adec) {
        DecodeAudio();
        av_packet_unref(packet);
      } else {
        av_packet_unref(packet);
      }
    }
  }

  bool SeekBefore(int64_t index) {
    int64_t ts = startPts + av_rescale_q(index, av_inv_q(rate), stream->time_base);
    int r = av_seek_frame(in.Format(), vIndex, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = av_seek_frame(in.Format(), vIndex, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(vdec);
    if (adec) avcodec_flush_buffers(adec);
    demuxEnded = false;
    return r >= 0;
  }

  // An AVI file's frame numbers come from its index, which counts every entry, empty ones (frames
  // the file drops) included. The demuxer's running count does too, except after a seek that
  // lands before the key frame sought (where another stream's data lies): it then also counts the
  // empty entries it passes on the way, and every later frame would come out numbered too high.
  // The index entry at the packet's place in the file gives the number that holds.
  void FrameNumberFromIndex(AVPacket* p) const {
    const int count = avformat_index_get_entries_count(stream);
    if (count <= 0 || p->pos < 0) return;
    int lo = 0, hi = count - 1, found = -1;  // the last entry that starts at or before the packet
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      if (avformat_index_get_entry(stream, mid)->pos <= p->pos) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (found < 0) return;
    const AVIndexEntry* e = avformat_index_get_entry(stream, found);
    // The entry's position is its chunk header; the packet's, the data after that 8-byte header.
    if (p->pos - e->pos > 8 || p->dts == AV_NOPTS_VALUE || e->timestamp == p->dts) return;
    const int64_t shift = e->timestamp - p->dts;
    p->dts += shift;
    if (p->pts != AV_NOPTS_VALUE) p->pts += shift;
  }

  FfInput in;
  AVStream* stream = nullptr;
  int vIndex = -1, aIndex = -1;
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* aframe = nullptr;
  AVRational rate{15, 1};
  int64_t startPts = 0;
  int64_t decoded = 0;
  bool demuxEnded = false;
  bool isAvi = false;
  bool audioOn = false;  // push decoded sound to the movie voice

 private:
  void OpenAudio() {
    AVFormatContext* fmt = in.Format();
    int a = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, vIndex, nullptr, 0);
    if (a < 0) return;
    std::string ignored;
    adec = OpenDecoder(fmt->streams[a], &ignored);
    aframe = av_frame_alloc();
    if (!adec || !aframe) {
      avcodec_free_context(&adec);
      return;
    }
    AVChannelLayout inLayout{};  // copying into a layout first uninitialises it
    if (adec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && adec->ch_layout.nb_channels > 0)
      av_channel_layout_copy(&inLayout, &adec->ch_layout);
    else
      av_channel_layout_default(&inLayout, std::max(1, adec->ch_layout.nb_channels));
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, kMixRate, &inLayout,
                                adec->sample_fmt, adec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (r < 0 || adec->sample_rate <= 0 || swr_init(swr) < 0) {
      swr_free(&swr);
      avcodec_free_context(&adec);
      return;
    }
    aIndex = a;
  }

  void DecodeAudio() {
    if (avcodec_send_packet(adec, packet) < 0) return;  // a bad sound packet is skipped
    while (avcodec_receive_frame(adec, aframe) == 0) {
      if (audioOn) {
        int out = swr_get_out_samples(swr, aframe->nb_samples);
        if (out > 0) {
          pcm.resize(static_cast<size_t>(out) * 2);
          uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
          int got = swr_convert(swr, dst, out, const_cast<const uint8_t**>(aframe->extended_data),
                                aframe->nb_samples);
          if (got > 0) MovieVoicePush(pcm.data(), static_cast<size_t>(got));
        }
      }
      av_frame_unref(aframe);
    }
  }

  std::vector<int16_t> pcm;
};

namespace {

AVPixelFormat PixelFormatOf(uint32_t format) {
  switch (format) {
    case kFmtR8G8B8: return AV_PIX_FMT_BGR24;
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8: return AV_PIX_FMT_BGRA;
    case kFmtR5G6B5: return AV_PIX_FMT_RGB565LE;
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5: return AV_PIX_FMT_RGB555LE;
    default: return AV_PIX_FMT_NONE;
  }
}

// Converts a decoded frame to `pixfmt` at its own size in `scratch` (top row first).
bool ConvertFrame(SwsContext** sws, const AVFrame* f, AVPixelFormat pixfmt, int bpp,
                  std::vector<uint8_t>* scratch, int* stride) {
  *sws = sws_getCachedContext(*sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                              f->height, pixfmt, SWS_POINT, nullptr, nullptr, nullptr);
  if (!*sws) return false;
  *stride = f->width * bpp;
  scratch->resize(static_cast<size_t>(*stride) * f->height + 64);
  uint8_t* dst[4] = {scratch->data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {*stride, 0, 0, 0};
  return sws_scale(*sws, f->data, f->linesize, 0, f->height, dst, dstStride) == f->height;
}

}  // namespace
}  // namespace detail

using detail::VideoSource;

// ---------------------------------------------------------------------------------------------
// Movie

// How late a frame may be and still be caught up; a later one means the movie was held.
constexpr int64_t kHeldMs = 500;

struct Movie::Impl {
  VideoSource src;
  SwsContext* sws = nullptr;
  std::vector<uint8_t> scratch;
  int64_t frameIndex = -1;
  bool running = false;
  uint64_t runStartMs = 0;  // clock reading when Run was called
  int64_t elapsedBefore = 0;  // running time gathered before the last Run
  ~Impl() {
    sws_freeContext(sws);
    if (src.audioOn) detail::MovieVoiceReset();
  }
  int64_t Elapsed() const {
    int64_t e = elapsedBefore;
    if (running) e += static_cast<int64_t>(CurrentClock().Milliseconds() - runStartMs);
    return e;
  }
};

Movie::Movie() = default;
Movie::~Movie() { Close(); }

bool Movie::OpenFile(std::string_view windowsPath, bool withSound) {
  Close();
  error_.clear();
  auto impl = std::make_unique<Impl>();
  if (!impl->src.in.OpenFile(windowsPath, &error_) || !impl->src.Open(withSound, &error_)) return false;
  impl_ = std::move(impl);
  return true;
}

bool Movie::OpenMemory(std::vector<uint8_t> bytes, bool withSound) {
  Close();
  error_.clear();
  auto impl = std::make_unique<Impl>();
  if (!impl->src.in.OpenMemory(std::move(bytes), &error_) || !impl->src.Open(withSound, &error_)) return false;
  impl_ = std::move(impl);
  return true;
}

void Movie::Close() {
  if (impl_ && impl_->src.aIndex >= 0) detail::MovieVoiceReset();
  impl_.reset();
}

bool Movie::IsOpen() const { return impl_ != nullptr; }
int Movie::Width() const { return impl_ ? impl_->src.Width() : 0; }
int Movie::Height() const { return impl_ ? impl_->src.Height() : 0; }
double Movie::FramesPerSecond() const { return impl_ ? av_q2d(impl_->src.rate) : 0.0; }
int64_t Movie::FrameCount() const {
  return impl_ && impl_->src.stream->nb_frames > 0 ? impl_->src.stream->nb_frames : 0;
}
bool Movie::HasAudio() const { return impl_ && impl_->src.aIndex >= 0; }
bool Movie::IsRunning() const { return impl_ && impl_->running; }
int64_t Movie::FrameIndex() const { return impl_ ? impl_->frameIndex : -1; }

bool Movie::Rewind() {
  if (!impl_) return false;
  Stop();
  impl_->elapsedBefore = 0;
  impl_->frameIndex = -1;
  if (impl_->src.aIndex >= 0) detail::MovieVoiceReset();
  return impl_->src.SeekBefore(0);
}

void Movie::Run() {
  if (!impl_ || impl_->running) return;
  impl_->running = true;
  impl_->runStartMs = CurrentClock().Milliseconds();
  if (impl_->src.aIndex >= 0) {
    impl_->src.audioOn = true;
    detail::MovieVoiceRun(true);
  }
}

void Movie::Stop() {
  if (!impl_ || !impl_->running) return;
  impl_->elapsedBefore = impl_->Elapsed();
  impl_->running = false;
  if (impl_->src.aIndex >= 0) detail::MovieVoiceRun(false);
}

Movie::Result Movie::DecodeNext(const FrameTarget& target) { return Next(target, false); }
Movie::Result Movie::NextFrame(const FrameTarget& target) { return Next(target, true); }

Movie::Result Movie::Next(const FrameTarget& target, bool wait) {
  if (!impl_) {
    error_ = "no movie open";
    return Result::kError;
  }
  AVPixelFormat pixfmt = detail::PixelFormatOf(target.format);
  const int bpp = FormatBytes(target.format);
  if (pixfmt == AV_PIX_FMT_NONE || !target.bits || target.width <= 0 || target.height <= 0) {
    error_ = "bad frame target";
    return Result::kError;
  }
  VideoSource& s = impl_->src;
  int r = s.Next(&error_);
  if (r <= 0) return r == 0 ? Result::kEnd : Result::kError;
  AVFrame* f = s.frame;
  const int64_t index = s.IndexOf(f, impl_->frameIndex);
  if (wait && impl_->running) {
    const int64_t due = s.DueMs(f, index);
    // A frame that comes due long before it can be shown means the movie was held: the process
    // stopped or the machine suspended, a frame that took long to show. Time it could not use
    // does not count: the movie's clock is moved on so that it goes on from this frame, as the
    // sound (held with it) does, instead of rushing through every frame that fell due meanwhile.
    // A shorter delay is caught up.
    const int64_t late = impl_->Elapsed() - due;
    if (late > kHeldMs) impl_->elapsedBefore -= late;
    Clock& clock = CurrentClock();
    // A program asked to end does not wait for the frame.
    for (int64_t left = due - impl_->Elapsed(); left > 0 && !QuitRequested(); left = due - impl_->Elapsed())
      clock.SleepMilliseconds(static_cast<uint32_t>(std::min<int64_t>(left, 20)));
  }
  impl_->frameIndex = index;
  int stride = 0;
  bool ok = detail::ConvertFrame(&impl_->sws, f, pixfmt, bpp, &impl_->scratch, &stride);
  if (ok) {
    const int w = std::min(f->width, target.width);
    const int h = std::min(f->height, target.height);
    for (int y = 0; y < h; ++y)
      std::memcpy(target.bits + y * target.pitch, impl_->scratch.data() + static_cast<size_t>(y) * stride,
                  static_cast<size_t>(w) * bpp);
  }
  av_frame_unref(f);
  if (!ok) {
    error_ = "cannot convert frame";
    return Result::kError;
  }
  return Result::kFrame;
}

// ---------------------------------------------------------------------------------------------
// VideoFrameReader

struct VideoFrameReader::Impl {
  VideoSource src;
  SwsContext* sws = nullptr;
  std::vector<uint8_t> scratch;
  std::vector<uint8_t> dib;
  AVFrame* held = nullptr;   // the picture chosen for the frame asked
  int64_t position = -1;     // number of the picture last taken from the decoder
  int64_t dibFrame = -1;     // frame held in `dib`
  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&held);
  }
};

VideoFrameReader::VideoFrameReader() = default;
VideoFrameReader::~VideoFrameReader() { Close(); }

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

bool VideoFrameReader::OpenFile(std::string_view windowsPath) {
  Close();
  error_.clear();
  auto impl = std::make_unique<Impl>();
  if (!impl->src.in.OpenFile(windowsPath, &error_) || !impl->src.Open(false, &error_)) return false;
  impl_ = std::move(impl);
  if (!FinishOpen()) {
    impl_.reset();
    return false;
  }
  return true;
}

bool VideoFrameReader::OpenMemory(std::vector<uint8_t> bytes) {
  Close();
  error_.clear();
  auto impl = std::make_unique<Impl>();
  if (!impl->src.in.OpenMemory(std::move(bytes), &error_) || !impl->src.Open(false, &error_)) return false;
  impl_ = std::move(impl);
  if (!FinishOpen()) {
    impl_.reset();
    return false;
  }
  return true;
}

bool VideoFrameReader::FinishOpen() {
  VideoSource& s = impl_->src;
  impl_->held = av_frame_alloc();
  if (!impl_->held) {
    error_ = "out of memory";
    return false;
  }
  VideoStreamInfo i;
  i.width = s.Width();
  i.height = s.Height();
  // AVI streams count in units of scale / rate seconds, one frame per unit.
  AVRational fr = s.rate;
  i.rate = static_cast<uint32_t>(fr.num);
  i.scale = static_cast<uint32_t>(fr.den);
  i.start = 0;
  int64_t n = s.stream->nb_frames;
  if (n <= 0 && s.stream->duration != AV_NOPTS_VALUE)
    n = av_rescale_q(s.stream->duration, s.stream->time_base, av_inv_q(fr));
  if (n <= 0 && s.in.Format()->duration != AV_NOPTS_VALUE)
    n = av_rescale_q(s.in.Format()->duration, AV_TIME_BASE_Q, av_inv_q(fr));
  if (n <= 0) {
    error_ = "the stream has no frames";
    return false;
  }
  i.length = n;
  info_ = i;
  return true;
}

void VideoFrameReader::Close() {
  impl_.reset();
  info_ = VideoStreamInfo{};
}

bool VideoFrameReader::IsOpen() const { return impl_ != nullptr; }
int64_t VideoFrameReader::DecodedPictures() const { return impl_ ? impl_->src.decoded : 0; }

const uint8_t* VideoFrameReader::GetFrame(int64_t n, size_t* size) {
  if (!impl_) {
    error_ = "no stream open";
    return nullptr;
  }
  if (n < 0 || n >= info_.length) {
    error_ = "frame out of range";
    return nullptr;
  }
  Impl& m = *impl_;
  if (n == m.dibFrame) {
    if (size) *size = m.dib.size();
    return m.dib.data();
  }
  VideoSource& s = m.src;
  // Decode forward from where the decoder stands when that is close; otherwise seek back to
  // the key frame at or before n.
  const bool forward = m.position >= 0 && n > m.position && n - m.position <= 32;
  // The picture shown at frame n is the last one that starts at or before n. Going forward, the
  // held picture (number `position`, before n) is the first candidate: when the file drops the
  // frames after it, it is the answer, exactly as after a seek.
  bool have = forward && m.held->buf[0] != nullptr;
  if (!forward) {
    if (!s.SeekBefore(n) && m.position >= n) {
      error_ = "cannot seek";
      return nullptr;
    }
    m.position = -1;
    av_frame_unref(m.held);
  }
  for (;;) {
    int r = s.Next(&error_);
    if (r < 0) return nullptr;
    if (r == 0) break;
    int64_t idx = s.IndexOf(s.frame, m.position);
    m.position = idx;
    if (idx > n && have) {
      // One picture too far (a frame the file drops): the held one is the answer, and the next
      // request seeks again.
      av_frame_unref(s.frame);
      m.position = -1;
      break;
    }
    av_frame_unref(m.held);
    av_frame_move_ref(m.held, s.frame);
    have = true;
    if (idx >= n) break;
  }
  if (!have) {
    error_ = "frame not found";
    return nullptr;
  }
  int stride = 0;
  if (!detail::ConvertFrame(&m.sws, m.held, AV_PIX_FMT_BGR24, 3, &m.scratch, &stride)) {
    error_ = "cannot convert frame";
    return nullptr;
  }
  const int w = m.held->width, h = m.held->height;
  const size_t dstride = DibStride(w);
  m.dib.assign(kDibHeaderSize + dstride * h, 0);
  uint8_t* hd = m.dib.data();
  PutLe32(hd, 40);
  PutLe32(hd + 4, static_cast<uint32_t>(w));
  PutLe32(hd + 8, static_cast<uint32_t>(h));
  hd[12] = 1;   // planes
  hd[14] = 24;  // bits per pixel
  PutLe32(hd + 20, static_cast<uint32_t>(dstride * h));
  for (int y = 0; y < h; ++y)
    std::memcpy(hd + kDibHeaderSize + static_cast<size_t>(h - 1 - y) * dstride,
                m.scratch.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(w) * 3);
  m.dibFrame = n;
  if (size) *size = m.dib.size();
  return m.dib.data();
}

}  // namespace qv::media
