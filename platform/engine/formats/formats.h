// Every file format of the engine, for code that handles more than one.
#pragma once

#include "animation_format.h"
#include "format_common.h"
#include "geometry_format.h"
#include "image_format.h"
#include "material_format.h"
#include "pipeline_format.h"
#include "scene_format.h"
#include "shader_format.h"
