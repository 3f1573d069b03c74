// System parameters the engine touches. The screen-saver switch is the process's own: turning it
// off inhibits the screen saver while this process runs (through SDL when video is up) and nothing
// is stored, so a crash leaves the desktop as it was.
#pragma once
#include "win32/types.h"

#define SPI_GETSCREENSAVEACTIVE 0x0010
#define SPI_SETSCREENSAVEACTIVE 0x0011
#define SPI_GETWORKAREA 0x0030
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// SPI_GETSCREENSAVEACTIVE writes a BOOL to *pvParam; SPI_SETSCREENSAVEACTIVE takes the state in
// uiParam. SPI_GETWORKAREA writes the desktop's work area (the screen less panels and docks) to the
// RECT at *pvParam. The winIni flags are accepted and ignored (nothing persists). Other actions: FALSE.
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
