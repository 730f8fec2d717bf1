#include "app/CCorvaneDoc.h"
