// The operator's "sv" sub-commands. The address filter comes with the
// server-command code; until then only "test" is answered.
#pragma once

void G_ServerCommand();
