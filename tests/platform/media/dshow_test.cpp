/*
 * Plays sound files through the filter graph interfaces and checks the mixed samples and the
 * events. The mixer is driven by hand, so playback moves on only when a test pulls frames, and the
 * moment a sound ends is known exactly. Each graph feeds its own voice, which the mixer adds to
 * the others.
 */
#include "media/dshow.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/media_builders.h"
#include "fixtures/scratch_dir.h"
#include "media/audio.h"

namespace {

using namespace qv::media;

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMixerDrive(MixerDrive::kManual); }
  void TearDown() override { ShutdownAudio(); }
};

// Every sample has the same value, so any output sample shows directly which voices are sounding.
// The factor 2 is for the two channels.
std::vector<uint8_t> Wav(size_t frames, int16_t value) {
  return qvtest::BuildWav(kMixRate, 2, std::vector<int16_t>(frames * 2, value));
}

// The channel's calls: graph, control, event; render, run; poll the events.
TEST_F(GraphTest, PlaysToTheEndAndQueuesOneCompletion) {
  qvtest::ScratchDir dir;
  auto wav = Wav(300, 1200);
  dir.Write("sound/Hit.WAV", std::string(wav.begin(), wav.end()));
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CreateFilterGraph(&graph), S_OK);
  IMediaControl* control = nullptr;
  IMediaEventEx* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
  // The path uses backslashes and a different case from the file written above, so the lookup has
  // to handle both.
  ASSERT_EQ(graph->RenderFile((dir.Path() + "\\SOUND\\hit.wav").c_str(), nullptr), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  OAFilterState state;
  control->GetState(0, &state);
  EXPECT_EQ(state, State_Running);
  long code;
  LONG_PTR_T p1, p2;
  std::vector<int16_t> out(2 * 200);
  MixerPull(out.data(), 200);
  EXPECT_EQ(out[0], 1200);
  // 200 of the 300 frames have been played, so no completion may be queued yet. The next pull runs
  // past the remaining 100 and must queue exactly one.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  MixerPull(out.data(), 200);
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  events->FreeEventParams(code, p1, p2);
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  control->Stop();
  events->Release();
  control->Release();
  // The count reaches zero only because the event and control interfaces, which hold references to
  // the same graph, were released first.
  EXPECT_EQ(graph->Release(), 0u);
}

TEST_F(GraphTest, GraphsAreIndependentVoices) {
  IGraphBuilder* music = nullptr;
  IGraphBuilder* effect = nullptr;
  ASSERT_EQ(CreateFilterGraph(&music), S_OK);
  ASSERT_EQ(CreateFilterGraph(&effect), S_OK);
  auto a = Wav(100, 100), b = Wav(100, 20);
  ASSERT_EQ(music->RenderMemory(a.data(), a.size()), S_OK);
  ASSERT_EQ(effect->RenderMemory(b.data(), b.size()), S_OK);
  IMediaControl* mc = nullptr;
  IMediaControl* ec = nullptr;
  music->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mc));
  effect->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&ec));
  mc->Run();
  ec->Run();
  std::vector<int16_t> out(2 * 10);
  MixerPull(out.data(), 10);
  // The two voices are summed: 100 + 20 = 120.
  EXPECT_EQ(out[0], 120);
  ec->Stop();
  MixerPull(out.data(), 10);
  EXPECT_EQ(out[0], 100);
  // Releasing a graph takes its voice off the mixer.
  mc->Release();
  // Only 20 of the 100 frames have been pulled, so the silence that follows comes from the release
  // and not from the sound running out.
  music->Release();
  MixerPull(out.data(), 10);
  EXPECT_EQ(out[0], 0);
  ec->Release();
  effect->Release();
}

TEST_F(GraphTest, FilesThatCannotBeRendered) {
  qvtest::ScratchDir dir;
  // This file exists but holds no sound, which separates the error for unusable content from the
  // one for a missing file.
  qvtest::WriteBytes(dir.Sub("x.ma"), std::vector<uint8_t>(100, 0x41));
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CreateFilterGraph(&graph), S_OK);
  EXPECT_EQ(graph->RenderFile(dir.Sub("missing.ma").c_str(), nullptr), VFW_E_NOT_FOUND);
  EXPECT_EQ(graph->RenderFile(dir.Sub("x.ma").c_str(), nullptr), VFW_E_CANNOT_RENDER);
  const char text[] = "hello";
  EXPECT_EQ(graph->RenderMemory(text, sizeof text), VFW_E_CANNOT_RENDER);
  IMediaEventEx* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
  long code;
  LONG_PTR_T p1, p2;
  // A failed render must not leave a completion event behind.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  events->Release();
  graph->Release();
}

}  // namespace
