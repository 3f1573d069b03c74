/*
 * Turns WAV or MP3 bytes into 16-bit stereo at the mixer's rate and mixes the running voices with
 * one queue of movie sound. Opening a voice picks a decoder; each mix pulls frames from it, and a
 * short read marks the end of the track. Mixing is driven by SDL's audio callback, by a caller
 * pulling samples, or, with no device open, by elapsed clock time that is caught up inside the
 * voice calls. One mutex guards the voices' state and the movie queue, and it must not be held
 * while the SDL device is opened or closed.
 */
#include "media/audio.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "media/audio_internal.h"
#include "win32/clock.h"
#include "win32/paths.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace qv::media {

// Looks only at the leading bytes. For example FF FB 90 gives version 3, layer 1, bitrate 9 and
// rate 0, none of them a ruled-out value, so it counts as MP3. Other valid MPEG layers pass the
// same test.
SoundKind DetectSoundKind(const uint8_t* d, size_t n) {
  if (!d) return SoundKind::kUnknown;
  if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0) return SoundKind::kWav;
  if (n >= 10 && std::memcmp(d, "ID3", 3) == 0 && d[3] != 0xFF && d[4] != 0xFF) return SoundKind::kMp3;
  if (n >= 4 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0) {
    int version = (d[1] >> 3) & 3;    // 1 reserved
    int layer = (d[1] >> 1) & 3;      // 0 reserved
    int bitrate = (d[2] >> 4) & 0xF;  // 15 bad
    int rate = (d[2] >> 2) & 3;       // 3 reserved
    if (version != 1 && layer != 0 && bitrate != 15 && rate != 3) return SoundKind::kMp3;
  }
  return SoundKind::kUnknown;
}

namespace {

// A source of samples in the mixer's format.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Fills up to `frames` stereo frames; fewer only at the end of the track.
  virtual size_t Read(int16_t* out, size_t frames) = 0;
};

// A whole sound converted up front (WAV files are short).
class PcmDecoder : public Decoder {
 public:
  explicit PcmDecoder(std::vector<int16_t> pcm) : pcm_(std::move(pcm)) {}
  // pos_ counts samples while the result counts frames. Once all is read it returns 0, which the
  // mixer takes as the end.
  size_t Read(int16_t* out, size_t frames) override {
    size_t left = (pcm_.size() - pos_) / kMixChannels;
    size_t n = std::min(left, frames);
    std::memcpy(out, pcm_.data() + pos_, n * kMixChannels * sizeof(int16_t));
    pos_ += n * kMixChannels;
    return n;
  }

 private:
  std::vector<int16_t> pcm_;
  size_t pos_ = 0;
};

