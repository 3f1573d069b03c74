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

namespace qv::media {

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

// Converts whatever rate and channel count to the mixer's format.
class Converter {
 public:
  ~Converter() { Free(); }
  bool Reset(SDL_AudioFormat format, int channels, int rate) {
    Free();
    stream_ = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, kMixChannels, kMixRate);
    return stream_ != nullptr;
  }
  void Free() {
    if (stream_) SDL_FreeAudioStream(stream_);
    stream_ = nullptr;
  }
  SDL_AudioStream* stream_ = nullptr;
};

bool ConvertAll(SDL_AudioFormat format, int channels, int rate, const uint8_t* data, size_t size,
                std::vector<int16_t>* out) {
  Converter c;
  if (channels <= 0 || rate <= 0 || !c.Reset(format, channels, rate)) return false;
  if (size > 0 && SDL_AudioStreamPut(c.stream_, data, static_cast<int>(size)) != 0) return false;
  if (SDL_AudioStreamFlush(c.stream_) != 0) return false;
  int avail = SDL_AudioStreamAvailable(c.stream_);
  out->assign(static_cast<size_t>(avail) / sizeof(int16_t), 0);
  int got = avail > 0 ? SDL_AudioStreamGet(c.stream_, out->data(), avail) : 0;
  if (got < 0) return false;
  out->resize(static_cast<size_t>(got) / sizeof(int16_t) / kMixChannels * kMixChannels);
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
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(mh_, &Mp3Decoder::ReadCb, &Mp3Decoder::SeekCb, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh_, this) != MPG123_OK) {
      *error = std::string("cannot open MP3: ") + mpg123_strerror(mh_);
      return false;
    }
    if (!NewFormat()) {
      *error = "not an MP3 stream";
      return false;
    }
    return true;
  }

  size_t Read(int16_t* out, size_t frames) override {
    const int want = static_cast<int>(frames * kMixChannels * sizeof(int16_t));
    while (!flushed_ && SDL_AudioStreamAvailable(conv_.stream_) < want) {
      unsigned char buf[16384];
      size_t done = 0;
      int r = mpg123_read(mh_, buf, sizeof buf, &done);
      if (done > 0) SDL_AudioStreamPut(conv_.stream_, buf, static_cast<int>(done));
      if (r == MPG123_NEW_FORMAT) {
        // Keep what the old format left, then go on in the new one.
        SDL_AudioStreamFlush(conv_.stream_);
        Drain();
        if (!NewFormat()) flushed_ = true;
      } else if (r != MPG123_OK) {
        // The end of the file, or bytes that no longer decode: what was decoded plays out.
        SDL_AudioStreamFlush(conv_.stream_);
        flushed_ = true;
      }
    }
    size_t n = 0;
    if (!carry_.empty()) {
      n = std::min(frames, carry_.size() / kMixChannels);
      std::memcpy(out, carry_.data(), n * kMixChannels * sizeof(int16_t));
      carry_.erase(carry_.begin(), carry_.begin() + static_cast<long>(n * kMixChannels));
    }
    if (n < frames) {
      int got = SDL_AudioStreamGet(conv_.stream_, out + n * kMixChannels,
                                   static_cast<int>((frames - n) * kMixChannels * sizeof(int16_t)));
      if (got > 0) n += static_cast<size_t>(got) / (kMixChannels * sizeof(int16_t));
    }
    return n;
  }

 private:
  bool NewFormat() {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
      return false;
    return conv_.Reset(AUDIO_S16SYS, channels, static_cast<int>(rate));
  }
  void Drain() {
    int avail = SDL_AudioStreamAvailable(conv_.stream_);
    if (avail <= 0) return;
    std::vector<int16_t> tmp(static_cast<size_t>(avail) / sizeof(int16_t));
    int got = SDL_AudioStreamGet(conv_.stream_, tmp.data(), avail);
    if (got > 0) carry_.insert(carry_.end(), tmp.begin(), tmp.begin() + got / static_cast<int>(sizeof(int16_t)));
  }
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
    if (target < 0 || target > size) return -1;
    self->pos_ = static_cast<size_t>(target);
    return target;
  }

  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  mpg123_handle* mh_ = nullptr;
  Converter conv_;
  std::vector<int16_t> carry_;
  bool flushed_ = false;
};

std::unique_ptr<Decoder> MakeDecoder(std::vector<uint8_t> bytes, std::string* error) {
  SoundKind kind = DetectSoundKind(bytes.data(), bytes.size());
  if (kind == SoundKind::kWav) {
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)));
    if (rw && SDL_LoadWAV_RW(rw, 1, &format, &buf, &len)) {
      std::vector<int16_t> pcm;
      bool ok = ConvertAll(format.format, format.channels, format.freq, buf, len, &pcm);
      SDL_FreeWAV(buf);
      if (!ok) {
        *error = std::string("cannot convert WAV: ") + SDL_GetError();
        return nullptr;
      }
      return std::make_unique<PcmDecoder>(std::move(pcm));
    }
    std::string why = SDL_GetError();
    // A RIFF wrapper around MPEG audio (format tag 0x55) plays through the MP3 decoder.
    bool mpeg = false;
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

