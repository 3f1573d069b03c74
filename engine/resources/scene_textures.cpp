// Scene textures across a scene switch (mark, sweep) and the bare user-interface texture slots.
#include <cstring>
#include <string>

#include "quorvex.h"

namespace {

// Calls fn(material) for every textured material subset of the model.
template <typename Fn>
void ForEachTexturedSubset(QUORVEXOBJ_V20* model, Fn fn) {
  if (!model || !model->children || model->childCount <= 0) return;
  for (int c = 0; c < model->childCount; ++c) {
    const CHILD_V20& child = model->children[c];
    if (child.subsetCount <= 0 || !child.subsets) continue;
    for (int s = 0; s < child.subsetCount; ++s) {
      const int m = child.subsets[s];
      if (m < 0 || m >= model->materialCount || !model->materials) continue;
      const TEXTURE_V20& material = model->materials[m];
      if (material.untextured != 0) continue;
      fn(material);
    }
  }
}

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

void QUORVEX::CheckSceneTexture(QUORVEXOBJ_V20* model) {
  ForEachTexturedSubset(model, [&](const TEXTURE_V20& m) {
    const int r = IsTexture(FieldText(m.file, sizeof m.file).c_str());
    if (r >= 0 && r < TEXTURE_POOL_SIZE) m_TextureRecords[r].used = 1;
  });
}

void QUORVEX::ReleaseSceneTexture(QUORVEXOBJ_V20* model) {
  ForEachTexturedSubset(model, [&](const TEXTURE_V20& m) {
    const int r = IsTexture(FieldText(m.file, sizeof m.file).c_str());
    if (r >= 0 && r < TEXTURE_POOL_SIZE) m_TextureRecords[r].used = 0;
  });
}

// Closes every unmarked record and clears the marks. Kept records stay where they are, and the
// records freed here are taken again by the next new textures (the first free record is used), so
// the record count cannot creep up to the cap over repeated scene switches; the count becomes the
// highest record in use plus one.
void QUORVEX::ReleaseSceneTexture() {
  m_TextureRecordCount = 0;
  for (int i = 0; i < TEXTURE_POOL_SIZE; ++i) {
    if (m_TextureRecords[i].used == 0) CloseTexture(i);
    if (m_TextureRecords[i].kind != 0) m_TextureRecordCount = i + 1;
    m_TextureRecords[i].used = 0;
  }
}

void QUORVEX::RestoreTexture(QUORVEXOBJ_V20* model) {
  if (!model || !model->children || model->childCount <= 0) return;
  for (int c = 0; c < model->childCount; ++c) {
    const CHILD_V20& child = model->children[c];
    if (child.meshIndex < 0 || child.meshIndex >= MESH_POOL_SIZE) continue;
    if (child.renderVertexCount <= 0 || child.faceCount <= 0 || child.subsetCount <= 0 || !child.subsets) continue;
    MESH_RECORD& mesh = m_Meshes[child.meshIndex];
    for (int s = 0; s < child.subsetCount; ++s) {
      const int m = child.subsets[s];
      if (m < 0 || m >= model->materialCount || !model->materials) continue;
      const TEXTURE_V20& material = model->materials[m];
      if (material.untextured != 0) continue;
      const std::string path = FieldText(material.folder, sizeof material.folder) + FieldText(material.file, sizeof material.file);
      const int record = m_ReleaseVer ? CreateTexture("texture.abs", path.c_str(), m_TexturePath)
                                      : CreateTexture(path.c_str());
      if (mesh.meshSubsets && s < mesh.meshSubsetCount) mesh.meshSubsets[s].textureRecord = record;
    }
  }
}

int QUORVEX::CreateTextureMenu(const char* file) {
  if (!file || !m_Device) return -1;
  const int slot = GetFreeTexture();
  if (slot < 0) return -1;
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(QUORVEX_CreateTexture(m_Device, file, &texture, TextureLoadFormat(), m_ColorKey)) || !texture) return -1;
  m_Textures[slot] = texture;
  return slot;
}

int QUORVEX::CreateTextureMenu(const char* file, const char* folder) {
  if (!file) return -1;
  return CreateTextureMenu((std::string(folder ? folder : "") + file).c_str());
}

int QUORVEX::CreateTextureMenu(int channel, const char* archive, const char* entry, const char* folder) {
  if (channel < 0 || channel >= ABS_CHANNEL_COUNT || !archive || !entry || !m_Device) return -1;
  const int slot = GetFreeTexture();
  if (slot < 0) return -1;
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(CreateTextureFromChannel(channel, m_Device, archive, entry, folder ? folder : "", &texture,
                                      TextureLoadFormat(), m_ColorKey)) ||
      !texture) {
    return -1;
  }
  m_Textures[slot] = texture;
  return slot;
}

void QUORVEX::CloseTextureMenu(int slot) {
  if (slot < 0 || slot >= TEXTURE_POOL_SIZE) return;
  for (const QUORVEXMESH_TEXTURE& r : m_TextureRecords) {
    if (r.slot == slot || r.dot3Slot == slot) return;  // a record's texture
    if (r.video && r.video->slot == slot) return;      // a video record's frames
  }
  ReleaseSlot(slot);
}
