// The texture pool: named texture records over bare texture slots, the texture file search along
// the texture folders, the DDS and release modes, DOT3 normal maps, and the texture loaders.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "d3dx8/d3dx8tex.h"
#include "quorvex.h"
#include "win32/paths.h"

namespace {

// Finds, loads and keeps track of textures. A create call reduces the name to base plus extension,
// returns the record already holding it, or picks a free record and slot, loads the image from a
// loose file or an archive entry, and commits the record last. Names beginning with "bump" also
// get a normal map in a second slot, and .avi names become video records. Records and slots are
// separate arrays: a record stores slot numbers, the slots own the Direct3D references, and
// closing a record releases both. Files that were found but could not be read are collected until
// the caller takes the list.
constexpr const char* kDdsFolder = "c:\\veltrane\\texture\\";

// A file name split like the Windows run-time library splits it.
struct SplitName {
  // The three parts always join back to the full name: "c:\art\rock.tga" gives "c:\art\", "rock"
  // and ".tga". Code that rebuilds names relies on the separator and the dot being kept.
  std::string folder;  // drive and folder, with the trailing separator
  std::string base;
  std::string ext;     // with its dot
};

SplitName Split(const char* name) {
  SplitName s;
  const std::string n = name ? name : "";
  // The colon counts as a separator, so "d:rock.tga" splits into "d:" and "rock.tga" even without
  // a backslash.
  const size_t slash = n.find_last_of("\\/:");
  const std::string file = slash == std::string::npos ? n : n.substr(slash + 1);
  s.folder = slash == std::string::npos ? "" : n.substr(0, slash + 1);
  // The dot is searched in the file part only, so a dot in a folder name is not taken for an
  // extension. With several dots the last one counts: "a.b.tga" has the base "a.b".
  const size_t dot = file.find_last_of('.');
  s.base = dot == std::string::npos ? file : file.substr(0, dot);
  s.ext = dot == std::string::npos ? "" : file.substr(dot);
  return s;
}

// Folds only A to Z. Bytes above 127, such as those of Chinese file names, must match exactly, and
// the result does not depend on the C locale.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : static_cast<unsigned char>(*a);
    const int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : static_cast<unsigned char>(*b);
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

// Copies at most size - 1 characters and terminates.
void CopyCut(char* dst, size_t size, const char* src) {
  if (!size) return;
  // A null source copies as an empty string. strnlen stops at size - 1, so an overlong source is
  // cut and there is always room for the terminator.
  const size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// A file, not a folder, that opens for reading (a folder opens with fopen here).
bool OpensForReading(const std::string& windowsPath) {
  std::FILE* f = std::fopen(qv::ResolvePath(windowsPath).c_str(), "rb");
  if (!f) return false;
  struct stat st;
  // The test runs on the handle that is already open, so it describes the very file that was
  // opened.
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  std::fclose(f);
  return regular;
}

// Index 0 and any index outside 1 to 6 give 32-bit colour with alpha, so a wrong setting still
// yields a usable format.
D3DFORMAT FormatOfIndex(int index) {
  switch (index) {
    case 1: return D3DFMT_R8G8B8;
    case 2: return D3DFMT_R5G6B5;
    case 3: return D3DFMT_A1R5G5B5;
    case 4: return D3DFMT_A4R4G4B4;
    case 5: return D3DFMT_A8R3G3B2;
    case 6: return D3DFMT_R3G3B2;
    default: return D3DFMT_A8R8G8B8;
  }
}

DWORD NormalChannel(int channel) {
  switch (channel) {
    case 1: return D3DX_CHANNEL_BLUE;
    case 2: return D3DX_CHANNEL_GREEN;
    case 3: return D3DX_CHANNEL_ALPHA;
    case 4: return D3DX_CHANNEL_LUMINANCE;
    default: return D3DX_CHANNEL_RED;
  }
}

constexpr DWORD kImageFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;  // 0x70004

// The texture as stored (DDS) or with a full chain in the given format (BMP, JPEG, TGA).
HRESULT CreateByInfo(IDirect3DDevice8* device, const D3DXIMAGE_INFO& info, const std::function<HRESULT(
                                                                                   UINT, UINT, UINT, D3DFORMAT, DWORD, D3DCOLOR)>& create,
                     D3DFORMAT format, D3DCOLOR colorKey) {
  // Cube and volume textures are turned away here, since the create callbacks make plain 2D
  // textures only.
  if (info.ResourceType != D3DRTYPE_TEXTURE) return E_FAIL;
  switch (info.ImageFileFormat) {
    // Size, mip count and format come from the file itself, so the caller's format is ignored, and
    // a colour key of 0 turns keying off.
    case D3DXIFF_DDS: return create(info.Width, info.Height, info.MipLevels, info.Format, D3DX_DEFAULT, 0);
    case D3DXIFF_BMP:
    case D3DXIFF_JPG:
    // D3DX_DEFAULT for the size takes it from the file, rounded up to a power of two, and for the
    // mip count it asks for a full chain. Pixels matching colorKey become transparent black.
    case D3DXIFF_TGA: return create(D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, format, kImageFilter, colorKey);
    default: return E_FAIL;
  }
}

}  // namespace

D3DFORMAT QUORVEX::TextureLoadFormat() const { return FormatOfIndex(m_TextureFormat); }

void QUORVEX::SetTextureFormat(int index) { m_TextureFormat = index; }

// Keys are opaque ARGB values: green, red, blue, or black by default. The key applies to textures
// loaded afterwards; those already in slots keep their pixels.
void QUORVEX::SetColorKey(int index) {
  switch (index) {
    case 1: m_ColorKey = 0xFF00FF00; break;
    case 2: m_ColorKey = 0xFFFF0000; break;
    case 3: m_ColorKey = 0xFF0000FF; break;
    default: m_ColorKey = 0xFF000000; break;  // 0, and indices outside the table
  }
}

// --- folders -------------------------------------------------------------------------------------

void QUORVEX::SetGamePath(const char* path) { CopyCut(m_GamePath, sizeof m_GamePath, path); }

// The path must end with its separator, because FindTextureFile puts the bare file name straight
// after it. The same holds for the folders given to AddTexturePath.
void QUORVEX::SetTexturePath(const char* path) { CopyCut(m_TexturePath, sizeof m_TexturePath, path); }

void QUORVEX::AddTexturePath(int index, const char* path) {
  if (index < 0 || index >= TEXTURE_SEARCH_PATHS) return;
  CopyCut(m_TextureSearchPath[index], sizeof m_TextureSearchPath[index], path);
  // The folder is searched from now on: the count covers it.
  if (m_TextureSearchCount < index + 1) m_TextureSearchCount = index + 1;
}

// Tries the name as given, then the bare name under texturePath, the two fixed folders and the
// extra folders in index order; the first that opens wins. For "art\rock.tga" the later tries look
// for "rock.tga" without "art\". The out buffer must hold MAX_PATH characters and is written only
// on success.
bool QUORVEX::FindTextureFile(char* out, const char* file, const char* texturePath,
                              char folders[][TEXTURE_SEARCH_PATH_SIZE], int count) {
  if (!file) file = "";
  const SplitName s = Split(file);
  const std::string name = s.base + s.ext;
  std::vector<std::string> candidates;
  candidates.push_back(file);
  candidates.push_back(std::string(texturePath ? texturePath : "") + name);
  candidates.push_back("c:\\texture\\" + name);
  candidates.push_back("d:\\texture\\" + name);
  if (count > TEXTURE_SEARCH_PATHS) count = TEXTURE_SEARCH_PATHS;
  for (int i = 0; i < count; ++i) {
    // strnlen keeps the read inside the array entry even when a folder fills it without a
    // terminator.
    candidates.push_back(std::string(folders[i], strnlen(folders[i], TEXTURE_SEARCH_PATH_SIZE)) + name);
  }
  for (const std::string& c : candidates) {
    // An empty name names no file (its candidates would be the folders themselves).
    if (!name.empty() && c.size() < MAX_PATH && OpensForReading(c)) {
      CopyCut(out, MAX_PATH, c.c_str());
      return true;
    }
  }
  WriteEngineLog(("---- 無法找到貼圖檔:" + std::string(file) + " -----").c_str());
  return false;
}

// --- loaders -------------------------------------------------------------------------------------

HRESULT QUORVEX::QUORVEX_CreateTexture(IDirect3DDevice8* device, const char* file, IDirect3DTexture8** texture,
                                       D3DFORMAT format, D3DCOLOR colorKey) {
  char path[MAX_PATH];
  // A file that is not found ends here with only the search's log line. It is not noted as a
  // fault; that list is for files that were found but failed to load.
  if (!device || !texture || !FindTextureFile(path, file, m_TexturePath, m_TextureSearchPath, m_TextureSearchCount)) {
    return E_FAIL;
  }
  D3DXIMAGE_INFO info;
  HRESULT hr = E_FAIL;
  if (SUCCEEDED(D3DXGetImageInfoFromFile(path, &info))) {
    hr = CreateByInfo(device, info,
                      [&](UINT w, UINT h, UINT mips, D3DFORMAT f, DWORD filter, D3DCOLOR key) {
                        return D3DXCreateTextureFromFileEx(device, path, w, h, mips, 0, f, D3DPOOL_MANAGED, filter,
                                                           filter, key, nullptr, nullptr, texture);
                      },
                      format, colorKey);
  }
  if (FAILED(hr)) NoteTextureFault(nullptr, file);
  return hr;
}

HRESULT QUORVEX::QUORVEX_CreateTexture(IDirect3DDevice8* device, const char* archive, const char* entry,
                                       const char* folder, IDirect3DTexture8** texture, D3DFORMAT format,
                                       D3DCOLOR colorKey) {
  return CreateTextureFromChannel(ABS_CHANNEL_TEXTURE, device, archive, entry, folder, texture, format, colorKey);
}

HRESULT QUORVEX::CreateTextureFromChannel(int channel, IDirect3DDevice8* device, const char* archive,
                                          const char* entry, const char* folder, IDirect3DTexture8** texture,
                                          D3DFORMAT format, D3DCOLOR colorKey) {
  if (channel < 0 || channel >= ABS_CHANNEL_COUNT || !device || !texture) return E_FAIL;
  ABSORB& abs = m_Absorb[channel];
  // Cleared first so that the size left by the channel's previous entry cannot be taken for this
  // one's.
  abs.entrySize = 0;
  if (!SetABSNames(abs, abs.archive, entry, folder) || !OpenABS(abs, archive, folder)) return E_FAIL;
  if (ReadABSToMemory(abs) < 1 || !abs.buffer) {
    delete[] abs.buffer;
    abs.buffer = nullptr;
    // An entry the archive names that gives no bytes (empty, or running past the file's end) is
    // damaged; one it does not name is missing.
    if (CheckABSEntry((std::string(abs.folder) + abs.archive).c_str(), entry) != FILE_MISSING) {
      NoteTextureFault(archive, entry);
    }
    return E_FAIL;
  }
  // Ownership of the bytes moves from the channel to this function. The channel's pointer is
  // cleared so that the block has one owner, and the delete below runs whether or not the texture
  // was created.
  BYTE* block = abs.buffer;
  const UINT size = static_cast<UINT>(abs.entrySize);
  abs.buffer = nullptr;
  D3DXIMAGE_INFO info;
  HRESULT hr = E_FAIL;
  if (SUCCEEDED(D3DXGetImageInfoFromFileInMemory(block, size, &info))) {
    hr = CreateByInfo(device, info,
                      [&](UINT w, UINT h, UINT mips, D3DFORMAT f, DWORD filter, D3DCOLOR key) {
                        return D3DXCreateTextureFromFileInMemoryEx(device, block, size, w, h, mips, 0, f,
                                                                   D3DPOOL_MANAGED, filter, filter, key, nullptr,
                                                                   nullptr, texture);
                      },
                      format, colorKey);
  }
  delete[] block;
  if (FAILED(hr)) NoteTextureFault(archive, entry);
  return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

// Writes a log line on every call but stores each archive and file pair once, compared without
// regard to case, so repeated loads of one bad file do not grow the list.
void QUORVEX::NoteTextureFault(const char* archive, const char* file) {
  TEXTURE_FAULT f{archive ? archive : "", file ? file : ""};
  WriteEngineLog(("---- 貼圖檔無法完整讀取:" + (f.archive.empty() ? f.file : f.archive + " (" + f.file + ")") + " -----").c_str());
  for (const TEXTURE_FAULT& t : m_TextureFaults)
    if (EqualNoCase(t.archive.c_str(), f.archive.c_str()) && EqualNoCase(t.file.c_str(), f.file.c_str())) return;
  m_TextureFaults.push_back(std::move(f));
}

std::vector<QUORVEX::TEXTURE_FAULT> QUORVEX::TakeTextureFaults() {
  std::vector<TEXTURE_FAULT> faults;
  // The swap hands over the list and leaves the member empty, so a file that fails again after
  // this call is listed anew.
  faults.swap(m_TextureFaults);
  return faults;
}

// Builds a normal map the size of the source's top level, with fixed channel and amplitude instead
// of the settings CreateTextureRecord uses. An early return leaves *out untouched, so the caller
// should set it to null beforehand. The caller owns the new reference.
void QUORVEX::CreateDOT3Texture(IDirect3DTexture8* source, IDirect3DTexture8** out) {
  if (!source || !out || !m_Device) return;
  D3DSURFACE_DESC d;
  if (FAILED(source->GetLevelDesc(0, &d))) return;
  IDirect3DTexture8* map = nullptr;
  if (FAILED(D3DXCreateTexture(m_Device, d.Width, d.Height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &map))) return;
  D3DXComputeNormalMap(map, source, nullptr, 0, D3DX_CHANNEL_RED, 20.0f);
  *out = map;
}

// --- records and slots ---------------------------------------------------------------------------

int QUORVEX::IsTexture(const char* file) {
  if (!file) return -1;
  for (int i = 0; i < m_TextureRecordCount && i < TEXTURE_POOL_SIZE; ++i) {
    const QUORVEXMESH_TEXTURE& r = m_TextureRecords[i];
    // Freed records stay inside the counted range with kind 0 and are passed over. Stored names
    // carry no folder, so a name with a folder finds nothing.
    if (r.kind != 0 && EqualNoCase(r.fileName, file)) return i;
  }
  return -1;
}

bool QUORVEX::IsTexture(int index, const char* file) {
  if (index < 0 || index >= TEXTURE_POOL_SIZE || !file) return false;
  const QUORVEXMESH_TEXTURE& r = m_TextureRecords[index];
  return r.kind != 0 && EqualNoCase(r.fileName, file);
}

// Only looks; it does not reserve. The same slot comes back until a texture is stored in it.
int QUORVEX::GetFreeTexture() {
  for (int i = 0; i < TEXTURE_POOL_SIZE; ++i) {
    if (!m_Textures[i]) return i;
  }
  WriteEngineLog("[ Texture Buffer 無法再使用 ]");
  return -1;
}

bool QUORVEX::FreeTexture(int index) {
  if (index < 0 || index >= TEXTURE_POOL_SIZE) return false;
  const QUORVEXMESH_TEXTURE& r = m_TextureRecords[index];
  const auto holds = [&](int slot) { return slot >= 0 && slot < TEXTURE_POOL_SIZE && m_Textures[slot]; };
  // Both slots must hold a texture. A plain or video record has dot3Slot -1, so it gives false
  // here and stays open; CloseTexture makes no such test.
  if (r.kind == 0 || !holds(r.slot) || !holds(r.dot3Slot)) return false;
  CloseTexture(index);
  return true;
}

void QUORVEX::ReleaseSlot(int slot) {
  if (slot >= 0 && slot < TEXTURE_POOL_SIZE && m_Textures[slot]) {
    m_Textures[slot]->Release();
    // Null marks the slot as free for GetFreeTexture and makes a second release of the same slot
    // harmless.
    m_Textures[slot] = nullptr;
  }
}

void QUORVEX::CloseTexture(int index) {
  if (index < 0 || index >= TEXTURE_POOL_SIZE) return;
  QUORVEXMESH_TEXTURE& r = m_TextureRecords[index];
  if (r.video) {  // a video record: its stream and texture, then the block
    CloseAVITexture(&r);
    delete r.video;
    r.video = nullptr;
  }
  ReleaseSlot(r.slot);
  ReleaseSlot(r.dot3Slot);
  r.fileName[0] = '\0';
  r.slot = -1;
  r.dot3Slot = -1;
  r.used = 0;
  // Kind 0 returns the record to NewTextureRecord. The record count is not lowered, so the indices
  // of the other records stay valid.
  r.kind = 0;
}

// The record a new texture takes: the first free one, so records freed by a scene sweep are taken
// again and the count cannot creep up to the cap over many scene switches.
int QUORVEX::NewTextureRecord() {
  for (int i = 0; i < TEXTURE_POOL_SIZE; ++i) {
    // Finding a record does not claim it. Its kind stays 0 until CommitTextureRecord, so a failed
    // load leaves it free.
    if (m_TextureRecords[i].kind == 0) return i;
  }
  return -1;
}

void QUORVEX::CommitTextureRecord(int index, const std::string& key, int kind) {
  QUORVEXMESH_TEXTURE& r = m_TextureRecords[index];
  CopyCut(r.fileName, sizeof r.fileName, key.c_str());
  r.kind = kind;
  r.used = 0;
  // Grows only when the record lies past the counted range: index 5 with a count of 5 makes it 6,
  // while reusing index 2 changes nothing.
  if (index >= m_TextureRecordCount) m_TextureRecordCount = index + 1;
}

int QUORVEX::CreateTextureRecord(const TextureSource& src) {
  const SplitName s = Split(src.name);
  // The folder is not part of the key, so "a\rock.tga" and "b\rock.tga" share one record, and the
  // second request returns the first one's texture.
  const std::string key = s.base + s.ext;
  const int known = IsTexture(key.c_str());
  if (known >= 0) return known;
  const int index = NewTextureRecord();
  if (index < 0) return -1;
  QUORVEXMESH_TEXTURE& r = m_TextureRecords[index];
  const D3DFORMAT format = TextureLoadFormat();
  const D3DCOLOR colorKey = m_ColorKey;

  if (EqualNoCase(s.ext.c_str(), ".avi")) {
    // A video record: its frames are decoded on demand into the video block's own slot; the
    // record's colour slot stays -1, so it is only ever bound through the video path. A movie
    // named by an archive entry is opened with the entry name as a loose file.
    delete r.video;
    r.video = new AVI_TEXTURE{nullptr, nullptr, {}, -1, -1};
    // A writable copy, because CreateAVITexture is given a non-const character pointer.
    std::string name(src.name);
    if (CreateAVITexture(&r, name.data(), format) == S_OK) {
      r.slot = -1;
      r.dot3Slot = -1;
      CommitTextureRecord(index, key, 2);
      return index;
    }
    delete r.video;
    r.video = nullptr;
    WriteEngineLog(((src.archive ? "Read avi Err:(" : "Read CreateTexture() - avi Err:(") + std::string(src.name) + ")").c_str());
    return -1;
  }
  // This test is case-sensitive: "bumpwall.bmp" gets a normal map, "Bumpwall.bmp" does not.
  const bool bump = s.base.compare(0, 4, "bump") == 0;
  auto load = [&](const std::string& name, IDirect3DTexture8** out, D3DCOLOR ck) {
    return src.archive ? QUORVEX_CreateTexture(m_Device, src.archive, name.c_str(), src.folder, out, format, ck)
                       : QUORVEX_CreateTexture(m_Device, name.c_str(), out, format, ck);
  };
  // In DDS mode "art\rock.tga" loads as "rock.dds" from the DDS folder, or as entry "rock.dds" of
  // the archive. The record key keeps ".tga", so later requests by the original name still match.
  const std::string file = m_UseDDS ? (src.archive ? s.base + ".dds" : kDdsFolder + s.base + ".dds") : std::string(src.name);
  const int slot = GetFreeTexture();
  if (slot < 0) return -1;
  IDirect3DTexture8* colour = nullptr;
  if (FAILED(load(file, &colour, colorKey)) || !colour) {
    if (!bump) {
      WriteEngineLog(((src.archive ? "Read bmp/tga Err:(" : "Read CreateTexture() - bmp Err:(") + std::string(src.name) + ")").c_str());
    }
    return -1;
  }
  // Must be stored before the next GetFreeTexture call, which would otherwise return this same
  // slot for the normal map.
  m_Textures[slot] = colour;
  r.slot = slot;
  r.dot3Slot = -1;
  if (bump) {
    m_Dot3 = 2;
    // A loose "art\bumpwall.bmp" gives "art\bumpwall-dot3.bmp", beside its source; an archive
    // entry gives the name without a folder.
    const std::string mapName = (src.archive ? std::string() : s.folder) + s.base + (m_UseDDS ? "-dot3.dds" : "-dot3.bmp");
    const int dot3 = GetFreeTexture();
    IDirect3DTexture8* map = nullptr;
    bool ok = dot3 >= 0;
    if (ok) {
      const bool exists = src.archive ? EntryExists(src.archive, mapName.c_str(), src.folder)
                                      : OpensForReading(mapName);
      if (exists) {
        ok = SUCCEEDED(load(mapName, &map, colorKey)) && map;
      } else {
        D3DSURFACE_DESC d;
        // The steps run in order and stop at the first failure. A map that was created but not
        // computed is left in map and released below.
        ok = SUCCEEDED(colour->GetLevelDesc(0, &d)) &&
             SUCCEEDED(D3DXCreateTexture(m_Device, d.Width, d.Height, 0, 0, format, D3DPOOL_MANAGED, &map)) &&
             SUCCEEDED(D3DXComputeNormalMap(map, colour, nullptr, 0, NormalChannel(m_NormalChannel),
                                            m_NormalAmplitude));
        if (ok) SaveTexture(0, mapName.c_str(), map);  // for the next run
      }
    }
    if (!ok) {
      // A failed DOT3 step gives back the colour texture it loaded.
      if (map) map->Release();
      ReleaseSlot(slot);
      r.slot = -1;
      return -1;
    }
    m_Textures[dot3] = map;
    r.dot3Slot = dot3;
  }
  // Committed only after every load has succeeded. Kind 1 is a plain texture, 2 a video, 3 a
  // texture with a normal map.
  CommitTextureRecord(index, key, bump ? 3 : 1);
  return index;
}

bool QUORVEX::EntryExists(const char* archive, const char* entry, const char* folder) {
  // A local reader state, so the check leaves the channel states in m_Absorb, and any load using
  // them, alone. An empty entry counts as absent.
  ABSORB abs;
  return SetABSNames(abs, archive, entry, folder) && ReadABSToSize(abs) > 0;
}

int QUORVEX::CreateTexture(const char* file) {
  if (!file) return -1;  // an empty name goes to the search, which logs it as not found
  return CreateTextureRecord(TextureSource{file, nullptr, nullptr});
}

int QUORVEX::CreateTexture(const char* archive, const char* entry, const char* folder) {
  if (!archive || !entry || !*entry) return -1;
  return CreateTextureRecord(TextureSource{entry, archive, folder ? folder : ""});
}
