// The menu pages and the shop: until each is in, it draws nothing and a shop closes at once.
#include "runtime/game_view.h"

void GameView::DrawStatusPage() {}
void GameView::HoverStatusPage() {}
void GameView::ClickStatusPage() {}
void GameView::DrawItemsPage() {}
void GameView::HoverItemsPage() {}
void GameView::ClickItemsPage() {}
void GameView::DrawMagicPage() {}
void GameView::HoverMagicPage() {}
void GameView::ClickMagicPage() {}
void GameView::DrawEquipmentPage() {}
void GameView::HoverEquipmentPage() {}
void GameView::ClickEquipmentPage() {}
int GameView::RunShopScreen(int) { return 0; }
