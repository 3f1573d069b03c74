// Damaged and missing files, as a user whose files go wrong meets them: a copy of the generated
// sample with one file cut short, scrambled, emptied or removed (the database, the options, each
// archive, a font, a scene, a character model, a save slot), or a save that cannot be written.
// The program is started as its entry starts it (the data folder checked first, then the
// application on the recording device) and plays the step where the file is needed. Each case
// gives the messages the user is shown, what the program does then (not starting, the title, the
// game going on), and every file of the data folder and its Save folder unchanged byte for byte.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/debug_log.h"
#include "data/save_game.h"
#include "game/runtime/runtime_fixture.h"
#include "mfc/afxdlgs.h"
#include "runtime/file_faults.h"
#include "screens/screens.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
  std::string text, caption;
  UINT type;
};
std::vector<Shown> g_shown;
// Every box is answered with its default (no to a question).
int Record(const char* text, const char* caption, UINT type) {
  g_shown.push_back({text, caption, type});
  return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
}

// What the program stood at when the case's step was done.
struct Outcome {
  int screen = -1;
  int scene = -1;
  int battle = -1;
  std::vector<std::string> modalCalls;  // the editor's dialogs, in order
};

std::function<void(MainDialog&)> g_step;
void RunStep(MainDialog& main) {
  if (g_step) g_step(main);
}

class BadData : public rttest::RuntimeEnv {
 protected:
  BadData() : data_(dir_.Path() + "/game") {
    previous_ = qv::SetMessageBoxHook(Record);
    g_shown.clear();
    GameApp::s_Started = RunStep;
  }
  ~BadData() override {
    qv::SetMessageBoxHook(previous_);
    GameApp::s_Started = nullptr;
    g_step = nullptr;
  }

  // The data folder: the sample's files linked, those under a path the case changes copied.
  void Populate(const std::vector<std::string>& changed) {
    fs::remove_all(data_);
    Link(QV_SAMPLE_DIR, data_, "", changed);
  }
  static void Link(const fs::path& from, const fs::path& to, const std::string& rel,
                   const std::vector<std::string>& changed) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
      const std::string name = rel + e.path().filename().string();
      bool touched = false, inside = false;
      for (const std::string& c : changed) {
        touched = touched || c == name;
        inside = inside || c.rfind(name + "/", 0) == 0;
      }
      const fs::path target = to / e.path().filename();
      if (inside) Link(e.path(), target, name + "/", changed);
      else if (touched) fs::copy(e.path(), target, fs::copy_options::recursive);
      else fs::create_symlink(e.path(), target);
    }
  }

 public:
  // The cases' changes to the data folder.
  std::string File(const std::string& rel) const { return data_ + "/" + rel; }
  std::string Bytes(const std::string& rel) const {
    std::ifstream in(File(rel), std::ios::binary | std::ios::ate);
    if (!in) return std::string();
    std::string b(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    return b;
  }
  void Put(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(File(rel)).parent_path());
    fs::remove(File(rel));
    std::ofstream(File(rel), std::ios::binary) << bytes;
  }
  void Cut(const std::string& rel, size_t n) {
    const std::string b = Bytes(rel);
    Put(rel, b.substr(0, b.size() - n));
  }
  void Patch(const std::string& rel, size_t at, const std::string& with) {
    std::string b = Bytes(rel);
    b.replace(at, with.size(), with);
    Put(rel, b);
  }
  // One entry of an archive given new bytes, the archive kept whole (its tables say the entry's
  // new size, the entries after it move along).
  void PutEntry(const std::string& archive, const std::string& entry,
                const std::function<std::string(const std::string&)>& change) {
    const std::string b = Bytes(archive);
    uint32_t n = 0;
    std::memcpy(&n, b.data(), 4);
    const size_t sizes = 4 + 40 * size_t(n), data = 4 + 44 * size_t(n);
    std::string head = b.substr(0, data), body;
    size_t at = data;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t size = 0;
      std::memcpy(&size, b.data() + sizes + 4 * i, 4);
      std::string bytes = b.substr(at, size);
      at += size;
      if (std::string(b.data() + 4 + 40 * i) == entry) {
        bytes = change(bytes);
        const uint32_t now = static_cast<uint32_t>(bytes.size());
        std::memcpy(&head[sizes + 4 * i], &now, 4);
      }
      body += bytes;
    }
    Put(archive, head + body);
  }


 protected:
  // Every file of the data folder (the Save folder with it) by its content, the engine's log
  // left out.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    if (!fs::exists(data_)) return files;
    for (auto it = fs::recursive_directory_iterator(data_, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = fs::relative(it->path(), data_).string();
      if (rel == "Quorvex Engine.txt" || !fs::is_regular_file(it->path())) continue;
      files[rel] = std::to_string(fs::file_size(it->path())) + ":" +
                   std::to_string(std::hash<std::string>()(Bytes(rel)));
    }
    return files;
  }

  // The program's start with the data folder given (--data): false when the check of the folder
  // refused it; else the application ran, with `step` once it had started.
  bool Run(bool editor, std::function<void(MainDialog&, Outcome&)> step) {
    std::string log;
    if (!EnterDataFolder(data_.c_str(), editor, &log)) return false;
    rttest::WriteOptions(0, 0, 0);
    g_step = [&](MainDialog& main) {
      main.BeginGameLoop();
      if (step) step(main, outcome_);
      for (int i = 0; i < 3; ++i) Frame(main);
      outcome_.screen = main.m_GameData->screen;
      outcome_.scene = main.m_GameData->curScene();
      outcome_.battle = main.m_GameData->battle.battleState;
    };
    GameApp app;
    VIEW_OPTIONS options;
    options.windowed = true;
    options.editor = editor;
    options.dataChecked = true;
    options.dataFolder = data_;
    options.dataFolderLog = log;
    result_ = app.InitInstance(options);
    return true;
  }
  void Frame(MainDialog& main) {
    clock_.Advance(40);
    main.RenderFrame();
  }

  // The messages shown, in one text.
  static std::string AllShown() {
    std::string all;
    for (const Shown& s : g_shown) all += "[" + s.caption + "] " + s.text + "\n";
    return all;
  }

  std::string data_;
  APP_RESULT result_ = APP_DONE;
  Outcome outcome_;
  qv::MessageBoxHook previous_ = nullptr;
};

