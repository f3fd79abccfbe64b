#include "app/StatusBarTicker.h"
