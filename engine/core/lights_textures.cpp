// Lights, materials, fog, texture binding with its frame statistics, the material fade envelopes
// and the small device switches.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "d3dx8/image.h"
#include "quorvex.h"

namespace {

// Turns engine settings into Direct3D 8 device state: lights, materials, fog, texture stages and
// single render states. Light overloads fill a D3DLIGHT8 and install it in a numbered device slot;
// those given a model or light record take their values from the key that m_FrameKey selects,
// wrapped into the light's key count. Texture calls go from a record index to a slot in
// m_Textures, and the overloads with a key decode a video frame first when needed. The fade
// functions set no device state and just return a factor for the current key. Methods that use the
// device return early while m_Device is null.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Channel value of a float colour: the truncation of value x 255.
DWORD Channel(float v) { return static_cast<DWORD>(static_cast<int>(v * 255.0f)) & 0xFF; }

// Common start for the light builders. Zeroing leaves Attenuation1 and Attenuation2 at 0, so with
// Attenuation0 = 1 the attenuation is 1 / (1 + 0 + 0) = 1 at every distance. The range is the
// largest Direct3D 8 accepts, the square root of FLT_MAX, because the square of it must still fit
// a float.
D3DLIGHT8 BaseLight() {
  D3DLIGHT8 l;
  std::memset(&l, 0, sizeof l);
  l.Range = std::sqrt(FLT_MAX);
  l.Attenuation0 = 1.0f;
  return l;
}

// The key's parameter record of a light; false when the light has no keys or no records.
const float* LightParams(const LIGHT_V20* light, int frameKey, int* key) {
  if (!light || light->keyCount <= 0 || !light->params) return nullptr;
  // The second addition and modulo bring negative keys into range, since % keeps the sign of the
  // left operand: with 10 keys, -3 gives -3, then 7; 23 gives 3, then 13, then 3.
  const int k = ((frameKey % light->keyCount) + light->keyCount) % light->keyCount;
  if (key) *key = k;
  return light->params[k];
}

// Fixes part of the layout of a key record: floats 3 to 6 are ambient, 7 to 10 diffuse and 11 to
// 14 specular, each as r, g, b, a. Spot lights also read floats 21 and 22, so their records need
// at least 23 floats.
void SetColours(D3DLIGHT8* l, const float* p) {
  l->Diffuse = {p[7], p[8], p[9], p[10]};
  l->Specular = {p[11], p[12], p[13], p[14]};
  l->Ambient = {p[3], p[4], p[5], p[6]};
}

bool NameEquals(const char* a, size_t an, const char* b, size_t bn) {
  // strnlen bounds the scan, so a name that fills its whole array without a terminator is still
  // handled. Case is folded for A to Z alone; other bytes must match exactly.
  const size_t la = strnlen(a, an), lb = strnlen(b, bn);
  if (la != lb) return false;
  for (size_t i = 0; i < la; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// --- lights ------------------------------------------------------------------------------------

void QUORVEX::SetLight(int type, int index, float f1, float f2, float f3, float f4, float f5, float f6, float f7,
                       float f8, float f9, float f10, float f11, float f12, bool on) {
  if (!m_Device) return;
  if (type == 4) {
    // Packs alpha from f10 and red, green, blue from f7 to f9. Channel keeps the low byte and does
    // not clamp, so inputs belong in 0 to 1: 0.5 gives 127, but 1.5 gives 382, which wraps to 126.
    m_Device->SetRenderState(D3DRS_AMBIENT, (Channel(f10) << 24) | (Channel(f7) << 16) | (Channel(f8) << 8) | Channel(f9));
    return;
  }
  // Types 4 and 5 change global render states and ignore the index; the remaining types fall
  // through and fill a light slot.
  if (type == 5) {
    m_Device->SetRenderState(D3DRS_COLORVERTEX, on ? TRUE : FALSE);
    m_Device->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
    return;
  }
  D3DLIGHT8 l = BaseLight();
  l.Position = {f1, f2, f3};
  l.Diffuse = {f7, f8, f9, f10};
  l.Specular = {0.3f, 0.3f, 0.3f, 0.3f};
  l.Ambient = {0.5f, 0.5f, 0.5f, 0.5f};
  switch (type) {
    case 1:
      l.Type = D3DLIGHT_POINT;
      l.Falloff = 1000000.0f;
      break;
    case 2:
      l.Type = D3DLIGHT_DIRECTIONAL;
      l.Falloff = 9999.0f;
      // Here f4 to f6 are a second point and the direction is the difference of the two points,
      // whereas the spot case below takes f4 to f6 as the direction itself.
      l.Direction = {f1 - f4, f2 - f5, f3 - f6};
      break;
    case 3:
      l.Type = D3DLIGHT_SPOT;
      l.Falloff = 1000000.0f;
      l.Direction = {f4, f5, f6};
      // Theta is the inner, fully lit cone and Phi the outer one, both in radians; Direct3D
      // expects Phi between 0 and pi and Theta no larger than Phi.
      l.Theta = f11;
      l.Phi = f12;
      break;
    default: break;  // installed with type 0
  }
  m_Device->SetLight(static_cast<DWORD>(index), &l);
  m_Device->LightEnable(static_cast<DWORD>(index), on);
}

void QUORVEX::SetLight(bool on) {
  if (!m_Device) return;
  if (on) {
    SetLight(2, 0, m_CameraEye.x, m_CameraEye.y, m_CameraEye.z, m_CameraAt.x, m_CameraAt.y, m_CameraAt.z, 0.8f, 0.8f,
             0.8f, 0.8f, 0.0f, 0.0f, true);
    m_Device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // 0x33 is 51, and 51 / 255 = 0.2, so unlit sides keep a fifth of the ambient response.
    m_Device->SetRenderState(D3DRS_AMBIENT, 0x33333333);
  } else {
    SetLight(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
    m_Device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  }
}

// Three outcomes: a model with lights installs light i in device slot i, a model without lights
// gets one directional light in slot 0 built from the camera points, and on <= 0 disables what
// those two cases use. Slots beyond lightCount are not touched, so a light left by a model with
// more lights stays enabled until something switches it off.
void QUORVEX::SetLight(QUORVEXOBJ_V20* model, int on) {
  if (!m_Device || !model) return;
  const bool hasLights = model->lights && model->lightCount > 0;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  if (on > 0 && hasLights) {
    for (int i = 0; i < model->lightCount; ++i) {
      LIGHT_V20* light = &model->lights[i];
      int key = 0;
      // A light without keys, records or matrices is skipped and its device slot keeps its former
      // content. The same key indexes params and matrices, so both tables must hold keyCount
      // entries.
      if (!LightParams(light, m_FrameKey, &key) || !light->matrices) continue;
      const float* p = light->params[key];
      D3DXVECTOR3 v(p[0], p[1], p[2]);
      D3DXMATRIX m1(light->matrices[key]);
      D3DXMATRIX m2 = identity;
      // A spot light takes its direction from the child whose name matches name2. The search stops
      // at the first match even when that child has no matrices, and m2 then remains the identity.
      if (light->type == 3 && model->children) {
        for (int c = 0; c < model->childCount; ++c) {
          const CHILD_V20& child = model->children[c];
          if (!NameEquals(child.name, sizeof child.name, light->name2, sizeof light->name2)) continue;
          if (child.matrices) {
            // A child in matrixMode 0 has its first matrix used for every key: count is 1, so k
            // comes out as 0. Otherwise the matrix table must cover the model's keyCount.
            const int count = child.matrixMode == 0 || model->keyCount <= 0 ? 1 : model->keyCount;
            const int k = ((m_FrameKey % count) + count) % count;
            m2 = D3DXMATRIX(child.matrices[k]);
          }
          break;
        }
      }
      SetLight(light, i, v, m1, m2, 1);
    }
    m_Device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_Device->SetRenderState(D3DRS_AMBIENT, 0x33333333);
  } else if (on > 0) {
    SetLight(2, 0, m_CameraEye.x, m_CameraEye.y, m_CameraEye.z, m_CameraAt.x, m_CameraAt.y, m_CameraAt.z, 0.6f, 0.6f,
             0.6f, 0.6f, 0.0f, 0.0f, true);
    m_Device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_Device->SetRenderState(D3DRS_AMBIENT, 0x33333333);
  } else {
    // Switching off goes through the same per-light overload with on = 0, which rewrites the slot
    // from identity matrices before disabling it. A later switch-on therefore has to supply the
    // matrices again, as the branch above does.
    if (hasLights) {
      const D3DXVECTOR3 zero(0, 0, 0);
      for (int i = 0; i < model->lightCount; ++i) SetLight(&model->lights[i], i, zero, identity, identity, 0);
    } else {
      SetLight(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
    }
    m_Device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  }
}

// The spot cone angles come from the current key's record like every other value (reading the
// record numbered by the device light index ran past the records of lights with few keys).
void QUORVEX::SetLight(LIGHT_V20* light, int index, D3DXVECTOR3 v, D3DXMATRIX m1, D3DXMATRIX m2, int on) {
  int key = 0;
  const float* p = LightParams(light, m_FrameKey, &key);
  // Unlike the overload that takes plain numbers, an unknown type is dropped here and the slot
  // stays as it was.
  if (!m_Device || !p || light->type < 1 || light->type > 3) return;
  // Reads the translation row and swaps axes on the way: a translation of (1, 2, 3) becomes (-3,
  // 2, 1). Positions and directions must both use this mapping or they would end up in different
  // spaces.
  auto P = [](const D3DXMATRIX& m) { return D3DVECTOR{-m._43, m._42, m._41}; };
  D3DLIGHT8 l = BaseLight();
  switch (light->type) {
    case 1:
      l.Type = D3DLIGHT_POINT;
      l.Position = P(m1);
      l.Falloff = 1000000.0f;  // as the primitive
      break;
    case 2: {
      l.Type = D3DLIGHT_DIRECTIONAL;
      // The model overload leaves m2 as the identity for this type, so a is zero and the direction
      // is -b, pointing from the light's place towards the origin.
      const D3DVECTOR a = P(m2), b = P(m1);
      l.Direction = {a.x - b.x, a.y - b.y, a.z - b.z};
      l.Falloff = 9999.0f;
      break;
    }
    default:
      l.Type = D3DLIGHT_SPOT;
      l.Position = P(m1);
      l.Direction = {m2._43, -m2._42, -m2._41};
      l.Falloff = 1000000.0f;
      l.Theta = p[21];
      l.Phi = p[22];
      break;
  }
  SetColours(&l, p);
  m_Device->SetLight(static_cast<DWORD>(index), &l);
  m_Device->LightEnable(static_cast<DWORD>(index), on ? TRUE : FALSE);
}

// Same light record as the matrix overload, but the caller gives the place directly and no axis
// swap is done. For type 2, tx, ty, tz are a point that is subtracted from x, y, z; for type 3
// they are the direction itself.
void QUORVEX::SetLight(LIGHT_V20* light, int index, float x, float y, float z, float tx, float ty, float tz, bool on) {
  int key = 0;
  const float* p = LightParams(light, m_FrameKey, &key);
  if (!m_Device || !p || light->type < 1 || light->type > 3) return;
  D3DLIGHT8 l = BaseLight();
  switch (light->type) {
    case 1:
      l.Type = D3DLIGHT_POINT;
      l.Position = {x, y, z};
      l.Falloff = 1000000.0f;
      break;
    case 2:
      l.Type = D3DLIGHT_DIRECTIONAL;
      l.Direction = {x - tx, y - ty, z - tz};
      l.Falloff = 9999.0f;
      break;
    default:
      l.Type = D3DLIGHT_SPOT;
      l.Position = {x, y, z};
      l.Direction = {tx, ty, tz};
      l.Falloff = 1000000.0f;
      l.Theta = p[21];
      l.Phi = p[22];
      break;
  }
  SetColours(&l, p);
  m_Device->SetLight(static_cast<DWORD>(index), &l);
  m_Device->LightEnable(static_cast<DWORD>(index), on);
}

void QUORVEX::SetLightColor(int index, float r, float g, float b, bool on) {
  if (!m_Device) return;
  D3DLIGHT8 l;
  // Recolours a light that is already installed: type, position, direction and cone are read back
  // from the device and kept. If the slot was never set, GetLight fails and nothing changes, not
  // even the enable flag.
  if (FAILED(m_Device->GetLight(static_cast<DWORD>(index), &l))) return;
  l.Diffuse = {r, g, b, 0.1f};
  l.Specular = {0.1f, 0.1f, 0.1f, 0.1f};
  l.Ambient = {0, 0, 0, 0};
  m_Device->SetLight(static_cast<DWORD>(index), &l);
  m_Device->LightEnable(static_cast<DWORD>(index), on);
}

// --- materials and fog -------------------------------------------------------------------------

void QUORVEX::SetMaterial(TEXTURE_V20* material, int key) {
  if (!m_Device || !material) return;
  // Needs no zeroing, as all five members are assigned below. Alpha is fixed at 1, so transparency
  // cannot come from this overload.
  D3DMATERIAL8 m;
  m.Diffuse = {material->diffuse[0], material->diffuse[1], material->diffuse[2], 1.0f};
  m.Ambient = {material->ambient[0], material->ambient[1], material->ambient[2], 1.0f};
  m.Specular = {material->specular[0], material->specular[1], material->specular[2], 1.0f};
  m.Emissive = {material->emissive[0], material->emissive[1], material->emissive[2], 1.0f};
  m.Power = material->power;
  m_Device->SetMaterial(&m);
}

void QUORVEX::SetMaterial(float r, float g, float b, float a) {
  if (!m_Device) return;
  D3DMATERIAL8 m;
  std::memset(&m, 0, sizeof m);
  // Diffuse and ambient share one colour; specular, emissive and power stay at zero from the
  // memset.
  m.Diffuse = m.Ambient = {r, g, b, a};
  m_Device->SetMaterial(&m);
}

// Mode 0 enables fog with the given values and mode 1 disables it; other modes change nothing.
void QUORVEX::SetFog(int mode, float start, float end, float density, DWORD color) {
  if (!m_Device) return;
  if (mode == 0) {
    m_Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_FOGCOLOR, color);
    // SetRenderState takes a DWORD, so the float's bit pattern is passed. An ordinary conversion
    // would turn 0.5 into 0 instead of 0x3F000000.
    m_Device->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
    m_Device->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    m_Device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(density));
    // Sets the formula on either table or vertex fog and the other to NONE, so a switch of
    // m_TableFog between calls leaves no second fog mode active.
    if (m_TableFog) {
      m_Device->SetRenderState(D3DRS_FOGTABLEMODE, m_FogFormula);
      m_Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    } else {
      m_Device->SetRenderState(D3DRS_FOGVERTEXMODE, m_FogFormula);
      m_Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    }
  } else if (mode == 1) {
    m_Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  }
}

DWORD QUORVEX::compute_fog(float distance) {
  const float v = distance - 0.51f;
  // Zero or negative v, v of 1000 or more and NaN all return full alpha. The test also keeps the
  // product below in 0 to 4278190080, because converting a negative double to DWORD is undefined.
  if (v <= 0.0f || !(v < 1000.0f)) return 0xFF000000;
  // 4278190080 is 0xFF000000, so the factor lands in the alpha byte with its fraction spilling
  // into the lower bytes. A distance of 500.51 gives v = 500, factor 0.5 and about 0x7F800000.
  return static_cast<DWORD>((1.0 - v * 0.001) * 4278190080.0);
}

void QUORVEX::make_liner_fog(D3DXVECTOR3) {}

// --- texture binding ---------------------------------------------------------------------------

namespace {

// An out-of-range slot falls back to the texture in slot 0, which keeps the array access in
// bounds.
int SlotOrZero(int slot) { return slot >= 0 && slot < TEXTURE_POOL_SIZE ? slot : 0; }

// The texture that holds a video record's frames; null for a record without a video block or
// whose stream is closed (such a record binds nothing rather than another texture's slot).
IDirect3DTexture8* VideoFrameTexture(const QUORVEX& q, const QUORVEXMESH_TEXTURE& r) {
  if (!r.video || r.video->slot < 0 || r.video->slot >= TEXTURE_POOL_SIZE) return nullptr;
  return q.m_Textures[r.video->slot];
}

// A video record shows the frame of `key`: it is decoded only when it differs from the last one.
IDirect3DTexture8* VideoFrameAt(QUORVEX& q, QUORVEXMESH_TEXTURE& r, int key) {
  if (!VideoFrameTexture(q, r)) return nullptr;
  if (r.video->lastFrame != key) {
    // Recorded before the decode, so later calls with the same key do not decode again, whatever
    // the outcome was.
    r.video->lastFrame = key;
    q.RenderAVITexture(&r, key);
  }
  // Looked up again instead of reusing the first result, so a slot or texture changed during the
  // decode is picked up.
  return VideoFrameTexture(q, r);
}

}  // namespace

void QUORVEX::SetTexture(int record) {
  if (!m_Device || record < 0 || record >= TEXTURE_POOL_SIZE) return;
  const QUORVEXMESH_TEXTURE& r = m_TextureRecords[record];
  // A video record has no colour slot: it shows the frame last decoded into its own texture.
  IDirect3DTexture8* t = r.kind == 2 ? VideoFrameTexture(*this, r) : m_Textures[SlotOrZero(r.slot)];
  // A null texture leaves the previous binding on stage 0. This overload neither decodes nor
  // counts; the one with a key does both.
  if (t) m_Device->SetTexture(0, t);
}

void QUORVEX::SetTexture(int record, int key) {
  if (!m_Device || record < 0 || record >= TEXTURE_POOL_SIZE) return;
  QUORVEXMESH_TEXTURE& r = m_TextureRecords[record];
  IDirect3DTexture8* t = r.kind == 2 ? VideoFrameAt(*this, r, key) : m_Textures[SlotOrZero(r.slot)];
  if (!t) return;
  m_Device->SetTexture(0, t);
  D3DSURFACE_DESC d;
  // Counts binds, not distinct textures: one texture bound three times adds three to the count and
  // three times its size to m_TextureBytes. The size covers mip level 0, and the count rises even
  // if the description cannot be read.
  ++m_TextureCount;
  if (SUCCEEDED(t->GetLevelDesc(0, &d))) {
    m_TextureBytes += static_cast<int>(d.Size ? d.Size : qv::img::SurfaceBytes(d.Format, d.Width, d.Height));
  }
}

// Light-mapped models: record0 on stage 0, record1 on stage 1. Nothing is counted.
void QUORVEX::SetTexture(int record0, int record1, int key) {
  if (!m_Device || record0 < 0 || record0 >= TEXTURE_POOL_SIZE || record1 < 0 || record1 >= TEXTURE_POOL_SIZE) return;
  QUORVEXMESH_TEXTURE& a = m_TextureRecords[record0];
  QUORVEXMESH_TEXTURE& b = m_TextureRecords[record1];
  if (a.kind == 1 && b.kind == 1) {
    // Two images: both or neither.
    const bool ok = a.slot >= 0 && a.slot < TEXTURE_POOL_SIZE && b.slot >= 0 && b.slot < TEXTURE_POOL_SIZE &&
                    m_Textures[a.slot] && m_Textures[b.slot];
    if (!ok) return;
    m_Device->SetTexture(0, m_Textures[a.slot]);
    m_Device->SetTexture(1, m_Textures[b.slot]);
    return;
  }
  // Each on its own; a video record shows the key's frame, or is skipped without its stream.
  const auto bind = [&](DWORD stage, QUORVEXMESH_TEXTURE& r) {
    if (r.kind == 2) {
      if (IDirect3DTexture8* t = VideoFrameAt(*this, r, key)) m_Device->SetTexture(stage, t);
      return;
    }
    // Passed on even when null, which unbinds the stage, whereas the single-record overloads keep
    // the old texture.
    m_Device->SetTexture(stage, m_Textures[SlotOrZero(r.slot)]);
  };
  // Stage 1 stays bound afterwards, because the single-record overloads set stage 0 alone.
  bind(0, a);
  bind(1, b);
}

void QUORVEX::SetTextureLinear(bool linear) {
  if (!m_Device) return;
  m_Device->SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
  m_Device->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
  // D3DTEXF_NONE switches mipmapping off, so point mode samples the top level at any distance.
  m_Device->SetTextureStageState(0, D3DTSS_MIPFILTER, linear ? D3DTEXF_LINEAR : D3DTEXF_NONE);
}

// --- fade envelopes ----------------------------------------------------------------------------

namespace {

// inclusive: the alpha envelope (fade-in rows up to f = s, fade-out from f = e); otherwise the
// colour envelope (fade-in rows below s, fade-out above e).
float Envelope(int F, int f, int s, int e, bool inclusive) {
  const bool fadeIn = inclusive ? f <= s : f < s;
  const bool fadeOut = inclusive ? f >= e : f > e;
  if (fadeIn) {
    // A short fade-in runs from key 0: with s = 5, key 2 gives 0.4. The s == 0 case avoids 0 / 0.
    if (s <= 10) return s == 0 ? 1.0f : static_cast<float>(f) / static_cast<float>(s);
    // A longer one is dark until ten keys before s, then rises by 0.1 a key: with s = 20, key 9
    // gives 0, key 15 gives 0.5 and key 20 gives 1.
    return s - f <= 10 ? 1.0f - (s - f) * 0.1f : 0.0f;
  }
  if (!fadeOut) return 1.0f;
  // The mirror case at the end, spread over the keys that remain: with F = 100 and e = 95, key 97
  // gives 1 - 2 / 5 = 0.6. Both modes yield 1 at f = s and f = e as long as s <= e.
  if (F - e <= 10) return F == e ? 1.0f : 1.0f - static_cast<float>(f - e) / static_cast<float>(F - e);
  return f - e <= 10 ? 1.0f - (f - e) * 0.1f : 0.0f;
}

// The material of a child's subset and the key within the model's keys; false when any index
// lies outside its table.
bool FadeInputs(const QUORVEXOBJ_V20* model, int child, int subset, int frameKey, const TEXTURE_V20** material,
                int* f) {
  if (!model || !model->children || !model->materials || child < 0 || child >= model->childCount ||
      model->keyCount <= 0) {
    return false;
  }
  const CHILD_V20& c = model->children[child];
  if (!c.subsets || subset < 0 || subset >= c.subsetCount) return false;
  const int m = c.subsets[subset];
  if (m < 0 || m >= model->materialCount) return false;
  *material = &model->materials[m];
  *f = ((frameKey % model->keyCount) + model->keyCount) % model->keyCount;
  return true;
}

}  // namespace

float QUORVEX::SetTextureInOutAlpha(QUORVEXOBJ_V20* model, int child, int subset) {
  const TEXTURE_V20* m;
  int f;
  // Bad indices or a model without keys give 1, so the subset is drawn unfaded.
  if (!FadeInputs(model, child, subset, m_FrameKey, &m, &f)) return 1.0f;
  return Envelope(model->keyCount, f, m->fadeFirst, m->fadeLast, true);
}

float QUORVEX::SetTextureInOutColor(QUORVEXOBJ_V20* model, int child, int subset) {
  const TEXTURE_V20* m;
  int f;
  if (!FadeInputs(model, child, subset, m_FrameKey, &m, &f)) return 1.0f;
  return Envelope(model->keyCount, f, m->fadeFirst, m->fadeLast, false);
}

float QUORVEX::SetTextureInOutAlpha2(QUORVEXOBJ_V20* model, int child, int subset) {
  const TEXTURE_V20* m;
  int f;
  if (!FadeInputs(model, child, subset, m_FrameKey, &m, &f)) return 0.5f;
  // The colour envelope capped at one half: factors of 0.3, 0.7 and 1 give 0.3, 0.5 and 0.5. The
  // failure value above is the same cap.
  return std::min(0.5f, Envelope(model->keyCount, f, m->fadeFirst, m->fadeLast, false));
}

// --- single states -----------------------------------------------------------------------------

void QUORVEX::SetFill(int mode) {
  if (!m_Device) return;
  switch (mode) {
    case 1: m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT); break;
    case 2: m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME); break;
    case 3: m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID); break;
    default: break;
  }
}

void QUORVEX::SetZBuffer(int mode) {
  if (!m_Device || mode < 0 || mode > 2) return;
  // Mode 2 selects w-buffering, which not every device supports. m_ZBufferMode is stored only
  // after the range and device checks, and the result of the call is not examined.
  m_Device->SetRenderState(D3DRS_ZENABLE, mode == 0 ? D3DZB_FALSE : (mode == 1 ? D3DZB_TRUE : D3DZB_USEW));
  m_ZBufferMode = static_cast<DWORD>(mode);
}

// Just stores the flag, so it works without a device; SetLand does the same.
void QUORVEX::SetEnv(bool on) { m_Env = on ? 1 : 0; }

void QUORVEX::SetAntialias(bool on) {
  if (m_Device) m_Device->SetRenderState(D3DRS_EDGEANTIALIAS, on);
}

void QUORVEX::SetDithe(bool on) {
  if (m_Device) m_Device->SetRenderState(D3DRS_DITHERENABLE, on);
}

void QUORVEX::SetSpecular(bool on) {
  if (m_Device) m_Device->SetRenderState(D3DRS_SPECULARENABLE, on);
}

void QUORVEX::SetLand(bool on) { m_Land = on ? 1 : 0; }
