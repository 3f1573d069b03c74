// The parts of the frame that the screens, the event runtime, the world movers and battle fill.
// Each is called from its place in the frame; until its part of the program is in, it does
// nothing (and the queries answer "nothing there"). A part that arrives replaces its functions
// here with its own file.
#include "runtime/game_view.h"

// Screens.
void GameView::DrawOverlay() {}
void GameView::DrawMenuScreen() {}
void GameView::DrawDialogue() {}
void GameView::RunChoicePanel() {}
void GameView::HandleScreenClick() {}
void GameView::HandleScreenKeys() {}
bool GameView::UpdateHoverLabel(POINT) { return false; }
void GameView::RenderTitleFrame() {}
void GameView::EnterTitleScreen() {}

// Battle.
void GameView::RunBattleFrame() {}

// Mailbox and dispatcher, deferred scene switch and event start, BOXes and movement.
void GameView::UpdateFrame() {}
void GameView::RunPendingSceneSwitch() {
  if (m_GameData) m_GameData->pendingSwitch.flag = 0;
}
void GameView::RunPendingEvent() {
  if (m_GameData) m_GameData->pendingEvent.flag = 0;
}
int GameView::PickEventBox(int, POINT, float, float) { return -1; }
void GameView::ClickToMove(int) {}
void GameView::CheckEventBoxEntry() {}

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