// Converts whatever rate, channel count and sample format to the mixer's format. The filter's
// state (its delay line and the fractional position between input samples) carries from one Put
// to the next, so a sound fed in pieces of any size comes out sample for sample as if fed whole;
// Finish drains what the filter still holds at the end of the sound.
class Converter {
 public:
  Converter() = default;
  ~Converter() { swr_free(&swr_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // May be called again to change format. frameBytes_ is set only on success, so FrameBytes() of 0
  // also tells callers that the last Reset failed.
  bool Reset(AVSampleFormat format, int channels, int rate) {
    swr_free(&swr_);
    frameBytes_ = 0;
    if (channels <= 0 || rate <= 0 || av_get_bytes_per_sample(format) <= 0) return false;
    AVChannelLayout in{};
    av_channel_layout_default(&in, channels);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    int r = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kMixRate, &in, format, rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    // A mono sound plays at its full level on both sides.
    const double both[2] = {1.0, 1.0};
    // The matrix has one row per output side and one input column, hence stride 1. It has to be
    // set before swr_init, which builds the mixing step from it.
    if (r >= 0 && channels == 1) r = swr_set_matrix(swr_, both, 1);
    if (r < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    frameBytes_ = static_cast<size_t>(av_get_bytes_per_sample(format)) * static_cast<size_t>(channels);
    return true;
  }

  // Size of one interleaved input frame in bytes; 0 before a successful Reset.
  size_t FrameBytes() const { return frameBytes_; }

  // Converts `frames` interleaved input frames and appends the result to `out`.
  bool Put(const uint8_t* data, size_t frames, std::vector<int16_t>* out) {
    if (!swr_) return false;
    // swr_convert takes an int count, so long input goes through in pieces; the filter state
    // carried between them keeps the joins inaudible.
    constexpr size_t kPiece = 65536;
    while (frames > 0) {
      const int n = static_cast<int>(std::min(frames, kPiece));
      if (!Convert(data, n, out)) return false;
      data += static_cast<size_t>(n) * frameBytes_;
      frames -= static_cast<size_t>(n);
    }
    return true;
  }

  // Appends the filter's delayed tail to `out`; the converter then starts afresh.
  void Finish(std::vector<int16_t>* out) {
    if (!swr_) return;
    // swr_get_out_samples gives an upper bound that can stay above zero with nothing left to come,
    // so a pass that adds no samples also ends the loop.
    while (swr_get_out_samples(swr_, 0) > 0) {
      size_t before = out->size();
      if (!Convert(nullptr, 0, out) || out->size() == before) break;
    }
    // Closing and initialising again clears the filter's history but keeps the options, so
    // frameBytes_ stays valid for the next sound.
    swr_close(swr_);
    swr_init(swr_);
  }

 private:
  // Grows `out` to the most the resampler could return, then trims it to what came. With room for
  // 100 frames and 96 returned, 192 samples stay; on an error `out` goes back to its old length.
  bool Convert(const uint8_t* data, int frames, std::vector<int16_t>* out) {
    const int room = swr_get_out_samples(swr_, frames);
    if (room < 0) return false;
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(room) * kMixChannels);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out->data() + at)};
    const uint8_t* src[1] = {data};
    // A null input pointer tells swr_convert to flush its delayed samples, which is how Finish
    // drains the filter.
    const int got = swr_convert(swr_, dst, room, data ? src : nullptr, frames);
    out->resize(at + static_cast<size_t>(std::max(got, 0)) * kMixChannels);
    return got >= 0;
  }

  SwrContext* swr_ = nullptr;
  size_t frameBytes_ = 0;
};

// The sample formats SDL's WAV loader hands out.
AVSampleFormat SampleFormatOf(SDL_AudioFormat format) {
  // The SYS names mean native byte order. Anything else becomes NONE, whose sample size is 0, so
  // Converter::Reset refuses it.
  switch (format) {
    case AUDIO_U8: return AV_SAMPLE_FMT_U8;
    case AUDIO_S16SYS: return AV_SAMPLE_FMT_S16;
    case AUDIO_S32SYS: return AV_SAMPLE_FMT_S32;
    case AUDIO_F32SYS: return AV_SAMPLE_FMT_FLT;
    default: return AV_SAMPLE_FMT_NONE;
  }
}

bool ConvertAll(SDL_AudioFormat format, int channels, int rate, const uint8_t* data, size_t size,
                std::vector<int16_t>* out, std::string* error) {
  Converter c;
  if (!c.Reset(SampleFormatOf(format), channels, rate)) {
    *error = "cannot convert WAV: unsupported sample format, rate or channel count";
    return false;
  }
  out->clear();
  // Only an estimate to avoid regrowth. At the mixer's own rate, 4000 bytes of 4-byte frames
  // reserve 1001 * 2 + 4096 = 6098 samples. An incomplete last frame is left out of the conversion
  // below.
  out->reserve((size / c.FrameBytes() + 1) * kMixRate / static_cast<size_t>(rate) * kMixChannels + 4096);
  if (!c.Put(data, size / c.FrameBytes(), out)) {
    *error = "cannot convert WAV";
    return false;
  }
  c.Finish(out);
  return true;
}

// MP3 decoded as the mixer asks, from the file's bytes in memory.
class Mp3Decoder : public Decoder {
 public:
  ~Mp3Decoder() override {
    if (mh_) {
      mpg123_close(mh_);
      mpg123_delete(mh_);
    }
  }

  // Call once per object, before Read. On failure the destructor still releases the handle, if one
  // was made.
  bool Open(std::vector<uint8_t> bytes, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    bytes_ = std::move(bytes);
    int err = MPG123_OK;
    mh_ = mpg123_new(nullptr, &err);
    if (!mh_) {
      *error = "cannot create MP3 decoder";
      return false;
    }
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted output formats, then allows 16-bit mono and stereo at each rate the
    // library knows. NewFormat relies on this when it sets the converter up for 16-bit input.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // mpg123 keeps `this` as its stream handle, so the object must stay at one address while open;
    // MakeDecoder holds it by unique_ptr.
    if (mpg123_replace_reader_handle(mh_, &Mp3Decoder::ReadCb, &Mp3Decoder::SeekCb, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh_, this) != MPG123_OK) {
      *error = std::string("cannot open MP3: ") + mpg123_strerror(mh_);
      return false;
    }
    // Asking for the format makes mpg123 parse up to the first frame, so bytes without one fail
    // here and not during playback.
    if (!NewFormat()) {
      *error = "not an MP3 stream";
      return false;
    }
    return true;
  }

