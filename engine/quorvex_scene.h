// Records of the scene renderer, 2-D primitives, text and overlays; included by quorvex.h before the engine class.
#pragma once

// The animation values of the scene markers, kept from call to call for the engine's lifetime;
// they advance once per call, not per unit of time.
struct SCENE_MARKER_STATE {
  float pickSpin = 0.0f;                    // ShowPickFace: + 0.1 per call, within one turn
  float ringPhase[3] = {0.3f, 0.6f, 0.9f};  // ShowGoToFace rings: + 0.001, back to 0.1 at 1.0
  float ringSpin = 0.0f;                    // + 0.002 per ring drawn, within one turn
  float bob = 0.0f;                         // the pyramid's height and turn, between 0 and 2 pi
  float bobStep = 0.02f;                    // changes sign at either end
  float pulse = 0.9f;                       // + 0.001 per call, within (0, 1]
  float skySpin = 0.0f;                     // the turn of the '##' sky children, within one turn
};

// One of the engine's shared shapes: an indexed triangle list of position-and-normal vertices
// (24 bytes), clockwise front faces seen from outside.
struct SHAPE_MESH {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  UINT vertexCount = 0;
  UINT faceCount = 0;
};
