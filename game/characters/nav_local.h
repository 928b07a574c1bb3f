// Shared helpers of the route-node files.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/services/nav_services.h"

// Whole units between two points, at most the unreachable mark.
int Nav_Length(const Vector3& a, const Vector3& b);
// A route length sum that stops at the unreachable mark.
uint16_t Nav_AddLength(int a, int b);
bool Nav_VarSet(const char* name);
// The list of the grid cell a point falls in.
NavGridLink* Nav_CellList(NavNodeSet* set, const Vector3& at);
// Frees the nodes and links of a set and leaves it empty.
void Nav_EmptySet(NavNodeSet* set);
// Frees the nodes, links and the set, without saving.
void Nav_ReleaseSet(NavNodeSet* set);

inline bool Nav_FiniteVector(const Vector3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline Vector3 Nav_Sub(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
