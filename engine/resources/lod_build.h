// The collapse-order build of the level-of-detail data, with its two searches for the cheapest
// vertex (the linear scan and an ordered index giving the same choice).
#pragma once
#include <set>
#include <vector>

#include "quorvex.h"

namespace qvlod {

enum class CheapestSearch { Scan, Indexed };

struct Result {
  std::vector<int> map;          // new number of the vertex each vertex collapsed onto (0: none)
  std::vector<int> permutation;  // old number -> new number
};

QUORVEX_API void BuildCollapseOrder(const std::vector<D3DXVECTOR3>& positions, const std::vector<int>& corners, Result& out,
                        CheapestSearch search);

// Builds and stores one child's data; false (child unchanged) when its data cannot be built.
QUORVEX_API bool BuildChild(QUORVEX& q, CHILD_V20* child, CheapestSearch search);

}  // namespace qvlod
