// Music, sounds and movies. Music and sounds are synthesised here and encoded as MP3 with FFmpeg's
// encoder when it has one, else stored as WAV; the movies are written with the AVI writer.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "media/avi_writer.h"
#include "sample_data.h"
#include "win32/le_io.h"

namespace sample {
namespace {

// Builds 16-bit mono sample buffers and small movies in code and hands the finished bytes to the
// Output object. Tune mixes many Note calls into one buffer and Effect fills a buffer sample by
// sample; both results pass through Encode, which picks between Mp3 and Wav. Movie draws its
// frames into a scratch AVI file, which must be closed before its bytes are taken back.
// WriteSampleMedia drives it all and stops at the first failure. The random seeds are fixed, so
// the synthesised samples repeat from run to run.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

ByteVec Wav(const std::vector<int16_t>& samples) {
  qv::LeWriter w;
  const uint32_t data = uint32_t(samples.size() * 2);
  w.Bytes("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, plus the samples.
  w.U32(36 + data);
  w.Bytes("WAVEfmt ", 8);
  w.U32(16);
  w.U16(1);
  w.U16(1);
  w.U32(kRate);
  w.U32(kRate * 2);
  w.U16(2);
  w.U16(16);
  w.Bytes("data", 4);
  w.U32(data);
  for (int16_t s : samples) w.I16(s);
  return w.Data();
}

// MPEG-1 layer III, mono; empty when FFmpeg has no MP3 encoder.
ByteVec Mp3(const std::vector<int16_t>& samples) {
  ByteVec out;
  const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
  if (!codec) codec = avcodec_find_encoder_by_name("libshine");
  if (!codec) return out;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->sample_rate = kRate;
  av_channel_layout_default(&ctx->ch_layout, 1);
  ctx->bit_rate = 64000;
  // The encoder's first listed format decides which case of the switch below fills the frame. With
  // one channel, planar and interleaved layouts both lie in data[0].
  ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
  ctx->flags |= AV_CODEC_FLAG_BITEXACT;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return out;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  // Appends the packets that are ready; "needs more input" and "finished" both end the loop. It
  // has to run after each frame sent and again after the flush.
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      out.insert(out.end(), pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  };
  const int n = ctx->frame_size > 0 ? ctx->frame_size : 1152;
  for (size_t done = 0; done < samples.size(); done += size_t(n)) {
    frame->nb_samples = n;
    frame->format = ctx->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    frame->sample_rate = kRate;
    if (av_frame_get_buffer(frame, 0) < 0) break;
    for (int i = 0; i < n; ++i) {
      // Pads the last frame with silence: 3307 samples in frames of 1152 leave 1003 for the third
      // frame, then 149 zeros.
      const int16_t s = done + i < samples.size() ? samples[done + i] : 0;
      switch (ctx->sample_fmt) {
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i] = s; break;
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i] = s / 32768.0f; break;
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_S32: reinterpret_cast<int32_t*>(frame->data[0])[i] = s * 65536; break;
        default: break;
      }
    }
    frame->pts = int64_t(done);
    avcodec_send_frame(ctx, frame);
    // Unreferencing also resets the frame's fields, which is why each pass sets the format, layout
    // and rate again before asking for a buffer.
    av_frame_unref(frame);
    drain();
  }
  // A null frame starts the flush; without it the samples the encoder still holds back would be
  // missing from the end.
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return out;
}

ByteVec Encode(const std::vector<int16_t>& samples) {
  ByteVec mp3 = Mp3(samples);
  // An empty result covers both a missing encoder and one that would not open with these settings.
  return mp3.empty() ? Wav(samples) : mp3;
}

double NoteHz(int semitone) { return 220.0 * std::pow(2.0, semitone / 12.0); }

// Adds a plucked note (two harmonics, decaying) at `start` seconds.
void Note(std::vector<int16_t>& s, double start, double length, double hz, double volume) {
  const size_t from = size_t(start * kRate), count = size_t(length * kRate);
  for (size_t i = 0; i < count && from + i < s.size(); ++i) {
    const double t = double(i) / kRate;
    // The note rises over its first 5 ms, which avoids a click, and has decayed to about 5% (e^-3)
    // when it ends.
    const double env = std::min(1.0, t * 200) * std::exp(-3.0 * t / length);
    const double v = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t);
    const int sum = s[from + i] + int(volume * 9000 * env * v);
    // Notes overlap and add up, so the sum is limited before the cast; otherwise a loud passage
    // could wrap round to the opposite sign.
    s[from + i] = int16_t(std::max(-32000, std::min(32000, sum)));
  }
}

