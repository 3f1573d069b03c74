// The 2-D screens shown over the map: which screen is up, and the helpers they share.
#pragma once
#include <cstdint>

struct GAME_DATA;

// GAME_DATA `screen`.
enum SCREEN : int32_t {
  SCREEN_NONE = 0,       // world view, no 2-D screen (events, cinematics)
  SCREEN_TITLE = 1,      // title menu over the title scene
  SCREEN_WALK = 2,       // walking panel over the world view
  SCREEN_STATUS = 5,
  SCREEN_ITEMS = 6,
  SCREEN_MAGIC = 7,
  SCREEN_EQUIPMENT = 8,
  SCREEN_SYSTEM = 9,
  SCREEN_SETTINGS = 10,
  SCREEN_SHOP = 11,
  SCREEN_SAVELOAD = 13,
  SCREEN_PICTURES = 17,
};

// Entries of the UI texture cache (menu.abs), the file of each, and the range the menus release.
constexpr int kUiTextureFiles = 23;
extern const char* const kUiTextureFile[kUiTextureFiles];
constexpr int kUiReleaseFirst = 3;
constexpr int kUiReleaseLast = 21;

// The walking panel's hot spots: its left edge on a display `width` wide, and the spot under the
// point (x, y) in display pixels, or -1. `sx`, `sy` are the display size over 800 x 600.
int WalkPanelLeft(int width, float sx);
int WalkPanelSpotAt(int x, int y, int width, float sx, float sy);

// The file name of an item's icon in icon.abs: "tool" and the id in three digits.
void ItemIconName(int id, char* out, int size);

// The dialogue bubble's share of the way from the near pick point to the speaker, by distance,
// and how far the anchor is raised.
struct BUBBLE_BAND {
  float share;
  float raise;
};
BUBBLE_BAND DialogueBand(float distance);

// Questions of the choice panel that it carries out itself: overwrite a save, leave the game for
// the title (the walking panel), end the program (the system screen); each but the first asks
// "離開遊戲?".
constexpr int kChoiceOverwrite = 4, kChoiceLeave = 5, kChoiceQuit = 6;

// Party slots 0-3 present (partyIds not 0); `onlySlot` gets the last present slot.
int ChoicePresentCount(const GAME_DATA& gd, int* onlySlot);

// Main events with a hint (open or done), with an open hint, and the index of the n-th open hint
// counted from the last main event down (-1 when there are fewer).
int CountHintEvents(const GAME_DATA& gd);
int CountOpenHintEvents(const GAME_DATA& gd);
int FindHintEventFromEnd(const GAME_DATA& gd, int n);
// The fades' step per 50 ms at a frame rate.
int FadeStep(float frameRate);
// True while the fog turns dark red.
bool RedFog(const GAME_DATA& gd);

// The title scene's counter for the engine's frame key (ten steps a scene key), or -1 when the
// scene has no keys; and the translation of a child's or camera's matrix at a key.
int TitleCounter(int frameKey, int sceneKeys);
struct D3DXVECTOR3;
D3DXVECTOR3 TitleKeyPosition(const struct D3DXMATRIX* matrices, int matrixMode, int key);

// The words of GAME_DATA `messagePanel`: the scene-name banner's timer, the message panel's timer
// and the message panel's place (0 the lower one, else the upper one).
enum MESSAGE_PANEL_WORD : int {
  kSceneTitleTimer = 0,
  kMessageTimer = 1,
  kMessageStyle = 2,
};
// Posts a short message: its text, the panel's timer start and place.
void PostMapMessage(GAME_DATA& gd, const char* text, int timer, int style);
// The timers' next value on a 50-ms tick (0 once they reach 512), and the level they show.
int SceneBannerStep(int timer);
int MessagePanelStep(int timer);
int PanelLevel(int timer);

// The shop's pad order: its buttons in the order the pad walks them. `rowFilled` says which of the
// six rows shown hold an entry; `listLength` is the length of the list. `rows` gets the number of
// filled rows.
struct SHOP_PAD_ORDER {
  int buttons[23];
  int count;
  int rows;
};
SHOP_PAD_ORDER ShopPadOrder(const bool rowFilled[6], int listLength);
// One pad step over that order: the position after the pad's x and y directions, clamped.
int ShopPadStep(int selection, int axisX, int axisY, const SHOP_PAD_ORDER& order);
// The money a sale brings (rate in per cent, truncated), and the money's upper bound.
constexpr int32_t kMoneyCap = 9999999;
