// Renderer handles for client tests that run without a renderer: each name
// gets a distinct address, and the address tells the name back.
#pragma once

#include <string>

struct RefModel;

// The same handle for the same name, a new one for a new name.
RefModel* FakeModelHandle(const std::string& name);
// The name a handle was made for, or "none" for no handle.
std::string FakeHandleName(const void* handle);