  // Decodes until the request is covered or the stream has ended. With 5000 samples pending, head_
  // at 1000 and 1024 frames wanted, 2048 samples are copied and head_ moves to 3048.
  size_t Read(int16_t* out, size_t frames) override {
    const size_t want = frames * kMixChannels;
    while (!ended_ && pending_.size() - head_ < want) DecodeMore();
    const size_t n = std::min(want, pending_.size() - head_);
    std::memcpy(out, pending_.data() + head_, n * sizeof(int16_t));
    head_ += n;
    if (head_ == pending_.size()) {
      pending_.clear();
      head_ = 0;
    } else if (head_ >= 65536) {
      // Consumed samples are cut off only once 65536 have gathered, so the rest is not shifted
      // down on each read.
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(head_));
      head_ = 0;
    }
    return n / kMixChannels;
  }

 private:
  // Decodes the next piece of the stream into `pending_`.
  void DecodeMore() {
    unsigned char buf[16384];
    size_t done = 0;
    int r = mpg123_read(mh_, buf, sizeof buf, &done);
    // Converted before the status is examined: these bytes are in the old format, and NewFormat
    // would replace the converter they need.
    if (done > 0 && conv_.FrameBytes() > 0) conv_.Put(buf, done / conv_.FrameBytes(), &pending_);
    if (r == MPG123_NEW_FORMAT) {
      if (!NewFormat()) End();
    } else if (r != MPG123_OK) {
      // The end of the file, or bytes that no longer decode: what was decoded plays out.
      End();
    }
  }
  // Also reached when NewFormat fails. If its Reset left no converter, Finish does nothing, as the
  // old tail was already drained. ended_ stops the loop in Read.
  void End() {
    conv_.Finish(&pending_);
    ended_ = true;
  }
  bool NewFormat() {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
      return false;
    // A repeated announcement of the same format must not reset the converter, or the filter state
    // would be lost in mid-sound. The FrameBytes test lets the first call, or one after a failed
    // Reset, go on.
    if (rate == rate_ && channels == channels_ && conv_.FrameBytes() > 0) return true;
    // What the old format left plays out first, then the stream goes on in the new one.
    conv_.Finish(&pending_);
    rate_ = rate;
    channels_ = channels;
    return conv_.Reset(AV_SAMPLE_FMT_S16, channels, static_cast<int>(rate));
  }
  // Returns 0 at the end of the bytes, which mpg123 takes as end of file. The subtraction cannot
  // wrap because SeekCb keeps pos_ within the size.
  static mpg123_ssize_t ReadCb(void* handle, void* buf, size_t size) {
    auto* self = static_cast<Mp3Decoder*>(handle);
    size_t n = std::min(size, self->bytes_.size() - self->pos_);
    std::memcpy(buf, self->bytes_.data() + self->pos_, n);
    self->pos_ += n;
    return static_cast<mpg123_ssize_t>(n);
  }
  static off_t SeekCb(void* handle, off_t offset, int whence) {
    auto* self = static_cast<Mp3Decoder*>(handle);
    off_t size = static_cast<off_t>(self->bytes_.size());
    off_t target = whence == SEEK_SET ? offset
                 : whence == SEEK_CUR ? static_cast<off_t>(self->pos_) + offset
                 : whence == SEEK_END ? size + offset
                                      : -1;
    // Seeking exactly to the end is allowed; an unknown `whence` arrives here as -1 and is
    // refused.
    if (target < 0 || target > size) return -1;
    self->pos_ = static_cast<size_t>(target);
    return target;
  }

  // Kept for the whole playback, since mpg123 reads from it through ReadCb as frames are asked
  // for.
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  mpg123_handle* mh_ = nullptr;
  Converter conv_;
  long rate_ = 0;
  int channels_ = 0;
  std::vector<int16_t> pending_;  // converted frames not yet read, from `head_` on
  size_t head_ = 0;
  bool ended_ = false;
};

