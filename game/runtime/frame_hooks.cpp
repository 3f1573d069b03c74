// The parts of the frame that the screens, the event runtime, the world movers and battle fill.
// Each is called from its place in the frame; until its part of the program is in, it does
// nothing (and the queries answer "nothing there"). A part that arrives replaces its functions
// here with its own file.
#include "runtime/game_view.h"

// Screens.
void GameView::DrawMenuScreen() {}
void GameView::HandleScreenClick() {}
void GameView::RenderTitleFrame() {}
void GameView::EnterTitleScreen() {}

// Battle.
void GameView::RunBattleFrame() {}

// Deferred scene switch and movement (the mailbox, the interpreter and the BOXes are in
// dispatcher.cpp and event_*.cpp).
void GameView::RunPendingSceneSwitch() {
  if (m_GameData) m_GameData->pendingSwitch.flag = 0;
}
void GameView::ClickToMove(int) {}

// The scene switch, walking and model ids the event runtime calls. Until the world is in: the
// switch records where it went, walking does nothing, every id counts as common.
void GameView::SwitchScene(int scene, int box, int, int) {
  if (!m_GameData || m_GameData->triggerLock) return;
  if (scene >= 0 && scene < kSceneCount) m_GameData->curScene() = scene;
  m_GameData->curBox() = box;
  m_GameData->encounterDistance = 0.0f;
  m_GameData->encounterStart = VEC3{0.0f, 0.0f, 0.0f};
}
void GameView::WalkToEventBox(int) {}
void GameView::WalkStep(int) {}
bool GameView::IsCommonModelId(int) { return true; }
// The shop screen: until it is in, a shop closes at once.
int GameView::RunShopScreen(int) { return 0; }

// Actors, NPCs, shadows and markers.
void GameView::AdvanceActorKeys() {}
void GameView::UpdateNpcs() {}
void GameView::RenderNpcShadows() {}
void GameView::RenderPartyShadows() {}
void GameView::RenderBlobShadows() {}
void GameView::RenderSceneNpcs() {}
void GameView::RenderParty() {}
void GameView::RenderSceneMarkers() {}
void GameView::RenderCompanionAura() {}
void GameView::RenderMinimapMarkers() {}

// Camera rails.
void GameView::GetCameraRailNextPoint(SCENE_DATA&, EVENT_BOX&) {}
void GameView::GetCameraRailPoint(SCENE_DATA&, EVENT_BOX&) {}
void GameView::AdvancePath(SCENE_DATA&, EVENT_BOX&) {}

// Editor: AVI capture.
void GameView::StopAviCapture() {}
void GameView::CaptureAviFrame() {}
