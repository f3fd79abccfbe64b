#include "app/CSystemTray.h"
