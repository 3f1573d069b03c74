// The program started in the editor configuration on the recording backend with the fake clock,
// entered into the world, with a scripted modal service answering its dialogs.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "editor/editor_hosts.h"
#include "game/runtime/runtime_fixture.h"
#include "mfc/afxdlgs.h"

namespace edtest {

class EditorProgramTest : public rttest::RuntimeTest {
 protected:
  void StartEditor() {
    StartEditorAsItOpens();
    main_->BeginGameLoop();
    EnterWorld();
    old_ = SetModalService(&modal_);
    serviceSet_ = true;
  }
  // The editor as its start-up leaves it.
  void StartEditorAsItOpens() {
    rttest::WriteOptions(0, 1, 1);
    main_ = std::make_unique<MainDialog>();
    main_->m_GameView->m_Input = &input_;
    VIEW_OPTIONS options;
    options.editor = true;
    ASSERT_TRUE(main_->OnInitDialog(nullptr, options));
  }
  ~EditorProgramTest() override {
    if (serviceSet_) SetModalService(old_);
  }
  EditorMainDialog& ed() { return *view().Editor(); }
  // A request in the mailbox, as the editor's windows post it.
  void Post(uint32_t mode, uint32_t code, uint32_t arg = 0, int32_t arg2 = 0) {
    gd().inputMode = mode;
    gd().inputCode = code;
    gd().inputArg = arg;
    gd().inputArg2 = arg2;
  }
  // The tables as the test set them stand for the database the editor read: what the editor
  // saves is the author's copy of the database, which only the editor's own edits change.
  void AdoptTables() { ed().authored.AdoptLive(gd()); }
  ScriptedModalService modal_;
  ModalService* old_ = nullptr;
  bool serviceSet_ = false;
};

}  // namespace edtest
