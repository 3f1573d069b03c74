#include <cstdio>
#include <cstring>

#include "data/party.h"
#include "editor/item_pages.h"
#include "editor/talk_names.h"
#include "editor/text_notes.h"
#include "mfc/afxdlgs.h"
#include "win32/text.h"

const char* const kTalkDefaultSpeakerText = "0: 預設事件Box說話";
const char* const kTalkPoseTexts[kTalkPoses] = {" 0.平常",   " 1.插腰一", " 2.插腰二", " 3.插腰說話",
                                                " 4.摸頭",   " 5.摸下巴", " 6.座椅子", " 7.座椅子-手在桌面",
                                                " 8.座地上", " 9.座地上揮手", "10.平坦地上", "11.走路",
                                                "12.跑步"};

namespace {

RECT At(int x, int y, int w) { return RECT{x, y, x + w, y + 20}; }

// "無" in the data's encoding.
const std::string& FreeName() {
  static const std::string name = qv::Utf8ToBig5("無");
  return name;
}

void CopyTalk(TALK_DATA& dst, const TALK_DATA& src) {
  std::memcpy(dst.title, src.title, sizeof dst.title);
  std::memcpy(dst.text, src.text, sizeof dst.text);
  std::memcpy(dst.note, src.note, sizeof dst.note);
  dst.speaker = src.speaker;
  dst.pose = src.pose;
  dst.talkByte = src.talkByte;
}

void FreeTalk(TALK_DATA& t) {
  std::memset(t.title, 0, sizeof t.title);
  qv::Big5CopyTruncate(t.title, sizeof t.title, FreeName());
  std::memset(t.text, 0, sizeof t.text);
  std::memset(t.note, 0, sizeof t.note);
  t.speaker = 0;
  t.pose = 0;
  t.talkByte = 0;
}

}  // namespace

bool TalkUsed(const TALK_DATA& t) {
  // Compared in place: a scene's thousand strings are asked about at every count.
  const size_t length = strnlen(t.title, sizeof t.title);
  const std::string& free = FreeName();
  if (length > 0 && (length != free.size() || std::memcmp(t.title, free.data(), length) != 0)) return true;
  return t.text[0] != 0 || t.note[0] != 0;
}

int CountedTalks(const SCENE_DATA& scene) {
  if (!scene.talks) return 0;
  int count = 0;
  for (int k = 0; k < kTalksPerScene; ++k)
    if (TalkUsed(scene.talks[k])) count = k + 1;
  return count;
}

// ---- dialogue page -------------------------------------------------------------------------

bool TalkPage::OnInitDialog() {
  m_Ctl.Clear();
  m_Ctl.AddLabel(this, At(4, 4, 60), "名稱");
  SetTextField(m_Ctl.AddEdit(this, IDC_TALK_NAME, At(68, 4, 200)), sizeof(TALK_DATA::title));
  m_Ctl.AddLabel(this, At(4, 28, 60), "對話");
  SetTextField(m_Ctl.AddEdit(this, IDC_TALK_LINE1, At(68, 28, 400)), sizeof(TALK_DATA::text));
  // Beside the name and the line: where the game shows them cut or paged.
  m_NameNote.Create(this, -1, At(476, 4, 440), "");
  m_LineNote.Create(this, -1, At(476, 28, 440), "");
  m_Ctl.AddLabel(this, At(4, 52, 60), "附註");
  SetTextField(m_Ctl.AddEdit(this, IDC_TALK_LINE2, At(68, 52, 400)), sizeof(TALK_DATA::note));
  m_Ctl.AddLabel(this, At(4, 76, 60), "說話者");
  m_Ctl.AddCombo(this, IDC_TALK_SPEAKER, At(68, 76, 200));
  m_Ctl.AddLabel(this, At(4, 100, 60), "動作");
  m_Ctl.AddCombo(this, IDC_TALK_POSE, At(68, 100, 200));
  m_Ctl.AddCheck(this, IDC_TALK_FLAG, At(68, 124, 120), "旗標");
  m_Ctl.AddButton(this, IDC_TALK_APPLY, At(68, 148, 100), "確定修改");
  m_ApplyNote.Create(this, -1, At(176, 148, 440), "");
  m_ApplyNote.SetTextColour(0xFFC00000u);
  if (m_Data) FillChoices();
  return true;
}

