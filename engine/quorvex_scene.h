// Records of the scene renderer, 2-D primitives, text and overlays; included by quorvex.h before the engine class.
#pragma once