// A short tune: a melody over a bass line, from a fixed pattern per track.
std::vector<int16_t> Tune(int track) {
  const double beat = 0.3 + 0.05 * (track % 3);
  const int bars = 4;
  // Sixteen beats plus half a second, about 6.1 s for track 1 with its 0.35 s beat. The extra room
  // takes the last melody note, which rings 0.2 beat past the final bar.
  std::vector<int16_t> s(size_t(kRate * beat * 4 * bars) + kRate / 2, 0);
  static const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int chords[4] = {0, 5, 3, 4};
  uint32_t seed = 0x9E3779B9u * uint32_t(track + 1);
  for (int bar = 0; bar < bars; ++bar) {
    // Chords are indices into the scale, rotated by the track number: track 1 opens on chords[1] =
    // 5, so its root is 9 semitones and its bass note, at 9 - 12 + 1 = -2, about 196 Hz.
    const int root = scale[chords[(bar + track) % 4]];
    Note(s, bar * 4 * beat, 4 * beat, NoteHz(root - 12 + track), 0.5);
    for (int b = 0; b < 4; ++b) {
      seed = seed * 1664525u + 1013904223u;
      // Takes the top byte because the low bits of such a generator repeat after short cycles.
      const int degree = int((seed >> 24) % 7);
      Note(s, (bar * 4 + b) * beat, beat * 1.2, NoteHz(scale[degree] + 12 + track), 0.35);
    }
  }
  return s;
}

// A sound effect: a sweep between two pitches with a noise share.
std::vector<int16_t> Effect(double seconds, double hzFrom, double hzTo, double noise, uint32_t seed) {
  std::vector<int16_t> s(size_t(seconds * kRate));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / s.size();
    // The phase is summed step by step because the pitch changes; multiplying the current pitch by
    // the elapsed time would overshoot the sweep.
    phase += 2 * kPi * (hzFrom + (hzTo - hzFrom) * t) / kRate;
    seed = seed * 1664525u + 1013904223u;
    const double n = (double(seed >> 16) / 32768.0 - 1.0) * noise;
    const double env = std::min(1.0, t * 40) * (1.0 - t);
    // Tone and noise shares add up to at most 1, so the value stays within 12000 and needs no
    // clamp.
    s[i] = int16_t(12000 * env * (std::sin(phase) * (1 - noise) + n));
  }
  return s;
}

