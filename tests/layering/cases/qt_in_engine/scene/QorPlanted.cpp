#include "core/QorString.h"
#include <QString>
