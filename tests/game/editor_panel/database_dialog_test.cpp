// The import tool driven through its controls: the file from the file dialog, the target scene
// from its combo, the kind of import from the other; a whole valid scene arrives and survives a
// save and a read back, a bad file changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"
#include "win32/paths.h"
#include "win32/text.h"

namespace {

// The message boxes shown while a test runs: "caption|text".
std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char* caption, UINT) {
  g_boxes.push_back(std::string(caption) + "|" + text);
  return IDOK;
}

constexpr uint8_t kCodes[] = {CMD_SET_MAIN_EVENT, CMD_TALK, CMD_PLAY_MEDIA, CMD_MOVE, CMD_CHOICE, CMD_BLANK};

class ImportTool : public ::testing::Test {
 protected:
  ImportTool() : env_(dir_), gd(*gd_) {
    SetRecordText(src_->dataPath, (dir_.Path() + "/").c_str());
    SetRecordText(gd.dataPath, (dir_.Path() + "/").c_str());
    FillScene(*src_, 2);
    path_ = dir_.File("Other.dat");
    EXPECT_TRUE(WriteDatabase(*src_, path_.c_str()));
    gd.running = 1;
    gd.curScene() = 4;
    main_.Start(kEditorWidth, kEditorHeight, &gd, &viewMode_, &kept_);
    old_ = SetModalService(&modal_);
    g_boxes.clear();
    oldBox_ = qv::SetMessageBoxHook(RecordBox);
  }
  ~ImportTool() override {
    qv::SetMessageBoxHook(oldBox_);
    SetModalService(old_);
  }
  std::string Status() { return main_.StatusBar().GetText(kSelectionPart); }

  // A camera BOX with three pairs, a character BOX with commands of several block sizes, and
  // two dialogue strings.
  static void FillScene(GAME_DATA& g, int s) {
    SCENE_DATA& sc = g.scenes[s];
    SetRecordText(sc.name, qv::Utf8ToBig5("港口").c_str());
    sc.fogStart = 12.5f;
    sc.music = 9;
    sc.boxCount = 2;
    EVENT_BOX& cam = sc.boxes[0];
    SetRecordText(cam.name, "Cam");
    cam.boxType = BOX_CAMERA;
    cam.pointCount = 3;
    SetBoxPointStorage(cam, 6);
    for (int i = 0; i < 6; ++i) cam.points[i] = VEC3{1.5f, float(i), -2.0f};
    EVENT_BOX& man = sc.boxes[1];
    SetRecordText(man.name, "Man");
    man.boxType = BOX_CHARACTER;
    man.centre = VEC3{3, 4, 5};
    man.pointCount = 1;
    SetBoxPointStorage(man, 1);
    man.commandCount = uint8_t(sizeof kCodes);
    for (size_t c = 0; c < sizeof kCodes; ++c) {
      EVENT_CMD& cmd = man.commands[c];
      SetCommandCode(cmd, kCodes[c]);
      for (int i = 0; i < CommandBlockSize(kCodes[c]); ++i) cmd.block[i] = uint8_t(i * 3 + c);
      SetRecordText(cmd.text, ("cmd" + std::to_string(c)).c_str());
    }
    sc.talkCount = 2;
    for (int t = 0; t < 2; ++t) SetRecordText(sc.talks[t].title, ("T" + std::to_string(t)).c_str());
  }

