// Records of the model renderers; included by quorvex.h before the engine class.
#pragma once
