// The route writer's node list: a text file of node points, their kinds and
// jump pairs, run through the game's route code into a node set.
#pragma once

#include <string>

struct NavNodeSet;

// Builds the nodes of `text` into the empty `set` (joined against the map
// in the collision model) and grows every route until nothing improves.
// False with "line N: reason" on a bad list.
bool NavList_Build(const std::string& text, NavNodeSet* set, std::string& error);