// Returns null with *error set on failure. WAV is converted whole here, while MP3 is only opened
// and decodes later inside the mix.
std::unique_ptr<Decoder> MakeDecoder(std::vector<uint8_t> bytes, std::string* error) {
  SoundKind kind = DetectSoundKind(bytes.data(), bytes.size());
  if (kind == SoundKind::kWav) {
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)));
    // The 1 makes SDL close `rw` whether or not loading succeeds.
    if (rw && SDL_LoadWAV_RW(rw, 1, &format, &buf, &len)) {
      std::vector<int16_t> pcm;
      bool ok = ConvertAll(format.format, format.channels, format.freq, buf, len, &pcm, error);
      SDL_FreeWAV(buf);
      if (!ok) return nullptr;
      return std::make_unique<PcmDecoder>(std::move(pcm));
    }
    // Copied at once, as a later SDL call may overwrite the message.
    std::string why = SDL_GetError();
    // A RIFF wrapper around MPEG audio (format tag 0x55) plays through the MP3 decoder.
    bool mpeg = false;
    // Searches byte by byte for the chunk name; the little-endian format tag follows the 4-byte
    // name and 4-byte size. With "fmt " at 12, the tag is at 20 and 21.
    for (size_t i = 12; i + 10 <= bytes.size() && i < 4096; ++i)
      if (std::memcmp(bytes.data() + i, "fmt ", 4) == 0) {
        mpeg = bytes[i + 8] == 0x55 && bytes[i + 9] == 0x00;
        break;
      }
    if (!mpeg) {
      *error = "cannot read WAV: " + why;
      return nullptr;
    }
  } else if (kind == SoundKind::kUnknown) {
    *error = "neither WAV nor MP3";
    return nullptr;
  }
  auto mp3 = std::make_unique<Mp3Decoder>();
  if (!mp3->Open(std::move(bytes), error)) return nullptr;
  return mp3;
}

}  // namespace

// Guarded by the mixer's mutex. `running` records Run and Stop and stays set when the track ends;
// `ended` stops the mixing, and `completePending` holds the end until TakeComplete collects it.
struct SoundVoice::State {
  std::unique_ptr<Decoder> decoder;
  bool running = false;
  bool ended = false;
  bool completePending = false;
};

namespace {

using Voice = SoundVoice::State;

constexpr size_t kMovieQueueLimit = static_cast<size_t>(kMixRate) * kMixChannels * 10;  // 10 s

// Methods ending in Locked, and Busy, expect the caller to hold `mu`; EnsureDevice and CloseDevice
// take it themselves. `voices` holds plain pointers owned by the SoundVoice objects, which add and
// remove themselves.
class Mixer {
 public:
  std::mutex mu;
  std::vector<Voice*> voices;
  std::deque<int16_t> movieQueue;
  bool movieRunning = false;
  MixerDrive drive = MixerDrive::kDevice;
  SDL_AudioDeviceID device = 0;
  // Set even if opening fails, so a machine without sound is not asked again until CloseDevice
  // clears it.
  bool deviceTried = false;
  bool clockStarted = false;
  uint64_t clockMs = 0;
  uint64_t clockRemainder = 0;  // in 1/1000 frames
  std::vector<int16_t> scratch;
  // Sums are 32-bit so that voices add without wrapping: 30000 + 20000 stays 50000 and is clamped
  // to 32767 only on output.
  std::vector<int32_t> accum;

  void MixLocked(int16_t* out, size_t frames) {
    accum.assign(frames * kMixChannels, 0);
    scratch.resize(frames * kMixChannels);
    for (Voice* v : voices) {
      if (!v->decoder || !v->running || v->ended) continue;
      size_t got = v->decoder->Read(scratch.data(), frames);
      for (size_t i = 0; i < got * kMixChannels; ++i) accum[i] += scratch[i];
      // A track that ends exactly on a block boundary is noticed at the next mix, when Read
      // returns 0.
      if (got < frames) {
        v->ended = true;
        v->completePending = true;
      }
    }
    if (movieRunning) {
      // If the queue runs short the rest of the block has no movie sound, and the movie stays
      // running for later pushes.
      size_t n = std::min(movieQueue.size(), frames * kMixChannels);
      for (size_t i = 0; i < n; ++i) accum[i] += movieQueue[i];
      movieQueue.erase(movieQueue.begin(), movieQueue.begin() + static_cast<long>(n));
    }
    for (size_t i = 0; i < frames * kMixChannels; ++i)
      out[i] = static_cast<int16_t>(std::clamp<int32_t>(accum[i], -32768, 32767));
  }

