/*
 * Releases the height map with the engine and reports its version.
 */
#include "quorvex.h"

QUORVEX::QUORVEX() = default;
// m_HeightMap must be null or come from new[].
QUORVEX::~QUORVEX() { delete[] m_HeightMap; }
const char* QUORVEX::GetVer() const { return "Engine 2003.05.22"; }
