// Prediction: the local player's move run ahead of the server, the miss
// against the server's answer, and the trace the effects and the view use.
#pragma once

#include "engine/foundation/cm.h"
#include "shared/shared.h"

void CL_MeasurePredictionMiss();
void CL_PredictPlayerMove();
// False from the moment another collision world is loaded under this level
// (a local server's next map) until the level is registered again: nothing
// of this level may be asked of that world.
bool CL_ClipWorldCurrent();
TraceResult CL_PredictTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end);
int CL_PredictContents(const Vector3& point);
void CL_ClipToFrameEntities(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end,
                            TraceResult* tr);
// Switches of the effects code: liquids stop the prediction trace (default
// off); the trace clips against the frame's entities (default on).
extern int cl_trace_liquids;
extern int cl_trace_entities;
// The marker the prediction trace reports as the entity it hit.
Edict* CL_TraceMarker(int entity_number);
// Box of a packed solid code.
void CL_SolidBox(int solid, Vector3& mins, Vector3& maxs);
