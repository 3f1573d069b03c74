// Records of meshes, vertex animation, level of detail and the path finder; included by quorvex.h before the engine class.
#pragma once
