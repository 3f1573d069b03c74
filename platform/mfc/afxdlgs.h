// The editor's modal dialogs behind one interface: colour, font, open and save file, yes/no.
// The drawing layer installs the real service (its dialogs run a nested loop that keeps the
// window drawing); tests install the scripted fake.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "win32/types.h"

class ModalService {
 public:
  virtual ~ModalService() = default;
  // True on OK with the chosen colour in `colour` (it holds the start colour on entry).
  virtual bool ChooseColor(COLORREF* colour) = 0;
  // True on OK with the chosen face name.
  virtual bool ChooseFont(std::string* face) = 0;
  // File dialogs: `filter` in the "Text|*.ext|...||" form, `path` holds the start folder or name
  // on entry and the chosen full path on OK.
  virtual bool OpenFile(const std::string& title, const std::string& filter, std::string* path) = 0;
  virtual bool SaveFile(const std::string& title, const std::string& filter, std::string* path) = 0;
  // Which answer Enter gives a question: yes, or no where yes replaces or deletes the user's work
  // (Enter never destroys; a click on 是 does).
  enum EnterAnswer { kEnterYes = 0, kEnterNo = 1 };
  // True for yes.
  virtual bool YesNo(const std::string& text, const std::string& caption, EnterAnswer enter = kEnterYes) = 0;
  // Work not yet saved: the user saves it, leaves it unsaved, or stays where he is.
  enum SaveChoice { kSave = 0, kDiscard = 1, kCancel = 2 };
  virtual SaveChoice SaveChanges(const std::string& text, const std::string& caption) = 0;
};

// The installed service (a fake that cancels everything when none is installed).
ModalService& Modal();
// Installs a service (null: the cancelling default); returns the previous one.
ModalService* SetModalService(ModalService* service);

// Tests: answers are taken in order from a script; each call is logged with what it was given.
class ScriptedModalService : public ModalService {
 public:
  struct Answer {
    bool ok = false;
    std::string text;     // file path or face name
    COLORREF colour = 0;  // colour dialog
  };
  struct Call {
    std::string kind;  // "color", "font", "open", "save", "yesno", "savechanges"
    std::string title;
    std::string filter;
    std::string start;     // the start path or text given
    COLORREF colour = 0;   // the start colour given
    EnterAnswer enter = kEnterYes;  // a question's answer on Enter
  };
  void Push(const Answer& a) { answers.push_back(a); }
  bool ChooseColor(COLORREF* colour) override;
  bool ChooseFont(std::string* face) override;
  bool OpenFile(const std::string& title, const std::string& filter, std::string* path) override;
  bool SaveFile(const std::string& title, const std::string& filter, std::string* path) override;
  bool YesNo(const std::string& text, const std::string& caption, EnterAnswer enter = kEnterYes) override;
  // Not ok: cancel; ok with the text "discard": leave unsaved; any other ok: save.
  SaveChoice SaveChanges(const std::string& text, const std::string& caption) override;

  std::deque<Answer> answers;
  std::vector<Call> calls;

 private:
  Answer Next();
};

// The save dialog that asks before replacing a file: when the file chosen exists (and is not
// `current`, the file the caller has open and saves again), the question "「name」已存在。要取代
// 它嗎?"; no brings the dialog back at that file, yes (or a new file) is the answer. False when
// the dialog was cancelled. Enter on the question is no.
bool ChooseSavePath(const std::string& title, const std::string& filter, std::string* path,
                    const std::string& current = std::string());

// Splits a "Name|pattern|Name|pattern||" filter into (name, pattern) pairs.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(const std::string& filter);
