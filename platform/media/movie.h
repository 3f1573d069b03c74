// Movies: AVI files (any codec FFmpeg knows) decoded frame by frame. Movie plays a movie in
// order, paced by the timestamps on the process clock, with its sound on the mixer's movie voice;
// VideoFrameReader hands out any frame by its number as a 24-bit bitmap (video textures).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::media {

// Where a decoded frame goes: a locked surface in one of the MediaFormat formats (convert.h).
struct FrameTarget {
  uint8_t* bits = nullptr;
  long pitch = 0;
  int width = 0;
  int height = 0;
  uint32_t format = 0;
};

class Movie {
 public:
  enum class Result { kFrame, kEnd, kError };

  Movie();
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // Opens a movie file (Windows-style path) or a movie held in memory (an archive entry; no
  // temporary file). The movie needs a video stream with a decoder; its first audio stream,
  // when it has one that decodes, plays on the movie voice while the movie runs.
  bool OpenFile(std::string_view windowsPath, bool withSound = true);
  bool OpenMemory(std::vector<uint8_t> bytes, bool withSound = true);
  void Close();
  bool IsOpen() const;

  int Width() const;
  int Height() const;
  double FramesPerSecond() const;
  int64_t FrameCount() const;  // from the file's header; 0 when it does not say
  bool HasAudio() const;

  // Back to the first frame (the stream stops).
  bool Rewind();
  // Running: frames fall due by their timestamps from the moment Run is called (time spent
  // stopped does not count); the sound plays. Stopped: time stands still, the sound pauses.
  // A frame more than half a second late (the process was held: stopped, suspended, a long
  // stall) moves the movie's time on to it, so the movie goes on from where it stood; a frame
  // less late is shown at once, and the movie catches up.
  void Run();
  void Stop();
  bool IsRunning() const;

  // Waits (on the process clock) until the next frame is due, decodes it and writes it into the
  // target: the region both share, top row first, converted to the target's format; a frame
  // larger than the target is clipped. kEnd after the last frame; kError on a decode failure or
  // a target of an unknown format.
  Result NextFrame(const FrameTarget& target);
  // The same without waiting (the caller paces).
  Result DecodeNext(const FrameTarget& target);
  // Index of the frame last delivered, -1 before the first.
  int64_t FrameIndex() const;

  const std::string& Error() const { return error_; }

 private:
  Result Next(const FrameTarget& target, bool wait);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// The stream information of a video stream, as a frame reader reports it.
struct VideoStreamInfo {
  int64_t start = 0;    // first frame number
  int64_t length = 0;   // number of frames
  uint32_t rate = 0;    // frames per second = rate / scale
  uint32_t scale = 1;
  int width = 0;
  int height = 0;
};

class VideoFrameReader {
 public:
  VideoFrameReader();
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  bool OpenFile(std::string_view windowsPath);
  bool OpenMemory(std::vector<uint8_t> bytes);
  void Close();
  bool IsOpen() const;
  const VideoStreamInfo& Info() const { return info_; }

  // Frame n (0 <= n < length) as a 24-bit bitmap: a 40-byte BITMAPINFOHEADER (positive height),
  // then rows of DibStride(width) bytes, blue, green, red, the bottom row first. Null when the
  // frame cannot be had. The bytes stay valid until the next call; asking for the frame last
  // decoded costs nothing; later frames decode forward, earlier ones seek to a key frame.
  const uint8_t* GetFrame(int64_t n, size_t* size = nullptr);
  // How many pictures the decoder has produced (tests count decodes with it).
  int64_t DecodedPictures() const;

  const std::string& Error() const { return error_; }

 private:
  bool FinishOpen();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  VideoStreamInfo info_;
  std::string error_;
};

}  // namespace qv::media