// A whole save of the hero alone in the village (the load's checks accept zero-filled state).
std::string SaveFile(int32_t scene) {
  std::string b(124948 + 48, '\0');
  b[0] = 3;                                  // save count
  b[28] = 100;                               // money
  b[32] = 1;                                 // the hero
  std::memcpy(&b[44], &scene, sizeof scene);  // scene
  return b;
}

struct Case {
  const char* name;
  std::vector<std::string> changed;  // sample files the case changes (copied, not linked)
  std::function<void(BadData&)> damage;
  bool starts;                         // the check of the folder lets the program start
  APP_RESULT result;                   // when it starts
  std::vector<std::string> shown;      // each in the one message shown
  int screen;                          // where the program stands afterwards (-1: not checked)
};

class BadDataTable : public BadData {
 protected:
  void Check(const Case& c, std::function<void(MainDialog&, Outcome&)> step, bool editor = false) {
    SCOPED_TRACE(c.name);
    Populate(c.changed);
    c.damage(*this);
    const auto before = Snapshot();
    g_shown.clear();
    outcome_ = Outcome{};
    result_ = APP_DONE;
    const bool started = Run(editor, step);
    EXPECT_EQ(started, c.starts);
    if (started) { EXPECT_EQ(result_, c.result); }
    ASSERT_EQ(g_shown.size(), 1u) << AllShown();
    for (const std::string& s : c.shown) EXPECT_NE(g_shown[0].text.find(s), std::string::npos) << "no '" << s << "' in " << AllShown();
    if (started && c.result == APP_DONE && c.screen >= 0) { EXPECT_EQ(outcome_.screen, c.screen); }
    EXPECT_EQ(Snapshot(), before) << "a file of the data folder changed";
    // A folder the program refused holds nothing of it.
    if (!started) { EXPECT_FALSE(fs::exists(File("Quorvex Engine.txt"))); }
  }
};

