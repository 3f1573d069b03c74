// Path finder: the walk history of the stuck test.
#include "quorvex.h"

void QUORVEX::ClearFind() {
  for (D3DXVECTOR3& p : m_FindHistory) p = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_FindCount = 0;
}
