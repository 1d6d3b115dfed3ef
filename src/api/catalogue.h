// Everything the generated catalogue exports instantiate: the patterns of
// local mode with their dispatch and remote hook, the own rules and the
// sub-object table.
#pragma once

#include "api/catalogue_forward.h"
#include "api/catalogue_own.h"
#include "api/catalogue_text.h"
#include "api/subobjects.h"
#include "tdapi/tdapi.h"
