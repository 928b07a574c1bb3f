// The program never calls these: seams for the tests of the library's network side (resets, clocks, observers).
#pragma once

#include "patch/net/pt_browser.h"
#include "patch/net/pt_net.h"

// What the browser holds (tests).
const PtServerList& Patch_Browser_List();

int Patch_Browser_PendingCount();

int Patch_Browser_StoredCount();

// The fixed content list, in the order it is checked (null past it).
const char* Patch_FixedContent(int index);

PtRequester& Patch_Requester();

int Patch_TransferChunkCount();