void TalkPage::OnDestroy() {
  for (int id : {IDC_TALK_SPEAKER, IDC_TALK_POSE})
    if (CComboBox* c = m_Ctl.Combo(id)) c->ResetContent();
  m_Ctl.Clear();
  RecordPage::OnDestroy();
}

void TalkPage::SetData(GAME_DATA* gd) {
  RecordPage::SetData(gd);
  // The choices are filled whatever the load state: without them apply would have nothing to store.
  if (IsWindow() && gd) FillChoices();
}

void TalkPage::FillChoices() {
  if (CComboBox* c = m_Ctl.Combo(IDC_TALK_SPEAKER)) {
    c->ResetContent();
    c->AddString(kTalkDefaultSpeakerText);
    // Speakers 1 to 4 are the party's four slots, named as the database names the slots' members.
    for (int slot = 0; slot < 4; ++slot)
      c->AddString(std::to_string(slot + 1) + ": " + (m_Data ? PartySlotName(*m_Data, slot) : std::string()));
    for (int k = 0; k < kBoxesPerScene; ++k) {
      const EVENT_BOX* b = m_Data ? BoxAt(*m_Data, m_Data->curScene(), k) : nullptr;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d: ", k + kTalkFixedSpeakers);
      c->AddString(buf + (b ? FieldText(b->name) : std::string()));
    }
    c->SetCurSel(0);
    std::string tip = "說話者 1-4 為隊伍的四個位置, 名稱取自人物";
    for (int slot = 0; slot < 4; ++slot) tip += " " + RowLabel(PartySlotTemplate(slot), 3);
    c->SetTip(tip);
  }
  if (CComboBox* c = m_Ctl.Combo(IDC_TALK_POSE)) {
    c->ResetContent();
    for (const char* s : kTalkPoseTexts) c->AddString(s);
    c->SetCurSel(0);
  }
}

TALK_DATA* TalkPage::Current() const {
  if (!m_Data) return nullptr;
  SCENE_DATA* s = SceneAt(*m_Data, m_Data->curScene());
  const int c = m_Data->curTalk();
  if (!s || !s->talks || c < 0 || c >= kTalksPerScene) return nullptr;
  return &s->talks[c];
}

void TalkPage::Refresh() {
  if (!m_Data || !IsWindow()) return;
  const TALK_DATA* t = Current();
  if (!t) return;
  // The speaker entries name the current scene's BOXes.
  FillChoices();
  if (CEdit* e = m_Ctl.Edit(IDC_TALK_NAME)) e->SetTextQuiet(FieldText(t->title));
  if (CEdit* e = m_Ctl.Edit(IDC_TALK_LINE1)) e->SetTextQuiet(FieldText(t->text));
  if (CEdit* e = m_Ctl.Edit(IDC_TALK_LINE2)) e->SetTextQuiet(FieldText(t->note));
  if (CComboBox* c = m_Ctl.Combo(IDC_TALK_SPEAKER)) c->SelectStored(t->speaker);
  if (CComboBox* c = m_Ctl.Combo(IDC_TALK_POSE)) c->SelectStored(t->pose);
  if (CButton* b = m_Ctl.Button(IDC_TALK_FLAG)) b->SetCheck(t->talkByte ? BST_CHECKED : BST_UNCHECKED);
  ShowNotes();
  ShowApplyNote();
  RecordPage::Refresh();
}

std::string TalkPage::TypedName() const {
  const CEdit* e = m_Ctl.Edit(IDC_TALK_NAME);
  return e ? e->GetWindowText() : std::string();
}

void TalkPage::ShowApplyNote() {
  const TALK_DATA* t = Current();
  if (!t || !m_ApplyNote.IsWindow()) return;
  auto differs = [&](int id, const std::string& stored) {
    const CEdit* e = m_Ctl.Edit(id);
    return e && e->GetWindowText() != stored;
  };
  auto chose = [&](int id, int stored) {
    const CComboBox* c = m_Ctl.Combo(id);
    return c && c->GetCurSel() >= 0 && c->GetCurSel() != stored;
  };
  const CButton* flag = m_Ctl.Button(IDC_TALK_FLAG);
  const bool unapplied = differs(IDC_TALK_NAME, FieldText(t->title)) || differs(IDC_TALK_LINE1, FieldText(t->text)) ||
                         differs(IDC_TALK_LINE2, FieldText(t->note)) || chose(IDC_TALK_SPEAKER, t->speaker) ||
                         chose(IDC_TALK_POSE, t->pose) ||
                         (flag && (flag->GetCheck() == BST_CHECKED) != (t->talkByte != 0));
  m_ApplyNote.SetWindowText(unapplied ? "尚未存入: 按「確定修改」才存入這句對話" : "");
}

