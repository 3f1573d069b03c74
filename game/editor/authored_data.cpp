/*
 * Keeps byte images of the stored records and merges into them only the fields that an edit
 * changed. Adopt or AdoptLive fills the copy; Begin then takes images of the live tables, End
 * takes them again, and CopyChangedFields carries over each field whose bytes differ between the
 * two. The field offsets come from running the same writer functions on empty records, so
 * comparing and writing share one layout. Image joins the stored pieces into a file again, led by
 * the counts in the stored heads, and Dirty compares that with baseline_. Until tables_ is filled,
 * edits and partial adoptions leave the copy alone.
 */
#include "editor/authored_data.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "editor/item_pages.h"
#include "win32/le_io.h"

using qv::LeReader;
using qv::LeWriter;

namespace {

// With `fields` given, the writer also notes the offset at which each stored field starts;
// BoxFieldStarts uses that. The bytes are the same either way.
std::vector<uint8_t> BoxHead(const EVENT_BOX& b, std::vector<uint32_t>* fields = nullptr) {
  LeWriter w;
  w.MarkFields(fields);
  WriteStoredBoxHead(w, b);
  return std::move(w.Data());
}

std::vector<uint8_t> SceneHead(const SCENE_DATA& s, std::vector<uint32_t>* fields = nullptr) {
  LeWriter w;
  w.MarkFields(fields);
  WriteStoredSceneHead(w, s);
  return std::move(w.Data());
}

std::vector<uint8_t> TalkImage(const TALK_DATA& t, std::vector<uint32_t>* fields = nullptr) {
  LeWriter w;
  w.MarkFields(fields);
  WriteTalk(w, t);
  return std::move(w.Data());
}

// The counts a stored head holds.
EVENT_BOX ParseBox(const std::vector<uint8_t>& head) {
  EVENT_BOX b{};
  LeReader r(head);
  ReadBoxImage(r, b);
  return b;
}

SCENE_DATA ParseScene(const std::vector<uint8_t>& head) {
  SCENE_DATA s{};
  LeReader r(head);
  ReadSceneImage(r, s);
  return s;
}

// A BOX slot the database never held, as the reader leaves it.
const std::vector<uint8_t>& FreshBoxHead() {
  static const std::vector<uint8_t> head = [] {
    EVENT_BOX b{};
    b.size = VEC3{10.0f, 10.0f, 10.0f};
    // One point, to go with the single zeroed point image that Image pairs with this head.
    b.pointCount = 1;
    return BoxHead(b);
  }();
  return head;
}

// Copies every field whose bytes differ between `before` and `after` into `dst`. Images of
// another size than the record's are taken whole.
void CopyChangedFields(std::vector<uint8_t>& dst, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                       const std::vector<uint32_t>& starts) {
  // `starts` holds ascending offsets, and a field runs to the next start or to the end. With
  // starts 0, 4, 6 and an image of 8 bytes, a change in byte 5 alone copies bytes 4 and 5; the
  // rest of `dst` keeps its values, also where they differ from `after`.
  if (before == after) return;
  if (dst.size() != after.size() || before.size() != after.size()) {
    dst = after;
    return;
  }
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t from = starts[k];
    const size_t to = k + 1 < starts.size() ? starts[k + 1] : after.size();
    // An empty field, or one that would reach past the image, is passed over, so the copy stays
    // inside all three buffers.
    if (from >= to || to > after.size()) continue;
    if (std::memcmp(before.data() + from, after.data() + from, to - from) != 0)
      std::memcpy(dst.data() + from, after.data() + from, to - from);
  }
}

// A string with any byte set: what the tables hold beyond the count, taken in when a recount
// reaches it.
bool TalkHasBytes(const TALK_DATA& t) {
  // Compares the whole struct with a zeroed one, so a string counts as used even when only a field
  // other than its text is set.
  static const TALK_DATA kEmpty{};
  return std::memcmp(&t, &kEmpty, sizeof t) != 0;
}

}  // namespace