  static void ExpectSceneLikeSource(const SCENE_DATA& a, const SCENE_DATA& b) {
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.fogStart, b.fogStart);
    EXPECT_EQ(a.music, b.music);
    EXPECT_EQ(a.boxCount, b.boxCount);
    EXPECT_EQ(a.talkCount, b.talkCount);
    for (int i = 0; i < a.boxCount; ++i) {
      SCOPED_TRACE(i);
      const EVENT_BOX& x = a.boxes[i];
      const EVENT_BOX& y = b.boxes[i];
      EXPECT_STREQ(x.name, y.name);
      EXPECT_EQ(x.boxType, y.boxType);
      EXPECT_EQ(x.pointCount, y.pointCount);
      ASSERT_GE(BoxPointVectors(y), BoxPointVectors(x));
      for (int p = 0; p < BoxPointVectors(x); ++p)
        EXPECT_EQ(std::memcmp(BoxPoint(x, p), BoxPoint(y, p), sizeof(VEC3)), 0) << p;
      ASSERT_EQ(x.commandCount, y.commandCount);
      for (int c = 0; c < x.commandCount; ++c) {
        EXPECT_STREQ(x.commands[c].text, y.commands[c].text);
        ASSERT_EQ(x.commands[c].code, y.commands[c].code);
        const int n = CommandBlockSize(x.commands[c].code);
        if (n > 0) { EXPECT_EQ(std::memcmp(x.commands[c].block, y.commands[c].block, size_t(n)), 0) << c; }
      }
    }
    for (int t = 0; t < a.talkCount; ++t) EXPECT_STREQ(a.talks[t].title, b.talks[t].title) << t;
  }

  DatabaseDialog& tool() { return main_.m_GameView.m_Database; }

  // The user's path through the tool: shown by the import tool request, a file chosen, a target
  // scene and a kind of import chosen, OK.
  void ImportThroughTheTool(const std::string& file, int scene, int mode) {
    main_.m_GameView.ShowDatabaseDialog();
    ASSERT_TRUE(tool().IsWindowVisible());
    modal_.Push({true, file, 0});
    tool().BrowseButton().UserClick();
    tool().SceneCombo().UserSelect(scene);
    tool().ModeCombo().UserSelect(mode);
    tool().OKButton().UserClick();
    EXPECT_FALSE(tool().IsWindowVisible());
  }

  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData src_;
  fixture::ScopedGameData gd_;
  GAME_DATA& gd;
  std::string path_;
  int32_t viewMode_ = 0;
  KEPT_SELECTION kept_;
  EditorMainDialog main_;
  ScriptedModalService modal_;
  ModalService* old_ = nullptr;
  qv::MessageBoxHook oldBox_ = nullptr;
};

TEST_F(ImportTool, OffersEverySceneTheViewsSceneFirstAndTheThreeKinds) {
  SetRecordText(gd.scenes[7].name, qv::Utf8ToBig5("森林").c_str());
  main_.m_GameView.ShowDatabaseDialog();
  ASSERT_EQ(tool().SceneCombo().GetCount(), kSceneCount);
  EXPECT_EQ(tool().SceneCombo().GetLBText(7), "7:森林");
  EXPECT_EQ(tool().SceneCombo().GetCurSel(), 4);
  EXPECT_EQ(tool().ChosenScene(), 4);
  ASSERT_EQ(tool().ModeCombo().GetCount(), 3);
  EXPECT_EQ(tool().ModeCombo().GetLBText(0), "全部場景");
  EXPECT_EQ(tool().ModeCombo().GetCurSel(), 0);
  // The file comes from the file dialog with the tool's filter; typing a path changes nothing.
  tool().PathEdit().UserType("/elsewhere.dat");
  EXPECT_EQ(tool().FilePath(), "");
  modal_.Push({true, path_, 0});
  tool().BrowseButton().UserClick();
  ASSERT_EQ(modal_.calls.size(), 1u);
  EXPECT_EQ(modal_.calls[0].kind, "open");
  EXPECT_EQ(modal_.calls[0].filter, "Dat File(*.dat)|*.dat|所有檔案(*.*)|*.*||");
  EXPECT_EQ(tool().PathEdit().GetWindowText(), path_);
  // A cancelled file dialog keeps the file.
  modal_.Push({false, "", 0});
  tool().BrowseButton().UserClick();
  EXPECT_EQ(tool().FilePath(), path_);
}