struct SoundVoice::State {
  std::unique_ptr<Decoder> decoder;
  bool running = false;
  bool ended = false;
  bool completePending = false;
};

namespace {

using Voice = SoundVoice::State;

constexpr size_t kMovieQueueLimit = static_cast<size_t>(kMixRate) * kMixChannels * 10;  // 10 s

class Mixer {
 public:
  std::mutex mu;
  std::vector<Voice*> voices;
  std::deque<int16_t> movieQueue;
  bool movieRunning = false;
  MixerDrive drive = MixerDrive::kDevice;
  SDL_AudioDeviceID device = 0;
  bool deviceTried = false;
  bool clockStarted = false;
  uint64_t clockMs = 0;
  uint64_t clockRemainder = 0;  // in 1/1000 frames
  std::vector<int16_t> scratch;
  std::vector<int32_t> accum;

  void MixLocked(int16_t* out, size_t frames) {
    accum.assign(frames * kMixChannels, 0);
    scratch.resize(frames * kMixChannels);
    for (Voice* v : voices) {
      if (!v->decoder || !v->running || v->ended) continue;
      size_t got = v->decoder->Read(scratch.data(), frames);
      for (size_t i = 0; i < got * kMixChannels; ++i) accum[i] += scratch[i];
      if (got < frames) {
        v->ended = true;
        v->completePending = true;
      }
    }
    if (movieRunning) {
      size_t n = std::min(movieQueue.size(), frames * kMixChannels);
      for (size_t i = 0; i < n; ++i) accum[i] += movieQueue[i];
      movieQueue.erase(movieQueue.begin(), movieQueue.begin() + static_cast<long>(n));
    }
    for (size_t i = 0; i < frames * kMixChannels; ++i)
      out[i] = static_cast<int16_t>(std::clamp<int32_t>(accum[i], -32768, 32767));
  }

  // Clock drive: mix and drop what the time since the last call would have played.
  void AdvanceLocked() {
    if (drive == MixerDrive::kManual || (drive == MixerDrive::kDevice && device != 0)) return;
    uint64_t now = CurrentClock().Milliseconds();
    if (!clockStarted || now < clockMs) {
      clockStarted = true;
      clockMs = now;
      clockRemainder = 0;
      return;
    }
    uint64_t total = (now - clockMs) * kMixRate + clockRemainder;
    clockMs = now;
    clockRemainder = total % 1000;
    uint64_t frames = total / 1000;
    std::vector<int16_t> sink;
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
    self->MixLocked(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / (kMixChannels * sizeof(int16_t)));
  }

  // Opens the device on first use; called without `mu` held (SDL's device lock is taken around
  // the callback, which takes `mu`).
  void EnsureDevice() {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (drive != MixerDrive::kDevice || deviceTried) return;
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
      dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (dev == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    {
      std::lock_guard<std::mutex> lock(mu);
      device = dev;
      clockStarted = false;
    }
    if (dev != 0) SDL_PauseAudioDevice(dev, 0);
  }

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

void SetMixerDrive(MixerDrive drive) {
  Mixer& m = TheMixer();
  m.CloseDevice();
  std::lock_guard<std::mutex> lock(m.mu);
  m.drive = drive;
  m.clockStarted = false;
}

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
    m.voices.erase(std::find(m.voices.begin(), m.voices.end(), state_));
  }
  delete state_;
}

bool SoundVoice::OpenFile(std::string_view windowsPath) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(windowsPath, &bytes)) {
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
  std::unique_ptr<Decoder> dec = MakeDecoder(std::move(bytes), &error_);
  std::unique_ptr<Decoder> old;
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  old = std::move(state_->decoder);
  *state_ = State{};
  state_->decoder = std::move(dec);
  return state_->decoder != nullptr;
}

void SoundVoice::Run() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> lock(m.mu);
  m.AdvanceLocked();
  if (state_->decoder) state_->running = true;
}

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
  m.AdvanceLocked();
  m.movieQueue.insert(m.movieQueue.end(), interleaved, interleaved + frames * kMixChannels);
  if (m.movieQueue.size() > kMovieQueueLimit)
    m.movieQueue.erase(m.movieQueue.begin(),
                       m.movieQueue.begin() + static_cast<long>(m.movieQueue.size() - kMovieQueueLimit));
}

void MovieVoiceRun(bool running) {
  Mixer& m = TheMixer();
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
