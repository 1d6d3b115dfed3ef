// Everything the generated catalogue exports instantiate: the patterns of
// local mode with their dispatch and remote hook, and the own rules.
#pragma once

#include "api/catalogue_forward.h"
#include "api/catalogue_own.h"
#include "api/catalogue_text.h"
#include "tdapi/tdapi.h"