// The tool stands framed over the view with its caption "資料庫"; its caption's close button (and
// Esc, which the drawing layer turns into the same close) cancels it: a file chosen and the
// default whole-scene import ready, nothing is imported and nothing is said.
TEST_F(ImportTool, TheCaptionNamesItAndItsCloseCancelsTheImport) {
  main_.m_GameView.ShowDatabaseDialog();
  EXPECT_EQ(tool().GetWindowText(), "資料庫");
  EXPECT_EQ(tool().CaptionHeight(), kCaptionHeight);
  EXPECT_TRUE(tool().m_Style & WS_POPUP) << "it covers the view under it";
  // Its controls stand inside it, below the caption bar.
  const RECT t = tool().GetWindowRect();
  for (CWnd* c : tool().Children()) {
    const RECT r = c->GetWindowRect();
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, t.right - t.left);
    EXPECT_LE(r.bottom + kCaptionHeight, t.bottom - t.top) << c->GetDlgCtrlID();
  }
  const std::vector<uint8_t> before = BuildDatabaseImage(gd);
  modal_.Push({true, path_, 0});
  tool().BrowseButton().UserClick();
  tool().SceneCombo().UserSelect(2);
  ASSERT_EQ(tool().ModeCombo().GetCurSel(), 0);
  tool().UserClose();
  EXPECT_FALSE(tool().IsWindowVisible());
  EXPECT_EQ(BuildDatabaseImage(gd), before);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(Status(), "");
}

// OK before a file was chosen imports nothing, and says so.
TEST_F(ImportTool, OkWithoutAFileSaysNothingWasImported) {
  const std::vector<uint8_t> before = BuildDatabaseImage(gd);
  main_.m_GameView.ShowDatabaseDialog();
  tool().OKButton().UserClick();
  EXPECT_FALSE(tool().IsWindowVisible());
  EXPECT_EQ(Status(), " 沒有匯入: 尚未選擇檔案");
  EXPECT_EQ(BuildDatabaseImage(gd), before);
}

// A finished import says in the status bar what it took; a refused one tells the author in a
// message box, naming the file, and the data stays as it was.
TEST_F(ImportTool, AFinishedImportSaysWhatItTookAndARefusedOneTellsTheAuthor) {
  main_.m_GameView.m_SceneList.SelectRow(gd.curScene());
  ImportThroughTheTool(path_, 2, 0);
  EXPECT_EQ(Status(), " 已匯入場景 2:港口 (事件BOX 2 個, 對話 2 句), 來源: Other.dat");
  EXPECT_TRUE(g_boxes.empty());
  // The scene list, filled again with the names, still has the view's scene chosen.
  EXPECT_EQ(main_.m_GameView.m_SceneList.List().GetCurSel(), 4);

  src_->scenes[2].boxes[1].mainEvent = 44;
  ASSERT_TRUE(WriteDatabase(*src_, path_.c_str()));
  ImportThroughTheTool(path_, 0, 2);
  EXPECT_EQ(Status(), " 已匯入事件BOX的觸發欄位: 2 個BOX, 來源: Other.dat");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(qv::ReadWholeFile(path_, &bytes));
  bytes.resize(bytes.size() - 40);
  const std::string bad = dir_.File("Cut.dat");
  ASSERT_TRUE(qv::WriteFileAtomic(bad, bytes.data(), bytes.size()));
  const std::vector<uint8_t> before = BuildDatabaseImage(gd);
  struct Case {
    std::string file;
    const char* says;
  };
  const Case cases[] = {{bad, "不是完整的遊戲資料庫"}, {dir_.File("missing.dat"), "找不到"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    g_boxes.clear();
    ImportThroughTheTool(k.file, 299, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].rfind("Veltrane編輯器|資料庫 " + k.file + " ", 0), 0u) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find(k.says), std::string::npos) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find("無法匯入"), std::string::npos) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find("編輯中的資料沒有改變"), std::string::npos) << g_boxes[0];
    EXPECT_EQ(BuildDatabaseImage(gd), before);
  }
}