auto NoStep = [](MainDialog&, Outcome&) {};
auto NewGame = [](MainDialog& main, Outcome&) { main.View().StartNewGame(); };

TEST_F(BadDataTable, TheDatabaseOptionsArchivesAndFontsAtStartUp) {
  const Case cases[] = {
      {"database one byte short", {"Veltrane.dat"}, [](BadData& t) { t.Cut("Veltrane.dat", 1); }, true,
       APP_START_FAILED, {"Veltrane.dat", "已損壞", "遊戲無法開始"}, -1},
      {"database empty", {"Veltrane.dat"}, [](BadData& t) { t.Put("Veltrane.dat", ""); }, true, APP_START_FAILED,
       {"Veltrane.dat", "已損壞"}, -1},
      // Scene 0's BOX count (at 319500 + 115) far beyond its table.
      {"database with a huge count", {"Veltrane.dat"}, [](BadData& t) { t.Patch("Veltrane.dat", 319615, "\xFF\xFF"); },
       true, APP_START_FAILED, {"Veltrane.dat", "已損壞"}, -1},
      {"database missing", {"Veltrane.dat"}, [](BadData& t) { fs::remove(t.File("Veltrane.dat")); }, false,
       APP_START_FAILED, {"沒有遊戲資料庫 Veltrane.dat"}, -1},
      {"options cut short", {"Veltrane.sys"}, [](BadData& t) { t.Cut("Veltrane.sys", 7); }, true, APP_DONE,
       {"Veltrane.sys", "已損壞", "預設"}, SCREEN_TITLE},
      {"options of random bytes", {"Veltrane.sys"},
       [](BadData& t) { t.Put("Veltrane.sys", std::string("\x9c\x3e\x01\xd7\x00\x5a\xee\x12\x80\x44", 10)); }, true,
       APP_DONE, {"Veltrane.sys", "已損壞", "預設"}, SCREEN_TITLE},
      {"menu.abs cut short", {"menu.abs"}, [](BadData& t) { t.Cut("menu.abs", 4096); }, false, APP_START_FAILED,
       {"menu.abs", "已損壞", "遊戲無法開始"}, -1},
      {"texture.abs missing", {"texture.abs"}, [](BadData& t) { fs::remove(t.File("texture.abs")); }, false,
       APP_START_FAILED, {"texture.abs", "找不到"}, -1},
      {"icon.abs with a huge count", {"icon.abs"}, [](BadData& t) { t.Patch("icon.abs", 0, "\xFF\xFF\xFF\x7F"); },
       false, APP_START_FAILED, {"icon.abs", "已損壞"}, -1},
      {"tools.abs empty", {"tools.abs"}, [](BadData& t) { t.Put("tools.abs", ""); }, false, APP_START_FAILED,
       {"tools.abs", "已損壞"}, -1},
      {"start.abs one byte short", {"start.abs"}, [](BadData& t) { t.Cut("start.abs", 1); }, false, APP_START_FAILED,
       {"start.abs", "已損壞"}, -1},
      {"movie.abs missing", {"movie.abs"}, [](BadData& t) { fs::remove(t.File("movie.abs")); }, false,
       APP_START_FAILED, {"movie.abs", "找不到"}, -1},
      {"a font missing", {"font/stdfont.16"}, [](BadData& t) { fs::remove(t.File("font/stdfont.16")); }, false,
       APP_START_FAILED, {"font/stdfont.16", "找不到"}, -1},
      {"a font cut short", {"font/spcfont.12"}, [](BadData& t) { t.Cut("font/spcfont.12", 24); }, false,
       APP_START_FAILED, {"font/spcfont.12", "已損壞"}, -1},
  };
  for (const Case& c : cases) Check(c, NoStep);
}

