#include "quorvex.h"

QUORVEX::QUORVEX() = default;
QUORVEX::~QUORVEX() = default;
const char* QUORVEX::GetVer() const { return "Engine 2003.05.22"; }