// Built once, on the first call. The local tables need to live only until BuildTableImage returns,
// since nothing but the offsets is kept.
const std::vector<uint32_t>& TableFieldStarts() {
  static const std::vector<uint32_t> starts = [] {
    std::vector<uint32_t> f;
    // Empty tables of the right shape: the layout does not depend on the values.
    auto gd = std::make_unique<GAME_DATA>();
    std::vector<HISTORY_DATA> h(kHistoryCount);
    std::vector<MAIN_EVENT> m(kMainEventCount);
    std::vector<CHAR_DATA> c(kCharacterCount);
    std::vector<MAGIC_DATA> g(kMagicCount);
    std::vector<LEVEL_DATA> l(kLevelUpCount);
    std::vector<BATTLE_DATA> b(kBattleCount);
    std::vector<ITEM_DATA> i(kItemCount);
    std::vector<SHOP_DATA> s(kShopCount);
    gd->histories = h.data();
    gd->mainEvents = m.data();
    gd->characters = c.data();
    gd->magics = g.data();
    gd->levelUps = l.data();
    gd->battles = b.data();
    gd->items = i.data();
    gd->shops = s.data();
    BuildTableImage(*gd, &f);
    return f;
  }();
  return starts;
}

const std::vector<uint32_t>& SceneFieldStarts() {
  static const std::vector<uint32_t> starts = [] {
    std::vector<uint32_t> f;
    SceneHead(SCENE_DATA{}, &f);
    return f;
  }();
  return starts;
}

const std::vector<uint32_t>& BoxFieldStarts() {
  static const std::vector<uint32_t> starts = [] {
    std::vector<uint32_t> f;
    BoxHead(EVENT_BOX{}, &f);
    return f;
  }();
  return starts;
}

const std::vector<uint32_t>& TalkFieldStarts() {
  static const std::vector<uint32_t> starts = [] {
    std::vector<uint32_t> f;
    TalkImage(TALK_DATA{}, &f);
    return f;
  }();
  return starts;
}

AuthoredDatabase::AuthoredDatabase() = default;

// Parses into locals and swaps them in at the very end, so each early return leaves the copy, the
// baseline and the revision as they were.
bool AuthoredDatabase::Adopt(const uint8_t* data, size_t size) {
  if (!data || size < kTableSection) return false;
  std::vector<uint8_t> tables(data, data + kTableSection);
  std::vector<Scene> scenes(kSceneCount);
  LeReader r(data + kTableSection, size - kTableSection);
  // Checks that the bytes are there before resizing, so a count in a cut-off file fails instead of
  // allocating for data that does not exist. A length of 0 succeeds without a read, as for a
  // command without a block.
  auto take = [&r](size_t n, std::vector<uint8_t>* out) {
    if (!r.Has(n)) return false;
    out->resize(n);
    return n == 0 || r.Bytes(out->data(), n);
  };
  for (Scene& scene : scenes) {
    if (!take(kSceneImage, &scene.head)) return false;
    const SCENE_DATA head = ParseScene(scene.head);
    // The live tables have fixed room for BOXes and strings; an image that counts more is refused,
    // not cut down.
    if (head.boxCount > kBoxesPerScene || head.talkCount > kTalksPerScene) return false;
    scene.boxes.resize(head.boxCount);
    for (Box& box : scene.boxes) {
      if (!take(kBoxImage, &box.head)) return false;
      const EVENT_BOX b = ParseBox(box.head);
      if (b.commandCount > kCommandsPerBox) return false;
      if (!take(static_cast<size_t>(BoxPointVectors(b)) * kPointImage, &box.points)) return false;
      // Commands vary in length: the last byte of the head is the code, and the code gives the
      // size of the block that follows. Head and block are appended to one run of bytes, which
      // Image walks in the same way.
      for (int c = 0; c < b.commandCount; ++c) {
        std::vector<uint8_t> head;
        if (!take(kCommandHead, &head)) return false;
        std::vector<uint8_t> block;
        if (!take(static_cast<size_t>(CommandBlockSize(head[kCommandHead - 1])), &block)) return false;
        box.commands.insert(box.commands.end(), head.begin(), head.end());
        box.commands.insert(box.commands.end(), block.begin(), block.end());
      }
    }
    scene.talks.resize(head.talkCount);
    for (auto& talk : scene.talks)
      if (!take(kTalkImage, &talk)) return false;
  }
  // Bytes left over mean that the counts and the data disagree, so the image is refused.
  if (!r.AtEnd()) return false;
  tables_.swap(tables);
  scenes_.swap(scenes);
  baseline_.assign(data, data + size);
  // Drops an edit still open: its End finds a depth of 0 and does nothing, so a snapshot of the
  // old tables is never merged into the new copy.
  depth_ = 0;
  ++revision_;
  return true;
}

