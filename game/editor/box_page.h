// The event BOX list of the 3-D view and its page.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "editor/event_page.h"
#include "editor/point_dialogs.h"
#include "editor/record_list.h"

// The colour swatch painted over the BOX page's colour button: a plain filled rectangle whose
// clicks go to the button under it.
class ColourSwatch : public CListBox {
 public:
  COLORREF colour = 0;
  CButton* button = nullptr;
  // An empty list box draws one item: the whole swatch.
  void DrawItem(CPainter& painter, const DRAWITEM_MODEL& item) override;
  void OnLButtonDown(POINT) override {}
  void OnLButtonUp(POINT) override;
  void OnLButtonDblClk(POINT) override {}
  void OnKeyDown(int) override {}
};

// The BOX page: the fields of BOX curBox of the current scene and the list of its 50 commands (a
// list-mode PropertyList). Every handler writes straight into the BOX; showing a BOX (Refresh)
// writes nothing back. Owns the command editor, the two point dialogs and a one-command
// clipboard.
class BoxPage : public RecordPage {
 public:
  BoxPage();
  ~BoxPage() override;

  void SetData(GAME_DATA* gd) override;
  // Fills every control from the current BOX.
  void Refresh() override;
  // Rewrites the position edits: centre, size on the edit axis, facing.
  void RefreshPosition();
  void ClearCombos();
  void FillCommandList(int n);
  void ClearCommandList();
  // Relabels the current command's row and recounts the scene's BOXes and their commands.
  void RecountEventBoxes();
  void SelectCommandRow(int n);

  // The handlers of the page's controls.
  void ChangeType();
  // Turns the current BOX into 刪除物件 as the type choice does. The author is asked first when
  // commands name the BOX (they are listed: scene, BOX, row), and with `always` in any case (the
  // BOX list's 刪除). False, the BOX unchanged, when the author says no or there is nothing to
  // delete (an empty or already deleted BOX).
  bool DeleteBox(bool always);
  // Empties the current BOX (種類 無) as the type choice does: asked first, with the same list, when
  // commands name it. False, the BOX unchanged, when the author says no.
  bool EmptyBox();
  // Shows as broken the rows of the command list whose commands name a BOX that is gone (deleted or
  // empty, or a camera BOX the scene does not have).
  void MarkBrokenCommands();
  void ChangeTarget();
  void ApplyPointCount();
  void OpenPointDialog();
  void DeleteCommand();
  void InsertCommand();
  void CopyToClipboard();
  void PasteFromClipboard();
  // Fills the inner part (3 pixels in on every side) of control `id` with `colour`.
  void PaintSwatch(int id, COLORREF colour);

  PropertyList& Commands() { return m_Commands; }
  int CommandRows() const { return int(m_CommandRows.size()); }
  EventPage& Events() { return m_EventPage; }
  WalkSetDialog& WalkSet() { return m_WalkSet; }
  CameraSetDialog& CameraSet() { return m_CameraSet; }
  const EVENT_CMD& Clipboard() const { return m_Clipboard; }
  const ColourSwatch& Swatch() const { return m_Swatch; }
  // The page's controls by id (null for an id the page does not have).
  CEdit* Edit(int id) const;
  CComboBox* Combo(int id) const;
  CButton* Button(int id) const;
  CStatic* Caption() { return &m_Caption; }
  // The line that shows the three sizes the BOX stores.
  const CStatic& Sizes() const { return m_Sizes; }
  // The notes under 速度 (what a camera rail or a person's path needs to move) and under 滑鼠點選
  // (a person not spoken to, a chest not opened while it is unticked): empty where all is well.
  const CStatic& RailNote() const { return m_RailNote; }
  const CStatic& ClickNote() const { return m_ClickNote; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  EVENT_BOX* CurrentBox() const;
  EVENT_CMD* CurrentCommand() const;
  void EditChanged(int id);
  void ComboChanged(int id);
  void CheckClicked(int id);
  void ButtonClicked(int id);
  // Fills target combo 1058 and detail combo 1062 for `type`; `stored` selects the BOX's target
  // and detail, otherwise entry 0. Sets the caption for the types that have one.
  void FillTargetLists(const EVENT_BOX& box, int type, bool storedTarget, bool storedDetail);
  void FillSceneBoxes(CComboBox& combo, int scene);
  // Opens the command editor on the current command (`kept`: the BOX's commands were kept for its
  // 取消 already, before the caller changed them).
  void ShowCommandEditor(bool kept = false);
  // The BOX takes `type` as the type choice gives it: target lists, caption, colour, counts.
  void ApplyType(EVENT_BOX& box, int type);
  // Makes the current BOX `type` (刪除物件 or 無), asking first when commands name it or `always`;
  // camera paths follow a camera BOX that goes.
  bool RemoveBox(int type, bool always);
  void PaintCurrentColour();
  void ShowSizes();
  void ShowNotes();

  std::map<int, std::unique_ptr<CEdit>> m_Edits;
  std::map<int, std::unique_ptr<CComboBox>> m_Combos;
  std::map<int, std::unique_ptr<CButton>> m_Buttons;
  std::vector<std::unique_ptr<CStatic>> m_Labels;
  CStatic m_Caption;
  CStatic m_Sizes;
  CStatic m_RailNote, m_ClickNote;
  ColourSwatch m_Swatch;
  PropertyList m_Commands;
  std::vector<std::unique_ptr<ListEntry>> m_CommandRows;
  EVENT_CMD m_Clipboard{};
  EventPage m_EventPage;
  WalkSetDialog m_WalkSet;
  CameraSetDialog m_CameraSet;
};

class BoxList : public RecordList {
 public:
  BoxList() : RecordList(3, REC_EVENT_BOX) {
    m_Page = &m_BoxPage;
    m_ScrollRule = PAGE_SCROLL{100, 46, 7};
  }
  void SelectRow(int n) override;
  BoxPage& Page() { return m_BoxPage; }
  // The buttons above the list: 新增 chooses the scene's first free BOX (type 無), ready for its
  // type; 刪除 turns the chosen BOX into 刪除物件, asking first. True when they did.
  bool AddBox();
  bool DeleteBox();

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id, int code, CWnd* control) override;
  // The page keeps its place in group box 1004; its content scrolls inside it.
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curBox() : nullptr; }

 private:
  BoxPage m_BoxPage;
  CButton m_Add, m_Remove;
};
