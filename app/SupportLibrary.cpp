#include "app/SupportLibrary.h"
