// An author's texts in every place the game shows them, drawn by the program on the OpenGL device
// with the sample game's pictures and fonts, and read back: each place is drawn once with its text
// and once without, and every pixel the text changed must lie inside the place's box (its frame,
// its column up to the next column, its panel); no text may leave nothing drawn. The texts: all
// Chinese at the editor's byte limit of the field, mixed Chinese, Latin letters, digits and signs,
// and wide letters at the limit. Where the place cannot hold the Chinese text at its limit, the
// text ends in the mark "…". QV_FRAME_DIR=folder saves each frame as a picture to look at.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle_state.h"
#include "data/party.h"
#include "game/screens/gl/read_back.h"
#include "game/screens/menu_fixture.h"
#include "screens/screens.h"
#include "win32/text.h"

namespace {

using glshots::Rgb;

// A text of whole characters made by repeating a UTF-8 pattern, as long as fits `limit` BIG5
// bytes.
std::string Repeated(const std::string& utf8, size_t limit) {
  std::string out;
  for (;;) {
    for (size_t i = 0; i < utf8.size();) {
      const unsigned char b = static_cast<unsigned char>(utf8[i]);
      const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      const std::string big5 = qv::Utf8ToBig5(utf8.substr(i, n));
      if (out.size() + big5.size() > limit) return out;
      out += big5;
      i += n;
    }
  }
}

// The texts tried in a field of `limit` bytes (a record's text block less its terminator).
struct Sample {
  const char* name;
  std::string big5;
  bool chinese;  // all Chinese, at the limit
};
std::vector<Sample> Samples(size_t limit) {
  std::vector<Sample> out = {
      {"chinese", Repeated("拿去吧這是村長親手採的草藥能恢復體力與少許魔力", limit), true},
      {"mixed", Repeated("恢復30點HP ATK+5 DEF2 MP 100%", limit), false},
      {"wide", Repeated("WMWM", limit), false},
  };
  // A line of talk, with its punctuation, where the field holds more than a name.
  if (limit > 31) out.push_back({"talk", Repeated("拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100%", limit), false});
  return out;
}

struct Frame {
  std::vector<Rgb> px;
  int w = 0, h = 0;
  Rgb At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool Dark(Rgb p) { return p.r + p.g + p.b < 24; }

// What a text drew: the pixels that differ between the frames with and without it.
struct Ink {
  int count = 0;
  RECT bounds{1 << 20, 1 << 20, -1, -1};
  int outside = 0;   // of them outside the box
  POINT firstOutside{-1, -1};
};

Ink Compare(const Frame& with, const Frame& without, RECT box, const std::function<bool(int, int)>& allowed = {}) {
  Ink ink;
  for (int y = 0; y < with.h; ++y)
    for (int x = 0; x < with.w; ++x) {
      if (Same(with.At(x, y), without.At(x, y))) continue;
      ++ink.count;
      ink.bounds.left = std::min<LONG>(ink.bounds.left, x);
      ink.bounds.top = std::min<LONG>(ink.bounds.top, y);
      ink.bounds.right = std::max<LONG>(ink.bounds.right, x + 1);
      ink.bounds.bottom = std::max<LONG>(ink.bounds.bottom, y + 1);
      const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (!inBox || (allowed && !allowed(x, y))) {
        if (ink.outside++ == 0) ink.firstOutside = POINT{x, y};
      }
    }
  return ink;
}

// Whether the text ends in the mark "…": in the lower three quarters of its last line (above the
// ink's bottom, clear of a line above), the columns of its last character (as wide as a glyph,
// from that line's right end) hold ink in a band of rows no taller than a third of the glyph and
// its outline and shadow, where a character fills most of its height.
bool EndsInMark(const Frame& with, const Frame& without, const Ink& ink, int size) {
  auto inked = [&](int x, int y) { return !Same(with.At(x, y), without.At(x, y)); };
  const int lineTop = std::max<int>(ink.bounds.top, ink.bounds.bottom - size * 3 / 4);
  int right = -1;
  for (int y = lineTop; y < ink.bounds.bottom; ++y)
    for (int x = ink.bounds.left; x < ink.bounds.right; ++x)
      if (inked(x, y)) right = std::max(right, x + 1);
  int top = 1 << 20, bottom = -1;
  for (int y = lineTop; y < ink.bounds.bottom; ++y)
    for (int x = std::max<int>(ink.bounds.left, right - size * 9 / 10); x < right; ++x) {
      if (!inked(x, y)) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  return bottom >= top && bottom - top + 1 <= size / 3 + 4;
}

// The light blue panels of the hint list and the battle's information boxes (ARGB (220, 170, 230,
// 250) over black), with their dark outline: the rectangle their colour covers, one pixel more.
RECT PanelBounds(const Frame& f) {
  RECT r{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      const Rgb p = f.At(x, y);
      if (std::abs(p.r - 147) > 12 || std::abs(p.g - 198) > 12 || std::abs(p.b - 216) > 12) continue;
      r.left = std::min<LONG>(r.left, x - 1);
      r.top = std::min<LONG>(r.top, y - 1);
      r.right = std::max<LONG>(r.right, x + 2);
      r.bottom = std::max<LONG>(r.bottom, y + 2);
    }
  return r;
}

class TextPlacesTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    const std::filesystem::path sample = QV_SAMPLE_DIR;
    for (const char* name : {"menu.abs", "icon.abs", "font", "Veltrane.dat"})
      std::filesystem::create_symlink(sample / name, dir_.File(name));
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  void StartMode(int mode) {
    main_.reset();
    Start(mode);
    GAME_DATA& g = gd();
    g.sessionFlag = 1;
    g.inputFlags = 0;
    g.hoverScreen = 0;
    for (uint8_t& f : g.tickFlags) f = 0;
    for (int i = 0; i < 4; ++i) g.partyIds[i] = 0;
    g.partyIds[0] = 1;
    input_.cursor = POINT{1, 1};
  }

  Frame Grab(const std::string& name) {
    Frame f;
    f.px = glshots::ReadBack(device(), name.c_str(), &f.w, &f.h);
    return f;
  }

  // Design units (640 x 480) to display pixels, as the screens scale them.
  int X(int x) { return static_cast<int>(static_cast<float>(x) * (static_cast<float>(view().m_SetGame.width) / 640.0f)); }
  int Y(int y) { return static_cast<int>(static_cast<float>(y) * (static_cast<float>(view().m_SetGame.height) / 480.0f)); }
  RECT Design(RECT r) { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
  // The strips of the banner and the message panel are placed in 800 x 600 units.
  RECT Strip(int top, int bottom) {
    const float sx = static_cast<float>(view().m_SetGame.width) / 800.0f;
    const float sy = static_cast<float>(view().m_SetGame.height) / 600.0f;
    return RECT{static_cast<LONG>(200 * sx), static_cast<LONG>(static_cast<float>(top) * sy), static_cast<LONG>(546 * sx),
                static_cast<LONG>(static_cast<float>(bottom) * sy)};
  }

  // One place: `show` puts the text where the place shows it (an empty text for the frame without)
  // and draws the frame; `box` is where the text may draw, in display pixels.
  struct Place {
    std::string name;
    size_t limit;
    std::function<void(const std::string&)> show;
    std::function<RECT()> box;
    int size;           // glyph size of the text, for the mark
    bool cutsChinese;   // the Chinese text at the limit is longer than the place holds
    bool onPanel = false;  // the text must also stay on the light blue panel it is drawn on
  };

  // Each text of each place drawn, checked inside its box, with the mark where it must be cut (the
  // places' columns hold the Chinese texts at their limits in the largest display mode, not in the
  // smallest: `marks` says whether to look for it).
  void Check(const std::vector<Place>& places, const std::string& mode, bool marks) {
    for (const Place& p : places) {
      p.show("");
      const Frame without = Grab(p.name + "-empty-" + mode);
      for (const Sample& s : Samples(p.limit)) {
        SCOPED_TRACE(p.name + ", " + s.name + ", " + mode);
        p.show(s.big5);
        const Frame with = Grab(p.name + "-" + s.name + "-" + mode);
        RECT box = p.box();
        if (p.onPanel) {
          const RECT panel = PanelBounds(with);
          box = RECT{std::max(box.left, panel.left), std::max(box.top, panel.top), std::min(box.right, panel.right),
                     std::min(box.bottom, panel.bottom)};
        }
        const Ink ink = Compare(with, without, box);
        EXPECT_GT(ink.count, 20) << "the text drew nothing";
        EXPECT_EQ(ink.outside, 0) << "ink at (" << ink.firstOutside.x << ", " << ink.firstOutside.y << "), the box is ("
                                  << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ")";
        if (marks && s.chinese && p.cutsChinese) { EXPECT_TRUE(EndsInMark(with, without, ink, p.size)) << "no mark at the cut"; }
      }
    }
  }

  ITEM_DATA& Item(int id, const std::string& name, const std::string& description) {
    ITEM_DATA& it = gd().items[id];
    SetRecordText(it.name, name.c_str());
    SetRecordText(it.description, description.c_str());
    return it;
  }
  void ClearInventory() {
    for (int i = 0; i < kInventorySlots; ++i) gd().inventoryIds[i] = 0, gd().inventoryQty[i] = 0;
  }
  void Menu(int screen) {
    gd().screen = screen;
    engine().Clear(7, 0);
    view().DrawMenuScreen();
  }

  void ItemsScreen(const std::string& name, const std::string& description) {
    GAME_DATA& g = gd();
    ClearInventory();
    Item(1, name, description).category = 0;
    g.inventoryIds[0] = 1;
    g.inventoryQty[0] = 3;
    UI_LAYOUT& l = g.layouts[5];
    l.selected = 0;
    l.layoutState[0] = l.layoutState[1] = 0;
    l.layoutState[2] = 5;
    Menu(SCREEN_ITEMS);
  }
  void MagicScreen(const std::string& name, const std::string& description) {
    GAME_DATA& g = gd();
    MAGIC_DATA& m = g.magics[10];
    SetRecordText(m.name, name.c_str());
    SetRecordText(m.description, description.c_str());
    m.kind = 0;
    m.cost = 5;
    m.magicChoiceA = 2;
    CHAR_DATA& r = g.party[PartyFormIndex(g, 0)];
    for (uint16_t& id : r.magicList) id = 0;
    r.magicList[0] = 10;
    UI_LAYOUT& l = g.layouts[6];
    l.selected = 0;
    l.layoutState[0] = l.layoutState[1] = l.layoutState[2] = 0;
    l.layoutState[3] = 5;
    Menu(SCREEN_MAGIC);
  }
  // Item 20 in the list of the weapon slot, item 21 worn as the weapon.
  void EquipmentScreen(const std::string& listed, const std::string& description, const std::string& worn) {
    GAME_DATA& g = gd();
    ClearInventory();
    ITEM_DATA& it = Item(20, listed, description);
    it.equipSlot = 0;
    it.itemSwitches[0] = 1;
    Item(21, worn, "").equipSlot = 0;
    g.inventoryIds[0] = 20;
    g.inventoryQty[0] = 2;
    g.party[0].weapon = 21;
    UI_LAYOUT& l = g.layouts[7];
    l.selected = 0;
    for (int k = 0; k < 5; ++k) l.layoutState[k] = 0;
    l.layoutState[1] = l.layoutState[3] = 5;
    Menu(SCREEN_EQUIPMENT);
  }
  void StatusScreen(const std::string& worn) {
    Item(21, worn, "");
    gd().party[0].weapon = 21;
    gd().layouts[4].selected = 0;
    Menu(SCREEN_STATUS);
  }
  void PlaceName(const std::string& name) {
    SetRecordText(SceneAt(gd(), gd().curScene())->name, name.c_str());
    ClearInventory();
    Menu(SCREEN_ITEMS);
  }

  std::vector<Place> MenuPlaces() {
    const int f1 = view().m_FontSize[1], f0 = view().m_FontSize[0];
    const std::string n = Big5Name();
    return {
        {"items-name", 31, [this](const std::string& t) { ItemsScreen(t, ""); },
         [this] { return Design({318, 99, 549, 126}); }, f1, true},
        {"items-description", 59, [this, n](const std::string& t) { ItemsScreen(n, t); },
         [this] { return Design({0, 210, 278, 277}); }, f1, true},
        {"magic-name", 31, [this](const std::string& t) { MagicScreen(t, ""); },
         [this] { return Design({318, 99, 502, 126}); }, f1, true},
        {"magic-description", 59, [this, n](const std::string& t) { MagicScreen(n, t); },
         [this] { return Design({0, 210, 278, 277}); }, f1, true},
        // The quantity stands 128 pixels right of the name's start.
        {"equipment-list", 31, [this, n](const std::string& t) { EquipmentScreen(t, "", n); },
         [this] { return RECT{X(388), Y(300), X(390) + 128, Y(326)}; }, f1, true},
        {"equipment-worn", 31, [this, n](const std::string& t) { EquipmentScreen(n, "", t); },
         [this] { return Design({296, 121, 431, 147}); }, f1, true},
        {"equipment-description", 59, [this, n](const std::string& t) { EquipmentScreen(n, t, n); },
         [this] { return Design({360, 383, 638, 450}); }, f1, false},
        {"status-worn", 31, [this](const std::string& t) { StatusScreen(t); },
         [this] { return Design({480, 294, 614, 320}); }, f1, true},
        {"place-line", 31, [this](const std::string& t) { PlaceName(t); },
         [this] { return Design({298, 458, 640, 480}); }, f0, false},
    };
  }

  static std::string Big5Name() { return qv::Utf8ToBig5("草藥"); }

  void ShopScreen(const std::string& name, const std::string& description) {
    GAME_DATA& g = gd();
    Item(22, name, description).price = 60;
    for (uint16_t& id : g.shops[0].stock) id = 0;
    g.shops[0].stock[0] = 22;
    UI_LAYOUT& l = g.layouts[10];
    l.selected = 0;
    l.layoutState[0] = l.layoutState[1] = 0;
    l.layoutState[2] = 5;
    g.screen = SCREEN_SHOP;
    engine().Clear(7, 0);
    view().RunShopScreen(0);
  }
  // Main event 40's open hint, or history entry 7 unlocked by it.
  void SystemScreen(int list, const std::string& text) {
    GAME_DATA& g = gd();
    for (int i = 0; i < kMainEventCount; ++i) g.mainEvents[i].hintFlag = 0;
    for (int i = 0; i < kHistoryCount; ++i) g.histories[i].text[0] = 0;
    g.mainEvents[40].hintFlag = 1;
    g.mainEvents[40].state = 2;
    SetRecordText(g.mainEvents[40].hintText, list == 0 ? text.c_str() : "");
    g.histories[7].historyNumber = 40;
    SetRecordText(g.histories[7].text, list == 1 ? text.c_str() : "");
    g.layouts[8].layoutState[0] = list;
    g.layouts[8].layoutState[1] = 0;
    Menu(SCREEN_SYSTEM);
  }
  void SaveScreen(const std::string& place) {
    GAME_DATA& g = gd();
    scrtest::WriteBytes(dir_.File("Save/VT0.sav"), scrtest::SaveFileBytes(25, {1, 0, 0, 0}, 3));
    SetRecordText(g.scenes[3].name, place.c_str());
    g.layouts[12].selected = 0;
    g.layouts[12].layoutState[0] = 0;
    Menu(SCREEN_SAVELOAD);
  }
  // The overlay over a cleared frame on the walking panel's screen.
  void Overlay() {
    gd().screen = SCREEN_WALK;
    engine().Clear(7, 0);
    view().DrawOverlay();
  }

  std::vector<Place> ShopAndSystemPlaces() {
    const int f1 = view().m_FontSize[1], f0 = view().m_FontSize[0];
    const std::string n = Big5Name();
    return {
        // The price stands at 425, the description's frame spans the screen's width.
        {"shop-name", 31, [this](const std::string& t) { ShopScreen(t, ""); },
         [this] { return Design({264, 144, 425, 170}); }, 16, true},
        {"shop-description", 59, [this, n](const std::string& t) { ShopScreen(n, t); },
         [this] { return Design({6, 396, 638, 428}); }, 16, false},
        // The list's rows end at the scroll bar.
        {"system-hint", 119, [this](const std::string& t) { SystemScreen(0, t); },
         [this] { return Design({169, 102, 618, 126}); }, f0, true},
        {"system-history", 119, [this](const std::string& t) { SystemScreen(1, t); },
         [this] { return Design({169, 102, 618, 126}); }, f0, true},
        // The place ends before the money.
        {"save-place", 31, [this](const std::string& t) { SaveScreen(t); },
         [this] { return Design({267, 92, 488, 122}); }, f1, true},
        {"shop-place", 31,
         [this](const std::string& t) {
           SetRecordText(SceneAt(gd(), gd().curScene())->name, t.c_str());
           ShopScreen(Big5Name(), "");
         },
         [this] { return Design({298, 458, 640, 480}); }, 12, false},
    };
  }

  std::vector<Place> OverlayPlaces() {
    GAME_DATA& g = gd();
    const int panel = view().m_SetGame.width == 640 ? 19 : 24;
    return {
        {"banner", 31,
         [this](const std::string& t) {
           SetRecordText(SceneAt(gd(), gd().curScene())->name, t.c_str());
           gd().messagePanel[kSceneTitleTimer] = 255;
           Overlay();
         },
         [this] { return Strip(36, 67); }, panel, true},
        // What the game puts in the message panel: "獲得" and an item's name.
        {"message-panel", 31,
         [this](const std::string& t) {
           std::string text = t.empty() ? t : qv::Utf8ToBig5("獲得 ") + t;
           SetRecordText(gd().messageText, text.c_str());
           gd().messagePanel[kSceneTitleTimer] = 0;
           gd().messagePanel[kMessageTimer] = 255;
           gd().messagePanel[kMessageStyle] = 0;
           Overlay();
           gd().messagePanel[kMessageTimer] = 0;
         },
         [this] { return Strip(220, 248); }, panel, true},
        {"big-text", 41,
         [this](const std::string& t) {
           SetRecordText(gd().messageText, t.c_str());
           gd().messageShown = 1;
           Overlay();
           gd().messageShown = 0;
         },
         [this] { return RECT{0, 0, view().m_SetGame.width, view().m_SetGame.height}; }, 32, false},
        // The companion's hint list near the view's bottom right corner: inside the view and inside
        // its panel (checked by its colour below).
        {"hint-panel", 119,
         [this, &g](const std::string& t) {
           for (int i = 0; i < kMainEventCount; ++i) g.mainEvents[i].hintFlag = 0;
           for (int m : {41, 42}) {
             g.mainEvents[m].hintFlag = 1;
             SetRecordText(g.mainEvents[m].hintText, t.empty() ? "" : t.c_str());
           }
           g.hintListShown = 1;
           g.hintList[0] = view().m_SetGame.width - 100;
           g.hintList[1] = view().m_SetGame.height - 60;
           g.hintList[2] = 2;
           Overlay();
           g.hintListShown = 0;
         },
         [this] { return RECT{0, 0, view().m_SetGame.width, view().m_SetGame.height}; }, 12, false, true},
    };
  }
};

// The said line: a talk of BOX 4 in scene 0, before a camera looking north over the origin.
class TalkPlacesTest : public TextPlacesTest {
 protected:
  static constexpr int kBox = 4;
  void StartWorld(int mode) {
    StartMode(mode);
    EnterWorld();
    gd().sessionFlag = 1;
    gd().curScene() = 0;
    QUORVEX& e = engine();
    e.m_CameraEye = D3DXVECTOR3(0, 40, -120);
    e.m_CameraAt = D3DXVECTOR3(0, 0, 0);
    e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    e.UpdateCamera();
    e.GetCameraPlane(20000.0f);
    e.InitPick(view().m_SetGame.width / 2, view().m_SetGame.height / 2);
  }
  // The speaker says `text` (BIG5), its name `name`, `typed` bytes of it typed, the bubble open.
  void Say(const std::string& name, const std::string& text, int typed, int kind = 18) {
    SCENE_DATA* scene = SceneAt(gd(), 0);
    TALK_DATA& t = scene->talks[7];
    std::memset(&t, 0, sizeof t);
    SetRecordText(t.title, name.c_str());
    SetRecordText(t.text, text.c_str());
    EVENT_BOX& b = scene->boxes[kBox];
    b.centre = VEC3{0, 10, 0};
    b.curCommand = 0;
    b.commandCount = 2;
    b.talking = 1;
    b.textLength = static_cast<uint16_t>(std::strlen(t.text));
    b.textPos = static_cast<uint16_t>(std::min<int>(typed, b.textLength));
    gd().talkKind = kind;
    gd().talkRequest = TALK_REQUEST{};
    gd().talkRequest.talk = 7;
    gd().talkRequest.box = kBox;
    gd().talkRequest.word5 = 100;
    gd().talkRequest.word90 = 2;
  }
  Frame Draw(const std::string& name) {
    for (uint8_t& f : gd().tickFlags) f = 0;
    engine().Clear(7, 0);
    view().DrawDialogue();
    return Grab(name);
  }
  EVENT_BOX& Box() { return SceneAt(gd(), 0)->boxes[kBox]; }
};

// A said line of every kind at the dialogue page's limit (119 bytes) stands on its bubble, page by
// page: each page's text lies on the bubble's own picture (the frame before its first character is
// typed), none is empty, and the pages, turned by a press each, show the whole line and end it. The
// speaker's name stays on the bubble's name tab, cut with the mark when longer than the tab.
TEST_F(TalkPlacesTest, ASaidLineStandsOnItsBubblePageByPage) {
  StartWorld(0);
  const std::string m = "mode0";
  {
    for (const Sample& s : Samples(119)) {
      SCOPED_TRACE(std::string(s.name) + ", " + m);
      Say(qv::Utf8ToBig5("村長"), s.big5, 0);
      int pages = 0;
      while (gd().talkKind == 18 && pages < 10) {
        ++pages;
        const Frame art = Draw("bubble-" + std::string(s.name) + "-page" + std::to_string(pages) + "-art-" + m);
        // The Chinese line types to the page's end, 2 bytes on each 33-ms tick (or 50-ms, for slow
        // text); the others are shown whole by a press.
        for (int i = 0; i < 80 && s.chinese && gd().talkKind == 18; ++i) {
          for (uint8_t& f : gd().tickFlags) f = 0;
          gd().tickFlags[2] = gd().tickFlags[3] = 1;
          view().DrawDialogue();
        }
        if (!s.chinese) {
          gd().inputFlags = 0x100;
          view().DrawDialogue();
        }
        const Frame page = Draw("bubble-" + std::string(s.name) + "-page" + std::to_string(pages) + "-" + m);
        const Ink ink = Compare(page, art, RECT{0, 0, page.w, page.h}, [&](int x, int y) { return !Dark(art.At(x, y)); });
        EXPECT_GT(ink.count, 50) << "page " << pages << " shows nothing";
        EXPECT_EQ(ink.outside, 0) << "page " << pages << ": ink off the bubble at (" << ink.firstOutside.x << ", "
                                  << ink.firstOutside.y << ")";
        gd().inputFlags = 0x100;
        view().DrawDialogue();
      }
      EXPECT_EQ(gd().talkKind, 0) << "the last page's press ends the line";
      // The Chinese line of 59 characters takes two pages of three lines of ten.
      if (s.chinese) { EXPECT_EQ(pages, 2); }
    }
    // The name: on the tab, and at the limit (15 characters) cut with the mark.
    for (const Sample& s : Samples(31)) {
      SCOPED_TRACE(std::string("name ") + s.name + ", " + m);
      Say("", qv::Utf8ToBig5("你好"), 119);
      const Frame art = Draw("name-empty-" + m);
      Say(s.big5, qv::Utf8ToBig5("你好"), 119);
      const Frame named = Draw("name-" + std::string(s.name) + "-" + m);
      const Ink ink = Compare(named, art, RECT{0, 0, named.w, named.h}, [&](int x, int y) { return !Dark(art.At(x, y)); });
      EXPECT_GT(ink.count, 20);
      EXPECT_EQ(ink.outside, 0) << "name off its tab at (" << ink.firstOutside.x << ", " << ink.firstOutside.y << ")";
      if (s.chinese) { EXPECT_TRUE(EndsInMark(named, art, ink, ink.bounds.bottom - ink.bounds.top)) << "no mark at the cut"; }
    }
  }
}

// In the letterbox of a cinematic the said line stays inside the bottom bar, page by page, with
// its speaker's name above it.
TEST_F(TalkPlacesTest, ASaidLineStaysInsideTheLetterbox) {
  for (int mode : {0, 2}) {
    StartWorld(mode);
    gd().cinematicCounter = 80;
    const std::string m = "mode" + std::to_string(mode);
    const int bar = static_cast<int>(80.0f * static_cast<float>(view().m_SetGame.height) / 600.0f);
    const RECT box{0, view().m_SetGame.height - bar, view().m_SetGame.width, view().m_SetGame.height};
    for (const Sample& s : Samples(119)) {
      SCOPED_TRACE(std::string(s.name) + ", " + m);
      Say(Repeated("村長的女兒", 31), s.big5, 0);
      int pages = 0;
      Frame art = Draw("letterbox-art-" + m);
      while (gd().talkKind == 18 && pages < 10) {
        ++pages;
        gd().inputFlags = 0x100;  // the press that shows the page whole
        view().DrawDialogue();
        const Frame page = Draw("letterbox-" + std::string(s.name) + "-page" + std::to_string(pages) + "-" + m);
        const Ink ink = Compare(page, art, box);
        EXPECT_GT(ink.count, 50) << "page " << pages;
        EXPECT_EQ(ink.outside, 0) << "page " << pages << ": ink at (" << ink.firstOutside.x << ", " << ink.firstOutside.y
                                  << ")";
        gd().inputFlags = 0x100;
        view().DrawDialogue();
        art = Draw("letterbox-art-" + m);  // the next page before its first character
      }
      EXPECT_EQ(gd().talkKind, 0);
      // 119 wide letters (the sample's font draws W and M nearly a cell wide) take more lines than
      // the bar holds below the name at 640 x 480: the rest comes on a page of its own, not below
      // the screen's edge.
      if (mode == 0 && std::string(s.name) == "wide") { EXPECT_GE(pages, 2); }
    }
  }
}

// A question and its answers stay inside the question's panel.
TEST_F(TalkPlacesTest, AQuestionAndItsAnswersStayInsideThePanel) {
  StartWorld(0);
  const std::string m = "mode0";
  {
    input_.cursor = POINT{1, 1};
    auto ask = [&](const std::string& question, const std::string& answer) {
      Say(qv::Utf8ToBig5("村長"), question, 119, 19);
      gd().talkRequest.choiceCount = 2;
      gd().talkRequest.choiceBoxes[0] = 9;
      gd().talkRequest.choiceBoxes[1] = 10;
      gd().talkRequest.cursorX = 100;
      gd().talkRequest.cursorY = 100;
      SetRecordText(gd().choiceTexts[0], answer.c_str());
      SetRecordText(gd().choiceTexts[1], answer.c_str());
    };
    const RECT panel{100, 100, 100 + X(256), 100 + Y(125)};
    for (const Sample& s : Samples(119)) {
      SCOPED_TRACE(std::string("question ") + s.name + ", " + m);
      ask("", "");
      const Frame art = Draw("question-empty-" + m);
      ask(s.big5, "");
      const Ink ink = Compare(Draw("question-" + std::string(s.name) + "-" + m), art, panel);
      EXPECT_GT(ink.count, 20);
      EXPECT_EQ(ink.outside, 0) << "ink at (" << ink.firstOutside.x << ", " << ink.firstOutside.y << ")";
    }
    // Answers are the event commands' texts, 21 bytes at most.
    for (const Sample& s : Samples(21)) {
      SCOPED_TRACE(std::string("answer ") + s.name + ", " + m);
      ask("", "");
      const Frame art = Draw("answer-empty-" + m);
      ask("", s.big5);
      const Ink ink = Compare(Draw("answer-" + std::string(s.name) + "-" + m), art, panel);
      EXPECT_GT(ink.count, 20);
      EXPECT_EQ(ink.outside, 0) << "ink at (" << ink.firstOutside.x << ", " << ink.firstOutside.y << ")";
    }
  }
}

// The horizontal middle of what a frame shows (its columns that hold anything not dark).
float InkMiddle(const Frame& f, RECT area) {
  int left = 1 << 20, right = -1;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (!Dark(f.At(x, y))) left = std::min(left, x), right = std::max(right, x);
  return right < left ? -1.0f : 0.5f * static_cast<float>(left + right);
}

// The name of the scene an exit leads to stands centred over the exit, whatever its characters:
// Chinese, narrow digits, wide letters and a mix of them all stand on the same middle.
TEST_F(TalkPlacesTest, AnExitsLabelStandsCentredOverIt) {
  StartWorld(0);
  GAME_DATA& g = gd();
  SCENE_DATA* scene = SceneAt(g, 0);
  EVENT_BOX& exit = scene->boxes[5];
  exit.boxType = BOX_EXIT;
  exit.centre = VEC3{0, 0, 0};
  exit.target = 3;
  exit.mainEvent = 0;
  exit.conditions[0] = exit.conditions[1] = exit.conditions[2] = 0;
  exit.requiredState = g.mainEvents[0].state;
  g.showExitNames = 1;
  g.cinematicCounter = 0;
  // Near the label, so that it stands large.
  QUORVEX& e = engine();
  e.m_CameraEye = D3DXVECTOR3(0, 16, -30);
  e.m_CameraAt = D3DXVECTOR3(0, 12, 0);
  e.UpdateCamera();
  e.GetCameraPlane(20000.0f);
  std::vector<float> middles;
  for (const char* name : {"村長的家", "1111111111", "WMWMWM", "北方荒野30 HP"}) {
    SCOPED_TRACE(name);
    SetRecordText(g.scenes[3].name, qv::Utf8ToBig5(name).c_str());
    engine().m_FogColor = 0;  // the exit's rings, coloured by the fog, add nothing
    engine().Clear(7, 0);
    view().RenderSceneMarkers();
    const Frame f = Grab(std::string("exit-") + name);
    middles.push_back(InkMiddle(f, RECT{0, 0, f.w, f.h}));
    EXPECT_GT(middles.back(), 0.0f) << "no label";
  }
  for (float m : middles) EXPECT_NEAR(m, middles[0], 2.0f);
}

// The texts of the banner strip and the message panel stand centred on their strips.
TEST_F(TextPlacesTest, PanelTextsStandCentredOnTheirStrips) {
  StartMode(0);
  GAME_DATA& g = gd();
  const RECT strip = Strip(220, 248);
  for (const char* text : {"村長的家", "1111111111", "WMWMWM", "獲得 草藥30 HP"}) {
    SCOPED_TRACE(text);
    SetRecordText(g.messageText, qv::Utf8ToBig5(text).c_str());
    g.messagePanel[kMessageTimer] = 255;
    g.messagePanel[kMessageStyle] = 0;
    Overlay();
    const Frame with = Grab(std::string("strip-") + text);
    SetRecordText(g.messageText, "");
    g.messagePanel[kMessageTimer] = 255;
    Overlay();
    const Frame without = Grab("strip-empty");
    const Ink ink = Compare(with, without, strip);
    ASSERT_GT(ink.count, 20);
    EXPECT_NEAR(0.5f * static_cast<float>(ink.bounds.left + ink.bounds.right),
                0.5f * static_cast<float>(strip.left + strip.right), 2.0f);
  }
  g.messagePanel[kMessageTimer] = 0;
}

// The battle's lists, enemy lines, tooltips and results panel.
class BattlePlacesTest : public TextPlacesTest {
 protected:
  void StartBattle(int mode) {
    StartMode(mode);
    GAME_DATA& g = gd();
    view().m_Scene->keyCount = 300;
    BATTLE_BLOCK& b = g.battle;
    b.battleState = BATTLE_FIGHT;
    b.battlePhase = PHASE_FIGHT;
    b.battleCounter = 299;
    for (int c = 0; c < kCombatants; ++c) {
      b.hp[c] = b.maxHp[c] = 100;
      b.mp[c] = b.maxMp[c] = 50;
      b.sp[c] = b.maxSp[c] = 20;
      b.ap[c] = 40;
      b.apCap[c] = 100;
      b.turnThreshold[c] = 40;
      b.turnGauge[c] = 20;
    }
    b.enemyIds[0] = 17;
    for (int k = 1; k < 3; ++k) b.enemyIds[k] = 0;
    b.activeCombatant = 1;
    b.actionState[0] = ACT_CHOOSE;
  }
  void Hud() {
    engine().Clear(7, 0xFF000000u);
    view().DrawBattleHud();
  }
  // The hero's one attack magic, its list open; the cursor over its row for the tooltip.
  void MagicList(const std::string& name, const std::string& description, bool hover) {
    GAME_DATA& g = gd();
    MAGIC_DATA& m = g.magics[10];
    SetRecordText(m.name, name.c_str());
    SetRecordText(m.description, description.c_str());
    m.kind = 0;
    m.cost = 5;
    m.magicChoiceA = 2;
    for (uint16_t& id : g.party[0].magicList) id = 0;
    g.party[0].magicList[0] = 10;
    BattleCommand(g) = BC_MAGIC;
    BattleListRow(g) = 0;
    const RECT& row = g.layouts[kBattleLayout].buttons[25].screenRect;
    input_.cursor = hover ? POINT{row.left + 4, row.top + 4} : POINT{600, 20};
    // The row under the cursor is highlighted from the frame after it is found.
    Hud();
    Hud();
  }
  void ItemList(const std::string& name) {
    GAME_DATA& g = gd();
    ClearInventory();
    Item(1, name, "").category = 0;
    g.inventoryIds[0] = 1;
    g.inventoryQty[0] = 3;
    BattleCommand(g) = BC_ITEM;
    BattleListRow(g) = 0;
    input_.cursor = POINT{600, 20};
    Hud();
  }

  std::vector<Place> Places() {
    const int f1 = view().m_FontSize[1], f0 = view().m_FontSize[0];
    const std::string n = Big5Name();
    auto rowBox = [this] {
      const RECT& row = gd().layouts[kBattleLayout].buttons[25].screenRect;
      return RECT{row.left - 1, row.top - 1, row.right + 2, row.bottom + 3};
    };
    return {
        {"battle-magic-row", 31, [this](const std::string& t) { MagicList(t, "", false); }, rowBox, f1, true},
        {"battle-item-row", 31, [this](const std::string& t) { ItemList(t); }, rowBox, f1, true},
        {"battle-tooltip", 59, [this, n](const std::string& t) { MagicList(n, t, true); },
         [this] { return RECT{0, 0, view().m_SetGame.width, view().m_SetGame.height}; }, 12, false, true},
        // The enemy's line: inside its frame, 169 units wide.
        {"battle-enemy", 31,
         [this](const std::string& t) {
           SetRecordText(gd().characters[17].name, t.c_str());
           BattleCommand(gd()) = 0;
           Hud();
         },
         [this] { return Design({0, 0, 169, 29}); }, f0, true},
        {"battle-drop", 31,
         [this](const std::string& t) {
           Item(30, t, "");
           gd().characters[17].armour = 30;
           gd().battle.battlePhase = PHASE_VICTORY;
           Hud();
           gd().battle.battlePhase = PHASE_FIGHT;
         },
         [this] { return Design({200, 100, 454, 304}); }, f1, true},
        // The level-up panel: the member's name on the level's strip ends before the label "等級"
        // the sample's picture shows before the level (at 392); the magic learnt stays on its
        // strip (60, 368)-(600, 414).
        {"level-up-name", 31,
         [this](const std::string& t) {
           LevelUp(t, 0, "");
           Hud();
           gd().battle.battlePhase = PHASE_FIGHT;
         },
         // (The mark is looked for in the last 14 pixels of ink, as at the lists' 16-pixel glyphs: a
         // 24-pixel cell's width reaches into the character before the mark's dots.)
         [this] { return Design({268, 60, 390, 104}); }, 16, true},
        {"level-up-magic", 31,
         [this, n](const std::string& t) {
           LevelUp(n, 10, t);
           Hud();
           gd().battle.battlePhase = PHASE_FIGHT;
         },
         [this] { return Design({60, 368, 600, 414}); }, 24, false},
    };
  }
  // The first member's level-up panel, the level applied; magic `magic` (0: none) learnt with
  // that name.
  void LevelUp(const std::string& name, int magic, const std::string& magicName) {
    GAME_DATA& g = gd();
    CHAR_DATA& r = g.party[PartyFormIndex(g, 0)];
    SetRecordText(r.name, name.c_str());
    r.level = 2;
    SetRecordText(g.magics[10].name, magicName.c_str());
    g.levelUps[0].magicAt[2] = static_cast<uint8_t>(magic);
    BATTLE_BLOCK& b = g.battle;
    b.battlePhase = PHASE_LEVEL_UP;
    for (uint8_t& f : b.levelUpFlags) f = 0;
    b.levelUpFlags[0] = 1;
  }
};

TEST_F(BattlePlacesTest, BattleTextsStayInsideTheirRowsFramesAndPanels) {
  for (int mode : {0, 2}) {
    StartBattle(mode);
    Check(Places(), "mode" + std::to_string(mode), mode == 0);
  }
}

TEST_F(TextPlacesTest, MenuScreensKeepTextsInsideTheirPlaces) {
  for (int mode : {0, 2}) {
    StartMode(mode);
    Check(MenuPlaces(), "mode" + std::to_string(mode), mode == 0);
  }
}

TEST_F(TextPlacesTest, ShopSystemAndSaveScreensKeepTextsInsideTheirPlaces) {
  for (int mode : {0, 2}) {
    StartMode(mode);
    Check(ShopAndSystemPlaces(), "mode" + std::to_string(mode), mode == 0);
  }
}

TEST_F(TextPlacesTest, OverlayTextsStayOnTheirStripsAndPanels) {
  StartMode(0);
  Check(OverlayPlaces(), "mode0", true);
}

}  // namespace