void AuthoredDatabase::AdoptLive(const GAME_DATA& gd) {
  if (!gd.scenes) return;
  // The tables as the editor shows them, counted as the writer counts them (LiveScene).
  std::vector<Scene> scenes(kSceneCount);
  for (int i = 0; i < kSceneCount; ++i) {
    const SCENE_DATA& s = gd.scenes[i];
    Scene& scene = scenes[size_t(i)];
    // Only the counted BOXes are kept: the rest are not built at all (a database has hundreds
    // of scenes of two hundred BOXes, most of them empty).
    scene = LiveScene(s, CountedBoxes(s));
    // LiveScene also keeps strings found beyond the count; here only the counted ones belong to
    // the copy.
    scene.talks.resize(std::min(scene.talks.size(), size_t(CountedTalks(s))));
  }
  // tables_ and scenes_ must both be in place before Image is called below, which returns nothing
  // while tables_ is empty. Taking the baseline from Image makes the copy start out not dirty.
  tables_ = BuildTableImage(gd);
  scenes_.swap(scenes);
  baseline_ = Image();
  depth_ = 0;
  ++revision_;
}

void AuthoredDatabase::AdoptTableSlice(const GAME_DATA& gd, size_t offset, size_t size) {
  // Subtracting from kTableSection, after `offset` is known to fit, avoids the wrap that `offset +
  // size` could have. The baseline is left alone, so a slice that differs from it makes the copy
  // dirty.
  if (!Adopted() || offset > kTableSection || size > kTableSection - offset) return;
  const std::vector<uint8_t> t = BuildTableImage(gd);
  std::memcpy(tables_.data() + offset, t.data() + offset, size);
  ++revision_;
}

void AuthoredDatabase::AdoptScene(const GAME_DATA& gd, int index) {
  if (!Adopted() || index < 0 || index >= kSceneCount || !gd.scenes) return;
  const SCENE_DATA& s = gd.scenes[index];
  Scene scene;
  // The scene's own counts are used as they stand, not recounted as in LiveScene. They are read
  // back from the image just made, so the number of pieces agrees with the stored head.
  scene.head = SceneHead(s);
  const SCENE_DATA counts = ParseScene(scene.head);
  for (int b = 0; b < counts.boxCount; ++b) scene.boxes.push_back(LiveBox(s.boxes[b]));
  for (int t = 0; t < counts.talkCount; ++t) scene.talks.push_back(TalkImage(s.talks[t]));
  scenes_[size_t(index)] = std::move(scene);
  ++revision_;
}

AuthoredDatabase::Box AuthoredDatabase::LiveBox(const EVENT_BOX& b) {
  Box box;
  // The count the writer would store: a command written past it is counted at once.
  EVENT_BOX counted = b;
  // Only the count in this local copy is changed; the live BOX is not touched.
  counted.commandCount = static_cast<uint8_t>(CountedCommands(b));
  box.head = BoxHead(counted);
  LeWriter p;
  WriteBoxPoints(p, b);
  box.points = std::move(p.Data());
  if (b.commands) {
    // The stored commands, and any written beyond the count (the next recount takes them in).
    int n = std::min<int>(b.commandCount, kCommandsPerBox);
    // Finds the last slot in use beyond the count. With a count of 2 and a command in slot 4, n
    // becomes 5, and slots 2 and 3 are written as they stand so that slot 4 keeps its place.
    for (int c = n; c < kCommandsPerBox; ++c)
      if (b.commands[c].code != 0) n = c + 1;
    LeWriter w;
    for (int c = 0; c < n; ++c) WriteCommandImage(w, b.commands[c]);
    box.commands = std::move(w.Data());
  }
  return box;
}