void TalkPage::ShowNotes() {
  if (const CEdit* e = m_Ctl.Edit(IDC_TALK_NAME))
    ShowTextNote(m_NameNote, textplaces::Field::kTalkName, e->GetWindowText(), sizeof(TALK_DATA::title) - 1);
  if (const CEdit* e = m_Ctl.Edit(IDC_TALK_LINE1))
    ShowTextNote(m_LineNote, textplaces::Field::kTalkLine, e->GetWindowText(), sizeof(TALK_DATA::text) - 1);
}

void TalkPage::ApplyTalk() {
  TALK_DATA* t = Current();
  if (!t) return;
  if (const CEdit* e = m_Ctl.Edit(IDC_TALK_NAME)) StoreFieldText(t->title, sizeof t->title, e->GetWindowText());
  if (const CEdit* e = m_Ctl.Edit(IDC_TALK_LINE1)) StoreFieldText(t->text, sizeof t->text, e->GetWindowText());
  if (const CEdit* e = m_Ctl.Edit(IDC_TALK_LINE2)) StoreFieldText(t->note, sizeof t->note, e->GetWindowText());
  // Without a choice the stored speaker and pose stay.
  if (const CComboBox* c = m_Ctl.Combo(IDC_TALK_SPEAKER); c && c->GetCurSel() >= 0 &&
                                                          c->GetCurSel() < kTalkFixedSpeakers + kBoxesPerScene)
    t->speaker = uint8_t(c->GetCurSel());
  if (const CComboBox* c = m_Ctl.Combo(IDC_TALK_POSE); c && c->GetCurSel() >= 0 && c->GetCurSel() < kTalkPoses)
    t->pose = uint8_t(c->GetCurSel());
  if (const CButton* b = m_Ctl.Button(IDC_TALK_FLAG)) t->talkByte = b->GetCheck() == BST_CHECKED ? 1 : 0;
  if (GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, REC_TALK, 0);
  ShowApplyNote();
}

void TalkPage::OnCommand(int id, int code, CWnd*) {
  if (id == IDC_TALK_APPLY && code == BN_CLICKED) ApplyTalk();
  // The notes follow the typing; the string takes the texts on apply.
  if ((id == IDC_TALK_NAME || id == IDC_TALK_LINE1) && code == EN_CHANGE) ShowNotes();
  if (code == EN_CHANGE || code == CBN_SELCHANGE || (id == IDC_TALK_FLAG && code == BN_CLICKED)) ShowApplyNote();
  // The list's row follows the name as it is typed (lParam 1: typed, not stored).
  if (id == IDC_TALK_NAME && code == EN_CHANGE && GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, REC_TALK, 1);
}

// ---- dialogue list -------------------------------------------------------------------------

TALK_DATA* TalkList::Talks() const {
  if (!m_Data) return nullptr;
  SCENE_DATA* s = SceneAt(*m_Data, m_Data->curScene());
  return s ? s->talks : nullptr;
}

std::string TalkList::RecordName(int i) const {
  const TALK_DATA* talks = Talks();
  if (!talks || i < 0 || i >= kTalksPerScene) return std::string();
  return FieldText(talks[i].title);
}

bool TalkList::OnInitDialog() {
  RecordList::OnInitDialog();
  const RECT r = GetWindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The list above, the two buttons below it.
  m_List.MoveWindow(RECT{2, 2, w - 2, h - 28});
  m_Insert.Create(this, IDC_TALK_INSERT, RECT{2, h - 24, w / 2 - 2, h - 2}, "新增");
  m_Delete.Create(this, IDC_TALK_DELETE, RECT{w / 2 + 2, h - 24, w - 2, h - 2}, "刪除");
  return true;
}

