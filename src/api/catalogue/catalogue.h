// Everything the generated catalogue exports instantiate from this area: the
// patterns of local mode with their dispatch and remote hook, and the own
// rules. (The sub-object patterns are in api/subobjects/subobjects.h.)
#pragma once

#include "api/catalogue/forward.h"
#include "api/catalogue/own.h"
#include "api/catalogue/text.h"
#include "tdapi/tdapi.h"
