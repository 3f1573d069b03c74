// The MFC base the program codes against: CString, CPoint, CSize, CRect, CFile.
#pragma once
#include "win32/types.h"
#include "mfc/afxstr.h"
#include "mfc/afxrect.h"
#include "mfc/afxfile.h"
