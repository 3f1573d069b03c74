// The sample game's data folder, made from nothing: the database and options, scene and character
// models, archives of interface art, icons and chest models, textures, the BIG5 bitmap fonts,
// music, sounds and movies. Every file goes through the writer the program reads it with (the
// engine's model writers, the database writers, the image writers, the AVI writer); the archive
// layout is written here. The same input gives the same bytes on every run.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sample {

// Writes the whole folder into `dir` (created when missing). False, with the reason in *error, when
// a file could not be made.
bool MakeSampleData(const std::string& dir, std::string* error);

// ---- shared by the parts of the generator ----

using ByteVec = std::vector<uint8_t>;

// The output folder. Names are relative, with '/' between folders.
class Output {
 public:
  explicit Output(std::string dir);
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }
  // Writes a file (its folders made first). A failure is kept in Error().
  bool Write(const std::string& rel, const ByteVec& bytes);
  bool Fail(const std::string& why);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // A scratch file inside the folder for writers that only write to files; read back and removed.
  std::string ScratchPath(const std::string& name) const { return Path(".make_" + name); }
  bool TakeScratch(const std::string& name, ByteVec* out);

 private:
  std::string dir_;
  std::string error_;
};

// BIG5 bytes of a UTF-8 text.
std::string Big5(const char* utf8);

// An archive: the entry count, each entry's 40-byte name field, each entry's size, then the
// entries back to back.
using ArchiveEntries = std::vector<std::pair<std::string, ByteVec>>;
ByteVec BuildArchive(const ArchiveEntries& entries);

// The parts, in the order MakeSampleData runs them.
bool WriteSampleDatabase(Output& out);
bool WriteSampleModels(Output& out);
bool WriteSampleArt(Output& out);
bool WriteSampleFonts(Output& out);
bool WriteSampleMedia(Output& out);

// Shared numbers of the sample story.
constexpr int kStartScene = 26;           // the scene a new game enters, at BOX 1
constexpr int kSampleScenes[] = {26, 27, 28, 29};
constexpr int kBattleScene = 0;           // battle scene "att\attscene00.qve": the wolves
// The guardian's event battle: team 1 of battle scene 16 ("att\attscene16.qve"), the battle
// whose loss the game takes as an event battle that goes on (his event's retreat branch runs).
constexpr int kGuardianBattle = 16;
constexpr int kGuardianTeam = 1;
constexpr int kSampleWeapons[] = {7, 8};  // "att\tool007.qve", "att\tool008.qve"
// Skill numbers (magic index + 1) with models under "magic\": run-in skills, and cast skills with
// their cast and impact models (party skills, the enemies' cast skill and the item effects).
constexpr int kRunInSkills[] = {5, 8};
constexpr int kCastSkills[] = {1, 2, 3, 4, 6, 7, 10, 52, 64, 75};
// The hero's fire (magic 6, 火焰): a ball of flame that gathers over the caster and flies off
// toward the target (its cast model), then comes in on the target and bursts there (its impact
// model); the ball leaves fading copies of itself behind it (an after-image child).
constexpr int kFireSkill = 7;
// The lightning strike (magic 3, 雷擊): its impact draws a bolt from high above down to the target
// between two lightning anchors.
constexpr int kLightningSkill = 4;
constexpr int kPartyModels[] = {1, 5, 6, 9, 11, 13};
constexpr int kNpcModels[] = {40, 41, 42, 43};
constexpr int kEnemyModels[] = {70, 71};
// The village elder's model: the one figure with a shadow proxy, whose stencil shadow the world
// frame casts when shadows are on.
constexpr int kShadowCaster = 40;
// The colours of the figures' clothes and skin (0xRRGGBB): each has its texture in "texture.abs",
// named by FigureTexture, which the figures wear.
constexpr uint32_t kFigureColours[] = {0x3050C0, 0xC03060, 0xE05090, 0x606060, 0x40A040, 0x80E080, 0x806040,
                                       0x4080A0, 0xD0A020, 0x507030, 0x707070, 0xA09080, 0xF0C8A0, 0xF4D0B0,
                                       0xD0A080, 0xF0D0B0, 0xE0C0A0, 0xE8C8A8, 0xD8B090, 0x909090};
std::string FigureTexture(uint32_t colour);  // "figRRGGBB.bmp"
// The loading pictures ("Load1.dds" .. "Load3.dds" in "menu.abs", 512 x 512) hold no writing but
// the word "Loading", 24 pixels tall, whose top-left corner stands here.
constexpr int kLoadingWordX = 360;
constexpr int kLoadingWordY = 350;
// The label painted on a button of a layout (UTF-8), or null when its face carries none.
const char* ButtonLabel(int layout, int button);
constexpr int kSampleItems = 12;          // items 1..12 have records and icons
constexpr int kMusicTracks = 6;           // "media\01.ma" .. "media\06.ma"

}  // namespace sample
