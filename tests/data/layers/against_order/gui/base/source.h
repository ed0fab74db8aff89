#pragma once
#include "game/clock.h"
