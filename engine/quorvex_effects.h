// Records of the effects; included by quorvex.h before the engine class.
#pragma once
