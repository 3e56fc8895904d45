// The comma-decimal locale helper is shared by every test area: see common/comma_locale.h.
#pragma once

#include "common/comma_locale.h"