  // Clock drive: mix and drop what the time since the last call would have played.
  void AdvanceLocked() {
    // In manual drive only MixerPull consumes sound, and an open device consumes it through
    // Callback; advancing here too would play it twice.
    if (drive == MixerDrive::kManual || (drive == MixerDrive::kDevice && device != 0)) return;
    uint64_t now = CurrentClock().Milliseconds();
    // The first call, or a clock that went backwards, only sets the starting point and mixes
    // nothing.
    if (!clockStarted || now < clockMs) {
      clockStarted = true;
      clockMs = now;
      clockRemainder = 0;
      return;
    }
    // Counted in thousandths of a frame. If the rate were 44100, 1 ms would give 44 frames with
    // 100 carried over, so ten such calls yield exactly 441 frames.
    uint64_t total = (now - clockMs) * kMixRate + clockRemainder;
    clockMs = now;
    clockRemainder = total % 1000;
    uint64_t frames = total / 1000;
    std::vector<int16_t> sink;
    // Time left over once nothing is playing is dropped, so it is not charged to a sound started
    // later.
    while (frames > 0 && Busy()) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(frames, 8192));
      sink.resize(n * kMixChannels);
      MixLocked(sink.data(), n);
      frames -= n;
    }
  }

  bool Busy() const {
    for (const Voice* v : voices)
      if (v->decoder && v->running && !v->ended) return true;
    return movieRunning && !movieQueue.empty();
  }

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Mixer*>(user);
    std::lock_guard<std::mutex> lock(self->mu);
    // `len` is in bytes: 4096 bytes make 1024 stereo frames.
    self->MixLocked(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / (kMixChannels * sizeof(int16_t)));
  }

  // Opens the device on first use; called without `mu` held (SDL's device lock is taken around
  // the callback, which takes `mu`).
  void EnsureDevice() {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (drive != MixerDrive::kDevice || deviceTried) return;
      // Claimed under the lock, so a second thread arriving during the open does not open another
      // device.
      deviceTried = true;
    }
    SDL_AudioDeviceID dev = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = kMixRate;
      want.format = AUDIO_S16SYS;
      want.channels = kMixChannels;
      want.samples = 1024;
      want.callback = &Mixer::Callback;
      want.userdata = this;
      // Allowing no changes makes SDL convert for the hardware itself, so Callback can count on
      // the wanted format.
      dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (dev == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    {
      std::lock_guard<std::mutex> lock(mu);
      device = dev;
      clockStarted = false;
    }
    // SDL opens devices paused; the callback starts only now, after `device` is recorded and `mu`
    // released.
    if (dev != 0) SDL_PauseAudioDevice(dev, 0);
  }

  // Closing waits for a running callback, which needs `mu`, so holding it here would deadlock.
  // `device` is cleared only afterwards, which keeps clock mixing off until the callback has
  // stopped.
  void CloseDevice() {
    SDL_AudioDeviceID dev;
    {
      std::lock_guard<std::mutex> lock(mu);
      dev = device;
      deviceTried = false;
    }
    if (dev != 0) {
      SDL_CloseAudioDevice(dev);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> lock(mu);
    device = 0;
    clockStarted = false;
  }
};

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer();  // lives until exit; the SDL device may call it late
  return *mixer;
}

}  // namespace

// Closes the device even when the new drive is kDevice; the next sound opened or movie call that
// needs one opens it again. Restarting the clock keeps time before the switch from being mixed.
void SetMixerDrive(MixerDrive drive) {
  Mixer& m = TheMixer();
  m.CloseDevice();
  std::lock_guard<std::mutex> lock(m.mu);
  m.drive = drive;
  m.clockStarted = false;
}

// Reports what really drives the mix: kDevice without an open device, whether not yet tried or
// failed, runs on the clock.
MixerDrive CurrentMixerDrive() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  if (m.drive == MixerDrive::kDevice && m.device == 0) return MixerDrive::kClock;
  return m.drive;
}

