// What the story levels' program tests share: the player's userinfo, the
// lines a test player has heard, and a scratch game folder made ready for a
// level whose characters walk its routes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

// The userinfo a test player connects with: a thug named `name`.
std::string StoryUserinfo(const std::string& name);

// How many sounds whose file name holds `part` were heard after `from`.
int HeardCount(const TestClient& c, const std::string& part, size_t from = 0);

// The characters' and the player's lines heard since `from`, in order (for
// failure messages).
std::string LinesSince(const TestClient& c, size_t from = 0);

// Checks that the program and the game are built, links the level's built
// route file into the scratch folder (none when `map` is empty: a level
// without routes) and places the game library beside it. Fails the test
// through gtest assertions: call it in ASSERT_NO_FATAL_FAILURE.
void PrepareStoryLevel(const ScratchBase& base, const std::string& map);

// A story server's command line: a two-player cooperative game with
// `developer` on, the `extra` settings, then the level `map`.
std::vector<std::string> StoryServerArgs(const std::string& map, const std::vector<std::string>& extra = {});

// Connects the test player to the server as `name` and waits until he is in
// the level (its frames arrive), standing still with `still`.
::testing::AssertionResult JoinStoryLevel(ServerProcess& host, TestClient& c, const std::string& name,
                                          const UserCommand& still, int timeout_ms);

// The character nearest to (x, y) in the last frame, within a step or two
// of it (64 units), or null. The player himself is never found.
const EntityState* CharacterAt(const TestClient& c, float x, float y);

// A walk on a story level: each move starts from `still`, and each step
// reads the server's output so that it never blocks.
Walk StoryWalk(ServerProcess* server, const UserCommand& still, int timeout_ms = 40000, float near = 16.0f);

// Stands with `still`, facing (x, y), and presses the use key for 0.1 s
// every 0.5 s until a door (an entity other than the player) has risen
// more than 100 units; its number, or 0 when none rose in `timeout_ms`.
// `shut_height` gets the door's height before it rose.
int UseUntilADoorRises(ServerProcess& host, TestClient& c, const UserCommand& still, float x, float y,
                       float* shut_height, int timeout_ms = 30000);

// Stands with `still`, reading the server's output so that it never
// blocks, until `done` holds; false when it did not in `timeout_ms`.
bool StandUntil(ServerProcess& host, TestClient& c, const UserCommand& still, const std::function<bool()>& done,
                int timeout_ms = 20000);

// One 20 ms step of talking to the character at (x, y): the player faces
// him with `still`, walks up while farther than 96 units, and once near
// presses the talk key each 8 s (an answer comes within 2.4 s). Start
// `since_key` at 8000 for a key at once.
void TalkStep(TestClient& c, float x, float y, const UserCommand& still, int& since_key);
