#pragma once
// Rectangles, the grid, result records and result buffers.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_Grid.h"
#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_ResultBuffers.h"
#include "collision/Collision_ResultRecords.h"