void TalkList::OnCommand(int id, int code, CWnd*) {
  if (code != BN_CLICKED) return;
  if (id == IDC_TALK_INSERT) InsertTalk();
  else if (id == IDC_TALK_DELETE) DeleteTalk();
}

void TalkList::ShowTypedName(const std::string& name) {
  const int row = CurrentRow();
  if (row < 0) return;
  if (m_TypedRow != row) DropTypedName();
  m_List.SetRowValue(row, name);
  m_TypedRow = row;
}

void TalkList::DropTypedName() {
  if (m_TypedRow >= 0 && m_TypedRow < RowCount()) m_List.SetRowValue(m_TypedRow, RecordName(m_TypedRow));
  m_TypedRow = -1;
}

void TalkList::RecountTalks() {
  // Every row is relabelled: after a shift all rows from the current one on have moved.
  m_TypedRow = -1;
  for (int i = 0; i < RowCount(); ++i) m_List.SetRowValue(i, RecordName(i));
  if (!m_Data) return;
  SCENE_DATA* s = SceneAt(*m_Data, m_Data->curScene());
  if (!s || !s->talks) return;
  // The database keeps a scene's first talkCount strings.
  s->talkCount = uint16_t(CountedTalks(*s));
}

namespace {

// "對話003「獵人」" (UTF-8): a string as a question names it.
std::string TalkLabel(const TALK_DATA& t, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "對話%03d", k);
  const std::string name = FieldText(t.title);
  return name.empty() ? std::string(buf) : std::string(buf) + "「" + name + "」";
}

// What the question says of the commands naming a string that goes: how many, where, and what
// becomes of them.
std::string UsersNote(const SCENE_DATA& s, const TALK_USERS& users) {
  char count[64];
  std::snprintf(count, sizeof count, "有 %d 個指令用到它:\n", users.commands);
  return count + TalkUsersText(s, users) + "\n這些指令會改為「2.空格」, 不再說話。";
}

}  // namespace

void TalkList::InsertTalk() {
  TALK_DATA* talks = Talks();
  if (!talks) return;
  SCENE_DATA* s = SceneAt(*m_Data, m_Data->curScene());
  const int c = m_Data->curTalk();
  if (!s || c < 0 || c >= kTalksPerScene) return;
  // The last string falls off the end: a string in use, or one a command names, goes only when
  // the author agrees.
  const int last = kTalksPerScene - 1;
  const TALK_USERS lost = TalkUsers(*s, last);
  if (TalkUsed(talks[last]) || lost.commands > 0) {
    std::string question = TalkUsed(talks[last]) ? "對話999已使用, 新增後將被刪除" : "對話999將被擠出清單";
    question += lost.commands > 0 ? "。\n" + UsersNote(*s, lost) + "\n要繼續嗎?" : std::string(", 要繼續嗎?");
    if (!Modal().YesNo(question, "新增對話", ModalService::kEnterNo)) return;
  }
  for (int k = last; k > c; --k) CopyTalk(talks[k], talks[k - 1]);
  FreeTalk(talks[c]);
  // The commands naming a string that moved follow it, in the same edit.
  FollowMovedTalks(*s, c, 1);
  RecountTalks();
  TellHost(c);
}

void TalkList::DeleteTalk() {
  TALK_DATA* talks = Talks();
  if (!talks) return;
  SCENE_DATA* s = SceneAt(*m_Data, m_Data->curScene());
  const int c = m_Data->curTalk();
  if (!s || c < 0 || c >= kTalksPerScene) return;
  // A string the story says goes only when the author agrees, told which commands say it.
  const TALK_USERS users = TalkUsers(*s, c);
  if (users.commands > 0) {
    const std::string question = TalkLabel(talks[c], c) + UsersNote(*s, users) +
                                 "\n後面的對話往前移一位, 用到它們的指令跟著改。\n要刪除嗎?";
    if (!Modal().YesNo(question, "刪除對話", ModalService::kEnterNo)) return;
  }
  for (int k = c; k < kTalksPerScene - 1; ++k) CopyTalk(talks[k], talks[k + 1]);
  FollowMovedTalks(*s, c, -1);
  RecountTalks();
  TellHost(c);
}
