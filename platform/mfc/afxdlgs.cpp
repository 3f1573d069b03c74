/*
 * Routes the editor's modal questions to one replaceable service held in a file-level pointer,
 * falling back to an object that answers every question with cancel or no. A scripted service logs
 * each call and then takes the next queued answer, so answers must be queued in the order the
 * questions come. The save-path helper asks its questions through whichever service is current,
 * while the filter splitter is plain string work.
 */
#include "mfc/afxdlgs.h"

#include <filesystem>

#include "win32/paths.h"

namespace {

class CancellingService : public ModalService {
 public:
  bool ChooseColor(COLORREF*) override { return false; }
  bool ChooseFont(std::string*) override { return false; }
  bool OpenFile(const std::string&, const std::string&, std::string*) override { return false; }
  bool SaveFile(const std::string&, const std::string&, std::string*) override { return false; }
  bool YesNo(const std::string&, const std::string&, EnterAnswer) override { return false; }
  SaveChoice SaveChanges(const std::string&, const std::string&) override { return kCancel; }
};

CancellingService g_cancel;
ModalService* g_service = nullptr;

}  // namespace

ModalService& Modal() { return g_service ? *g_service : g_cancel; }

// The pointer is only borrowed, so the service must outlive its installation. The result is null
// when the default was in effect, and passing that back restores it.
ModalService* SetModalService(ModalService* service) {
  ModalService* old = g_service;
  g_service = service;
  return old;
}

ScriptedModalService::Answer ScriptedModalService::Next() {
  // An exhausted script gives ok = false, which reads as cancel or no; this also ends the loop in
  // ChooseSavePath.
  if (answers.empty()) return Answer{};
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

bool ScriptedModalService::ChooseColor(COLORREF* colour) {
  // Logged before the answer is applied, because *colour is both the start value and the result.
  calls.push_back(Call{"color", "", "", "", *colour});
  Answer a = Next();
  if (a.ok) *colour = a.colour;
  return a.ok;
}

bool ScriptedModalService::ChooseFont(std::string* face) {
  calls.push_back(Call{"font", "", "", *face, 0});
  Answer a = Next();
  if (a.ok) *face = a.text;
  return a.ok;
}

bool ScriptedModalService::OpenFile(const std::string& title, const std::string& filter, std::string* path) {
  calls.push_back(Call{"open", title, filter, *path, 0});
  Answer a = Next();
  if (a.ok) *path = a.text;
  return a.ok;
}

bool ScriptedModalService::SaveFile(const std::string& title, const std::string& filter, std::string* path) {
  calls.push_back(Call{"save", title, filter, *path, 0});
  Answer a = Next();
  if (a.ok) *path = a.text;
  return a.ok;
}

bool ScriptedModalService::YesNo(const std::string& text, const std::string& caption, EnterAnswer enter) {
  calls.push_back(Call{"yesno", caption, "", text, 0, enter});
  return Next().ok;
}

ModalService::SaveChoice ScriptedModalService::SaveChanges(const std::string& text, const std::string& caption) {
  calls.push_back(Call{"savechanges", caption, "", text, 0});
  const Answer a = Next();
  if (!a.ok) return kCancel;
  return a.text == "discard" ? kDiscard : kSave;
}

bool ChooseSavePath(const std::string& title, const std::string& filter, std::string* path,
                    const std::string& current) {
  for (;;) {
    if (!Modal().SaveFile(title, filter, path)) return false;
    if (!qv::FileExists(*path)) return true;
    std::error_code ec;
    // With the error code given, a failed comparison yields false instead of throwing, so the
    // question is still asked.
    if (!current.empty() && std::filesystem::equivalent(qv::ResolvePath(*path), qv::ResolvePath(current), ec)) return true;
    const size_t slash = path->find_last_of("/\\");
    const std::string name = slash == std::string::npos ? *path : path->substr(slash + 1);
    if (Modal().YesNo("「" + name + "」已存在。\n要取代它嗎?", "確認另存新檔", ModalService::kEnterNo)) return true;
  }
}

std::vector<std::pair<std::string, std::string>> SplitFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::vector<std::pair<std::string, std::string>> out;
  // "Text|*.txt||" splits into "Text", "*.txt" and "", giving one pair; the unpaired last part is
  // dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    out.emplace_back(parts[i], parts[i + 1]);
  }
  return out;
}
