// A loaded save continues in its own scene: the scene is entered afresh at its first BOX, whatever
// scene was shown before. The load's last steps and the database reader's placing of the scenes'
// characters are carried out on the game view's actors.
#include "runtime/game_view.h"
#include "runtime/world_common.h"
#include "win32/clock.h"

void GameView::EnterSavedScene(int scene) { SwitchScene(scene, 0, 0, 1); }

void GameView::RebuildCompanion(bool secondForm) {
  // The saved scene was entered before the party records were read: the companion was built for
  // the form he had before the load. He is built again for the form the save gives him.
  QUORVEXANI_V20* a = m_Party[3];
  if (!a || !a->model) return;
  QUORVEX& e = m_Engine;
  if (a->model->childCount > 0) {
    e.ReleaseSceneTexture(a->model);
    e.ReleaseSceneVB(a->model);
    e.Close(a->model);
  }
  const char* file = secondForm ? "man\\man013.qva" : "man\\man011.qva";
  e.ReadAct(a, file);
  CheckModelRead(a->model, file, m_GameData && m_GameData->partyIds[3] != 0);
  e.SetTextureFormat(0);
  e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
  e.CreateMesh(a->model, 1);
}

void GameView::HandleJoystickCancel() {
  // A pad's cancel still held from the load screen: the cursor goes to the view's far corner, out
  // of the way, and the press is spent.
  QUORVEX& e = m_Engine;
  if (e.m_JoyButton[1] == 0) return;
  SetCursorPoint(POINT{m_SetGame.width, m_SetGame.height});
  e.m_JoyButton[1] = 0;
  qv::BusyWait(100);
}

void GameView::PlaceNpcSlot(int scene, int slot, const EVENT_BOX& box) {
  if (slot < 0 || slot >= kNpcSlots || !m_NpcSlot[slot]) return;
  QUORVEXANI_V20& a = *m_NpcSlot[slot];
  // Only a slot that holds this scene's model of the BOX is its character: the slot numbers of a
  // scene whose models are not loaded name whatever another scene put there.
  if (world::SlotOwner(a) != scene || world::SlotKey(a) != box.target || !world::ModelLoaded(&a)) return;
  const D3DXVECTOR3 at(box.centre.x, box.centre.y, box.centre.z);
  a.target = a.pos = at;
  a.targetHeading = a.shownHeading = a.heading = box.facing;
  a.curAction = static_cast<BYTE>(box.targetArg & 0xFF);
  a.turnProgress = 0.0f;
}
