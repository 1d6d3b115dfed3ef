/* The caller has no C runtime: wchar_t, all that tdapi.h takes from
 * <wchar.h>, comes from the compiler's own <stddef.h>. */
#pragma once
#include <stddef.h>