TEST_F(BadDataTable, AFolderThatIsNoDataFolderIsRefusedBeforeAnythingStarts) {
  const std::string empty = dir_.Path() + "/empty";
  fs::create_directories(empty);
  for (const std::string& folder : {empty, dir_.Path() + "/none"}) {
    g_shown.clear();
    std::string log;
    EXPECT_FALSE(EnterDataFolder(folder.c_str(), false, &log)) << folder;
    ASSERT_EQ(g_shown.size(), 1u) << folder;
    EXPECT_NE(g_shown[0].text.find(folder), std::string::npos) << "the folder as it was given: " << g_shown[0].text;
    EXPECT_NE(log.find(folder), std::string::npos) << log;
    // The editor is refused such a folder too when it is given with --data.
    g_shown.clear();
    EXPECT_FALSE(EnterDataFolder(folder.c_str(), true)) << folder;
    EXPECT_EQ(g_shown.size(), 1u);
  }
  EXPECT_TRUE(fs::is_empty(empty)) << "the engine's log was written into a folder that was refused";
}

TEST_F(BadDataTable, ModelsThatDoNotLoadWhilePlaying) {
  const Case cases[] = {
      {"the village's scene cut short", {"scene/scene026.qve"}, [](BadData& t) { t.Cut("scene/scene026.qve", 100); },
       true, APP_DONE, {"scene/scene026.qve", "已損壞", "回到標題畫面"}, SCREEN_TITLE},
      {"the village's scene missing", {"scene/scene026.qve"}, [](BadData& t) { fs::remove(t.File("scene/scene026.qve")); },
       true, APP_DONE, {"scene/scene026.qve", "找不到", "回到標題畫面"}, SCREEN_TITLE},
      {"the hero's model cut short", {"man/man001.qva"}, [](BadData& t) { t.Cut("man/man001.qva", 100); }, true,
       APP_DONE, {"man/man001.qva", "已損壞", "回到標題畫面"}, SCREEN_TITLE},
      // A villager's model: the village can be played without him, and the player is told.
      {"a villager's model scrambled", {"man/man040.qva"},
       [](BadData& t) { t.Patch("man/man040.qva", 0, std::string(64, '\x7F')); }, true, APP_DONE,
       {"man/man040.qva", "已損壞", "遊戲會繼續"}, SCREEN_WALK},
      // The village's ground texture damaged inside a texture archive that is whole: the ground
      // is drawn without it, and the player is told which entry of which archive.
      {"the village's ground texture cut in half", {"texture.abs"},
       [](BadData& t) { t.PutEntry("texture.abs", "grass.dds", [](const std::string& b) { return b.substr(0, b.size() / 2); }); },
       true, APP_DONE, {"texture.abs (grass.dds)", "已損壞", "遊戲會繼續"}, SCREEN_WALK},
      {"the village's ground texture of random bytes", {"texture.abs"},
       [](BadData& t) {
         t.PutEntry("texture.abs", "grass.dds", [](const std::string& b) {
           std::string r(b.size(), '\0');
           uint32_t seed = 2024;
           for (char& c : r) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
           return r;
         });
       },
       true, APP_DONE, {"texture.abs (grass.dds)", "已損壞", "遊戲會繼續"}, SCREEN_WALK},
  };
  for (const Case& c : cases) {
    Check(c, NewGame);
    if (c.screen == SCREEN_WALK) { EXPECT_EQ(outcome_.scene, 26) << c.name; }
  }
  // A battle on a ground that does not load: told, not fought, and play goes on in the village
  // instead of a fight in a void.
  const Case ground = {"the wilds' battle ground cut short", {"att/attscene00.qve"},
                       [](BadData& t) { t.Cut("att/attscene00.qve", 100); }, true, APP_DONE,
                       {"att/attscene00.qve", "已損壞", "不算數"}, SCREEN_WALK};
  Check(ground, [](MainDialog& main, Outcome&) {
    main.View().StartNewGame();
    BATTLE_BLOCK& b = main.m_GameData->battle;
    b.battleScene = 0;
    b.battleTeam = 0;
    b.battleState = 1;  // requested
  });
  EXPECT_EQ(outcome_.battle, 0);
  EXPECT_EQ(outcome_.scene, 26);
}