void MixerPull(int16_t* out, size_t frames) {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.MixLocked(out, frames);
}

// Voices stay registered but are emptied, since their SoundVoice objects still own the states. The
// chosen drive is kept.
void ShutdownAudio() {
  Mixer& m = TheMixer();
  m.CloseDevice();
  std::lock_guard<std::mutex> lock(m.mu);
  for (Voice* v : m.voices) *v = Voice{};
  m.movieQueue.clear();
  m.movieRunning = false;
}

SoundVoice::SoundVoice() : state_(new State()) {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.voices.push_back(state_);
}

SoundVoice::~SoundVoice() {
  Mixer& m = TheMixer();
  {
    std::lock_guard<std::mutex> lock(m.mu);
    // Unregistered under the lock before the delete, so a mix on the audio thread cannot reach a
    // freed state.
    m.voices.erase(std::find(m.voices.begin(), m.voices.end(), state_));
  }
  delete state_;
}

bool SoundVoice::OpenFile(std::string_view windowsPath) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(windowsPath, &bytes)) {
    // A failed read also closes the sound that was open before, as a failed OpenMemory does.
    Close();
    error_ = "cannot read " + std::string(windowsPath);
    return false;
  }
  return OpenMemory(std::move(bytes));
}

bool SoundVoice::OpenMemory(std::vector<uint8_t> bytes) {
  error_.clear();
  Mixer& m = TheMixer();
  m.EnsureDevice();
  // Decoding happens before the lock is taken, so a long WAV conversion does not hold up the audio
  // callback.
  std::unique_ptr<Decoder> dec = MakeDecoder(std::move(bytes), &error_);
  // Declared before the lock, so it is destroyed after the unlock and freeing the old decoder does
  // not stall the mix.
  std::unique_ptr<Decoder> old;
  std::lock_guard<std::mutex> lock(m.mu);
  // Charges the elapsed time to the old sound before it is replaced. The reset below also drops a
  // completion not yet taken, and the new sound waits for Run.
  m.AdvanceLocked();
  old = std::move(state_->decoder);
  *state_ = State{};
  state_->decoder = std::move(dec);
  return state_->decoder != nullptr;
}

void SoundVoice::Run() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  // Must come before `running` is set, or the time spent stopped would be skipped from the start
  // of the sound.
  m.AdvanceLocked();
  if (state_->decoder) state_->running = true;
}

// The decoder keeps its position, so a later Run goes on from there.
void SoundVoice::Stop() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  state_->running = false;
}

void SoundVoice::Close() {
  Mixer& m = TheMixer();
  std::unique_ptr<Decoder> old;
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  old = std::move(state_->decoder);
  *state_ = State{};
}

bool SoundVoice::IsOpen() const {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  return state_->decoder != nullptr;
}

bool SoundVoice::IsRunning() const {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  return state_->decoder && state_->running;
}

// Reports each completion once. On the clock drive this call itself moves the sound forward, so
// polling it is enough to reach the end.
bool SoundVoice::TakeComplete() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  bool complete = state_->completePending;
  state_->completePending = false;
  return complete;
}

namespace detail {

void MovieVoiceReset() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  m.movieQueue.clear();
  m.movieRunning = false;
}

void MovieVoicePush(const int16_t* interleaved, size_t frames) {
  Mixer& m = TheMixer();
  m.EnsureDevice();
  std::lock_guard<std::mutex> lock(m.mu);
  // Time already passed is charged to the old queue first, so the new frames are not consumed for
  // it.
  m.AdvanceLocked();
  m.movieQueue.insert(m.movieQueue.end(), interleaved, interleaved + frames * kMixChannels);
  // Past the limit the oldest sound goes: 9.5 s queued plus 1 s pushed loses its first 0.5 s.
  if (m.movieQueue.size() > kMovieQueueLimit)
    m.movieQueue.erase(m.movieQueue.begin(),
                       m.movieQueue.begin() + static_cast<long>(m.movieQueue.size() - kMovieQueueLimit));
}

void MovieVoiceRun(bool running) {
  Mixer& m = TheMixer();
  // Stopping needs no device, so only a start may open one.
  if (running) m.EnsureDevice();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  m.movieRunning = running;
}

size_t MovieVoiceQueued() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  return m.movieQueue.size() / kMixChannels;
}

}  // namespace detail
}  // namespace qv::media
