// Music and sound channels: the track table, replays, the options, repeats.
#include <filesystem>
#include <vector>

#include "fixtures/media_builders.h"
#include "media/audio.h"
#include "runtime_fixture.h"

namespace rttest {
namespace {

class SoundTest : public RuntimeTest {
 protected:
  void SetUp() override { Start(); }
  std::string MusicFile() const { return main_->m_GameData->musicChannel.file; }
  std::string Folder() const { return dir_.Path() + "/"; }
};

TEST_F(SoundTest, TrackTable) {
  struct Case {
    int index;
    const char* file;  // nullptr: nothing plays
  };
  const Case cases[] = {{64, "media\\65.ma"}, {3, "media\\04.ma"}, {8, "media\\09.ma"},
                        {9, "media\\10.ma"},  {98, "media\\99.ma"}, {0, "media\\01.ma"},
                        {65, nullptr},        {-1, nullptr},        {97, nullptr}};
  for (const Case& c : cases) {
    view().StopAllMusic();
    view().PlayMusic(c.index, 1);
    if (c.file) {
      EXPECT_EQ(MusicFile(), Folder() + c.file) << c.index;
      EXPECT_EQ(gd().musicChannel.state, 1) << c.index;
      EXPECT_EQ(gd().musicChannel.kind, 1) << c.index;
      EXPECT_EQ(gd().musicChannel.repeat, 1) << c.index;
    } else {
      EXPECT_EQ(MusicFile(), "") << c.index;
      EXPECT_EQ(gd().musicChannel.state, 0) << c.index;
    }
  }
}

TEST_F(SoundTest, TheSameTrackIsNotPlayedAgainEvenAfterItEnded) {
  view().PlayMusic(3, 0);
  ASSERT_EQ(gd().musicChannel.state, 1);
  // The end is noticed on the 3000-ms tick; the next frame closes a track that plays once.
  engine().m_TimeFlag[5] = 1;
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 2);
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 0);
  EXPECT_EQ(MusicFile(), Folder() + "media\\04.ma");
  view().PlayMusic(3, 0);
  EXPECT_EQ(gd().musicChannel.state, 0);
  view().PlayMusic(4, 0);
  EXPECT_EQ(gd().musicChannel.state, 1);
}

TEST_F(SoundTest, MusicOffClearsTheChannelAndOnPlaysTheTrackAgain) {
  view().PlayMusic(3, 1);
  gd().musicOn = 0;
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 0);
  EXPECT_EQ(MusicFile(), "");
  view().PlayMusic(3, 1);
  EXPECT_EQ(gd().musicChannel.state, 0);  // still off
  gd().musicOn = 1;
  view().PlayMusic(3, 1);
  EXPECT_EQ(gd().musicChannel.state, 1);
  EXPECT_EQ(MusicFile(), Folder() + "media\\04.ma");
}

TEST_F(SoundTest, ARepeatingTrackStartsAgainOnceItsDelayHasPassed) {
  clock_.SetAutoStep(0);
  view().PlayMusic(10, 1);
  engine().m_TimeFlag[5] = 1;
  view().UpdateMusic();
  ASSERT_EQ(gd().musicChannel.state, 2);
  // Not yet later than the deadline (now + delay 0): it waits.
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 2);
  clock_.Advance(1);
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 1);
  EXPECT_EQ(gd().musicChannel.nextStart, 0u);
}

TEST_F(SoundTest, RepeatDeadlineAcrossTheTickWrap) {
  clock_.SetAutoStep(0);
  clock_.Set(0xFFFFFFF0ull);
  view().PlayMusic(10, 1);
  gd().musicChannel.delay = 0x20;  // the deadline wraps past 2^32
  engine().m_TimeFlag[5] = 1;
  view().UpdateMusic();
  ASSERT_EQ(gd().musicChannel.state, 2);
  clock_.Advance(0x10);
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 2);
  clock_.Advance(0x11);
  view().UpdateMusic();
  EXPECT_EQ(gd().musicChannel.state, 1);
}

TEST_F(SoundTest, MissingSoundFileLeavesTheCurrentSound) {
  std::filesystem::create_directories(dir_.File("sound"));
  fixture::WriteText(dir_.File("sound/hit.wav"), "RIFF");
  view().PlaySound("hit.wav", false);
  EXPECT_EQ(std::string(gd().soundChannel.file), Folder() + "sound\\hit.wav");
  EXPECT_EQ(gd().soundChannel.state, 1);
  view().PlaySound("missing.wav", false);
  EXPECT_EQ(std::string(gd().soundChannel.file), Folder() + "sound\\hit.wav");
  gd().soundOn = 0;
  view().UpdateMusic();
  EXPECT_EQ(std::string(gd().soundChannel.file), "");
}

// A sound of 300 frames on the sound-effect channel, the mixer moved by the test.
class SoundEffectTest : public SoundTest {
 protected:
  void SetUp() override {
    qv::media::SetMixerDrive(qv::media::MixerDrive::kManual);
    SoundTest::SetUp();
    std::filesystem::create_directories(dir_.File("sound"));
    const std::vector<uint8_t> wav =
        qvtest::BuildWav(qv::media::kMixRate, 2, std::vector<int16_t>(2 * 300, 1200));
    fixture::WriteText(dir_.File("sound/ok.mp3"), std::string(wav.begin(), wav.end()));
  }
  void TearDown() override { qv::media::ShutdownAudio(); }
  // The last sample of the next `frames` frames the mixer plays.
  int16_t Pull(size_t frames) {
    std::vector<int16_t> out(2 * frames);
    qv::media::MixerPull(out.data(), frames);
    return out.back();
  }
};

// A click sound asked for again: while it plays it goes on (not restarted); once it has ended it
// plays again, whether or not a 3000-ms frame has noticed the end yet.
TEST_F(SoundEffectTest, ASoundAskedForAgainPlaysAgainOnceItEnded) {
  engine().m_TimeFlag[5] = 0;
  view().PlaySound("ok.mp3", false);
  EXPECT_EQ(Pull(200), 1200);
  view().PlaySound("ok.mp3", false);  // still playing: not restarted
  EXPECT_EQ(Pull(200), 0);
  view().UpdateMusic();
  ASSERT_EQ(gd().soundChannel.state, 1) << "the end is not noticed between the 3000-ms frames";
  view().PlaySound("ok.mp3", false);  // ended, not yet noticed
  EXPECT_EQ(Pull(200), 1200);
  EXPECT_EQ(gd().soundChannel.state, 1);
  EXPECT_EQ(engine().m_TimeFlag[5], 0) << "the frame's tick flag is left as it was";
  EXPECT_EQ(Pull(200), 0);
  // Ended and noticed: the channel is closed on the next frame, and the sound plays again.
  engine().m_TimeFlag[5] = 1;
  view().UpdateMusic();
  engine().m_TimeFlag[5] = 0;
  view().UpdateMusic();
  ASSERT_EQ(gd().soundChannel.state, 0);
  view().PlaySound("ok.mp3", false);
  EXPECT_EQ(gd().soundChannel.state, 1);
  EXPECT_EQ(Pull(100), 1200);
}

TEST_F(SoundTest, NothingPlaysUnlessTheGamePlays) {
  view().m_SetGame.fullScreen = 0;
  gd().playFlag = 0;
  view().PlayMusic(3, 1);
  EXPECT_EQ(gd().musicChannel.state, 0);
  gd().playFlag = 1;
  view().PlayMusic(3, 1);
  EXPECT_EQ(gd().musicChannel.state, 1);
}

}  // namespace
}  // namespace rttest