TEST_F(BadDataTable, SavesThatDoNotReadOrCannotBeWritten) {
  auto slot = [](const std::string& save) {
    return [save](BadData& t) {
      t.Put("Save/VT0.sav", save);
      t.Put("Save/VT0.dds", std::string(128, 'd'));
    };
  };
  const std::string whole = SaveFile(26);
  std::string scrambled = whole;
  scrambled[44] = '\x88';  // scene 5000
  scrambled[45] = '\x13';
  const Case loads[] = {
      {"a save cut short", {}, slot(whole.substr(0, 2000)), true, APP_DONE, {"第 1 格", "Save/VT0.sav", "已損壞"},
       SCREEN_TITLE},
      {"a save scrambled", {}, slot(scrambled), true, APP_DONE, {"第 1 格", "已損壞"}, SCREEN_TITLE},
  };
  for (const Case& c : loads) Check(c, [](MainDialog& main, Outcome&) { main.View().LoadFromSlot(0); });

  // Saving: into a Save folder whose name a file has taken; over an old save beyond the file
  // size limit (a write that fails for real, as on a full disk).
  auto save = [](MainDialog& main, Outcome&) {
    main.View().StartNewGame();
    GAME_DATA& gd = *main.m_GameData;
    gd.choiceAnswer = 1;  // the overwrite question answered yes
    gd.choiceSelection = 1;
    main.View().SaveIntoSlot(0);
  };
  const Case saves[] = {
      {"the Save folder is a file", {}, [](BadData& t) { t.Put("Save", "a file"); }, true, APP_DONE,
       {"存檔失敗", "第 1 格", "無法建立", "仍是空的"}, -1},
  };
  for (const Case& c : saves) Check(c, save);

  const Case beyond = {"a save beyond the file size limit", {}, slot(whole), true, APP_DONE,
                       {"存檔失敗", "超過系統允許的大小", "第 1 格原有的存檔沒有改變"}, -1};
  Check(beyond, [&](MainDialog& main, Outcome& o) {
    void (*before)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    low.rlim_cur = 100000;  // below a save's 124996 bytes
    setrlimit(RLIMIT_FSIZE, &low);
    save(main, o);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, before);
  });
}

// The data folder moved away (mv) while the game runs: a save is told as failed, with the folder
// it should have gone into, and nothing is made where the folder stood; the game goes on, and once
// the folder is back the same save lands in it.
TEST_F(BadData, ASaveWhileTheDataFolderIsMovedAwayIsToldAndLandsOnceItIsBack) {
  Populate({});
  const std::string moved = data_ + "-moved";
  g_shown.clear();
  ASSERT_TRUE(Run(false, [&](MainDialog& main, Outcome&) {
    main.View().StartNewGame();
    fs::rename(data_, moved);
    main.View().SaveIntoSlot(0);
    EXPECT_FALSE(fs::exists(data_)) << "the data folder was made anew";
    EXPECT_FALSE(fs::exists(moved + "/Save/VT0.sav"));
    ASSERT_EQ(g_shown.size(), 1u) << AllShown();
    for (const std::string& s : {std::string("存檔失敗"), std::string("第 1 格"), data_, std::string("已不在原處")})
      EXPECT_NE(g_shown[0].text.find(s), std::string::npos) << "no '" << s << "' in " << AllShown();
    EXPECT_EQ(main.m_GameData->screen, SCREEN_WALK) << "the game goes on";
    fs::rename(moved, data_);
    main.View().SaveIntoSlot(0);
    EXPECT_EQ(g_shown.size(), 1u) << AllShown();
    EXPECT_TRUE(fs::is_regular_file(File("Save/VT0.sav")));
    EXPECT_TRUE(fs::is_regular_file(File("Save/VT0.dds")));
  }));
  EXPECT_EQ(result_, APP_DONE);
}

