// The client's state records: the session, the level, the entity records
// and the variables every room of the client shares.
#include "engine/client/client.h"

ClientSession cls;
ClientLevelState cl;
ClientEntity cl_entities[MAX_EDICTS];
ClientVars cl_vars;
