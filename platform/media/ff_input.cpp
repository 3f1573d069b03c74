/*
 * Opens an FFmpeg demuxer over a file or a byte vector, and decoders for its streams. Both open
 * calls first close what was open, pass restricted options to avformat_open_input and end in
 * Finish, which reads the stream information. For memory, FFmpeg calls Read and Seek, which move
 * pos_ over bytes_ through the object's own address, so the object must stay in place while open.
 */
#include "media/ff_input.h"

#include <cstring>
#include <mutex>

#include "win32/paths.h"

namespace qv::media::detail {

void InitFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string AvErrorText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

namespace {

// Movies are AVI, MPEG or ASF files. Only those demuxers are tried, and only the plain file
// protocol is allowed, so that a file cannot name other files or addresses for the demuxer to
// open (playlists, concatenation lists and the like).
AVDictionary* SafeOptions(bool file) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", "avi,mpeg,mpegvideo,asf", 0);
  av_dict_set(&options, "protocol_whitelist", file ? "file" : "none", 0);
  return options;
}

}  // namespace

bool FfInput::OpenFile(std::string_view windowsPath, std::string* error) {
  Close();
  InitFfmpeg();
  std::string path = ResolvePath(windowsPath);
  AVDictionary* options = SafeOptions(true);
  // The explicit "file:" prefix keeps a colon in the path from being taken for the end of a
  // protocol name.
  int err = avformat_open_input(&fmt_, ("file:" + path).c_str(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (err < 0) {
    fmt_ = nullptr;
    if (error) *error = "cannot open " + path + ": " + AvErrorText(err);
    return false;
  }
  return Finish(error);
}

bool FfInput::OpenMemory(std::vector<uint8_t> bytes, std::string* error) {
  Close();
  InitFfmpeg();
  if (bytes.empty()) {
    if (error) *error = "empty media in memory";
    return false;
  }
  bytes_ = std::move(bytes);
  pos_ = 0;
  constexpr int kBufferSize = 32768;
  // The buffer must come from av_malloc because FFmpeg may free or replace it.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  avio_ = buffer ? avio_alloc_context(buffer, kBufferSize, 0, this, &FfInput::Read, nullptr, &FfInput::Seek)
                 : nullptr;
  fmt_ = avio_ ? avformat_alloc_context() : nullptr;
  if (!avio_ || !fmt_) {
    // Until the I/O context exists the buffer still belongs to this function; afterwards Close
    // frees it through the context.
    if (!avio_) av_free(buffer);
    if (error) *error = "out of memory";
    Close();
    return false;
  }
  fmt_->pb = avio_;
  // Tells FFmpeg that the I/O context is the caller's, so closing the demuxer leaves it for Close
  // to free.
  fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = SafeOptions(false);
  int err = avformat_open_input(&fmt_, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (err < 0) {
    fmt_ = nullptr;  // freed by avformat_open_input
    if (error) *error = "cannot open media in memory: " + AvErrorText(err);
    Close();
    return false;
  }
  return Finish(error);
}

bool FfInput::Finish(std::string* error) {
  int err = avformat_find_stream_info(fmt_, nullptr);
  if (err < 0) {
    if (error) *error = "cannot read stream information: " + AvErrorText(err);
    Close();
    return false;
  }
  return true;
}

void FfInput::Close() {
  // The demuxer goes first because it refers to the I/O context. The buffer is then freed through
  // the context, as FFmpeg may have swapped the one first allocated.
  if (fmt_) avformat_close_input(&fmt_);
  fmt_ = nullptr;
  if (avio_) {
    av_freep(&avio_->buffer);
    avio_context_free(&avio_);
  }
  bytes_.clear();
  bytes_.shrink_to_fit();
  pos_ = 0;
}

int FfInput::Read(void* opaque, uint8_t* buf, int size) {
  auto* self = static_cast<FfInput*>(opaque);
  if (self->pos_ >= self->bytes_.size()) return AVERROR_EOF;
  // The last read is cut short: with 100000 bytes and pos_ at 98304, a request for 32768 yields
  // 1696.
  size_t n = std::min(static_cast<size_t>(size), self->bytes_.size() - self->pos_);
  std::memcpy(buf, self->bytes_.data() + self->pos_, n);
  self->pos_ += n;
  return static_cast<int>(n);
}

int64_t FfInput::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<FfInput*>(opaque);
  const int64_t size = static_cast<int64_t>(self->bytes_.size());
  int64_t target;
  // AVSEEK_FORCE is only a hint and is masked off. AVSEEK_SIZE asks for the length and leaves the
  // position alone.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(self->pos_) + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return AVERROR(EINVAL);
  }
  // Seeking exactly to the end is allowed; the next Read then reports end of file.
  if (target < 0 || target > size) return AVERROR(EINVAL);
  self->pos_ = static_cast<size_t>(target);
  return target;
}

// The caller owns the returned context and frees it with avcodec_free_context; null means failure,
// with the reason in `error` if given.
AVCodecContext* OpenDecoder(AVStream* stream, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    if (error) *error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  int err = avcodec_parameters_to_context(ctx, stream->codecpar);
  if (err >= 0) {
    // Set before opening so that the decoder knows the unit of the packet timestamps.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = 1;
    err = avcodec_open2(ctx, codec, nullptr);
  }
  if (err < 0) {
    if (error) *error = std::string("cannot open decoder ") + codec->name + ": " + AvErrorText(err);
    avcodec_free_context(&ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace qv::media::detail
