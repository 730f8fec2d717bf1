#pragma once

#include "platform/QorOther.h"