// The messages that name the debug log for their details: with the log writable they send the
// player there; with a file where its folder should be, stderr says once that it cannot be written
// and where, and the messages say the same in place of sending him there. Both before the program
// has started (the data folder's check) and while it plays (a villager's model that does not load).
TEST_F(BadData, MessagesSayWhetherTheDebugLogKeepsTheirDetails) {
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "the log writable" : "a file where the log's folder goes");
    const std::string state = dir_.Path() + (writable ? "/state-ok" : "/state-taken");
    if (!writable) {
      fs::create_directories(state);
      std::ofstream(state + "/vtrpg") << "a file";
    }
    const std::string log = state + "/vtrpg/debug.txt";
    SetDebugLogPath(log);
    testing::internal::CaptureStderr();
    std::vector<std::string> texts;
    Populate({"movie.abs"});
    fs::remove(File("movie.abs"));
    g_shown.clear();
    EXPECT_FALSE(Run(false, nullptr));
    for (const Shown& m : g_shown) texts.push_back(m.text);
    Populate({"man/man040.qva"});
    Patch("man/man040.qva", 0, std::string(64, '\x7F'));
    g_shown.clear();
    EXPECT_TRUE(Run(false, [](MainDialog& main, Outcome&) { main.View().StartNewGame(); }));
    for (const Shown& m : g_shown) texts.push_back(m.text);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(texts.size(), 2u) << AllShown();
    for (const std::string& t : texts) {
      EXPECT_NE(t.find(log), std::string::npos) << t;
      if (writable) {
        EXPECT_NE(t.find("詳細原因記在 " + log), std::string::npos) << t;
      } else {
        EXPECT_NE(t.find("無法記下"), std::string::npos) << t;
        EXPECT_EQ(t.find("記在"), std::string::npos) << t;
      }
    }
    const size_t at = said.find("cannot write the debug log " + log);
    if (writable) {
      EXPECT_EQ(at, std::string::npos) << said;
      EXPECT_NE(fixture::ReadText(log).find("man040"), std::string::npos) << "the details are in the log";
    } else {
      EXPECT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find("cannot write the debug log", at + 1), std::string::npos) << "told more than once: " << said;
    }
  }
}

TEST_F(BadDataTable, TheEditorOnADamagedDatabaseAsksBeforeAnySave) {
  ScriptedModalService modal;
  auto answers = [&modal](MainDialog& main, Outcome& o, std::function<void(GameView&)> act) {
    ModalService* old = SetModalService(&modal);
    act(main.View());
    SetModalService(old);
    for (const auto& call : modal.calls) o.modalCalls.push_back(call.kind);
  };
  // The author picks the damaged file in the save dialog, says no to replacing it, and cancels.
  const Case damaged = {"the editor on a damaged database", {"Veltrane.dat"},
                        [](BadData& t) { t.Cut("Veltrane.dat", 1); }, true, APP_DONE,
                        {"Veltrane.dat", "已損壞", "預設"}, -1};
  Check(damaged, [&](MainDialog& main, Outcome& o) {
    modal.Push({true, File("Veltrane.dat"), 0});
    modal.Push({false, "", 0});
    modal.Push({false, "", 0});
    answers(main, o, [](GameView& v) { EXPECT_FALSE(v.SaveDatabaseAs(0)); });
    // Leaving asks nothing: nothing was edited.
    EXPECT_TRUE(main.View().EditorMayLeave());
  }, true);
  EXPECT_EQ(outcome_.modalCalls, (std::vector<std::string>{"save", "yesno", "save"}));
  ASSERT_GE(modal.calls.size(), 2u);
  EXPECT_NE(modal.calls[1].start.find("Veltrane.dat"), std::string::npos) << modal.calls[1].start;

  // 讀檔 of a damaged database: the author is told, the tables stay as they were.
  modal.calls.clear();
  const Case open = {"the editor opening a damaged database", {}, [](BadData& t) { t.Put("bad.dat", t.Bytes("Veltrane.dat").substr(0, 5000)); },
                     true, APP_DONE, {"bad.dat", "已損壞", "沒有改變"}, -1};
  Check(open, [&](MainDialog& main, Outcome& o) {
    modal.Push({true, File("bad.dat"), 0});
    answers(main, o, [](GameView& v) { EXPECT_FALSE(v.OpenDatabase(0)); });
  }, true);

  // An archive missing: the editor is told and opens all the same.
  const Case archive = {"the editor without texture.abs", {"texture.abs"},
                        [](BadData& t) { fs::remove(t.File("texture.abs")); }, true, APP_DONE,
                        {"texture.abs", "找不到", "編輯器仍會開啟"}, -1};
  Check(archive, NoStep, true);
}

}  // namespace
