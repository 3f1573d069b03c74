// The event command editor on a GAME_DATA of its own: the page created as the BOX page creates it
// (hidden, then shown and filled), the current command at scene 3, BOX 1, command 0.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/debug_log.h"
#include "editor/command_records.h"
#include "editor/event_page.h"
#include "editor/record_list.h"
#include "fixtures/game_data_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"
#include "win32/text.h"
#include "win32/window.h"

namespace evtpage {

inline std::string Hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p ? p[i] : 0);
    s += b;
  }
  return s;
}

inline std::string BlockHex(const EVENT_CMD& c) { return c.block ? Hex(c.block, CommandBlockSize(c.code)) : ""; }

// Zero bytes of `size` with the given (offset, bytes) pieces laid in.
inline std::string Layout(int size, const std::vector<std::pair<int, std::vector<uint8_t>>>& fields) {
  std::vector<uint8_t> v(static_cast<size_t>(size), 0);
  for (const auto& f : fields) {
    for (size_t i = 0; i < f.second.size(); ++i) v[static_cast<size_t>(f.first) + i] = f.second[i];
  }
  return Hex(v.data(), size);
}

inline std::vector<uint8_t> Str(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline std::string Utf8(const char* big5, size_t n) { return qv::Big5ToUtf8(std::string(big5, strnlen(big5, n))); }

class EventPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GAME_DATA& g = *gd_;
    g.curScene() = 3;
    g.curBox() = 1;
    g.curCommand() = 0;
    g.inputMode = MODE_EDIT;
    page_.SetData(&g);
    ASSERT_TRUE(page_.Create(nullptr, 152, RECT{0, 0, 849, 760}, " 子事件設定種類", false));
    page_.ShowWindow(SW_SHOW);
    page_.FillEventPage(nullptr);
    old_ = SetModalService(&modal_);
  }
  void TearDown() override {
    SetModalService(old_);
    page_.DestroyWindow();
  }

  GAME_DATA& gd() { return *gd_; }
  EVENT_CMD& Cmd(int i = 0) { return gd().scenes[3].boxes[1].commands[i]; }
  std::string DisplayText(int i = 0) { return Utf8(Cmd(i).text, sizeof Cmd(i).text); }
  // A code-4 command with its block in the current slot (whatever a group writes replaces it).
  void PutTalkCommand(uint16_t talk = 9) {
    SetCommandCode(Cmd(), CMD_TALK);
    SetCmdU16(Cmd(), 0, talk);
    std::snprintf(Cmd().text, sizeof Cmd().text, "old");
  }
  void Choose(int id, int entry) {
    CComboBox* c = page_.Combo(id);
    ASSERT_NE(c, nullptr) << id;
    ASSERT_LT(entry, c->GetCount()) << id;
    c->UserSelect(entry);
  }
  // The author types the text into the field and leaves it.
  void Type(int id, const std::string& text) {
    CEdit* e = page_.Edit(id);
    ASSERT_NE(e, nullptr) << id;
    e->UserType(text);
    e->UserLeave();
  }
  void Click(int id) {
    CButton* b = page_.Button(id);
    ASSERT_NE(b, nullptr) << id;
    b->UserClick();
  }

  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_{dir_};
  fixture::ScopedGameData gd_;
  EventPage page_;
  ScriptedModalService modal_;
  ModalService* old_ = nullptr;
};

}  // namespace evtpage