// Unlike Image's output, the result may hold more BOXes and strings than its head counts. End
// needs them to see a change in a slot that is not counted yet.
AuthoredDatabase::Scene AuthoredDatabase::LiveScene(const SCENE_DATA& s, int boxes) {
  Scene scene;
  // The tables' counts follow the pages (a BOX is counted when a page shows one); an edit is
  // compared with the counts the writer would store, so a BOX, a command or a dialogue string made
  // or removed changes the stored count at once, whatever the author chose last.
  SCENE_DATA counted = s;
  counted.boxCount = static_cast<uint16_t>(CountedBoxes(s));
  counted.talkCount = static_cast<uint16_t>(CountedTalks(s));
  scene.head = SceneHead(counted);
  if (s.boxes) {
    boxes = std::clamp(boxes, 0, kBoxesPerScene);
    scene.boxes.reserve(size_t(boxes));
    for (int b = 0; b < boxes; ++b) scene.boxes.push_back(LiveBox(s.boxes[b]));
  }
  if (s.talks) {
    int n = std::min<int>(s.talkCount, kTalksPerScene);
    for (int t = n; t < kTalksPerScene; ++t)
      if (TalkHasBytes(s.talks[t])) n = t + 1;
    for (int t = 0; t < n; ++t) scene.talks.push_back(TalkImage(s.talks[t]));
  }
  return scene;
}

void AuthoredDatabase::Begin(const GAME_DATA& gd, unsigned scope) {
  // The depth rises even when nothing is adopted, so that each End still has its Begin. A nested
  // Begin returns here and its scope has no effect: the outermost one decides what is looked at.
  if (depth_++ > 0 || !Adopted()) return;
  before_ = Snapshot{};
  if (scope & kTables) before_.tables = BuildTableImage(gd);
  // The index is stored with the images, so End compares this same scene even when the edit
  // selects another.
  const int scene = gd.selection[SEL_SCENE];
  if ((scope & kScene) && gd.scenes && scene >= 0 && scene < kSceneCount)
    before_.scenes.emplace_back(scene, LiveScene(gd.scenes[scene]));
}

// Call it before the edit touches the other scenes: they are imaged now, and what changed in them
// earlier goes unseen. A scene already held keeps its first image, so its changes since Begin
// still count.
void AuthoredDatabase::WidenToEveryScene(const GAME_DATA& gd) {
  if (depth_ == 0 || !Adopted() || !gd.scenes) return;
  std::vector<bool> seen(kSceneCount, false);
  for (const auto& s : before_.scenes) seen[size_t(s.first)] = true;
  for (int i = 0; i < kSceneCount; ++i)
    if (!seen[size_t(i)]) before_.scenes.emplace_back(i, LiveScene(gd.scenes[i]));
}

void AuthoredDatabase::Rebase(const GAME_DATA& gd) {
  if (depth_ == 0 || !Adopted()) return;
  // A table image that is not empty shows that Begin's scope included the tables. Only what was
  // looked at is taken anew, so the scope stays as it was.
  if (!before_.tables.empty()) before_.tables = BuildTableImage(gd);
  for (auto& s : before_.scenes) s.second = LiveScene(gd.scenes[s.first]);
}

void AuthoredDatabase::End(const GAME_DATA& gd) {
  // An End without a Begin does nothing, and a nested one only lowers the depth. The last one does
  // the merge.
  if (depth_ == 0 || --depth_ > 0 || !Adopted()) return;
  if (!before_.tables.empty()) {
    const std::vector<uint8_t> after = BuildTableImage(gd);
    if (after.size() == before_.tables.size()) CopyChangedFields(tables_, before_.tables, after, TableFieldStarts());
  }
  for (const auto& s : before_.scenes) ApplyScene(s.first, s.second, LiveScene(gd.scenes[s.first]));
  before_ = Snapshot{};
  ++revision_;
}