TEST_F(ImportTool, AWholeSceneArrivesInTheChosenSceneAndSurvivesSaveAndReadBack) {
  SetRecordText(gd.scenes[5].name, "keep");
  const std::vector<uint8_t> before = BuildDatabaseImage(gd);
  ImportThroughTheTool(path_, 2, 0);
  EXPECT_EQ(tool().LastError(), "");
  EXPECT_EQ(tool().ChosenScene(), 2);
  ExpectSceneLikeSource(src_->scenes[2], gd.scenes[2]);
  EXPECT_STREQ(gd.scenes[5].name, "keep");  // only the chosen scene
  // The scene list shows the imported scene's name.
  const ListEntry* row = main_.m_GameView.m_SceneList.RowAt(2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->value, FieldText(gd.scenes[2].name));
  EXPECT_NE(BuildDatabaseImage(gd), before);

  const std::string saved = dir_.File("Saved.dat");
  ASSERT_TRUE(WriteDatabase(gd, saved.c_str()));
  fixture::ScopedGameData fresh;
  SetRecordText(fresh->dataPath, (dir_.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*fresh, saved.c_str()));
  ExpectSceneLikeSource(src_->scenes[2], fresh->scenes[2]);
  EXPECT_EQ(BuildDatabaseImage(*fresh), BuildDatabaseImage(gd));
}

TEST_F(ImportTool, BadFilesAndTheTextsChoiceLeaveTheDataAsItWas) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(qv::ReadWholeFile(path_, &bytes));
  const size_t sceneTable = 319500;
  ASSERT_GT(bytes.size(), sceneTable + 119);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int scene, mode;
  };
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 40);
  std::vector<uint8_t> tooManyBoxes = bytes;
  tooManyBoxes[sceneTable + 115] = 201;  // scene 0's BOX count
  tooManyBoxes[sceneTable + 116] = 0;
  const Case cases[] = {
      {"cut short", cut, 299, 0},
      {"201 BOXes", tooManyBoxes, 0, 0},
      {"201 BOXes, trigger fields", tooManyBoxes, 0, 2},
      {"texts", bytes, 2, 1},
  };
  const std::vector<uint8_t> before = BuildDatabaseImage(gd);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string bad = dir_.File("Bad.dat");
    ASSERT_TRUE(qv::WriteFileAtomic(bad, k.file.data(), k.file.size()));
    ImportThroughTheTool(bad, k.scene, k.mode);
    EXPECT_EQ(BuildDatabaseImage(gd), before);
    if (k.mode != 1) {
      EXPECT_NE(tool().LastError(), "");
    }
  }
  // A missing file too.
  ImportThroughTheTool(dir_.File("missing.dat"), 2, 0);
  EXPECT_EQ(BuildDatabaseImage(gd), before);
}

TEST_F(ImportTool, TriggerFieldsGoToBoxesOfTheSameNameAndKind) {
  // The file's scene 2 BOX 1 "Man" (character) gets trigger fields; ours differs in letter case.
  src_->scenes[2].boxes[1].mainEvent = 44;
  src_->scenes[2].boxes[1].requiredState = 2;
  src_->scenes[2].boxes[0].mainEvent = 55;
  ASSERT_TRUE(WriteDatabase(*src_, path_.c_str()));
  SCENE_DATA& s = gd.scenes[2];
  s.boxCount = 2;
  SetRecordText(s.boxes[1].name, "MAN");
  s.boxes[1].boxType = BOX_CHARACTER;
  SetRecordText(s.boxes[0].name, "Cam");
  s.boxes[0].boxType = BOX_STORY;  // another kind keeps its fields
  s.boxes[0].mainEvent = 3;
  ImportThroughTheTool(path_, 0, 2);
  EXPECT_EQ(tool().LastError(), "");
  EXPECT_EQ(s.boxes[1].mainEvent, 44);
  EXPECT_EQ(s.boxes[1].requiredState, 2);
  EXPECT_EQ(s.boxes[0].mainEvent, 3);
}

}  // namespace
