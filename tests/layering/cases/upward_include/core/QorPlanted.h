#pragma once

#include "engine/QorGlobal.h"