// `b` holds the scene before the edit and `a` after it. The stored scene is written only where
// those two differ, never compared with them, so values the game moved before the edit stay out of
// it.
void AuthoredDatabase::ApplyScene(int index, const Scene& b, const Scene& a) {
  Scene& mine = scenes_[size_t(index)];
  CopyChangedFields(mine.head, b.head, a.head, SceneFieldStarts());
  const size_t boxes = std::min(b.boxes.size(), a.boxes.size());
  for (size_t i = 0; i < boxes; ++i) {
    const Box& x = b.boxes[i];
    const Box& y = a.boxes[i];
    if (x.head == y.head && x.points == y.points && x.commands == y.commands) continue;
    // A slot beyond the stored ones starts as it stood before the edit.
    while (mine.boxes.size() <= i) mine.boxes.push_back(b.boxes[mine.boxes.size()]);
    // Taken only after the loop above, since push_back may move the vector's elements.
    Box& m = mine.boxes[i];
    CopyChangedFields(m.head, x.head, y.head, BoxFieldStarts());
    // Points and commands are replaced whole when any byte of theirs differs; only heads, strings
    // and tables are merged field by field.
    if (x.points != y.points) m.points = y.points;
    if (x.commands != y.commands) m.commands = y.commands;
  }
  // The two lists may differ in length, because LiveScene stops at the last string in use. A
  // missing one counts as an empty string, so removing the last string shows as a change to zeros.
  const size_t talks = std::max(b.talks.size(), a.talks.size());
  static const std::vector<uint8_t> kNoTalk = TalkImage(TALK_DATA{});
  for (size_t i = 0; i < talks; ++i) {
    const std::vector<uint8_t>& x = i < b.talks.size() ? b.talks[i] : kNoTalk;
    const std::vector<uint8_t>& y = i < a.talks.size() ? a.talks[i] : kNoTalk;
    if (x == y) continue;
    while (mine.talks.size() <= i)
      mine.talks.push_back(mine.talks.size() < b.talks.size() ? b.talks[mine.talks.size()] : kNoTalk);
    CopyChangedFields(mine.talks[i], x, y, TalkFieldStarts());
  }
}

// The stored heads decide how many pieces are written. What the copy holds beyond a count is left
// out, and what a count asks for beyond the copy is filled in, so the file's counts and data
// agree.
std::vector<uint8_t> AuthoredDatabase::Image() const {
  LeWriter w;
  if (!Adopted()) return {};
  w.Bytes(tables_.data(), tables_.size());
  static const std::vector<uint8_t> kNoTalk = TalkImage(TALK_DATA{});
  for (const Scene& scene : scenes_) {
    w.Bytes(scene.head.data(), scene.head.size());
    const SCENE_DATA counts = ParseScene(scene.head);
    for (int i = 0; i < counts.boxCount; ++i) {
      static const Box kFresh{FreshBoxHead(), std::vector<uint8_t>(kPointImage, 0), {}};
      const Box& box = size_t(i) < scene.boxes.size() ? scene.boxes[size_t(i)] : kFresh;
      w.Bytes(box.head.data(), box.head.size());
      const EVENT_BOX b = ParseBox(box.head);
      // The points and commands the head counts, from what the author's copy holds.
      const size_t pointBytes = static_cast<size_t>(BoxPointVectors(b)) * kPointImage;
      // If the head asks for 3 point vectors and the copy holds 2, the third is written as zeros;
      // if the copy holds 4, the last is dropped.
      const size_t have = std::min(pointBytes, box.points.size());
      w.Bytes(box.points.data(), have);
      w.Zeros(pointBytes - have);
      size_t at = 0;
      for (int c = 0; c < b.commandCount; ++c) {
        if (at + kCommandHead <= box.commands.size()) {
          const size_t size = kCommandHead + size_t(CommandBlockSize(box.commands[at + kCommandHead - 1]));
          // A block cut short is padded with zeros to the size its code calls for.
          const size_t n = std::min(size, box.commands.size() - at);
          w.Bytes(box.commands.data() + at, n);
          w.Zeros(size - n);
          at += size;
        } else {
          w.Zeros(kCommandHead);
          // Moves to the end, so that the remaining counted commands also come here and are
          // written as zeroed heads. A rest too short for a head is dropped.
          at = box.commands.size();
        }
      }
    }
    for (int t = 0; t < counts.talkCount; ++t) {
      const std::vector<uint8_t>& talk = size_t(t) < scene.talks.size() ? scene.talks[size_t(t)] : kNoTalk;
      w.Bytes(talk.data(), talk.size());
    }
  }
  return std::move(w.Data());
}

// Builds and compares the whole file on each call; a caller that asks often can keep the answer
// for as long as Revision stays the same.
bool AuthoredDatabase::Dirty() const { return Adopted() && Image() != baseline_; }