// A movie: a sunrise over hills with a caption bar, `frames` frames of 160 x 120.
bool Movie(Output& out, int kind, int frames, ByteVec* bytes) {
  constexpr int W = 160, H = 120;
  const std::string scratch = out.ScratchPath("movie.avi");
  qv::media::AviWriter avi;
  if (!avi.Open(scratch, W, H, 15, qv::media::CaptureCodec::kUncompressed))
    return out.Fail("cannot open the AVI writer: " + avi.Error());
  // Three bytes a pixel make rows of 480 bytes, already a multiple of four, so the rows carry no
  // padding.
  std::vector<uint8_t> frame(size_t(W) * H * 3);
  for (int f = 0; f < frames; ++f) {
    const double t = double(f) / frames;
    // Here y counts down from the top of the picture, so a falling sunY, from 90 towards 30, lifts
    // the sun out from behind the hills.
    const double sunY = 90 - 60 * t;
    for (int row = 0; row < H; ++row) {
      const int y = H - 1 - row;  // bottom row first
      for (int x = 0; x < W; ++x) {
        uint8_t* p = &frame[(size_t(row) * W + x) * 3];
        const double hill = 85 + 10 * std::sin(x * 0.05 + kind);
        int r, g, b;
        if (y > hill) {
          r = 30 + kind * 20;
          g = int(70 + 40 * t);
          b = 40;
        } else {
          const double dx = x - 80, dy = y - sunY;
          const bool sun = dx * dx + dy * dy < 100;
          r = sun ? 255 : int(40 + 150 * t + y);
          g = sun ? 230 : int(50 + 100 * t + y / 2);
          b = sun ? 150 : int(120 + 60 * t);
        }
        // Pixels are stored blue, green, red. The limit matters for the late sky, where red can
        // pass 255 near the horizon and would wrap to a dark value.
        p[0] = uint8_t(std::min(b, 255));
        p[1] = uint8_t(std::min(g, 255));
        p[2] = uint8_t(std::min(r, 255));
      }
    }
    if (!avi.WriteFrame(frame.data(), frame.size())) return out.Fail("cannot write a movie frame");
  }
  if (!avi.Close()) return out.Fail("cannot complete a movie");
  return out.TakeScratch("movie.avi", bytes);
}

}  // namespace

bool WriteSampleMedia(Output& out) {
  for (int track = 1; track <= kMusicTracks; ++track) {
    char name[32];
    std::snprintf(name, sizeof name, "media/%02d.ma", track);
    if (!out.Write(name, Encode(Tune(track)))) return false;
  }
  struct SoundSpec {
    const char* name;
    double seconds, from, to, noise;
  };
  const SoundSpec sounds[] = {
      {"ok", 0.15, 880, 1320, 0.0},      {"cancel", 0.2, 660, 330, 0.0},
      {"levelup", 0.8, 440, 1760, 0.0},  {"gettool", 0.4, 990, 1480, 0.0},
      {"sa002", 0.3, 300, 200, 0.3},     {"sa007", 0.3, 350, 250, 0.3},
      {"sa042", 0.3, 400, 280, 0.3},     {"sa047", 0.3, 420, 300, 0.3},
      {"sa079", 0.3, 260, 180, 0.3},     {"sa084", 0.3, 280, 200, 0.3},
      {"sa100", 0.3, 500, 350, 0.3},     {"sa105", 0.3, 520, 380, 0.3},
      {"sa126", 0.4, 600, 300, 0.2},     {"sa150", 0.4, 320, 480, 0.2},
      {"sa454", 0.4, 240, 160, 0.4},     {"sa598", 0.4, 700, 500, 0.2},
      {"sm000", 0.5, 200, 800, 0.5},     {"sm001", 0.5, 300, 100, 0.7},
      {"sm001-1", 0.3, 400, 200, 0.6},   {"sm001-3", 0.3, 500, 250, 0.6},
      {"sm002", 0.6, 600, 1200, 0.2},    {"sm003", 0.5, 800, 400, 0.3},
      {"sm004", 0.7, 150, 60, 0.8},
  };
  uint32_t seed = 17;
  for (const SoundSpec& s : sounds) {
    // Each effect takes the next seed, starting at 17, so inserting an entry in the table changes
    // the noise of those after it.
    if (!out.Write(std::string("sound/") + s.name + ".mp3", Encode(Effect(s.seconds, s.from, s.to, s.noise, seed++))))
      return false;
  }
  ByteVec opening, start;
  if (!Movie(out, 0, 30, &opening) || !Movie(out, 1, 20, &start)) return false;
  return out.Write("start.avi", start) &&
         out.Write("movie.abs", BuildArchive({{"00.avi", opening}, {"start.avi", start}}));
}

}  // namespace sample
